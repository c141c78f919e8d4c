#pragma once

// One device command of a document: its request bytes, the reading of the device's reply, the
// per-command output JSON and its share of the document's result.

#include <boost/json/value.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "commands/execute.hpp"
#include "commands/fs_receipt_commands.hpp"
#include "commands/fs_status_commands.hpp"
#include "commands/marking_commands.hpp"
#include "commands/receipt_commands.hpp"
#include "commands/shift_commands.hpp"
#include "commands/table_commands.hpp"
#include "dapi/result_models.hpp"
#include "protocol/byte_stream.hpp"

namespace vestra::dapi {

class basic_doc_command {
  public:
    explicit basic_doc_command(std::uint16_t code) : command_code_(code) {}
    basic_doc_command(const basic_doc_command&) = delete;
    basic_doc_command& operator=(const basic_doc_command&) = delete;

    // Reads a reply and answers the output JSON {"code","error","message"}; sets the error code.
    // A reply with result 0 that is shorter than the answer's fields throws what the byte
    // stream throws, and nothing is kept.
    virtual boost::json::value parse_reply(std::span<const std::uint8_t> reply) = 0;
    virtual void fill_check_result(check_result& result) const;
    virtual void fill_day_result(day_result& result) const;
    virtual void fill_status_result(status_result& result) const;
    virtual ~basic_doc_command();
    // The request as the device receives it inside a frame: code, password, fields. Built anew
    // on every call; the command's own validation is not run.
    virtual std::vector<std::uint8_t> write_request() const = 0;

    // The first reply is read and its output kept; later replies are ignored.
    const boost::json::value& take_reply(std::span<const std::uint8_t> reply);
    bool has_reply() const { return !output_.is_null(); }
    std::int64_t error_code() const { return error_code_; }
    std::uint16_t command_code() const { return command_code_; }
    // "Command 0x.. execution failed with error N:<text>", the description of a refused reply.
    std::string failure_text() const;

  protected:
    std::int64_t error_code_ = 0;

  private:
    const std::uint16_t command_code_;
    boost::json::value output_;
};

// {"code","error","message"} of an answer head.
boost::json::value command_output_json(const BaseResponse& answer);

// The request bytes of a device command.
std::vector<std::uint8_t> request_bytes(const BaseCommand& command);

template <class Command>
struct answer_of {
    using type = typename Command::Response;
};

template <class Command>
class doc_command : public basic_doc_command {
  public:
    using Answer = typename answer_of<Command>::type;

    template <class... Args>
    explicit doc_command(Args&&... args)
        : basic_doc_command(Command::kCode), command_(std::forward<Args>(args)...) {}

    boost::json::value parse_reply(std::span<const std::uint8_t> reply) override {
        std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
        ByteStream stream(bytes);
        stream.setReadPosition(0);
        answer_ = readAnswer(command_, stream);
        error_code_ = answer_.error;
        return command_output_json(answer_);
    }

    std::vector<std::uint8_t> write_request() const override { return request_bytes(command_); }

    const Command& command() const { return command_; }
    const Answer& answer() const { return answer_; }

  private:
    Command command_;
    Answer answer_;
};

class fs_status_status : public doc_command<GetFsStatusCommand> {
  public:
    using doc_command::doc_command;
    void fill_status_result(status_result& result) const override;
};

class fs_status_ofd_exchange : public doc_command<GetInfoExchangeStatusCommand> {
  public:
    using doc_command::doc_command;
    void fill_status_result(status_result& result) const override;
};

class fs_status_km_exchange : public doc_command<GetMarkingItemsNotificationsExchangeStateCommand> {
  public:
    using doc_command::doc_command;
    void fill_status_result(status_result& result) const override;
};

class fs_status_fs_version : public doc_command<GetFsVersionInfoCommand> {
  public:
    using doc_command::doc_command;
    void fill_status_result(status_result& result) const override;
};

class fs_status_fs_eol : public doc_command<GetFsDurationCommand> {
  public:
    using doc_command::doc_command;
    void fill_status_result(status_result& result) const override;
};

class fs_close_check : public doc_command<CloseFsCheckExCommand> {
  public:
    using doc_command::doc_command;
    void fill_check_result(check_result& result) const override;
};

using doc_command_list = std::vector<std::unique_ptr<basic_doc_command>>;

}  // namespace vestra::dapi

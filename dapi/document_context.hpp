#pragma once

// One document: opened with a path and an input text, parsed once into its command list, fed
// the device's replies, and answered as a document JSON. Operations answer the engine's result
// codes (dapi/result_codes.hpp) and write into caller buffers only when the text fits.

#include <boost/json/value.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dapi/api_context.hpp"
#include "dapi/doc_commands.hpp"
#include "dapi/document_paths.hpp"
#include "dapi/result_models.hpp"

namespace vestra::dapi {

enum class document_state { opened, parsed, failed, complete };

// A caller's buffer with its size and the out-parameter that receives the written length.
struct out_buffer {
    void* data = nullptr;
    std::size_t size = 0;
    std::size_t* length = nullptr;
};

class document_context {
  public:
    // Never fails for a bad path or input: both are reported by parse. A null text counts as
    // empty.
    document_context(const api_context& context, const char* path, const char* input);

    std::int32_t parse(std::size_t* command_count, out_buffer message);
    std::int32_t command_output(std::size_t index, out_buffer request);
    // Throws what the reply reader throws for a reply shorter than the answer's fields; the
    // document is unchanged then.
    std::int32_t command_input(std::size_t index, std::span<const std::uint8_t> reply,
                               out_buffer message);
    std::int32_t result(out_buffer out);

    document_state state() const { return state_; }
    document_kind kind() const { return kind_; }
    const document_record& record() const { return record_; }
    const doc_command_list& commands() const { return commands_; }

  private:
    std::int32_t build();
    std::int32_t set_error(std::int32_t code, std::string description, out_buffer message);
    boost::json::value build_result() const;

    const api_context& context_;
    document_state state_ = document_state::opened;
    document_kind kind_ = document_kind::unrecognised;
    boost::system::error_code input_error_;
    boost::json::value input_;
    document_record record_;
    doc_command_list commands_;
};

// Copies `bytes` when they fit (answering `code`), else answers 5 and writes nothing.
std::int32_t copy_out(std::string_view bytes, out_buffer out, std::int32_t code);

// The current time as the record's date-time text.
std::string current_time_text();

}  // namespace vestra::dapi

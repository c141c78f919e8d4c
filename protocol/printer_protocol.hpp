#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "linkwork/hot_path.hpp"
#include "protocol/command_result.hpp"
#include "protocol/command_stats.hpp"
#include "protocol/command_timeouts.hpp"
#include "protocol/deadline.hpp"
#include "protocol/protocol_command.hpp"

namespace linkwork {
class IoLayer;
}
namespace spdlog {
class logger;
}

namespace vestra {

class BaseResponse;
class PrinterProtocol;
struct AnswerFraming;

// Everything one command's exchange works with; it lives on the execute step's stack.
struct ExchangeContext {
    const BaseCommand* command = nullptr;
    PrinterProtocol* protocol = nullptr;
    BaseResponse* response = nullptr;
    Deadline deadline;
    ByteStream* stream = nullptr;
};

// The framing protocol of one device link. It owns the transport, serialises every command to
// the device behind one recursive mutex (a facade method, the execute step inside it and a
// service running several commands all take it on the same thread), and keeps the connected
// flag, the timeouts and the command statistics.
class PrinterProtocol {
  public:
    using Lock = std::unique_lock<std::recursive_mutex>;
    // Reads an answer into the execute step's working response; throws what the stream throws.
    using AnswerReader = void (*)(ByteStream& stream, std::uint16_t expected,
                                  BaseResponse& response);

    static constexpr std::int64_t kDefaultTimeoutMs = 15000;

    PrinterProtocol(const PrinterProtocol&) = delete;
    PrinterProtocol& operator=(const PrinterProtocol&) = delete;

    bool connect();
    void disconnect();
    // connected := the transport's open flag.
    void updateConnected();
    bool isConnected() const { return connected_.load(); }
    // The link has been opened at least once, whatever became of it since.
    bool hasBeenConnected() const { return everConnected_.load(); }
    Lock lock() { return Lock(mutex_); }

    void setDevice(DeviceContext* device) { info_.device = device; }
    DeviceContext* getDevice() const { return info_.device; }
    const ProtocolInfo& protocolInfo() const { return info_; }

    std::int64_t getTimeout() const { return timeout_.load(); }
    void setTimeout(std::int64_t ms);
    // The command's own limit from VESTRA_CMD_TIMEOUTS, else the protocol timeout.
    std::int64_t getCommandTimeout(std::uint16_t code) const;
    const CommandTimeouts& commandTimeouts() const { return commandTimeouts_; }

    CommandStats getStats() const;
    // The result of the last command run through execute, and who made it: what the device's
    // "last error" describes only when the device made it. {-1, driver} before any command.
    CommandResult lastResult();
    std::size_t replyCapacity() const { return replyCapacity_; }
    // The owned transport, never null.
    linkwork::IoLayer& ioLayer() { return *io_; }

    // Sends one command and leaves its answer in the context's stream (read position on the
    // echoed code, end after the last data byte). 0 answer ready, -1 no valid answer before
    // the deadline or the transport failed, 51 the command refused its own arguments. The
    // caller holds the lock and has reset the stream and started the deadline.
    virtual std::int32_t exchange(const BaseCommand& command, ExchangeContext& context) = 0;

    // The one path from a command to its response: lock, deadline from the command's timeout,
    // exchange, answer read with R's reader, command log line and statistics.
    template <class R>
    R execute(const BaseCommand& command) {
        R response;
        runCommand(command, response, &readAnswerInto<R>);
        return response;
    }

    // The body of execute over a working response already of the right type.
    void runCommand(const BaseCommand& command, BaseResponse& response, AnswerReader reader);

    virtual ~PrinterProtocol();

  protected:
    PrinterProtocol(std::unique_ptr<linkwork::IoLayer> io, std::shared_ptr<spdlog::logger> logger,
                    std::size_t replyCapacity, std::int32_t protocolType);

    virtual bool doConnect() = 0;
    virtual void onConnected();
    virtual void doDisconnect();

    linkwork::IoLayer& io() { return *io_; }
    // Transport timeout := the deadline's remaining time, counted from the clock reading it was
    // computed from; false once it has passed.
    bool refresh(const Deadline& deadline);
    spdlog::logger& log() const { return *logger_; }
    const ProtocolInfo* info() const { return &info_; }
    // Tells the transport which bytes of the next write hold secrets, so its trace masks them.
    // `spans` are offsets into `wire`; an empty list clears the marks.
    void markSecrets(const std::vector<SecretSpan>& spans);
    // Adds one mark to those set by the last markSecrets.
    void markSecret(SecretSpan span);
    // How the answers' frames lie in the incoming bytes, for masking their secret bytes in the
    // trace; null (the default) masks every byte read while such an answer is awaited.
    virtual const AnswerFraming* answerFraming() const { return nullptr; }

    // The reply stream of one exchange, held while it lives: a stream of replyCapacity() bytes,
    // reset, and reused from one command to the next instead of a fresh zeroed one each time
    // (V2's is 128 KiB). It holds the protocol's lock; a command run while another one is in
    // progress on the same thread (a serialiser executing commands of its own) gets a stream
    // of its own, so the outer command's answer is never overwritten.
    class ReplyStream {
      public:
        explicit ReplyStream(PrinterProtocol& protocol);
        ~ReplyStream();
        ReplyStream(const ReplyStream&) = delete;
        ReplyStream& operator=(const ReplyStream&) = delete;

        ByteStream& get() { return *stream_; }

      private:
        PrinterProtocol& protocol_;
        Lock lock_;
        ByteStream* stream_;
    };

    // The command log line and statistics of one finished execution (log switches 0x04, 0x08);
    // a non-zero `readerFailure` is what the answer's reader threw and is logged in place of
    // the exchange's result.
    void logCommand(const ExchangeContext& context, std::int32_t readerFailure = 0);

  private:
    // R's reader of the answer, as execute hands it to runCommand.
    template <class R>
    VESTRA_HOT static void readAnswerInto(ByteStream& stream, std::uint16_t expected,
                                          BaseResponse& target) {
        R::fillFields(stream, expected, static_cast<R&>(target));
    }

    // What logCommand writes once the switch is on.
    void writeCommandLog(const ExchangeContext& context, std::int32_t readerFailure);

    std::unique_ptr<linkwork::IoLayer> io_;
    ProtocolInfo info_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> everConnected_{false};
    std::recursive_mutex mutex_;
    mutable std::mutex statsMutex_;
    CommandStats stats_;
    std::size_t replyCapacity_;
    // One reply stream per nesting depth, the outermost first; guarded by mutex_.
    std::vector<std::unique_ptr<ByteStream>> replyStreams_;
    std::size_t replyStreamsInUse_ = 0;
    // Guarded by mutex_.
    CommandResult lastResult_;
    std::shared_ptr<spdlog::logger> logger_;
    std::atomic<std::int64_t> timeout_{kDefaultTimeoutMs};
    CommandTimeouts commandTimeouts_;
};

}  // namespace vestra

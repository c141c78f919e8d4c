#include "protocol/printer_protocol.hpp"

#include <fmt/compile.h>
#include <spdlog/logger.h>

#include <iterator>
#include <optional>
#include <utility>

#include "linkwork/driver_log_flags.hpp"
#include "linkwork/hot_path.hpp"
#include "linkwork/io_layer.hpp"
#include "linkwork/log_flags.hpp"
#include "messages/message_catalogue.hpp"
#include "messages/result_code.hpp"
#include "protocol/answer_secret_marks.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/response_head.hpp"

namespace vestra {

namespace {

// Records the result and writes the command log line and the statistics when one execution
// ends, on every path out of it, exceptions included.
template <typename OnEnd>
class CommandExecutionLog {
  public:
    explicit CommandExecutionLog(OnEnd onEnd) : onEnd_(std::move(onEnd)) {}
    CommandExecutionLog(const CommandExecutionLog&) = delete;
    CommandExecutionLog& operator=(const CommandExecutionLog&) = delete;
    ~CommandExecutionLog() {
        try {
            onEnd_();
        } catch (...) {
            // A log line must never turn a finished command into a crash.
        }
    }

  private:
    OnEnd onEnd_;
};

}  // namespace

PrinterProtocol::PrinterProtocol(std::unique_ptr<linkwork::IoLayer> io,
                                 std::shared_ptr<spdlog::logger> logger, std::size_t replyCapacity,
                                 std::int32_t protocolType)
    : io_(std::move(io)),
      info_{protocolType, nullptr},
      replyCapacity_(replyCapacity),
      logger_(std::move(logger)),
      commandTimeouts_(getCommandsTimeoutsFromENV()) {
    logger_->set_level((g_logFlags & linkwork::kLogProtocolDebug) != 0 ? spdlog::level::debug
                                                                       : spdlog::level::info);
}

PrinterProtocol::~PrinterProtocol() = default;

bool PrinterProtocol::connect() {
    auto guard = lock();
    updateConnected();
    if (connected_) {
        return true;
    }
    logger_->info("timeout: {}", getTimeout());
    for (const auto& [code, ms] : commandTimeouts_) {
        logger_->info("command {:02X} specific timeout: {}ms", code, ms);
    }
    const bool ok = doConnect();
    connected_ = ok;
    if (ok) {
        everConnected_ = true;
        logger_->info("connect() {}", ok);
        onConnected();
        // What runs after the link is up (the plain-transfer switch) may find it gone again:
        // that is not a connected link.
        if (!connected_) {
            logger_->warn("connect() false: the link was lost right after connecting");
            return false;
        }
    } else {
        logger_->warn("connect() {}", ok);
        // A transport left open by a failed synchronisation would make the next connect()
        // report success without ever reaching the device.
        doDisconnect();
    }
    return ok;
}

void PrinterProtocol::disconnect() {
    auto guard = lock();
    updateConnected();
    if (!connected_) {
        return;
    }
    logger_->info("disconnect()");
    doDisconnect();
    connected_ = false;
}

void PrinterProtocol::updateConnected() {
    auto guard = lock();
    connected_ = io_ != nullptr && io_->isOpen();
}

void PrinterProtocol::setTimeout(std::int64_t ms) {
    auto guard = lock();
    if (ms == timeout_) {
        return;
    }
    logger_->info("setTimeout({}ms)", ms);
    timeout_ = ms;
}

VESTRA_HOT std::int64_t PrinterProtocol::getCommandTimeout(std::uint16_t code) const {
    const auto it = commandTimeouts_.find(code);
    return it != commandTimeouts_.end() ? it->second : getTimeout();
}

CommandResult PrinterProtocol::lastResult() {
    auto guard = lock();
    return lastResult_;
}

CommandStats PrinterProtocol::getStats() const {
    std::lock_guard<std::mutex> guard(statsMutex_);
    return stats_;
}

void PrinterProtocol::onConnected() {}

void PrinterProtocol::doDisconnect() {
    if (io_) {
        io_->close();
    }
}

void PrinterProtocol::markSecrets(const std::vector<SecretSpan>& spans) {
    io_->clearWriteSecrets();
    for (const SecretSpan& span : spans) {
        io_->addWriteSecret({span.offset, span.length});
    }
}

VESTRA_HOT bool PrinterProtocol::refresh(const Deadline& deadline) {
    const Deadline::Clock::time_point now = Deadline::Clock::now();
    const std::int64_t left = deadline.timeoutMs - deadline.elapsedAt(now);
    if (left <= 0) {
        return false;
    }
    io().setTimeoutFrom(left, now);
    return true;
}

void PrinterProtocol::markSecret(SecretSpan span) {
    io_->addWriteSecret({span.offset, span.length});
}

VESTRA_HOT void PrinterProtocol::runCommand(const BaseCommand& command, BaseResponse& response,
                                            AnswerReader reader) {
    response.error = result::kIoError;
    response.code = command.code;
    response.maker = ResultMaker::driver;
    // Holds the protocol's lock until the command has ended and is logged.
    ReplyStream reply(*this);
    ByteStream& stream = reply.get();
    ExchangeContext context{&command, this, &response,
                            Deadline::startingNow(getCommandTimeout(command.code)), &stream};
    // The answer's reader may fail after the exchange succeeded; the log must then show the
    // failure, not the 0 the exchange returned.
    std::int32_t readerFailure = 0;
    CommandExecutionLog log([&] {
        lastResult_ = readerFailure != 0 ? CommandResult{readerFailure, ResultMaker::driver}
                                         : response.result();
        logCommand(context, readerFailure);
    });
    stream.reset();
    // The command's deadline is its own: a per-command timeout does not become the protocol
    // timeout of the commands that follow.
    if (!isConnected()) {
        return;
    }
    std::int32_t outcome = result::kIoError;
    // The answer's secret bytes stay masked in the trace for the whole exchange, resends
    // included; a command run inside this one (a serialiser's own) has marks of its own.
    std::vector<SecretSpan> answerSecrets;
    std::optional<AnswerSecretMarks> marks;
    if (io_->tracesTraffic()) {
        command.appendAnswerSecretSpans(answerSecrets);
        if (!answerSecrets.empty()) marks.emplace(answerFraming(), answerSecrets);
    }
    struct ReadMarks {
        linkwork::IoLayer& io;
        linkwork::ReadSecretMarks* outer;
        bool set;
        ~ReadMarks() {
            if (set) io.setReadSecretMarks(outer);
        }
    } readMarks{*io_, io_->readSecretMarks(), io_->tracesTraffic()};
    if (readMarks.set) io_->setReadSecretMarks(marks ? &*marks : nullptr);
    try {
        outcome = exchange(command, context);
    } catch (const BadCommandResultException& e) {
        response.error = e.code();
        updateConnected();
        return;
    }
    response.error = outcome;
    if (outcome == result::kIoError) {
        updateConnected();
        return;
    }
    if (outcome != 0) {
        return;
    }
    try {
        reader(stream, command.code, response);
    } catch (const Exception& e) {
        readerFailure = e.code() != 0 ? e.code() : result::kUnknownError;
        throw;
    } catch (...) {
        readerFailure = result::kUnknownError;
        throw;
    }
}

VESTRA_HOT PrinterProtocol::ReplyStream::ReplyStream(PrinterProtocol& protocol)
    : protocol_(protocol), lock_(protocol.lock()) {
    auto& streams = protocol_.replyStreams_;
    const std::size_t depth = protocol_.replyStreamsInUse_;
    if (depth == streams.size()) {
        streams.push_back(std::make_unique<ByteStream>(protocol_.replyCapacity_));
    }
    stream_ = streams[depth].get();
    // An exchange reads into the whole buffer; a request serialised into it earlier may have
    // grown it, and a larger buffer would let a read run past the answer's largest size.
    stream_->buffer().resize(protocol_.replyCapacity_);
    stream_->reset();
    ++protocol_.replyStreamsInUse_;
}

PrinterProtocol::ReplyStream::~ReplyStream() { --protocol_.replyStreamsInUse_; }

VESTRA_HOT void PrinterProtocol::logCommand(const ExchangeContext& context,
                                            std::int32_t readerFailure) {
    if ((g_logFlags & linkwork::kLogProtocolDebug) != 0) {
        writeCommandLog(context, readerFailure);
    }
}

void PrinterProtocol::writeCommandLog(const ExchangeContext& context, std::int32_t readerFailure) {
    const std::int64_t elapsed = context.deadline.elapsed();
    const std::int32_t error = readerFailure != 0 ? readerFailure : context.response->error;
    const int lang = getLanguage();
    // Both debug lines are written as the command ends: one clock read stamps them, and their
    // texts are formatted by code compiled for them.
    const bool debug = logger_->should_log(spdlog::level::debug);
    const spdlog::log_clock::time_point now =
        debug ? spdlog::log_clock::now() : spdlog::log_clock::time_point{};
    if (debug) {
        spdlog::memory_buf_t line;
        fmt::format_to(std::back_inserter(line),
                       FMT_COMPILE("command {:X} ({}) return code: {} execution took {}ms"),
                       context.command->code, commandName(context.command->code, lang), error,
                       elapsed);
        logger_->log(now, spdlog::source_loc{}, spdlog::level::debug,
                     spdlog::string_view_t(line.data(), line.size()));
    }
    if (error != 0) {
        logger_->error("{}", errorText(error, lang));
    }
    if ((g_logFlags & linkwork::kLogCommandStats) == 0) {
        return;
    }
    CommandStats snapshot;
    {
        std::lock_guard<std::mutex> statsGuard(statsMutex_);
        stats_.lastMs = elapsed;
        stats_.total += 1;
        if (error >= 0) {
            stats_.updateAverage(elapsed);
            if (error == 0) {
                stats_.succeeded += 1;
            } else {
                stats_.failed += 1;
            }
        } else {
            stats_.failed += 1;
        }
        snapshot = stats_;
    }
    if (debug) {
        spdlog::memory_buf_t line;
        fmt::format_to(
            std::back_inserter(line),
            FMT_COMPILE("commands total: {}, succeed: {}, failed: {}, avg. exec time: {}ms"),
            snapshot.total, snapshot.succeeded, snapshot.failed, snapshot.meanMs);
        // After an error line the clock is read again, so that the lines keep their order in
        // time as well.
        logger_->log(error != 0 ? spdlog::log_clock::now() : now, spdlog::source_loc{},
                     spdlog::level::debug, spdlog::string_view_t(line.data(), line.size()));
    }
}

}  // namespace vestra

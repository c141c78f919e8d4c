#include "linkwork/log_sink.hpp"

#include <fcntl.h>
#include <spdlog/common.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace linkwork {
namespace {

std::atomic<bool> g_fallback{false};

struct SinkSetup {
    std::shared_ptr<DistSink> dist;
    std::vector<std::string> problems;
};

// Log lines can hold data of the device link, so a log file this process creates is readable
// by its owner only. The folder must already exist: creating folders on the way is not ours.
// Lines gather in a buffer of kFileBufferSize bytes before they are written: with stdio's own
// 4 KiB a write to the file cost more than formatting the lines did.
spdlog::file_event_handlers logFileEvents() {
    spdlog::file_event_handlers handlers;
    handlers.before_open = [](const spdlog::filename_t& name) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            spdlog::throw_spdlog_ex("Failed opening file " + name + " for writing", errno);
        }
        ::close(fd);
    };
    // A sink has one file open at a time (rotation closes before it opens), so one buffer serves
    // all its files; the handlers, and with them the buffer, live as long as the sink.
    auto buffer = std::make_shared<std::vector<char>>(kFileBufferSize);
    handlers.after_open = [buffer](const spdlog::filename_t&, std::FILE* file) {
        std::setvbuf(file, buffer->data(), _IOFBF, buffer->size());
    };
    return handlers;
}

// A file sink whose buffered lines still reach the file promptly: a warning or worse is written
// out at once with everything before it, and so is the first line logged a second or more after
// the last write-out (or before it: the wall clock was set back).
class PromptFileSink final : public spdlog::sinks::sink {
  public:
    explicit PromptFileSink(std::shared_ptr<spdlog::sinks::sink> file) : file_(std::move(file)) {}

    void log(const spdlog::details::log_msg& msg) override {
        file_->log(msg);
        const std::int64_t time = msg.time.time_since_epoch().count();
        const std::int64_t last = lastFlush_.load(std::memory_order_relaxed);
        if (msg.level >= spdlog::level::warn || time < last || time - last >= kSecond) {
            lastFlush_.store(time, std::memory_order_relaxed);
            file_->flush();
        }
    }
    void flush() override { file_->flush(); }
    void set_pattern(const std::string& pattern) override { file_->set_pattern(pattern); }
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override {
        file_->set_formatter(std::move(formatter));
    }

  private:
    static constexpr std::int64_t kSecond =
        std::chrono::duration_cast<spdlog::log_clock::duration>(std::chrono::seconds(1)).count();

    std::shared_ptr<spdlog::sinks::sink> file_;
    std::atomic<std::int64_t> lastFlush_{0};
};

const SinkSetup& sinkSetup() {
    static const SinkSetup setup = [] {
        SinkSetup s;
        const LogConfig config = getLogConfig();
        s.problems = config.problems;
        s.dist = std::make_shared<DistSink>();
        s.dist->add_sink(makeSink(config));
        return s;
    }();
    return setup;
}

}  // namespace

std::shared_ptr<spdlog::sinks::sink> makeConsoleSink() {
    return std::make_shared<spdlog::sinks::stderr_color_sink_mt>(spdlog::color_mode::automatic);
}

std::shared_ptr<spdlog::sinks::sink> makeSink(const LogConfig& config) {
    if (config.debugConsole) return makeConsoleSink();
    if (config.nullOutput) return std::make_shared<spdlog::sinks::null_sink_mt>();
    try {
        if (config.partSize == 0 && config.fileCount == 1) {
            return std::make_shared<PromptFileSink>(
                std::make_shared<spdlog::sinks::basic_file_sink_mt>(config.path, false,
                                                                    logFileEvents()));
        }
        if (config.partSize < 0 || config.fileCount < 0) {
            spdlog::throw_spdlog_ex("negative log file size or count");
        }
        return std::make_shared<PromptFileSink>(
            std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                config.path, static_cast<std::size_t>(config.partSize),
                static_cast<std::size_t>(config.fileCount), false, logFileEvents()));
    } catch (const std::exception&) {
        g_fallback = true;
        return makeConsoleSink();
    }
}

const std::shared_ptr<DistSink>& getDistSink() { return sinkSetup().dist; }

bool logFileFallback() { return g_fallback; }

std::vector<std::string> logSetupProblems() { return sinkSetup().problems; }

}  // namespace linkwork

#include "linkwork/log_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <spdlog/common.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace linkwork {
namespace {

std::atomic<bool> g_fallback{false};

struct SinkSetup {
    std::shared_ptr<DistSink> dist;
    std::vector<std::string> problems;
};

// Log lines can hold data of the device link, so a log file this process creates is readable
// by its owner only. The folder must already exist: creating folders on the way is not ours.
spdlog::file_event_handlers ownerOnlyFiles() {
    spdlog::file_event_handlers handlers;
    handlers.before_open = [](const spdlog::filename_t& name) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            spdlog::throw_spdlog_ex("Failed opening file " + name + " for writing", errno);
        }
        ::close(fd);
    };
    return handlers;
}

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
            return std::make_shared<spdlog::sinks::basic_file_sink_mt>(config.path, false,
                                                                       ownerOnlyFiles());
        }
        if (config.partSize < 0 || config.fileCount < 0) {
            spdlog::throw_spdlog_ex("negative log file size or count");
        }
        return std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            config.path, static_cast<std::size_t>(config.partSize),
            static_cast<std::size_t>(config.fileCount), false, ownerOnlyFiles());
    } catch (const std::exception&) {
        g_fallback = true;
        return makeConsoleSink();
    }
}

const std::shared_ptr<DistSink>& getDistSink() { return sinkSetup().dist; }

bool logFileFallback() { return g_fallback; }

std::vector<std::string> logSetupProblems() { return sinkSetup().problems; }

}  // namespace linkwork

/*
 * Makes loggers that share one output and have names of even width, so that log columns line up.
 * The first getLogger call builds the sink, sets its formatter and writes the banner before it
 * returns a logger.
 */
#include "linkwork/logger.hpp"

#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>

#include "linkwork/log_line_formatter.hpp"
#include "linkwork/system_info.hpp"

namespace linkwork {

std::string fitLoggerName(std::string_view name, std::size_t width) {
    // A 40-byte name at width 32 keeps 31 bytes plus the mark; width 0 means no limit.
    if (name.size() <= width || width == 0) return std::string(name);
    std::string fitted(name.substr(0, width - 1));
    fitted.push_back(static_cast<char>(0x85));
    return fitted;
}

// Once fitted to 32 columns, a class name over 17 bytes costs a 12-digit address its last digits.
std::string objectLoggerName(std::string_view className, const void* object) {
    return fmt::format("{}_{}", className, object);
}

std::shared_ptr<spdlog::logger> getLogger(std::string_view name) {
    static const bool started = [] {
        logStart(getDistSink());
        return true;
    }();
    (void)started;
    return std::make_shared<spdlog::logger>(
        fmt::format("{:<{}}", fitLoggerName(name), kLoggerNameWidth), getDistSink());
}

std::unique_ptr<spdlog::formatter> makeLogFormatter() {
    return std::make_unique<LogLineFormatter>();
}

void logStart(const std::shared_ptr<DistSink>& dist) {
    static std::once_flag once;
    std::call_once(once, [&dist] {
        // Set before the first banner line, which would otherwise come out in spdlog's default
        // pattern.
        dist->set_formatter(makeLogFormatter());
        spdlog::set_pattern(kLogPattern, spdlog::pattern_time_type::local);

        // Built directly, because getLogger is still initialising its static when it calls this
        // and must not be entered again.
        spdlog::logger banner(fmt::format("{:<{}}", "vestra", kLoggerNameWidth), dist);
        banner.info(std::string(100, '-'));
        banner.info("vestra log start!");
        if (logFileFallback()) {
            banner.warn("driver was unable to open log file path. fallback to console sink");
        }
        for (const auto& problem : logSetupProblems()) banner.warn(problem);
        const SystemInfo system = getSystemInfo();
        banner.info("OS: {} {}", system.osName, system.osVersion);
        banner.info("ARCH: {}", system.arch);
        banner.info("CPU count: {}", system.cpuCount);
        banner.flush();
    });
}

}  // namespace linkwork

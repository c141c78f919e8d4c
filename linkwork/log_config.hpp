#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linkwork {

inline constexpr const char* kDefaultLogPath = "vestra.log";
inline constexpr std::int64_t kDefaultLogFileCount = 2;
inline constexpr std::int64_t kDefaultLogPartSize = 10485760;

// Where the process-wide log output goes, from the logging environment variables.
struct LogConfig {
    bool debugConsole = false;  // VESTRA_DEBUG_CONSOLE is set (to anything, also empty)
    bool nullOutput = false;    // the path is exactly "/dev/null" or "NUL"
    std::int64_t fileCount = kDefaultLogFileCount;
    std::int64_t partSize = kDefaultLogPartSize;
    std::string path = kDefaultLogPath;
    // Values that could not be used (the default was kept); written after the start banner,
    // since no log output exists yet when the configuration is read.
    std::vector<std::string> problems;
};

LogConfig getLogConfig();

}  // namespace linkwork

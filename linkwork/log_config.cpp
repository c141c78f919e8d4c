/*
 * Reads the logging settings from the environment, starting from the defaults in LogConfig and
 * replacing those whose variable is set and usable; a bad count is noted for later.
 */
#include "linkwork/log_config.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "linkwork/number_text.hpp"

namespace linkwork {
namespace {

void readCount(const char* variable, std::int64_t& field, std::vector<std::string>& problems) {
    const char* value = std::getenv(variable);
    if (value == nullptr) return;
    if (auto number = parseUnsignedDecimal(value, UINT32_MAX)) {
        field = static_cast<std::int64_t>(*number);
        return;
    }
    // field is still untouched here, so it supplies the default named in the text, such as 2 for
    // the file count.
    problems.push_back(
        fmt::format("invalid {} value `{}`, using default {}", variable, value, field));
}

}  // namespace

LogConfig getLogConfig() {
    LogConfig config;
    config.debugConsole = std::getenv("VESTRA_DEBUG_CONSOLE") != nullptr;
    if (const char* path = std::getenv("VESTRA_LOG_PATH")) config.path = path;
    config.nullOutput = config.path == "/dev/null" || config.path == "NUL";
    readCount("VESTRA_LOG_FILE_COUNT", config.fileCount, config.problems);
    readCount("VESTRA_LOG_PART_SIZE", config.partSize, config.problems);
    return config;
}

}  // namespace linkwork

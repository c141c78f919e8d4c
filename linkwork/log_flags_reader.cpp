/*
 * Reads the switch word from the environment; getLogFlags runs this while initialising its static,
 * so nothing called here may ask for the flags.
 */
#include "linkwork/log_flags_reader.hpp"

#include <cstdlib>

#include "linkwork/log_flags.hpp"
#include "linkwork/logger.hpp"

namespace linkwork {

std::uint64_t readLogFlagsFromEnv() {
    const char* value = std::getenv("VESTRA_LOG_FLAGS");
    if (value == nullptr) return kLogAllFlags;
    if (auto flags = parseLogFlags(value)) return *flags;
    getLogger("getLogFlags")->error("invalid VESTRA_LOG_FLAGS value, only numbers allowed");
    return kLogAllFlags;
}

}  // namespace linkwork

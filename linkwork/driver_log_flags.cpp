/*
 * Reads the log switches from the environment on the first call and caches them.
 */
#include "linkwork/driver_log_flags.hpp"

#include "linkwork/log_flags_reader.hpp"

namespace vestra {

std::uint64_t getLogFlags() {
    static const std::uint64_t flags = linkwork::readLogFlagsFromEnv();
    return flags;
}

const std::uint64_t g_logFlags = getLogFlags();

}  // namespace vestra

/*
 * Keeps the logging switch word in function statics, so the environment is read on first use and a
 * later change to it has no effect.
 */
#include "linkwork/log_flags.hpp"

#include "linkwork/log_flags_reader.hpp"
#include "linkwork/number_text.hpp"

namespace linkwork {

std::optional<std::uint64_t> parseLogFlags(std::string_view text) {
    return parseUnsignedDecimal(text);
}

std::uint64_t getLogFlags() {
    static const std::uint64_t flags = readLogFlagsFromEnv();
    return flags;
}

std::uint64_t logFlags() {
    static const std::uint64_t flags = getLogFlags();
    return flags;
}

bool freeFunctionLogging() { return (logFlags() & kLogFreeFunctions) != 0; }

}  // namespace linkwork

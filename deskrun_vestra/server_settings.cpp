/*
 * Reads the JSON-RPC server's bounds from environment variables, one positive_setting call per
 * bound, so a bad value costs a warning and its own default and leaves the other bounds alone.
 */
#include "deskrun_vestra/server_settings.hpp"

#include <spdlog/logger.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace deskrun {

std::size_t positive_setting(const char* variable, std::size_t fallback, spdlog::logger& logger) {
    const char* text = std::getenv(variable);
    if (text == nullptr) return fallback;
    std::size_t value = 0;
    const std::string_view digits(text);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars takes no leading blank or plus sign and reports overflow in ec; the end check
    // turns away a tail, so "64k" falls back instead of reading as 64.
    if (ec != std::errc{} || end != digits.data() + digits.size() || value == 0) {
        logger.warn("{}: not a positive whole number: \"{}\"; using {}", variable, digits,
                    fallback);
        return fallback;
    }
    return value;
}

rpc_server_limits rpc_server_limits_setting(spdlog::logger& logger) {
    rpc_server_limits limits;
    limits.max_contexts = positive_setting(kMaxContextsVar, kDefaultMaxContexts, logger);
    limits.message.max_reply_bytes =
        positive_setting(kMaxReplyBytesVar, kDefaultMaxReplyBytes, logger);
    limits.message.max_batch = positive_setting(kMaxBatchVar, kDefaultMaxBatch, logger);
    return limits;
}

}  // namespace deskrun

#pragma once

#include <cstddef>

namespace spdlog {
class logger;
}

namespace deskrun {

// What one client may make the JSON-RPC server hold. Each bound has its default here and can be
// replaced for the process through the environment variable named beside it: a positive whole
// number, else (with a warning in the log) the default stays.

// VESTRA_MAX_CONTEXTS: device contexts that exist at a time; a POST beyond it answers 503.
inline constexpr const char* kMaxContextsVar = "VESTRA_MAX_CONTEXTS";
inline constexpr std::size_t kDefaultMaxContexts = 256;
// VESTRA_MAX_REPLY_BYTES: the text of one reply message; a reply that would pass it is answered
// with one JSON-RPC error instead.
inline constexpr const char* kMaxReplyBytesVar = "VESTRA_MAX_REPLY_BYTES";
inline constexpr std::size_t kDefaultMaxReplyBytes = 64 * 1024 * 1024;
// VESTRA_MAX_BATCH: calls in one batch; a larger batch is refused whole (-32600).
inline constexpr const char* kMaxBatchVar = "VESTRA_MAX_BATCH";
inline constexpr std::size_t kDefaultMaxBatch = 100000;

// The setting of `variable`: a positive whole number, else the fallback.
std::size_t positive_setting(const char* variable, std::size_t fallback, spdlog::logger& logger);

// The bounds of one JSON-RPC message and its reply.
struct rpc_message_limits {
    std::size_t max_batch = kDefaultMaxBatch;
    std::size_t max_reply_bytes = kDefaultMaxReplyBytes;
};

// The server's bounds as the environment sets them, read once when the server starts.
struct rpc_server_limits {
    std::size_t max_contexts = kDefaultMaxContexts;
    rpc_message_limits message;
};
rpc_server_limits rpc_server_limits_setting(spdlog::logger& logger);

}  // namespace deskrun

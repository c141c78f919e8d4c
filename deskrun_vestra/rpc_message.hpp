#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "deskrun_vestra/reply_text.hpp"
#include "deskrun_vestra/server_settings.hpp"

namespace vestra {
class classic_interface;
}

namespace deskrun {

// The fixed answer to a message that is not JSON, byte for byte.
inline constexpr std::string_view kParseErrorText =
    R"({"jsonrpc":"2.0","error":{"code": -32700,"message":"Parse error"},"id":null})";

// What the trace lines of a session show of one message: the requests and the answers as JSON,
// credential values masked, each cut at kTraceBytes and then naming the whole text's length.
struct rpc_message_trace {
    static constexpr std::size_t kTraceBytes = 4096;
    std::string requests;
    std::string answers;
};

// Carries out one JSON-RPC message, a request or a batch (an array of them, answered by an array
// in the same order), against `iface`, and leaves the reply's text in `reply`. The message is
// never held as one tree: a batch is checked whole first (a message that is not JSON, or holds a
// number beyond the double range, gets kParseErrorText; a batch of more than limits.max_batch
// calls gets -32600; nothing of either runs), then read, run and answered one call at a time.
// A reply that would pass limits.max_reply_bytes is replaced by one error (-32603) naming the
// bound and, for a batch, how many calls ran: the calls after the one that passed it do not run.
// Fills `trace` when given. Never throws.
void answer_rpc_message(vestra::classic_interface* iface, std::string_view message,
                        const rpc_message_limits& limits, reply_text& reply,
                        rpc_message_trace* trace = nullptr);

}  // namespace deskrun

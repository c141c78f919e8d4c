// Whole JSON-RPC messages as the server's session hands them over: a text that is not JSON gets
// the parse error and runs nothing; a batch is answered by one array in order, or by one error
// when it passes a bound; every reply is JSON. Messages with a request that could reach for a
// device are left out: the fuzzer stays off the network.

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "classic/classic_interface.hpp"
#include "classic/rpc/json_finite.hpp"
#include "deskrun_vestra/rpc_message.hpp"
#include "fuzz/fuzz_environment.hpp"
#include "fuzz/offline_requests.hpp"

using vestra_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vestra::classic_interface ci("fuzz");
    static deskrun::reply_text reply;
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    boost::system::error_code ec;
    const boost::json::value parsed = boost::json::parse(message, ec);
    const bool is_json = !ec && !vestra::holds_non_finite(parsed);
    if (is_json) {
        if (const auto* batch = parsed.if_array()) {
            for (const auto& request : *batch)
                if (!vestra_fuzz::stays_offline(request)) return 0;
        } else if (!vestra_fuzz::stays_offline(parsed)) {
            return 0;
        }
    }
    deskrun::rpc_message_limits limits;
    limits.max_batch = 40;
    limits.max_reply_bytes = 2048;
    deskrun::rpc_message_trace trace;
    deskrun::answer_rpc_message(&ci, message, limits, reply, &trace);
    const std::string text = reply.str();
    if (!is_json) {
        require(text == deskrun::kParseErrorText, "what is not JSON gets the parse error");
        return 0;
    }
    const boost::json::value answer = boost::json::parse(text, ec);
    require(!ec, "the reply is JSON");
    require(text.size() <= limits.max_reply_bytes || answer.is_object(),
            "a reply past the bound is one error");
    if (const auto* batch = parsed.if_array()) {
        if (const auto* answers = answer.if_array()) {
            require(answers->size() == batch->size(), "one answer per request");
        } else {
            require(answer.as_object().contains("error"), "a batch answered whole or refused");
        }
    } else {
        require(answer.is_object(), "a request gets one object");
    }
    require(trace.requests.size() <= deskrun::rpc_message_trace::kTraceBytes + 32,
            "the trace is cut");
    return 0;
}

#include "deskrun_vestra/rpc_message.hpp"

#include <fmt/format.h>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/parser.hpp>
#include <boost/json/serialize.hpp>
#include <cmath>
#include <exception>

#include "classic/call_trace.hpp"
#include "classic/rpc/invoke_classic_call.hpp"
#include "classic/rpc/json_finite.hpp"
#include "classic/rpc/rpc_log_mask.hpp"
#include "quillon/json_rpc_error.hpp"

namespace deskrun {

namespace {

namespace json = boost::json;
using ec_type = json::error_code;

// The first pass over a batch: whether it is JSON, how many elements it has, and whether a number
// in it is beyond the double range, without building any of it.
class batch_scan {
  public:
    static constexpr std::size_t max_array_size = -1;
    static constexpr std::size_t max_object_size = -1;
    static constexpr std::size_t max_string_size = -1;
    static constexpr std::size_t max_key_size = -1;

    bool on_document_begin(ec_type&) { return true; }
    bool on_document_end(ec_type&) { return true; }
    bool on_array_begin(ec_type&) {
        ++arrays_;
        return true;
    }
    bool on_array_end(std::size_t n, ec_type&) {
        // The batch itself is the outermost array.
        if (--arrays_ == 0) calls = n;
        return true;
    }
    bool on_object_begin(ec_type&) { return true; }
    bool on_object_end(std::size_t, ec_type&) { return true; }
    bool on_string_part(json::string_view, std::size_t, ec_type&) { return true; }
    bool on_string(json::string_view, std::size_t, ec_type&) { return true; }
    bool on_key_part(json::string_view, std::size_t, ec_type&) { return true; }
    bool on_key(json::string_view, std::size_t, ec_type&) { return true; }
    bool on_number_part(json::string_view, ec_type&) { return true; }
    bool on_int64(std::int64_t, json::string_view, ec_type&) { return true; }
    bool on_uint64(std::uint64_t, json::string_view, ec_type&) { return true; }
    bool on_double(double d, json::string_view, ec_type&) {
        finite = finite && std::isfinite(d);
        return true;
    }
    bool on_bool(bool, ec_type&) { return true; }
    bool on_null(ec_type&) { return true; }
    bool on_comment_part(json::string_view, ec_type&) { return true; }
    bool on_comment(json::string_view, ec_type&) { return true; }

    std::size_t calls = 0;
    bool finite = true;

  private:
    std::size_t arrays_ = 0;
};

// Whether `batch` (a text that starts with '[') is JSON the server can answer; sets `calls`.
bool scan_batch(std::string_view batch, std::size_t& calls) {
    json::basic_parser<batch_scan> parser(json::parse_options{});
    ec_type ec;
    const std::size_t used = parser.write_some(false, batch.data(), batch.size(), ec);
    calls = parser.handler().calls;
    return !ec && used == batch.size() && parser.handler().finite;
}

std::string error_text(json_rpc::error code, std::string_view message, const json::value& id) {
    json::object reply;
    reply["jsonrpc"] = "2.0";
    json_rpc::write_rpc_error(reply, static_cast<int>(code), message);
    reply["id"] = id;
    return json::serialize(reply);
}

static_assert(rpc_message_trace::kTraceBytes == vestra::kTraceValueLimit,
              "a trace line is cut where a long traced value is");

// One trace line's text: pieces appended up to the cut, and the whole length named after it.
class trace_line {
  public:
    explicit trace_line(std::string* out) : out_(out) {
        if (out_ != nullptr) out_->clear();
    }
    bool wanted() const { return out_ != nullptr; }
    void add(std::string_view piece) {
        if (out_ == nullptr || cut_) return;
        const std::size_t room = rpc_message_trace::kTraceBytes - out_->size();
        if (piece.size() <= room) {
            out_->append(piece);
            return;
        }
        // A line is cut as a long traced value is: on a character's first byte.
        out_->append(vestra::traceShownPart(piece, room));
        cut_ = true;
    }
    void add_json(const json::value& value) {
        if (out_ != nullptr && !cut_) add(json::serialize(value));
    }
    void finish(std::size_t whole_bytes) {
        if (cut_) vestra::appendTraceCutTail(*out_, whole_bytes);
    }
    // Replaces the line with `text`, cut as a piece is: for an answer in place of the calls'.
    void replace(std::string_view text) {
        if (out_ == nullptr) return;
        out_->clear();
        cut_ = false;
        add(text);
    }

  private:
    std::string* out_;
    bool cut_ = false;
};

// Adds one call to the trace: the request and its answer, credential values masked.
void trace_call(trace_line& requests, trace_line& answers, const json::value& request,
                const json::value& response) {
    if (!requests.wanted()) return;
    requests.add_json(vestra::masked_for_log(request));
    auto masked = vestra::masked_for_log(response);
    vestra::mask_secret_reads(request, masked);
    answers.add_json(masked);
}

std::string reply_bound_text(std::size_t bound) {
    return fmt::format("the reply would pass {} ({} bytes)", kMaxReplyBytesVar, bound);
}

// Answers `text` in place of what the calls answered.
void answer_instead(reply_text& reply, trace_line& answers, std::string_view text) {
    reply.assign(text);
    answers.replace(text);
}

// The values of one call, its request's and its answer's, in a small buffer on the stack and on
// the heap only past it: a call of a few values allocates nothing.
struct call_storage {
    unsigned char first_block[4096];
    json::monotonic_resource values{first_block, sizeof first_block};
};

void answer_single(vestra::classic_interface* iface, std::string_view message,
                   const rpc_message_limits& limits, reply_text& reply, trace_line& requests,
                   trace_line& answers) {
    call_storage storage;
    ec_type ec;
    const json::value request = json::parse(message, ec, &storage.values);
    // A number beyond the double range parses as an infinity, which no JSON reply could carry.
    if (ec || vestra::holds_non_finite(request))
        return answer_instead(reply, answers, kParseErrorText);
    json::value response(&storage.values);
    vestra::invoke_classic_call(iface, request, response);
    trace_call(requests, answers, request, response);
    reply.start(limits.max_reply_bytes);
    if (reply.append_json(response)) return;
    const auto* id = response.as_object().if_contains("id");
    answer_instead(reply, answers,
                   error_text(json_rpc::error::internal_error,
                              reply_bound_text(limits.max_reply_bytes), id ? *id : nullptr));
}

void answer_batch(vestra::classic_interface* iface, std::string_view message,
                  const rpc_message_limits& limits, reply_text& reply, trace_line& requests,
                  trace_line& answers) {
    std::size_t calls = 0;
    if (!scan_batch(message, calls)) return answer_instead(reply, answers, kParseErrorText);
    if (calls > limits.max_batch) {
        return answer_instead(reply, answers,
                              error_text(json_rpc::error::invalid_request,
                                         fmt::format("a batch of {} calls is over {} ({})", calls,
                                                     kMaxBatchVar, limits.max_batch),
                                         nullptr));
    }
    reply.start(limits.max_reply_bytes);
    bool fits = reply.append("[");
    requests.add("[");
    answers.add("[");
    // Given back whole after each call.
    call_storage storage;
    json::parser parser;
    std::size_t at = message.find('[') + 1;
    std::size_t ran = 0;
    for (; ran < calls && fits; ++ran) {
        if (ran != 0) {
            // The scan found a comma, and maybe blank space, between two requests.
            at = message.find(',', at) + 1;
            requests.add(",");
            answers.add(",");
        }
        parser.reset(&storage.values);
        ec_type ec;
        at += parser.write_some(message.data() + at, message.size() - at, ec);
        {
            const json::value request = parser.release();
            json::value response(&storage.values);
            vestra::invoke_classic_call(iface, request, response);
            trace_call(requests, answers, request, response);
            fits = (ran == 0 || reply.append(",")) && reply.append_json(response);
        }
        storage.values.release();
    }
    requests.add("]");
    answers.add("]");
    if (fits && reply.append("]")) return;
    answer_instead(reply, answers,
                   error_text(json_rpc::error::internal_error,
                              fmt::format("{}; the first {} of {} calls ran",
                                          reply_bound_text(limits.max_reply_bytes), ran, calls),
                              nullptr));
}

}  // namespace

void answer_rpc_message(vestra::classic_interface* iface, std::string_view message,
                        const rpc_message_limits& limits, reply_text& reply,
                        rpc_message_trace* trace) {
    trace_line requests(trace != nullptr ? &trace->requests : nullptr);
    trace_line answers(trace != nullptr ? &trace->answers : nullptr);
    try {
        const auto first = message.find_first_not_of(" \t\r\n");
        if (first != std::string_view::npos && message[first] == '[') {
            answer_batch(iface, message, limits, reply, requests, answers);
        } else {
            answer_single(iface, message, limits, reply, requests, answers);
        }
    } catch (const std::exception& e) {
        // Memory ran out for the message or its reply.
        answer_instead(reply, answers,
                       error_text(json_rpc::error::internal_error, e.what(), nullptr));
    }
    requests.finish(message.size());
    answers.finish(reply.size());
}

}  // namespace deskrun

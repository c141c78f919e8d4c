#include "deskrun_vestra/ws_rpc_session.hpp"

#include <fmt/format.h>
#include <malloc.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/json.hpp>
#include <limits>

#include "classic/rpc/invoke_classic_call.hpp"
#include "classic/rpc/json_finite.hpp"
#include "classic/rpc/rpc_log_mask.hpp"
#include "linkwork/logger.hpp"

namespace deskrun {

namespace {

const char* kind_of(bool text) { return text ? "text" : "binary"; }

// Compact JSON text of `value` into `out`, whose storage is kept from one reply to the next.
void serialize_into(std::string& out, const boost::json::value& value) {
    boost::json::serializer serializer;
    serializer.reset(&value);
    out.clear();
    while (!serializer.done()) {
        const std::size_t used = out.size();
        out.resize(std::max<std::size_t>(out.capacity(), used + 256));
        out.resize(used + serializer.read(out.data() + used, out.size() - used).size());
    }
}

}  // namespace

bool answers_on_io_thread(const boost::json::value& message) {
    if (const auto* batch = message.if_array(); batch != nullptr && batch->size() > kIoThreadBatch)
        return false;
    return !vestra::may_reach_device(message);
}

ws_rpc_session::ws_rpc_session(std::shared_ptr<quillon::session::websocket> ws,
                               boost::asio::io_context& ioc,
                               std::shared_ptr<base_rpc_context> context)
    : logger_(linkwork::getLogger(linkwork::objectLoggerName("ws_rpc_session", this))),
      ws_(std::move(ws)),
      ioc_(ioc),
      context_(std::move(context)) {
    logger_->trace("{}()", "ws_rpc_session");
}

ws_rpc_session::~ws_rpc_session() { logger_->trace("{}()", "~ws_rpc_session"); }

void ws_rpc_session::run() {
    logger_->debug("run");
    do_read();
}

void ws_rpc_session::do_read() {
    message_.clear();
    ws_->async_read(
        boost::asio::dynamic_buffer(message_, std::numeric_limits<std::size_t>::max()),
        [self = shared_from_this()](boost::beast::error_code ec, std::size_t, bool text) {
            self->on_read(ec, self->message_, text);
        });
}

void ws_rpc_session::on_read(boost::beast::error_code ec, const std::string& message, bool text) {
    if (ec) {
        logger_->error("{} failed: {}. Stopping session...", "on_read", ec.message());
        return;
    }
    message_text_ = text;
    // No read is started until the reply has been written: one message in flight per session.
    // A large message is parsed where its calls run, so that its size holds up no other
    // connection; its reply comes back to the I/O thread.
    if (message.size() > kIoThreadMessageBytes) {
        context_->post([self = shared_from_this()] {
            // The request's many small values live in a few large blocks, given back whole.
            boost::json::monotonic_resource storage;
            boost::json::value request(&storage);
            if (self->parse_message(request, &storage)) self->dispatch_rpc_message(request);
            boost::asio::post(self->ioc_, [self] { self->send_rpc_reply(); });
        });
        return;
    }
    boost::json::value request;
    if (!parse_message(request)) return send_rpc_reply();
    // A small message that cannot reach the device runs right here when the context is idle;
    // the others run on the context's executor.
    if (answers_on_io_thread(request) &&
        context_->run_if_idle([this, &request] { dispatch_rpc_message(request); })) {
        send_rpc_reply();
        return;
    }
    context_->post([self = shared_from_this(),
                    held = std::make_shared<const boost::json::value>(std::move(request))] {
        self->dispatch_rpc_message(*held);
        boost::asio::post(self->ioc_, [self] { self->send_rpc_reply(); });
    });
}

bool ws_rpc_session::parse_message(boost::json::value& request, boost::json::storage_ptr storage) {
    boost::system::error_code parse_error;
    request = boost::json::parse(message_, parse_error, std::move(storage));
    // A number beyond the double range parses as an infinity, which no JSON reply could carry.
    if (parse_error || vestra::holds_non_finite(request)) {
        logger_->trace("{} got <- {} message of {} bytes ", "on_read", kind_of(message_text_),
                       message_.size());
        logger_->error("{} invalid json makes me sad...", "on_read");
        reply_.assign(kParseErrorText);
        reply_log_.clear();
        return false;
    }
    if (logger_->should_log(spdlog::level::trace)) {
        logger_->trace("{} got <- {} message: {} ", "on_read", kind_of(message_text_),
                       boost::json::serialize(vestra::masked_for_log(request)));
    }
    return true;
}

void ws_rpc_session::dispatch_rpc_message(const boost::json::value& request) {
    boost::json::value response;
    auto* iface = context_->interface();
    if (const auto* batch = request.if_array()) {
        logger_->trace("about to call {} calls in batch", batch->size());
        boost::json::array answers;
        answers.reserve(batch->size());
        for (const auto& element : *batch) {
            boost::json::value answer;
            vestra::invoke_classic_call(iface, element, answer);
            answers.push_back(std::move(answer));
        }
        response = std::move(answers);
    } else {
        logger_->trace("about to call single rpc");
        vestra::invoke_classic_call(iface, request, response);
    }
    serialize_into(reply_, response);
    reply_log_.clear();
    if (logger_->should_log(spdlog::level::trace)) {
        auto masked = vestra::masked_for_log(response);
        vestra::mask_secret_reads(request, masked);
        reply_log_ = boost::json::serialize(masked);
    }
}

void ws_rpc_session::send_rpc_reply() {
    if (!reply_log_.empty()) {
        logger_->trace("{} -> put {} message: {} ", "on_read", kind_of(message_text_), reply_log_);
    }
    ws_->async_write(boost::asio::buffer(reply_), message_text_,
                     [self = shared_from_this()](boost::beast::error_code ec, std::size_t bytes) {
                         self->on_write(ec, bytes);
                     });
}

void ws_rpc_session::on_write(boost::beast::error_code ec, std::size_t) {
    release_large_buffers();
    if (ec) {
        logger_->error("{} failed: {}. Stopping session...", "on_write", ec.message());
        return;
    }
    do_read();
}

void ws_rpc_session::release_large_buffers() {
    bool released = false;
    for (auto* buffer : {&message_, &reply_, &reply_log_}) {
        if (buffer->capacity() <= kKeptBufferBytes) continue;
        std::string{}.swap(*buffer);
        released = true;
    }
    // A large message was parsed into many small blocks, now free but kept by the allocator's
    // arenas: they go back to the system, or the process keeps the size of its largest batch.
    if (released) ::malloc_trim(0);
}

std::size_t ws_rpc_session::buffer_capacity() const {
    return message_.capacity() + reply_.capacity() + reply_log_.capacity();
}

}  // namespace deskrun

/*
 * Drives a websocket session round a loop: read, build the reply on the context's executor, return
 * to the I/O loop to write it, trim the buffers, read again. Each step starts the next, so the
 * message, reply and trace buffers have one user at a time without a lock. The pending handler
 * keeps the session alive through a shared_ptr; after a failed read or write nothing further is
 * started, and that reference goes with the handler.
 */
#include "deskrun_vestra/ws_rpc_session.hpp"

#include <malloc.h>
#include <spdlog/logger.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <limits>

#include "linkwork/logger.hpp"

namespace deskrun {

namespace {

const char* kind_of(bool text) { return text ? "text" : "binary"; }

}  // namespace

ws_rpc_session::ws_rpc_session(std::shared_ptr<quillon::session::websocket> ws, io_loop& io,
                               std::shared_ptr<base_rpc_context> context, rpc_message_limits limits)
    : logger_(linkwork::getLogger(linkwork::objectLoggerName("ws_rpc_session", this))),
      ws_(std::move(ws)),
      io_(io),
      context_(std::move(context)),
      limits_(limits) {
    logger_->trace("{}()", "ws_rpc_session");
}

ws_rpc_session::~ws_rpc_session() { logger_->trace("{}()", "~ws_rpc_session"); }

// Needs a session already owned by a shared_ptr, since do_read calls shared_from_this; that is why
// the constructor does not start reading.
void ws_rpc_session::run() {
    logger_->debug("run");
    do_read();
}

void ws_rpc_session::do_read() {
    // The dynamic buffer appends to what the string holds, so the previous message has to go
    // first; its capacity stays for reuse.
    message_.clear();
    // The websocket refuses a message above its own limit before it is read whole.
    ws_->async_read(boost::asio::dynamic_buffer(message_, std::numeric_limits<std::size_t>::max()),
                    [self = shared_from_this()](boost::beast::error_code ec, std::size_t,
                                                bool text) { self->on_read(ec, text); });
}

void ws_rpc_session::on_read(boost::beast::error_code ec, bool text) {
    if (ec) {
        logger_->error("{} failed: {}. Stopping session...", "on_read", ec.message());
        return;
    }
    message_text_ = text;
    // No read is started until the reply has been written: one message in flight per session.
    io_.expect_post();
    context_->post([self = shared_from_this()]() mutable {
        self->dispatch_rpc_message();
        // Taken before self is moved into the next lambda, which leaves this one empty.
        auto& io = self->io_;
        io.post([self = std::move(self)] { self->send_rpc_reply(); });
    });
}

void ws_rpc_session::dispatch_rpc_message() {
    // Asked once: a level changed during the call cannot make the lines below log a trace that was
    // not collected.
    const bool tracing = logger_->should_log(spdlog::level::trace);
    answer_rpc_message(context_->interface(), message_, limits_, reply_,
                       tracing ? &trace_ : nullptr);
    if (!tracing) return;
    if (trace_.requests.empty()) {
        logger_->trace("{} got <- {} message of {} bytes ", "on_read", kind_of(message_text_),
                       message_.size());
    } else {
        logger_->trace("{} got <- {} message: {} ", "on_read", kind_of(message_text_),
                       trace_.requests);
    }
    logger_->trace("{} -> put {} message: {} ", "on_read", kind_of(message_text_), trace_.answers);
}

void ws_rpc_session::send_rpc_reply() {
    // The write works from reply_'s memory, so reply_ must stay untouched until on_write.
    ws_->async_write(reply_.buffers(), message_text_,
                     [self = shared_from_this()](boost::beast::error_code ec, std::size_t bytes) {
                         self->on_write(ec, bytes);
                     });
}

void ws_rpc_session::on_write(boost::beast::error_code ec, std::size_t) {
    // The write is done with reply_ and no read has begun, so the buffers can be replaced here;
    // done before the error check, it covers both outcomes.
    release_large_buffers();
    if (ec) {
        logger_->error("{} failed: {}. Stopping session...", "on_write", ec.message());
        return;
    }
    do_read();
}

void ws_rpc_session::release_large_buffers() {
    bool released = false;
    for (auto* buffer : {&message_, &trace_.requests, &trace_.answers}) {
        if (buffer->capacity() <= kKeptBufferBytes) continue;
        // Swapping with an empty temporary frees the memory, which clear() would keep.
        std::string{}.swap(*buffer);
        released = true;
    }
    // Measured before release_large, after which the capacity may no longer show that memory was
    // freed.
    if (reply_.capacity() > kKeptBufferBytes) released = true;
    reply_.release_large();
    // A large message's calls freed many small blocks, kept by the allocator's arenas: they go
    // back to the system, or the process keeps the size of its largest batch.
    if (released) ::malloc_trim(0);
}

// Sums capacities, not lengths, so a cleared buffer still counts. It takes no lock: call it only
// while no message is being carried out.
std::size_t ws_rpc_session::buffer_capacity() const {
    return message_.capacity() + reply_.capacity() + trace_.requests.capacity() +
           trace_.answers.capacity();
}

}  // namespace deskrun

#include "quillon/websocket_session.hpp"

#include <spdlog/logger.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <stdexcept>

#include "linkwork/logger.hpp"

namespace quillon::session {

namespace {

namespace beast = boost::beast;

// The I/O context's own executor, which the stream's polymorphic one wraps. Handlers bound to it
// run straight from the completion of their operation; through the polymorphic executor, each
// completion would be wrapped and allocated again, and count as the context's work meanwhile.
template <class Stream>
boost::asio::io_context::executor_type io_executor_of(Stream& stream) {
    const auto executor = stream.get_executor();
    const auto* io = executor.template target<boost::asio::io_context::executor_type>();
    if (io == nullptr) throw std::invalid_argument("a websocket runs on an I/O context's executor");
    return *io;
}

class tcp_websocket_impl final : public websocket::websocket_impl {
  public:
    tcp_websocket_impl(websocket& session, beast::tcp_stream&& stream,
                       const session_options& options)
        : session_(session),
          ws_(std::make_shared<beast::websocket::stream<beast::tcp_stream>>(std::move(stream))),
          options_(options),
          io_(io_executor_of(*ws_)) {}

    void accept(const quillon::request& req) override {
        beast::websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = options_.handshake_timeout;
        timeout.idle_timeout = options_.idle_timeout;
        timeout.keep_alive_pings = true;
        ws_->set_option(timeout);
        ws_->read_message_max(options_.websocket_message_limit);
        ws_->set_option(
            beast::websocket::stream_base::decorator([](beast::websocket::response_type& res) {
                res.set(beast::http::field::server, server_name);
            }));
        ws_->async_accept(req, [self = session_.shared_from_this()](beast::error_code ec) {
            self->on_accept(ec);
        });
    }

    void async_read(websocket::string_buffer buffer, websocket::read_handler handler) override {
        // The stream keeps a reference to the buffer object until the read completes; one read is
        // pending at a time.
        read_buffer_.emplace(buffer);
        // The session, held by the handler, holds this and the stream.
        ws_->async_read(*read_buffer_, boost::asio::bind_executor(
                                           io_, [this, self = session_.shared_from_this(),
                                                 handler = std::move(handler)](beast::error_code ec,
                                                                               std::size_t bytes) {
                                               handler(ec, bytes, ws_->got_text());
                                           }));
    }

    void async_write(std::span<const boost::asio::const_buffer> buffers, bool text,
                     websocket::write_handler handler) override {
        ws_->text(text);
        // The write's operations copy the buffer sequence as they go: a view copies for nothing,
        // where a list of buffers would be allocated again at every step.
        ws_->async_write(
            buffers,
            boost::asio::bind_executor(
                io_, [self = session_.shared_from_this(), handler = std::move(handler)](
                         beast::error_code ec, std::size_t bytes) { handler(ec, bytes); }));
    }

    bool is_secure() const override { return false; }

    boost::asio::any_io_executor get_executor() override { return ws_->get_executor(); }

  private:
    websocket& session_;
    std::shared_ptr<beast::websocket::stream<beast::tcp_stream>> ws_;
    session_options options_;
    // The buffer of the pending read.
    std::optional<websocket::string_buffer> read_buffer_;
    // The executor the read and write handlers are bound to.
    boost::asio::io_context::executor_type io_;
};

}  // namespace

std::unique_ptr<websocket::websocket_impl> make_websocket_impl(websocket& session,
                                                               boost::beast::tcp_stream&& stream,
                                                               const session_options& options) {
    return std::make_unique<tcp_websocket_impl>(session, std::move(stream), options);
}

websocket::websocket(boost::beast::tcp_stream&& stream, handler_type handler,
                     const session_options& options)
    : impl_(make_websocket_impl(*this, std::move(stream), options)),
      handler_(std::move(handler)),
      logger_(linkwork::getLogger(
          linkwork::objectLoggerName(impl_->is_secure() ? "wss_session" : "ws_session", this))) {
    logger_->set_level(spdlog::level::debug);
    logger_->trace("{}()", "websocket");
}

websocket::~websocket() { logger_->trace("{}()", "~websocket"); }

void websocket::run(quillon::request&& req) {
    logger_->trace("{}()", "run");
    request_ = std::move(req);
    do_accept();
}

void websocket::do_accept() {
    logger_->trace("{}()", "do_accept");
    impl_->accept(*request_);
}

void websocket::on_accept(boost::beast::error_code ec) {
    if (ec) {
        logger_->error("{}: {}", "on_accept", ec.message());
        return;
    }
    try {
        handler_(shared_from_this());
    } catch (const std::exception& e) {
        // The framework ends the connection instead of letting a failure stop the server.
        logger_->error("{}: {}", "on_accept", e.what());
    }
}

void websocket::async_read(string_buffer buffer, read_handler handler) {
    logger_->trace("{}()", "async_read");
    impl_->async_read(buffer, std::move(handler));
}

void websocket::async_write(std::span<const boost::asio::const_buffer> buffers, bool text,
                            write_handler handler) {
    logger_->trace("{}()", "async_write");
    impl_->async_write(buffers, text, std::move(handler));
}

}  // namespace quillon::session

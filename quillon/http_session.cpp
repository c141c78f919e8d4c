/*
 * Drives one HTTP connection as a chain of asynchronous steps: read a header, pick a rule or
 * websocket handler, read the body, run the rule, write the answer, start again. The session holds
 * the protocol logic and the nested implementation holds the stream; each starts the other's next
 * step. The parser, the matched rule and the unmatched flag carry the current request from step to
 * step and are renewed before the next one. The next header read starts from on_write, so a
 * request is answered before another is read.
 */
#include "quillon/http_session.hpp"

#include <spdlog/logger.h>

#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/buffers_generator.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "linkwork/logger.hpp"
#include "quillon/route_rule.hpp"
#include "quillon/router.hpp"
#include "quillon/websocket_session.hpp"

namespace quillon::session {

namespace beast = boost::beast;

// The implementation over a plain TCP stream with deadlines.
class http::http_session_impl final : public http::session_impl {
  public:
    http_session_impl(http& session, boost::asio::ip::tcp::socket&& socket)
        : session_(session), stream_(std::move(socket)) {}

    void run() override {
        // Calls shared_from_this, so the session must already be owned by a shared pointer; run
        // cannot be called from the constructor.
        boost::asio::dispatch(stream_.get_executor(),
                              [self = session_.shared_from_this()] { self->do_read_header(); });
    }

    void async_read_header() override {
        // Set once for the whole request, as async_read_body does not renew it: a head that takes
        // 20 of the default 30 seconds leaves 10 for the body.
        stream_.expires_after(session_.options_.request_timeout);
        beast::http::async_read_header(
            stream_, session_.buffer_, *session_.parser_,
            [self = session_.shared_from_this()](beast::error_code ec, std::size_t bytes) {
                self->on_read_header(ec, bytes);
            });
    }

    void async_read_body() override {
        beast::http::async_read(
            stream_, session_.buffer_, *session_.parser_,
            [self = session_.shared_from_this()](beast::error_code ec, std::size_t bytes) {
                self->on_read_body(ec, bytes);
            });
    }

    bool is_secure() const override { return false; }

    void shutdown() override {
        beast::error_code ignored;
        // Closes only the sending side, so the peer still receives what was written and then sees
        // the end of the stream. An error changes nothing, as the connection is ending anyway.
        stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    }

    void upgrade(websocket_handler handler) override {
        // The request's deadline must not follow the stream into the websocket, which may stay
        // open far longer.
        stream_.expires_never();
        auto ws =
            std::make_shared<websocket>(std::move(stream_), std::move(handler), session_.options_);
        // The stream has moved away by now, so this session must start no further read or write;
        // it ends once the last pointer to it is gone.
        ws->run(session_.parser_->release());
    }

    void send(http_generator generator) override {
        // Read before the generator is moved into the write. It is true when the message has
        // keep-alive off or no other mark of its end, so on_write has to close.
        const bool close = generator.need_eof();
        // A fresh deadline for the write: the answer of a command that outran the request's
        // deadline is still delivered, so a client never repeats an action that took place.
        stream_.expires_after(session_.options_.response_timeout);
        beast::async_write(
            stream_, std::move(generator),
            [self = session_.shared_from_this(), close](beast::error_code ec, std::size_t bytes) {
                self->on_write(close, ec, bytes);
            });
    }

  private:
    http& session_;
    beast::tcp_stream stream_;
};

http::http(boost::asio::ip::tcp::socket&& socket, beast::flat_buffer&& buffer, router& r,
           const session_options& options)
    : buffer_(std::move(buffer)),
      router_(r),
      options_(options),
      impl_(std::make_unique<http_session_impl>(*this, std::move(socket))),
      logger_(linkwork::getLogger(linkwork::objectLoggerName("http_session", this))) {
    logger_->set_level(spdlog::level::debug);
    logger_->trace("{}()", "http");
}

http::~http() { logger_->trace("{}()", "~http"); }

// Needs the parser that do_read_header creates, so it must not be called before the first read has
// started.
quillon::request& http::request() { return parser_->get(); }

void http::do_read_header() {
    logger_->trace("{}()", "do_read_header");
    // A parser takes one message only, so each request gets a new one. buffer_ is kept, because it
    // may already hold the first bytes of the next request.
    parser_.emplace();
    parser_->body_limit(options_.body_limit);
    unmatched_ = false;
    impl_->async_read_header();
}

void http::on_read_header(beast::error_code ec, std::size_t) {
    logger_->trace("{}()", "on_read_header");
    // The client closed the connection between two requests, which is a normal end and not logged
    // as an error.
    if (ec == beast::http::error::end_of_stream) {
        logger_->trace("{}() {}", "on_read_header", ec.message());
        impl_->shutdown();
        return;
    }
    // A Content-Length above the limit fails here already, before the body is read. A chunked body
    // announces no total, so it can only fail in on_read_body.
    if (ec == beast::http::error::body_limit) return answer_too_large();
    if (ec) {
        logger_->error("{}: {}", "on_read_header", ec.message());
        return;
    }
    const auto& req = parser_->get();
    if (beast::websocket::is_upgrade(req)) {
        const std::string_view target{req.target().data(), req.target().size()};
        if (auto handler = router_.match_websocket_target(target)) {
            logger_->debug("upgrade to websocket, endpoint: {}", target);
            impl_->upgrade(std::move(handler));
            return;
        }
        logger_->warn("unmatched websocket endpoint: {}", target);
        unmatched_ = true;
        return do_read_body();
    }
    matched_rule = router_.match(*this);
    if (matched_rule == nullptr) {
        logger_->trace("route rule not found, send 404");
        unmatched_ = true;
        return do_read_body();
    }
    logger_->trace("found matching rule");
    matched_rule->on_header_done(*this);
    do_read_body();
}

void http::do_read_body() {
    logger_->trace("{}()", "do_read_body");
    impl_->async_read_body();
}

void http::on_read_body(beast::error_code ec, std::size_t) {
    logger_->trace("{}()", "on_read_body");
    if (ec == beast::http::error::end_of_stream) {
        impl_->shutdown();
        return;
    }
    if (ec == beast::http::error::body_limit) return answer_too_large();
    if (ec) {
        logger_->error("{}: {}", "on_read_body", ec.message());
        return;
    }
    if (unmatched_) return answer_404();
    try {
        matched_rule->handle_request(*this);
    } catch (const std::exception& e) {
        // The framework ends the connection instead of letting a failure stop the server.
        logger_->error("{}: {}", "handle_request", e.what());
    }
}

void http::answer_404() {
    // make_string_response copies the target into the body, so the response does not depend on
    // this local request.
    const auto req = parser_->release();
    impl_->send(make_string_response(req, 404, {req.target().data(), req.target().size()}));
}

void http::answer_too_large() {
    logger_->error("{}: {}", "read", "request body too large");
    auto res = make_string_response(parser_->get(), 413, "request body too large");
    // The rest of the refused body may still be arriving. Without keep-alive, need_eof is true and
    // on_write shuts down, so those bytes are never parsed as a new request.
    res.keep_alive(false);
    impl_->send(std::move(res));
}

void http::on_write(bool close, beast::error_code ec, std::size_t bytes) {
    logger_->trace("{}(close: {}, transferred: {})", "on_write", close, bytes);
    if (ec) {
        logger_->error("{}: {}", "on_write", ec.message());
        return;
    }
    if (close) {
        impl_->shutdown();
        return;
    }
    // A url_view owns no text, so it is dropped before do_read_header replaces the parser and its
    // request.
    url.reset();
    uri_args.reset();
    matched_rule = nullptr;
    do_read_header();
}

}  // namespace quillon::session

#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/url/url_view.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "quillon/http_generator.hpp"
#include "quillon/matcher.hpp"
#include "quillon/options.hpp"
#include "quillon/response.hpp"

namespace spdlog {
class logger;
}

namespace quillon {

class router;
class basic_http_route_rule;

namespace session {

class websocket;

// One HTTP connection: reads one request after another, asks the router for the rule, hands
// websocket upgrades over and writes each rule's answer. Every pending operation holds a shared
// pointer to the session, so it lives exactly as long as it has work.
class http : public std::enable_shared_from_this<http> {
  public:
    using websocket_handler = std::function<void(std::shared_ptr<websocket>)>;

    // What the session logic needs of its stream, so it does not depend on the stream type.
    class session_impl {
      public:
        virtual ~session_impl() = default;
        virtual void run() = 0;
        virtual void async_read_header() = 0;
        virtual void async_read_body() = 0;
        virtual bool is_secure() const = 0;
        virtual void shutdown() = 0;
        virtual void upgrade(websocket_handler handler) = 0;
        virtual void send(http_generator generator) = 0;
    };
    class http_session_impl;

    http(boost::asio::ip::tcp::socket&& socket, boost::beast::flat_buffer&& buffer, router& r,
         const session_options& options);
    ~http();
    http(const http&) = delete;
    http& operator=(const http&) = delete;

    // The parsed request target; set by the first rule whose verbs match.
    std::optional<boost::urls::url_view> url;
    // The URI arguments of the matched rule's matcher.
    std::optional<uri_arguments> uri_args;
    basic_http_route_rule* matched_rule = nullptr;

    // The current request (the parser's message).
    quillon::request& request();
    session_impl& impl() { return *impl_; }
    const session_options& options() const { return options_; }
    spdlog::logger& log() { return *logger_; }

    void do_read_header();
    void on_read_header(boost::beast::error_code ec, std::size_t bytes);
    void do_read_body();
    void on_read_body(boost::beast::error_code ec, std::size_t bytes);
    void on_write(bool close, boost::beast::error_code ec, std::size_t bytes);

  private:
    friend class http_session_impl;

    void answer_404();
    void answer_too_large();

    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    boost::beast::flat_buffer buffer_;
    router& router_;
    session_options options_;
    // No rule matched: the body is read and dropped before the 404, so its bytes never pass
    // for the next request.
    bool unmatched_ = false;
    std::unique_ptr<session_impl> impl_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace session
}  // namespace quillon

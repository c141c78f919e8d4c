#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillon/options.hpp"
#include "quillon/response.hpp"

namespace spdlog {
class logger;
}

namespace quillon::session {

// A websocket connection taken over from an HTTP session. It completes the opening handshake,
// then gives itself to the handler of the matched rule, which drives it: at most one read and
// one write pending at a time, started on the connection's executor.
class websocket : public std::enable_shared_from_this<websocket> {
  public:
    using handler_type = std::function<void(std::shared_ptr<websocket>)>;
    using string_buffer =
        boost::asio::dynamic_string_buffer<char, std::char_traits<char>, std::allocator<char>>;
    // (error, bytes, whether the message was text)
    using read_handler = std::function<void(boost::beast::error_code, std::size_t, bool)>;
    using write_handler = std::function<void(boost::beast::error_code, std::size_t)>;

    class websocket_impl {
      public:
        virtual ~websocket_impl() = default;
        virtual void accept(const quillon::request& req) = 0;
        virtual void async_read(string_buffer buffer, read_handler handler) = 0;
        virtual void async_write(std::span<const boost::asio::const_buffer> buffers, bool text,
                                 write_handler handler) = 0;
        virtual bool is_secure() const = 0;
        virtual boost::asio::any_io_executor get_executor() = 0;
    };

    websocket(boost::beast::tcp_stream&& stream, handler_type handler,
              const session_options& options);
    ~websocket();
    websocket(const websocket&) = delete;
    websocket& operator=(const websocket&) = delete;

    // Starts the server handshake for the upgrade request.
    void run(quillon::request&& req);
    void on_accept(boost::beast::error_code ec);

    // Reads one whole message (all its frames) into `buffer`.
    void async_read(string_buffer buffer, read_handler handler);
    // Writes `buffers` as one message, text when `text` is set, else binary. The list of buffers
    // and the bytes they refer to must stay valid until the handler runs.
    void async_write(std::span<const boost::asio::const_buffer> buffers, bool text,
                     write_handler handler);
    // The same for one buffer, whose bytes must stay valid until the handler runs.
    void async_write(boost::asio::const_buffer buffer, bool text, write_handler handler) {
        single_buffer_ = buffer;
        async_write(std::span<const boost::asio::const_buffer>(&single_buffer_, 1), text,
                    std::move(handler));
    }

    // The connection's executor: users on other threads post their reads and writes here.
    boost::asio::any_io_executor get_executor() { return impl_->get_executor(); }

  private:
    void do_accept();

    std::optional<quillon::request> request_;
    // The buffer of a one-buffer write, while it is written.
    boost::asio::const_buffer single_buffer_;
    std::unique_ptr<websocket_impl> impl_;
    handler_type handler_;
    std::shared_ptr<spdlog::logger> logger_;
};

// The implementation over the TCP stream with deadlines.
std::unique_ptr<websocket::websocket_impl> make_websocket_impl(websocket& session,
                                                               boost::beast::tcp_stream&& stream,
                                                               const session_options& options);

}  // namespace quillon::session

#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon_test {

// A plain TCP client on 127.0.0.1 that sends bytes as given and reads with a time limit.
class RawClient {
  public:
    explicit RawClient(std::uint16_t port);

    void send(std::string_view bytes);

    struct Received {
        std::string bytes;
        bool closed = false;  // the server closed (or reset) the connection
    };
    // Everything until the server closes, or until `limit` passes.
    Received readToClose(std::chrono::milliseconds limit = std::chrono::milliseconds{3000});

    // One response, parsed (the connection stays open). Throws when none arrives within 3 s.
    boost::beast::http::response<boost::beast::http::string_body> readResponse();

    boost::asio::ip::tcp::socket& socket() { return socket_; }

  private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

// Sets a receive timeout on a blocking socket, so a test never waits for ever.
void setReceiveTimeout(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds limit);

}  // namespace quillon_test

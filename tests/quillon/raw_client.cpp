/*
 * Implements a blocking client that writes raw bytes and reads back either one parsed response or
 * everything up to the close. Both ways of reading share one buffer, because parsing may take more
 * from the socket than one response needs. What is left over there is served first by the next
 * read, so the two can be mixed on one connection.
 */
#include "tests/quillon/raw_client.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>

namespace quillon_test {

void setReceiveTimeout(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds limit) {
    timeval tv{};
    // The timeval wants whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000
    // us.
    tv.tv_sec = limit.count() / 1000;
    tv.tv_usec = (limit.count() % 1000) * 1000;
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

RawClient::RawClient(std::uint16_t port) : socket_(ioc_) {
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    setReceiveTimeout(socket_, std::chrono::milliseconds{3000});
}

void RawClient::send(std::string_view bytes) {
    boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()));
}

RawClient::Received RawClient::readToClose(std::chrono::milliseconds limit) {
    Received received;
    // Bytes the parser already took from the socket come first.
    const auto pending = buffer_.data();
    received.bytes.assign(static_cast<const char*>(pending.data()), pending.size());
    buffer_.consume(buffer_.size());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char chunk[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is worked out anew on each turn, so a trickle of bytes cannot stretch the
        // limit. Stopping at zero also keeps a negative timeout from poll, which would wait
        // without end.
        if (left.count() <= 0) return received;
        pollfd fd{socket_.native_handle(), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return received;
        const auto n = ::recv(socket_.native_handle(), chunk, sizeof chunk, 0);
        if (n <= 0) {
            received.closed = true;
            return received;
        }
        received.bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

boost::beast::http::response<boost::beast::http::string_body> RawClient::readResponse() {
    boost::beast::http::response<boost::beast::http::string_body> response;
    // Bytes beyond this response stay in buffer_, which is how pipelined answers are read one by
    // one.
    boost::beast::http::read(socket_, buffer_, response);
    return response;
}

}  // namespace quillon_test

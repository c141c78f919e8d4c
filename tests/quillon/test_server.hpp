/*
 * Runs a listener and its router on a background thread for the lifetime of one object. The
 * constructor starts the listener, reads back the port the system chose for port 0 and only then
 * starts the thread; the destructor stops the context and joins.
 */
#pragma once

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "quillon/listener.hpp"
#include "quillon/route_rule.hpp"
#include "quillon/router.hpp"

namespace quillon_test {

// A framework server on 127.0.0.1 with a port of its own, its I/O context run by one thread,
// as the servers run it.
class TestServer {
  public:
    TestServer(std::vector<std::shared_ptr<quillon::basic_http_route_rule>> rules,
               quillon::session_options options)
        : router_(std::make_shared<quillon::router>(std::move(rules))) {
        listener_ = std::make_shared<quillon::listener<>>(
            ioc_, boost::asio::ip::tcp::endpoint{boost::asio::ip::make_address("127.0.0.1"), 0},
            router_, options);
        boost::beast::error_code ec;
        // The thread has not started yet, so throwing leaves no joinable std::thread behind, which
        // would terminate the program.
        if (!listener_->run(ec)) throw boost::system::system_error(ec);
        port_ = listener_->local_endpoint().port();
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~TestServer() {
        // stop() makes run() return even with operations pending; join() could otherwise wait
        // forever.
        ioc_.stop();
        thread_.join();
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::uint16_t port() const { return port_; }
    quillon::router& router() { return *router_; }

  private:
    // Declared first and so destroyed last, after the listener that is built on it.
    boost::asio::io_context ioc_;
    std::shared_ptr<quillon::router> router_;
    std::shared_ptr<quillon::listener<>> listener_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace quillon_test

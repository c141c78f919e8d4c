/*
 * Accepts loopback connections and drains them on one background thread without replying. Each
 * finished accept or read starts the next, so the loop runs until the destructor stops it.
 */
#include "tests/deskrun_vestra/ws_client/silent_peer.hpp"

#include <boost/asio/ip/address.hpp>

namespace deskrun_test {

namespace net = boost::asio;
using tcp = net::ip::tcp;

SilentPeer::SilentPeer()
    : acceptor_(ioc_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)),
      port_(acceptor_.local_endpoint().port()) {
    // Queued before the thread starts, since run() returns at once when it has no work.
    accept();
    thread_ = std::thread([this] { ioc_.run(); });
}

SilentPeer::~SilentPeer() {
    ioc_.stop();
    thread_.join();
}

std::string SilentPeer::uri(unsigned timeout_ms) const {
    return "tcp://127.0.0.1:" + std::to_string(port_) + "?timeout=" + std::to_string(timeout_ms);
}

void SilentPeer::accept() {
    // A list keeps its elements in place, so the references held by pending handlers stay valid as
    // it grows.
    auto& socket = sockets_.emplace_back(ioc_);
    acceptor_.async_accept(socket, [this, &socket](boost::system::error_code ec) {
        if (ec) return;
        read(socket);
        accept();
    });
}

void SilentPeer::read(tcp::socket& socket) {
    // Every connection shares one sink: what comes is counted, never looked at.
    socket.async_read_some(net::buffer(sink_),
                           [this, &socket](boost::system::error_code ec, std::size_t bytes) {
                               if (ec) return;
                               received_ += bytes;
                               read(socket);
                           });
}

}  // namespace deskrun_test

#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <thread>

namespace deskrun_test {

// A device that stops answering: a listener on 127.0.0.1 that accepts connections and reads what
// comes on them, never answering and never closing, until it is destroyed (which closes them).
class SilentPeer {
  public:
    SilentPeer();
    ~SilentPeer();
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    std::uint16_t port() const { return port_; }
    // "tcp://127.0.0.1:<port>?timeout=<ms>"
    std::string uri(unsigned timeout_ms) const;
    // Bytes received so far, on all connections.
    std::size_t received() const { return received_.load(); }

  private:
    void accept();
    void read(boost::asio::ip::tcp::socket& socket);

    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::list<boost::asio::ip::tcp::socket> sockets_;
    char sink_[4096];
    std::atomic<std::size_t> received_{0};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace deskrun_test

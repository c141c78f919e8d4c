/*
 * Serves one shared simulator to TCP clients on loopback. An acceptor thread polls the listening
 * socket and starts a thread for each connection, which wraps the descriptor in an FdPort and runs
 * serveLink on it. The stop flag is shared by the acceptor, the ports and the link loops; the
 * destructor sets it first and then joins the threads.
 */
#include "tests/sim/tcp_front_end.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/sim/fd_port.hpp"
#include "tests/sim/loopback_listener.hpp"
#include "tests/sim/uri_text.hpp"

namespace sim {

struct TcpFrontEnd::Impl {
    Impl(DeviceSimulator& s, Protocol p) : simulator(s), protocol(p) {}

    void acceptLoop() {
        while (!stop) {
            // The wait is cut into 20 ms slices because nothing else wakes this thread: a set stop
            // flag is noticed at the next slice.
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Split answers must leave one byte per segment.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ++accepted;
            std::lock_guard lock(mutex);
            // The joined capture is evaluated here, so a later setOneWrite does not change this
            // connection.
            connections.emplace_back([this, fd, joined = oneWrite.load()] {
                FdPort port(fd, FdPort::Kind::Socket, stop);
                serveLink(simulator, protocol, port, stop, joined);
            });
        }
    }

    DeviceSimulator& simulator;
    Protocol protocol;
    int listenFd = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> oneWrite{false};
    std::atomic<std::size_t> accepted{0};
    std::mutex mutex;
    std::vector<std::thread> connections;
    std::thread acceptor;
};

TcpFrontEnd::TcpFrontEnd(DeviceSimulator& simulator, Protocol protocol, std::uint16_t port)
    : impl_(std::make_unique<Impl>(simulator, protocol)) {
    const LoopbackListener listener = listenOnLoopback(port, "simulator");
    impl_->listenFd = listener.fd;
    impl_->port = listener.port;
    // Started last, since the loop reads listenFd at once.
    impl_->acceptor = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
}

void TcpFrontEnd::setOneWrite(bool on) { impl_->oneWrite = on; }

TcpFrontEnd::~TcpFrontEnd() {
    impl_->stop = true;
    // The acceptor goes first: after it, connections can no longer grow under the loop below, and
    // nobody polls listenFd when it is closed.
    impl_->acceptor.join();
    for (auto& t : impl_->connections) t.join();
    ::close(impl_->listenFd);
}

std::uint16_t TcpFrontEnd::port() const { return impl_->port; }

std::string TcpFrontEnd::uri(std::string_view query) const {
    return uriWithQuery("tcp://127.0.0.1:" + std::to_string(impl_->port), impl_->protocol, query);
}

std::size_t TcpFrontEnd::acceptedCount() const { return impl_->accepted; }

}  // namespace sim

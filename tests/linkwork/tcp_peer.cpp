/*
 * Plays the far end of a TCP connection for transport tests, using plain blocking sockets on the
 * loopback interface. A listener binds to a port chosen by the kernel, and the descriptor from its
 * accept() is then passed to the send, receive and reset helpers. Waits for a connection or for
 * data go through one poll with a fixed limit, so a missing peer cannot hang a test.
 */
#include "tests/linkwork/tcp_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace linkwork_test {
namespace {

constexpr int kWaitMs = 2000;

// Poll also reports a hangup or a socket error as ready, so true does not promise data; the accept
// or recv that follows finds out which it was.
bool waitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kWaitMs) > 0;
}

}  // namespace

// A colon in the address selects IPv6. Any failing step returns early with fd_ still -1 and port_
// still 0, which ok() reports as false.
TcpListener::TcpListener(const std::string& address, int backlog) {
    sockaddr_storage storage{};
    socklen_t len = 0;
    int family = AF_INET;
    if (address.find(':') != std::string::npos) {
        family = AF_INET6;
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
        a6->sin6_family = AF_INET6;
        if (::inet_pton(AF_INET6, address.c_str(), &a6->sin6_addr) != 1) return;
        len = sizeof(sockaddr_in6);
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
        a4->sin_family = AF_INET;
        if (::inet_pton(AF_INET, address.c_str(), &a4->sin_addr) != 1) return;
        len = sizeof(sockaddr_in);
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // The port in the zeroed storage is 0, so bind lets the kernel choose one. getsockname then
    // writes the chosen port back into the same storage, which is why port_ is read only
    // afterwards.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), len) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &len) != 0) {
        ::close(fd);
        return;
    }
    port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    fd_ = fd;
}

TcpListener::~TcpListener() {
    if (fd_ >= 0) ::close(fd_);
}

int TcpListener::accept() {
    if (fd_ < 0 || !waitReadable(fd_)) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

int startConnect(std::uint16_t port) {
    // Being non-blocking, the socket lets connect return at once while the handshake is still
    // under way.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    return fd;
}

std::uint16_t closedPort() {
    // Bound but never listening: a connect to it is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

void sendAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> receive(int fd, std::size_t n) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> buf(65536);
    // The wait starts afresh for each chunk, so the limit applies to silence and not to the whole
    // transfer. Capping recv at the missing count leaves later bytes in the socket.
    while (out.size() < n && waitReadable(fd)) {
        const ssize_t got = ::recv(fd, buf.data(), std::min(buf.size(), n - out.size()), 0);
        if (got <= 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    return out;
}

void resetAndClose(int fd) {
    // Lingering switched on with a time of zero makes close drop unsent data and send a reset.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    ::close(fd);
}

}  // namespace linkwork_test

/*
 * Runs non-blocking socket calls against a deadline. Sending and receiving try the system call
 * first and sleep in poll only when it would block, then try again; connecting starts the attempt
 * and waits for it to finish. The waits share one helper that works from an absolute time, so
 * repeated rounds cannot stretch the total. The Socket holds the descriptor and the deadline,
 * which must be set before connect, send or receive is called.
 */
#include <fcntl.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "linkwork/host_lookup.hpp"
#include "linkwork/ssl_net.hpp"

namespace linkwork::ssl_net {

namespace {

// Milliseconds left until `deadline`, rounded up so that a wait never spins below 1 ms; -1
// when the deadline has passed.
int remainingMs(Clock::time_point deadline) {
    const auto now = Clock::now();
    if (now >= deadline) return -1;
    // 0.3 ms left becomes 1. Rounding down would give 0, and poll would return at once, over and
    // over, until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<decltype(left)>(left, INT32_MAX));
}

// 1 ready, 0 the time ran out, -1 failure.
int waitFor(int fd, short events, Clock::time_point until) {
    for (;;) {
        // Computed afresh in each round, so a signal that interrupts poll does not restart the
        // full wait.
        const int wait = remainingMs(until);
        if (wait < 0) return 0;
        pollfd entry{fd, events, 0};
        const int rc = ::poll(&entry, 1, wait);
        // Also true when poll reports an error or hang-up on the descriptor; the caller's next
        // socket call brings out the actual reason.
        if (rc > 0) return 1;
        if (rc < 0 && errno != EINTR) return -1;
    }
}

// Returns a connected, non-blocking descriptor that the caller must close, or -1 with nothing left
// open.
int connectOne(const HostAddress& address, Clock::time_point deadline) {
    const int fd = ::socket(address.family, address.socketType | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.protocol);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) {
        return fd;
    }
    if (errno == EINPROGRESS && waitFor(fd, POLLOUT, deadline) == 1) {
        // Writable means the attempt has ended, not that it succeeded. SO_ERROR holds the outcome,
        // with 0 for a connection.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

// The descriptor is stored on success and otherwise left as it was. An old one is overwritten
// without being closed, so call close first when reusing a Socket.
int connect(Socket& socket, const std::string& host, const std::string& port) {
    const HostLookup found = lookUpHost(host, port, socket.deadline);
    if (found.status == HostLookup::Status::TimedOut) {
        return MBEDTLS_ERR_SSL_TIMEOUT;
    }
    if (found.status != HostLookup::Status::Found) {
        return MBEDTLS_ERR_NET_UNKNOWN_HOST;
    }
    // Stays the result when the lookup gives no addresses or the attempts fail before the
    // deadline.
    int result = MBEDTLS_ERR_NET_CONNECT_FAILED;
    for (const HostAddress& address : found.addresses) {
        if (Clock::now() >= socket.deadline) {
            result = MBEDTLS_ERR_SSL_TIMEOUT;
            break;
        }
        const int fd = connectOne(address, socket.deadline);
        if (fd >= 0) {
            socket.fd = fd;
            result = 0;
            break;
        }
        // Needed for the last address, after which the check at the top of the loop does not run
        // again.
        if (Clock::now() >= socket.deadline) result = MBEDTLS_ERR_SSL_TIMEOUT;
    }
    return result;
}

void close(Socket& socket) {
    if (socket.fd >= 0) ::close(socket.fd);
    // Resetting to -1 makes a second close harmless and lets send and receive refuse the socket.
    socket.fd = -1;
}

int send(void* context, const unsigned char* data, std::size_t length) {
    auto& socket = *static_cast<Socket*>(context);
    if (socket.fd < 0) return MBEDTLS_ERR_NET_INVALID_CONTEXT;
    for (;;) {
        const ssize_t n = ::send(socket.fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        // May be less than length; the caller has to send the rest.
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EPIPE || errno == ECONNRESET) return MBEDTLS_ERR_NET_CONN_RESET;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return MBEDTLS_ERR_NET_SEND_FAILED;
        const int ready = waitFor(socket.fd, POLLOUT, socket.deadline);
        if (ready == 0) return MBEDTLS_ERR_SSL_TIMEOUT;
        if (ready < 0) return MBEDTLS_ERR_NET_SEND_FAILED;
    }
}

int receive(void* context, unsigned char* data, std::size_t length, std::uint32_t timeoutMs) {
    auto& socket = *static_cast<Socket*>(context);
    if (socket.fd < 0) return MBEDTLS_ERR_NET_INVALID_CONTEXT;
    // With 500 ms asked for and 200 ms left to the deadline, the wait ends after 200 ms.
    const Clock::time_point until =
        timeoutMs == 0
            ? socket.deadline
            : std::min(socket.deadline, Clock::now() + std::chrono::milliseconds(timeoutMs));
    for (;;) {
        // Tried before any wait, so bytes that have already arrived are returned even when the
        // deadline has passed. A result of 0 for a non-zero length means the peer ended its
        // stream.
        const ssize_t n = ::recv(socket.fd, data, length, MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == ECONNRESET || errno == EPIPE) return MBEDTLS_ERR_NET_CONN_RESET;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return MBEDTLS_ERR_NET_RECV_FAILED;
        const int ready = waitFor(socket.fd, POLLIN, until);
        if (ready == 0) return MBEDTLS_ERR_SSL_TIMEOUT;
        if (ready < 0) return MBEDTLS_ERR_NET_RECV_FAILED;
    }
}

}  // namespace linkwork::ssl_net

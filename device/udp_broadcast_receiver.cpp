/*
 * Turns one address and port into a bound UDP socket and reads single datagrams from it under a
 * time limit. A wait opens the socket if needed, polls it, then receives into the object's buffer.
 * A failed open closes what it made and leaves the descriptor at -1, so the next wait tries again.
 * Failures are logged and leave their code in the last error.
 */
#include "device/udp_broadcast_receiver.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "linkwork/logger.hpp"

namespace vestra {

namespace {

// The port of a bound socket, or 0.
std::uint16_t boundPort(int socket) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return 0;
}

}  // namespace

UdpBroadcastRecevier::UdpBroadcastRecevier(std::string address, std::uint16_t port)
    : address_(std::move(address)),
      port_(port),
      logger_(linkwork::getLogger(linkwork::objectLoggerName("UdpBroadcastRecevier", this))) {}

UdpBroadcastRecevier::~UdpBroadcastRecevier() {
    if (socket_ >= 0) ::close(socket_);
}

// Callers pass errno as an argument, so it is saved before logging can change it. The fixed -1
// lets them return this call directly.
int UdpBroadcastRecevier::fail(int error, const char* what) {
    lastError_ = error;
    logger_->error("{}: {}", what, std::strerror(error));
    return -1;
}

int UdpBroadcastRecevier::open() {
    if (socket_ >= 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port_);
    const int resolved = ::getaddrinfo(address_.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        // Resolver codes are not errno values; errno is meaningful only with EAI_SYSTEM, so other
        // failures become EINVAL.
        lastError_ = resolved == EAI_SYSTEM ? errno : EINVAL;
        logger_->error("getaddrinfo: {}", ::gai_strerror(resolved));
        return -1;
    }
    int s = -1;
    const addrinfo* chosen = nullptr;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s >= 0) {
            chosen = a;
            break;
        }
    }
    if (chosen == nullptr) {
        ::freeaddrinfo(found);
        lastError_ = ENODEV;
        logger_->error("servinfo null");
        return -1;
    }
    const int on = 1;
    int result = 0;
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        result = fail(errno, "setsockopt SO_REUSEADDR");
    } else if (::bind(s, chosen->ai_addr, chosen->ai_addrlen) != 0) {
        result = fail(errno, "bind");
    }
    ::freeaddrinfo(found);
    if (result != 0) {
        ::close(s);
        return result;
    }
    // Stored only after a successful bind, so a non-negative descriptor means bound and open() may
    // return early.
    socket_ = s;
    port_ = boundPort(s);
    return 0;
}

int UdpBroadcastRecevier::waitForMessage(std::int64_t timeoutMs) {
    logger_->info("vestra::UdpBroadcastRecevier::waitForMessage");
    // Cleared before anything can fail, so a failed wait leaves an empty buffer, not the previous
    // datagram.
    length_ = 0;
    buffer_[0] = 0;
    if (open() != 0) return -1;
    if (timeoutMs < kMinTimeoutMs) {
        logger_->warn("timeout too small, setting to 10ms");
        timeoutMs = kMinTimeoutMs;
    }
    // poll takes an int: 3000000000 would typically wrap to a negative number, which means waiting
    // without limit.
    timeoutMs = std::min<std::int64_t>(timeoutMs, std::numeric_limits<int>::max());
    pollfd p{socket_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeoutMs));
    if (ready < 0) return fail(errno, "recvfrom");
    if (ready == 0) return fail(EAGAIN, "recvfrom");
    // The flag keeps recv from blocking past the timeout if the datagram is gone after poll. A
    // full read of 1023 bytes leaves index 1023 for the zero.
    const ssize_t n = ::recv(socket_, buffer_.data(), kBufferSize - 1, MSG_DONTWAIT);
    if (n < 0) return fail(errno, "recvfrom");
    length_ = static_cast<std::size_t>(n);
    buffer_[length_] = 0;
    lastError_ = 0;
    return static_cast<int>(n);
}

}  // namespace vestra

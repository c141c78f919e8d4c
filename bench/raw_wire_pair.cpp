/*
 * Plays both ends of a V1 exchange over loopback TCP with blocking calls, no timeouts and no
 * retries. On the device side one thread accepts connections and starts a serving thread for each;
 * they share the answer frame, which is set before any thread starts and only read afterwards. The
 * client side runs on its caller's thread. A false from exchange() can leave part of a reply
 * unread, so that connection cannot be relied on for another round.
 */
#include "bench/raw_wire_pair.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "protocol/protocol_v1.hpp"

namespace vestra_bench {

namespace {

using vestra::ProtocolV1;

// Without this, Nagle's algorithm could hold the next request back until the peer's TCP has
// acknowledged the one-byte ACK sent just before it.
void noDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into a
// false return instead of a SIGPIPE that would end the process.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Serves one connection until the peer closes it.
void serve(int fd, const std::vector<std::uint8_t>& answer) {
    std::vector<std::uint8_t> reply{ProtocolV1::ACK};
    reply.insert(reply.end(), answer.begin(), answer.end());
    // The longest frame is 255 + 3 = 258 bytes, so an unfinished one always leaves room for
    // recv().
    std::uint8_t buf[512];
    std::size_t have = 0;
    while (true) {
        const ssize_t n = ::recv(fd, buf + have, sizeof buf - have, 0);
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
        std::size_t used = 0;
        // A frame takes LEN + 3 bytes: with LEN 5 it is answered once 8 are there. LEN itself is
        // read only when two bytes have arrived.
        while (used < have) {
            const std::uint8_t b = buf[used];
            if (b == ProtocolV1::ENQ) {
                if (!writeAll(fd, &ProtocolV1::NAK, 1)) return;
                ++used;
            } else if (b != ProtocolV1::STX) {
                ++used;  // ACK of the last answer, or noise
            } else if (have - used >= 2 && have - used >= std::size_t{buf[used + 1]} + 3u) {
                if (!writeAll(fd, reply.data(), reply.size())) return;
                used += std::size_t{buf[used + 1]} + 3u;
            } else {
                break;  // the rest of the frame is still on its way
            }
        }
        std::copy(buf + used, buf + have, buf);
        have -= used;
    }
}

}  // namespace

// LEN is one byte, so the body may hold at most 255. Body 10 01 (hex) gives LEN 02 and LRC
// 02^10^01 = 13; STX stays out of the LRC.
std::vector<std::uint8_t> v1Frame(const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> frame{ProtocolV1::STX, static_cast<std::uint8_t>(body.size())};
    std::uint8_t lrc = frame[1];
    for (const std::uint8_t b : body) {
        frame.push_back(b);
        lrc ^= b;
    }
    frame.push_back(lrc);
    return frame;
}

struct RawDevice::Impl {
    int listenFd = -1;
    std::vector<std::uint8_t> answer;
    // Guards fds and threads while the acceptor runs; the destructor reads them unlocked after
    // joining it.
    std::mutex mutex;
    std::vector<int> fds;
    std::vector<std::thread> threads;
    std::thread acceptor;
};

RawDevice::RawDevice(std::vector<std::uint8_t> answerFrame) : impl_(new Impl) {
    impl_->answer = std::move(answerFrame);
    impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one and getsockname() reports it.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (impl_->listenFd < 0 ||
        ::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 ||
        ::listen(impl_->listenFd, 8) < 0 ||
        ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        throw std::runtime_error("raw device: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    impl_->acceptor = std::thread([impl = impl_] {
        while (true) {
            const int fd = ::accept4(impl->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;  // the listening socket was shut down
            noDelay(fd);
            std::lock_guard lock(impl->mutex);
            impl->fds.push_back(fd);
            impl->threads.emplace_back([impl, fd] { serve(fd, impl->answer); });
        }
    });
}

RawDevice::~RawDevice() {
    ::shutdown(impl_->listenFd, SHUT_RDWR);
    impl_->acceptor.join();
    ::close(impl_->listenFd);
    // No connection can be added now. Shutdown ends each blocked recv(), and descriptors are
    // closed only after the joins, so no thread can meet a reused number.
    for (const int fd : impl_->fds) ::shutdown(fd, SHUT_RDWR);
    for (auto& t : impl_->threads) t.join();
    for (const int fd : impl_->fds) ::close(fd);
    delete impl_;
}

RawClient::RawClient(std::uint16_t port, std::vector<std::uint8_t> requestFrame)
    : request_(std::move(requestFrame)), buffer_(512) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        throw std::runtime_error("raw client: cannot connect");
    }
    noDelay(fd_);
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawClient::exchange() {
    if (!writeAll(fd_, request_.data(), request_.size())) return false;
    std::size_t have = 0;
    std::size_t total = 4;  // ACK, STX, LEN and at least the LRC
    while (have < total) {
        const ssize_t n = ::recv(fd_, buffer_.data() + have, buffer_.size() - have, 0);
        if (n <= 0) return false;
        have += static_cast<std::size_t>(n);
        // LEN is the third byte: LEN 5 makes 9 bytes with ACK, STX, LEN and LRC.
        if (have >= 3) total = std::size_t{buffer_[2]} + 4;
    }
    return buffer_[0] == ProtocolV1::ACK && writeAll(fd_, &ProtocolV1::ACK, 1);
}

}  // namespace vestra_bench

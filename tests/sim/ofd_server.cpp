/*
 * Runs a small TCP server for tests: an acceptor thread takes loopback connections and gives each
 * one a thread of its own. That thread reads one length-prefixed message, stores it under the
 * mutex, wakes the waiters, sends the scripted reply and closes the socket. Waits for connections
 * and input are short polls, so the shared atomic stop flag is seen soon after it is set. The
 * destructor relies on an order: stop, join the acceptor, join the connection threads, then close
 * the listening socket.
 */
#include "tests/sim/ofd_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "tests/sim/loopback_listener.hpp"

namespace sim {

namespace {

constexpr std::size_t kHeaderSize = 30;
constexpr std::size_t kLengthOffset = 24;
// Longest single poll, and so about how long a waiting thread takes to notice `stop`.
constexpr int kPollMs = 20;

std::vector<std::uint8_t> header(std::size_t declared) {
    std::vector<std::uint8_t> h(kHeaderSize, 0);
    // Low byte first: 300 (0x012C) puts 0x2C at offset 24 and 0x01 at offset 25. Bits above the
    // low 16 are dropped.
    h[kLengthOffset] = static_cast<std::uint8_t>(declared & 0xFF);
    h[kLengthOffset + 1] = static_cast<std::uint8_t>((declared >> 8) & 0xFF);
    return h;
}

}  // namespace

std::vector<std::uint8_t> ofdMessage(const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> m = header(body.size());
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

std::vector<std::uint8_t> ofdMessageDeclaring(std::size_t declared, std::size_t actual) {
    std::vector<std::uint8_t> m = header(declared);
    // The filler runs from 0xA0 to 0xBE and repeats after 31 bytes. `actual` may differ from
    // `declared`, which gives a message whose length field does not match its body.
    for (std::size_t i = 0; i < actual; ++i) m.push_back(static_cast<std::uint8_t>(0xA0 + i % 31));
    return m;
}

struct OfdServer::Impl {
    explicit Impl(OfdScript s) : script(std::move(s)) {}

    // Reads exactly `size` bytes; false when the peer went, or on stop.
    bool readExactly(int fd, std::uint8_t* data, std::size_t size) {
        std::size_t got = 0;
        while (got < size) {
            if (stop) return false;
            pollfd p{fd, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the top, where `stop` is checked
            // again.
            if (::poll(&p, 1, kPollMs) <= 0) continue;
            const ssize_t n = ::recv(fd, data + got, size - got, 0);
            // Zero means the peer closed its side; a message cut short is given up, not recorded.
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
        std::size_t sent = 0;
        while (sent < size) {
            // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a SIGPIPE that would end the test process.
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Sleeps `d`, waking early on stop.
    void pause(std::chrono::milliseconds d) {
        const auto until = std::chrono::steady_clock::now() + d;
        while (!stop && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void serve(int fd) {
        std::vector<std::uint8_t> message(kHeaderSize);
        if (readExactly(fd, message.data(), kHeaderSize)) {
            const std::size_t body = message[kLengthOffset] |
                                     (static_cast<std::size_t>(message[kLengthOffset + 1]) << 8);
            // Resizing may move the buffer, so data() is taken again for the body. With a zero
            // length the next read succeeds at once and the message is the header alone.
            message.resize(kHeaderSize + body);
            if (readExactly(fd, message.data() + kHeaderSize, body)) {
                {
                    // Recorded before the answer goes out, so a driver that has its reply can
                    // count on the message being in messages(). The lock ends before the answer,
                    // which may sleep.
                    std::lock_guard lock(mutex);
                    messages.push_back(message);
                }
                received.notify_all();
                answer(fd);
            }
        }
        ::close(fd);
    }

    void answer(int fd) {
        if (script.silent) {
            while (!stop) pause(std::chrono::milliseconds(kPollMs));
            return;
        }
        // A script with zero writes is treated as one, which also keeps the division below valid.
        const std::size_t writes = std::max<std::size_t>(1, script.writes);
        const std::size_t size = script.reply.size();
        std::size_t at = 0;
        for (std::size_t i = 0; i < writes && !stop; ++i) {
            // Cumulative bounds spread the remainder: 10 bytes in 3 writes end at 3, 6 and 10, so
            // the pieces are 3, 3 and 4 bytes. The last bound equals the full size.
            const std::size_t end = size * (i + 1) / writes;
            if (i > 0) pause(script.writeDelay);
            // With more writes than bytes some pieces are empty and are not sent, though their
            // delay still passes.
            if (end > at && !writeAll(fd, script.reply.data() + at, end - at)) return;
            at = end;
        }
    }

    void acceptLoop() {
        while (!stop) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, kPollMs) <= 0) continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Each write of a split reply leaves as a segment of its own.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ++accepted;
            std::lock_guard lock(mutex);
            // The new thread owns `fd`: serve() closes it on every path.
            connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    OfdScript script;
    int listenFd = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> accepted{0};
    mutable std::mutex mutex;
    mutable std::condition_variable received;
    std::vector<std::vector<std::uint8_t>> messages;
    std::vector<std::thread> connections;
    std::thread acceptor;
};

OfdServer::OfdServer(OfdScript script) : impl_(std::make_unique<Impl>(std::move(script))) {
    const LoopbackListener listener = listenOnLoopback(0, "OFD server");
    impl_->listenFd = listener.fd;
    impl_->port = listener.port;
    // Started last, once the descriptor and port are set. The thread holds a plain pointer to
    // Impl, which lives until the destructor has joined it.
    impl_->acceptor = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
}

OfdServer::~OfdServer() {
    impl_->stop = true;
    impl_->acceptor.join();
    // The acceptor has ended by now, so nothing can add to `connections` during this walk.
    for (auto& t : impl_->connections) t.join();
    ::close(impl_->listenFd);
}

std::uint16_t OfdServer::port() const { return impl_->port; }

// Counted at accept, so it can be ahead of the number of messages recorded.
std::size_t OfdServer::connectionCount() const { return impl_->accepted; }

std::vector<std::vector<std::uint8_t>> OfdServer::messages() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->messages;
}

bool OfdServer::waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // The predicate is tested before waiting, so messages that came before the call count too.
    return impl_->received.wait_for(lock, timeout, [&] { return impl_->messages.size() >= count; });
}

}  // namespace sim

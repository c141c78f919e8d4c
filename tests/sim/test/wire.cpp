/*
 * Gives the tests raw byte access to the simulator over a socket, a pseudo-terminal or an
 * in-memory link behind one interface. Sockets and terminals share one descriptor-based wire,
 * while the memory wire calls the link object directly. Bench starts the front end first and then
 * connects the matching wire, because the port, path or link object comes from the front end.
 * Reads work against one deadline for the whole call and return what arrived by then; failed sends
 * and connections throw.
 */
#include "tests/sim/test/wire.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace sim::test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, because poll takes a negative timeout as waiting without end.
int remainingMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

class FdWire : public Wire {
  public:
    explicit FdWire(int fd) : fd_(fd) {}
    ~FdWire() override { ::close(fd_); }

    void send(const Bytes& bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            // A non-blocking descriptor reports EAGAIN when its buffer is full; wait up to 20 ms
            // for room, then retry the bytes from done on.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 20);
                continue;
            }
            if (n <= 0) throw std::runtime_error("wire write failed");
            done += static_cast<std::size_t>(n);
        }
    }

    Bytes read(std::size_t n, milliseconds timeout) override {
        Bytes out;
        const auto end = Clock::now() + timeout;
        while (out.size() < n && !eof_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, remainingMs(end)) <= 0) break;
            std::uint8_t buf[512];
            // Asks for no more than is still missing, so bytes past n stay queued for the next
            // read.
            const ssize_t got = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
            if (got > 0) {
                out.insert(out.end(), buf, buf + got);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of file or a hard error; the flag stays set, so later reads return at once
                // and closed reports true.
                eof_ = true;
            }
        }
        return out;
    }

    bool closed(milliseconds timeout) override {
        const Bytes rest = read(1 << 16, timeout);
        return eof_;
    }

  private:
    int fd_;
    bool eof_ = false;
};

class MemoryWire : public Wire {
  public:
    explicit MemoryWire(MemoryLink& link) : link_(link) {}

    void send(const Bytes& bytes) override {
        if (!link_.write(bytes)) throw std::runtime_error("memory link is down");
    }

    Bytes read(std::size_t n, milliseconds timeout) override {
        Bytes out;
        const auto end = Clock::now() + timeout;
        while (out.size() < n) {
            std::uint8_t buf[512];
            const int got = link_.read(buf, std::min(sizeof buf, n - out.size()),
                                       milliseconds(remainingMs(end)));
            // A negative count means the link has ended; zero means nothing came yet, so it tries
            // again until the deadline.
            if (got <= 0) {
                if (got < 0 || Clock::now() >= end) break;
                continue;
            }
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }

    bool closed(milliseconds timeout) override {
        const auto end = Clock::now() + timeout;
        std::uint8_t buf[512];
        for (;;) {
            const int got = link_.read(buf, sizeof buf, milliseconds(remainingMs(end)));
            if (got < 0) return true;
            if (got == 0 && Clock::now() >= end) return false;
        }
    }

  private:
    // Borrowed: the link must outlive this wire.
    MemoryLink& link_;
};

}  // namespace

Bytes Wire::drain(milliseconds timeout) { return read(1 << 16, timeout); }

const char* linkName(Link link) {
    switch (link) {
        case Link::Tcp:
            return "Tcp";
        case Link::Pty:
            return "Pty";
        case Link::Memory:
            return "Memory";
    }
    return "?";
}

std::unique_ptr<Wire> connectTcp(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot connect to the simulator");
    }
    return std::make_unique<FdWire>(fd);
}

std::unique_ptr<Wire> openPty(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    // Raw mode stops the terminal layer from echoing, line-buffering or translating bytes;
    // otherwise an incoming 0x0D could reach the test as 0x0A.
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return std::make_unique<FdWire>(fd);
}

std::unique_ptr<Wire> overMemory(MemoryLink& link) { return std::make_unique<MemoryWire>(link); }

Bench::Bench(Link link, Protocol protocol) {
    switch (link) {
        case Link::Tcp:
            tcp = std::make_unique<TcpFrontEnd>(device, protocol);
            wire = connectTcp(tcp->port());
            break;
        case Link::Pty:
            pty = std::make_unique<PtyFrontEnd>(device, protocol);
            wire = openPty(pty->path());
            break;
        case Link::Memory:
            memory = std::make_unique<MemoryLink>(device, protocol);
            wire = overMemory(*memory);
            break;
    }
}

Bench::~Bench() {
    // The wire goes first, since a memory wire refers to the link that memory owns; device, a
    // member, outlasts them all.
    wire.reset();
    tcp.reset();
    pty.reset();
    memory.reset();
}

std::string hex(const Bytes& bytes) {
    std::string s;
    // Room for two digits, a space and the terminator; the last space is removed, so {0x8F, 0x02}
    // gives "8F 02".
    char buf[4];
    for (auto b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

}  // namespace sim::test

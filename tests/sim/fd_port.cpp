#include "tests/sim/fd_port.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace sim {

FdPort::FdPort(int fd, Kind kind, const std::atomic<bool>& stop)
    : fd_(fd), kind_(kind), stop_(stop) {}

FdPort::FdPort(int fd, Kind kind, const std::atomic<bool>& stop, std::function<bool(int fd)> accept)
    : fd_(fd), kind_(kind), stop_(stop), accept_(std::move(accept)) {}

FdPort::~FdPort() {
    if (fd_ >= 0) ::close(fd_);
}

int FdPort::read(std::uint8_t* buffer, std::size_t size, std::chrono::milliseconds timeout) {
    if (fd_ < 0) return -1;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    const ssize_t n = ::read(fd_, buffer, size);
    if (n > 0 && accept_ && !accept_(fd_)) return 0;
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    if (kind_ == Kind::PtyMaster) {
        // No one holds the terminal end open (EIO, hang-up): a serial device just waits for
        // the next user of the line.
        std::this_thread::sleep_for(timeout);
        return 0;
    }
    return -1;
}

bool FdPort::write(const std::uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (fd_ < 0 || stop_) return false;
        const ssize_t n = kind_ == Kind::Socket
                              ? ::send(fd_, bytes + done, size - done, MSG_NOSIGNAL)
                              : ::write(fd_, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The reader is not keeping up; wait in short slices so a stop is seen.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        if (kind_ == Kind::PtyMaster) return true;  // nobody listens: the bytes are lost
        return false;
    }
    return true;
}

bool FdPort::drop() {
    if (kind_ != Kind::Socket) return false;
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
    return true;
}

}  // namespace sim

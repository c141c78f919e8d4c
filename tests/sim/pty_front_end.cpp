/*
 * Opens a pseudo-terminal master, puts the line in raw mode and runs a thread that serves the
 * simulator on it until `stop` is set. An optional speed check compares the line speed the driver
 * set with the speed code in the device state. The constructor finishes the terminal set-up before
 * the thread starts, and the destructor joins the thread before Impl goes away.
 */
#include "tests/sim/pty_front_end.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <system_error>
#include <thread>

#include "tests/sim/device_simulator.hpp"
#include "tests/sim/fd_port.hpp"
#include "tests/sim/uri_text.hpp"

namespace sim {

namespace {

// Whether the terminal's line speed (the driver's setting, seen through the master) is the
// one of the device's speed code.
bool lineSpeedIs(int master, std::uint8_t speedCode) {
    // Indexed by the device's speed code: code 6 is B115200. A code past the end of the table
    // never matches.
    static constexpr speed_t speeds[] = {B2400,  B4800,   B9600,   B19200,  B38400,
                                         B57600, B115200, B230400, B460800, B921600};
    termios tio{};
    if (speedCode >= std::size(speeds) || ::tcgetattr(master, &tio) != 0) return false;
    return ::cfgetospeed(&tio) == speeds[speedCode];
}

}  // namespace

struct PtyFrontEnd::Impl {
    Protocol protocol = Protocol::V1;
    std::string path;
    std::atomic<bool> stop{false};
    std::atomic<bool> checkSpeed{false};
    std::unique_ptr<FdPort> port;
    std::thread server;
};

PtyFrontEnd::PtyFrontEnd(DeviceSimulator& simulator, Protocol protocol)
    : impl_(std::make_unique<Impl>()) {
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "posix_openpt");
    char name[128];
    termios tio{};
    if (::grantpt(fd) < 0 || ::unlockpt(fd) < 0 || ::ptsname_r(fd, name, sizeof name) != 0 ||
        ::tcgetattr(fd, &tio) < 0) {
        // Saved first, because close() may overwrite errno.
        const int e = errno;
        ::close(fd);
        throw std::system_error(e, std::generic_category(), "pseudo-terminal set-up");
    }
    // Raw from the start, so that bytes pass unchanged even before the driver sets the line up.
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    impl_->protocol = protocol;
    impl_->path = name;
    impl_->port = std::make_unique<FdPort>(
        fd, FdPort::Kind::PtyMaster, impl_->stop, [impl = impl_.get(), &simulator](int master) {
            if (!impl->checkSpeed) return true;
            // Looked up on each call, so a speed code changed by a command counts from the next
            // check. With no entry for port 0 the check fails.
            const auto options = simulator.state().exchangeOptions;
            const auto port0 = options.find(0);
            return port0 != options.end() && lineSpeedIs(master, port0->second.first);
        });
    // Started last, since the thread uses the protocol and port set above.
    impl_->server = std::thread([impl = impl_.get(), &simulator] {
        serveLink(simulator, impl->protocol, *impl->port, impl->stop);
    });
}

PtyFrontEnd::~PtyFrontEnd() {
    impl_->stop = true;
    impl_->server.join();
}

// The flag is atomic, so a test may switch it while the server thread runs.
void PtyFrontEnd::checkLineSpeed(bool on) { impl_->checkSpeed = on; }

const std::string& PtyFrontEnd::path() const { return impl_->path; }

std::string PtyFrontEnd::uri(std::string_view query) const {
    return uriWithQuery("serial://" + impl_->path, impl_->protocol, query);
}

}  // namespace sim

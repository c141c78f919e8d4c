#include "tests/sim/pty_front_end.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "tests/sim/fd_port.hpp"
#include "tests/sim/uri_text.hpp"

namespace sim {

struct PtyFrontEnd::Impl {
    Protocol protocol = Protocol::V1;
    std::string path;
    std::atomic<bool> stop{false};
    std::unique_ptr<FdPort> port;
    std::thread server;
};

PtyFrontEnd::PtyFrontEnd(DeviceSimulator& simulator, Protocol protocol)
    : impl_(std::make_unique<Impl>()) {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "posix_openpt");
    char name[128];
    termios tio{};
    if (::grantpt(fd) < 0 || ::unlockpt(fd) < 0 || ::ptsname_r(fd, name, sizeof name) != 0 ||
        ::tcgetattr(fd, &tio) < 0) {
        const int e = errno;
        ::close(fd);
        throw std::system_error(e, std::generic_category(), "pseudo-terminal set-up");
    }
    // Raw from the start, so that bytes pass unchanged even before the driver sets the line up.
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    impl_->protocol = protocol;
    impl_->path = name;
    impl_->port = std::make_unique<FdPort>(fd, FdPort::Kind::PtyMaster, impl_->stop);
    impl_->server = std::thread([impl = impl_.get(), &simulator] {
        serveLink(simulator, impl->protocol, *impl->port, impl->stop);
    });
}

PtyFrontEnd::~PtyFrontEnd() {
    impl_->stop = true;
    impl_->server.join();
}

const std::string& PtyFrontEnd::path() const { return impl_->path; }

std::string PtyFrontEnd::uri(std::string_view query) const {
    return uriWithQuery("serial://" + impl_->path, impl_->protocol, query);
}

}  // namespace sim

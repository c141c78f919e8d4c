#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace linkwork_test {

// A pseudo-terminal pair standing in for a serial cable: the transport opens the slave side by
// its path, the test plays the device on the master side. The test also holds the slave open
// (before the transport takes it exclusively) to look at its settings and input queue.
class PtyPair {
  public:
    PtyPair() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        char name[128] = {};
        if (::ptsname_r(master_, name, sizeof name) != 0) return;
        slavePath_ = name;
        observer_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~PtyPair() {
        closeMaster();
        if (observer_ >= 0) ::close(observer_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0 && observer_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }

    termios slaveSettings() const {
        termios state{};
        ::tcgetattr(observer_, &state);
        return state;
    }

    // Whether the terminal is in exclusive mode (new opens refused to all but root).
    bool exclusive() const {
        int on = 0;
        return ::ioctl(observer_, TIOCGEXCL, &on) == 0 && on != 0;
    }

    bool sendFromDevice(const std::vector<std::uint8_t>& bytes) const {
        return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Bytes the transport sent, as many as arrive within `wait` (up to `count`).
    std::vector<std::uint8_t> receiveAtDevice(std::size_t count,
                                              std::chrono::milliseconds wait) const {
        std::vector<std::uint8_t> out;
        const auto until = std::chrono::steady_clock::now() + wait;
        while (out.size() < count && std::chrono::steady_clock::now() < until) {
            pollfd entry{master_, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0) continue;
            std::uint8_t buffer[256];
            const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - out.size()));
            if (n <= 0) break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }

    // Waits (bounded) until the slave's input queue holds `count` bytes.
    bool waitForPendingInput(int count) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            int pending = 0;
            if (::ioctl(observer_, TIOCINQ, &pending) == 0 && pending >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
    int observer_ = -1;
    std::string slavePath_;
};

}  // namespace linkwork_test

#pragma once

#include <atomic>
#include <functional>

#include "tests/sim/link_server.hpp"

namespace sim {

// A link over a non-blocking file descriptor: a TCP connection or a pty master. Owns the
// descriptor.
class FdPort : public LinkPort {
  public:
    enum class Kind { Socket, PtyMaster };

    FdPort(int fd, Kind kind, const std::atomic<bool>& stop);
    // Bytes read while `accept` answers false are dropped, as a line at the wrong speed loses
    // them. Set before the port is served.
    FdPort(int fd, Kind kind, const std::atomic<bool>& stop, std::function<bool(int fd)> accept);
    ~FdPort() override;
    FdPort(const FdPort&) = delete;
    FdPort& operator=(const FdPort&) = delete;

    int read(std::uint8_t* buffer, std::size_t size, std::chrono::milliseconds timeout) override;
    bool write(const std::uint8_t* bytes, std::size_t size) override;
    bool drop() override;

  private:
    int fd_;
    Kind kind_;
    const std::atomic<bool>& stop_;
    std::function<bool(int fd)> accept_;
};

}  // namespace sim

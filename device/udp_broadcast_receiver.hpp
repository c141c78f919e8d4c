#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace spdlog {
class logger;
}

namespace vestra {

// Receives UDP datagrams (device announcements) on one address and port. The socket is bound on
// the first wait and stays bound until the receiver goes, so datagrams that arrive between two
// waits queue up instead of being lost.
class UdpBroadcastRecevier {
  public:
    static constexpr std::size_t kBufferSize = 1024;
    static constexpr std::int64_t kMinTimeoutMs = 10;

    // `address` as text ("0.0.0.0" for every IPv4 interface); port 0 binds an ephemeral port.
    UdpBroadcastRecevier(std::string address, std::uint16_t port);
    ~UdpBroadcastRecevier();
    UdpBroadcastRecevier(const UdpBroadcastRecevier&) = delete;
    UdpBroadcastRecevier& operator=(const UdpBroadcastRecevier&) = delete;

    // Binds the socket when it is not bound yet: 0, or -1 with getLastError set.
    int open();
    // One datagram within `timeoutMs` (at least 10 ms): its length (0 for an empty one; a
    // longer one is cut to 1023 bytes), or -1 on failure or when nothing arrived (getLastError
    // EAGAIN then).
    int waitForMessage(std::int64_t timeoutMs);

    const std::string& getAddress() const { return address_; }
    // The bound port once open (the ephemeral one for port 0), else the port asked for.
    std::uint16_t getPort() const { return port_; }
    // The bytes of the last datagram received.
    std::span<const std::uint8_t> getBuffer() const { return {buffer_.data(), length_}; }
    // errno of the last failure; 0 after a successful receive.
    int getLastError() const { return lastError_; }

  private:
    int fail(int error, const char* what);

    std::string address_;
    std::uint16_t port_;
    int socket_ = -1;
    int lastError_ = 0;
    std::size_t length_ = 0;
    // One byte more than a datagram may fill: a zero byte always follows the data.
    std::array<std::uint8_t, kBufferSize> buffer_{};
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace vestra

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vestra_bench {

// The least a V1 link over TCP can do, in plain blocking sockets: the yardstick the driver is
// measured against.
//
// RawDevice listens on 127.0.0.1 and serves each connection on its own thread: ENQ gets NAK, an
// ACK is taken silently, a whole STX/LEN/.../LRC frame gets ACK and the fixed answer frame in
// one write. RawClient sends the request frame, reads ACK and the answer frame (sized by its
// LEN) and acknowledges it: the bytes the driver puts on the wire for the same command.
class RawDevice {
  public:
    // `answerFrame`: STX, LEN, answer bytes, LRC.
    explicit RawDevice(std::vector<std::uint8_t> answerFrame);
    ~RawDevice();
    RawDevice(const RawDevice&) = delete;
    RawDevice& operator=(const RawDevice&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    struct Impl;
    Impl* impl_;
    std::uint16_t port_ = 0;
};

class RawClient {
  public:
    RawClient(std::uint16_t port, std::vector<std::uint8_t> requestFrame);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // One request and its answer; false when the link failed.
    bool exchange();

  private:
    int fd_ = -1;
    std::vector<std::uint8_t> request_;
    std::vector<std::uint8_t> buffer_;
};

// STX, LEN, body, LRC (the exclusive or of LEN and body).
std::vector<std::uint8_t> v1Frame(const std::vector<std::uint8_t>& body);

}  // namespace vestra_bench

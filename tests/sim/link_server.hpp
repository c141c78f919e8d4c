#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "tests/sim/sim_types.hpp"

namespace sim {

class DeviceSimulator;

// The device end of one byte link, as the front ends provide it.
class LinkPort {
  public:
    virtual ~LinkPort() = default;
    // Bytes read (> 0), 0 when nothing came within the timeout, -1 when the link is gone.
    virtual int read(std::uint8_t* buffer, std::size_t size, std::chrono::milliseconds timeout) = 0;
    // False when the link is gone.
    virtual bool write(const std::uint8_t* bytes, std::size_t size) = 0;
    // Drops the link as a device that loses its connection would. Returns false when the link
    // kind cannot be dropped (a pty stays), so serving goes on with a fresh session.
    virtual bool drop() = 0;
};

// Serves one link until it is gone, dropped, or `stop` is set; checks `stop` at least every
// 20 ms, also while a slow or split answer is going out. With `oneWrite`, reply pieces that
// follow each other without a pause (ACK and the answer) go out in one write.
void serveLink(DeviceSimulator& simulator, Protocol protocol, LinkPort& port,
               const std::atomic<bool>& stop, bool oneWrite = false);

}  // namespace sim

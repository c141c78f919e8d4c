#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tests/sim/sim_types.hpp"

namespace sim {

class DeviceSimulator;

// One piece of the device's reply, as the front end must put it on the wire.
struct Emit {
    std::vector<std::uint8_t> bytes;
    std::chrono::milliseconds delay{0};  // wait before the first byte
    bool split = false;                  // one byte per write
    std::chrono::milliseconds splitDelay{1};
    bool dropAfter = false;  // the link drops once these bytes are out
};

// The device's end of one connection in one framing protocol. Not thread-safe: one front end
// thread feeds it.
class LinkSession {
  public:
    virtual ~LinkSession() = default;
    // Bytes that arrived from the driver; returns what the device sends back, in order.
    virtual std::vector<Emit> onBytes(std::span<const std::uint8_t> bytes) = 0;
    // Called when nothing arrived for a while, so half-received requests can expire.
    virtual void onIdle() {}
};

std::unique_ptr<LinkSession> makeSession(DeviceSimulator& simulator, Protocol protocol);

}  // namespace sim

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "tests/sim/sim_types.hpp"

namespace sim {

class DeviceSimulator;

// The simulator behind a pair of in-memory byte pipes; the driver's end is this object. The
// link starts connected. A dropped link (fault or disconnect()) stays down until reconnect(),
// which starts a fresh device session. The destructor joins the serving thread.
class MemoryLink {
  public:
    MemoryLink(DeviceSimulator& simulator, Protocol protocol);
    ~MemoryLink();
    MemoryLink(const MemoryLink&) = delete;
    MemoryLink& operator=(const MemoryLink&) = delete;

    // False when the link is down.
    bool write(std::span<const std::uint8_t> bytes);
    // Bytes read (> 0); 0 when nothing came within the timeout; -1 when the link is down.
    int read(std::uint8_t* buffer, std::size_t size, std::chrono::milliseconds timeout);
    // Discards what the device sent and the driver has not read.
    void clearReceived();

    // Write calls the device made so far: a split answer makes one per byte.
    std::size_t deviceWriteCount() const;

    bool isConnected() const;
    void disconnect();
    void reconnect();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim

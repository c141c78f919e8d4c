#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sim/device_simulator.hpp"

namespace sim::test {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// The driver's end of a link, speaking raw bytes.
class Wire {
  public:
    virtual ~Wire() = default;
    virtual void send(const Bytes& bytes) = 0;
    // Up to n bytes; fewer when the timeout passed or the link ended first.
    virtual Bytes read(std::size_t n, milliseconds timeout = milliseconds(3000)) = 0;
    // Whatever arrives within the timeout.
    Bytes drain(milliseconds timeout);
    // True once the peer closed the link (after what it sent was read).
    virtual bool closed(milliseconds timeout) = 0;
};

enum class Link { Tcp, Pty, Memory };

const char* linkName(Link link);
inline void PrintTo(Link link, std::ostream* os) { *os << linkName(link); }

// A simulator with one front end of the given kind and a wire connected to it.
struct Bench {
    Bench(Link link, Protocol protocol);
    ~Bench();

    DeviceSimulator device;
    std::unique_ptr<TcpFrontEnd> tcp;
    std::unique_ptr<PtyFrontEnd> pty;
    std::unique_ptr<MemoryLink> memory;
    std::unique_ptr<Wire> wire;
};

std::unique_ptr<Wire> connectTcp(std::uint16_t port);
std::unique_ptr<Wire> openPty(const std::string& path);
std::unique_ptr<Wire> overMemory(MemoryLink& link);

std::string hex(const Bytes& bytes);

}  // namespace sim::test

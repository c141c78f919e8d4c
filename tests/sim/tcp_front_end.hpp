#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tests/sim/sim_types.hpp"

namespace sim {

class DeviceSimulator;

// Serves the simulator over TCP on 127.0.0.1, each accepted connection on its own thread with
// its own protocol session. Port 0 picks a free port. Throws std::system_error when it cannot
// listen. The destructor closes every connection and joins every thread.
class TcpFrontEnd {
  public:
    TcpFrontEnd(DeviceSimulator& simulator, Protocol protocol, std::uint16_t port = 0);
    ~TcpFrontEnd();
    TcpFrontEnd(const TcpFrontEnd&) = delete;
    TcpFrontEnd& operator=(const TcpFrontEnd&) = delete;

    std::uint16_t port() const;
    // "tcp://127.0.0.1:PORT", with "protocol=v2" for V2, then `query` ("timeout=500", ...).
    std::string uri(std::string_view query = {}) const;
    // Replies whose pieces follow each other without a pause (ACK and the answer) go out in
    // one write, as a device with a send buffer does; for connections accepted from now on.
    void setOneWrite(bool on);
    // Connections accepted so far.
    std::size_t acceptedCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tests/sim/sim_types.hpp"

namespace sim {

class DeviceSimulator;

// Serves the simulator on a pseudo-terminal in raw mode: the driver opens path() as its serial
// port. Opening and closing the terminal end does not reset the device's session, as with a
// real serial line. Throws std::system_error when no pty can be made. The destructor joins the
// serving thread.
class PtyFrontEnd {
  public:
    PtyFrontEnd(DeviceSimulator& simulator, Protocol protocol);
    ~PtyFrontEnd();
    PtyFrontEnd(const PtyFrontEnd&) = delete;
    PtyFrontEnd& operator=(const PtyFrontEnd&) = delete;

    // From now on the device hears only what the driver sends at the speed of its port 0 (the
    // exchange options, 0x14): bytes sent at another line speed are lost, as on a real line.
    // The answer to 0x14 still goes out at the old speed; the next request must use the new one.
    void checkLineSpeed(bool on);

    // The terminal end, for example /dev/pts/7.
    const std::string& path() const;
    // "serial://" + path(), with "protocol=v2" for V2, then `query`.
    std::string uri(std::string_view query = {}) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim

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

    // The terminal end, for example /dev/pts/7.
    const std::string& path() const;
    // "serial://" + path(), with "protocol=v2" for V2, then `query`.
    std::string uri(std::string_view query = {}) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim

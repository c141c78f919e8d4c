#pragma once

#include <cstdint>
#include <string>

namespace vestra {

// Where and how the OFD exchange reaches the OFD server.
struct FDOSenderConfig {
    std::string host;
    std::int32_t port = 8080;
    // For sending the message and for receiving the reply.
    std::uint64_t timeout = 100;
    // Read from the device or set by a caller; false for the built-in default.
    bool valid = false;
    // Under which the fiscal-storage buffer commands run.
    std::int32_t password = 0;
};

// {this host's name, 8080, 100 ms, not valid, the system administrator's default password}.
FDOSenderConfig defaultFDOSenderConfig();

}  // namespace vestra

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// {the OFD host setting (this host's name), the OFD port setting (8080), 100 ms, not valid, the
// system administrator's default password}.
FDOSenderConfig defaultFDOSenderConfig();

// A DNS host name (letters, digits, '-', '_' and dots) or an IPv4 or IPv6 address literal; an
// IPv6 literal may stand in brackets.
bool isHostNameOrAddress(std::string_view host);

}  // namespace vestra

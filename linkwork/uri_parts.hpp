#pragma once

#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "linkwork/serial_line_settings.hpp"

namespace spdlog {
class logger;
}

namespace linkwork {

inline constexpr std::uint16_t kDefaultDevicePort = 7778;
inline constexpr std::int32_t kDefaultBaudRate = 4800;

// An absolute URI as RFC 3986 reads it; nothing when it is none. The URL library reads a host
// name that begins like an IPv4 address ("10.0.0.1.example", "10.0.0.1rse") as that address
// with the rest of the name, the port and the path as a path; the name is put back together
// here. A name so read whose rest is no host name, or whose port is not all digits, is refused.
std::optional<boost::urls::url> parseAbsoluteUri(std::string_view text);

// The device part: the decoded host of the authority (an IP literal without brackets) when there
// is one and it is not empty, else the decoded path. serial://COM3 and serial:COM3 give COM3.
std::string getUriPath(const boost::urls::url_view& uri);

// The decoded host as written (an IP literal keeps its brackets) and the port; a missing, empty or
// overflowing port gives 7778 with an error line.
std::pair<std::string, std::uint16_t> getUriHostPort(const boost::urls::url_view& uri);

// The decoded value of the first parameter named `key`; empty when absent or without a value.
std::string getUriQueryValue(const boost::urls::url_view& uri, std::string_view key);

// The line settings of a serial URI; bad values fall back to the defaults with error lines.
std::int32_t getUriBaudRate(const boost::urls::url_view& uri, spdlog::logger& logger);
Parity getUriParity(const boost::urls::url_view& uri, spdlog::logger& logger);
StopBits getUriStopBits(const boost::urls::url_view& uri, spdlog::logger& logger);

// A host as a resolver or connect call wants it: an IPv6 literal without its brackets.
std::string bareHost(const std::string& host);

}  // namespace linkwork

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace linkwork {

// The prefix of a Windows-style port number ("COM" followed by 1, 2, ...).
std::string comPortPrefix();

// The one place where a Windows port number becomes a device file: COMn is /dev/ttyS(n-1).
// Anything that builds a port name from a number calls this.
std::string comPortName(unsigned number);

// The inverse of comPortName: the port number n whose device file is `path`; none for a path
// that no port number names.
std::optional<std::int32_t> comPortNumber(std::string_view path);

// A port name from a connection URI as the device file to open: "COMn" through comPortName,
// an absolute path as it stands, any other name under /dev/.
std::string normalizeSerialPortName(std::string_view name);

}  // namespace linkwork

#pragma once

#include <string>
#include <string_view>

namespace linkwork {

// The prefix of a Windows-style port number ("COM" followed by 1, 2, ...).
std::string comPortPrefix();

// The one place where a Windows port number becomes a device file: COMn is /dev/ttyS(n-1).
// Anything that builds a port name from a number calls this.
std::string comPortName(unsigned number);

// A port name from a connection URI as the device file to open: "COMn" through comPortName,
// an absolute path as it stands, any other name under /dev/.
std::string normalizeSerialPortName(std::string_view name);

}  // namespace linkwork

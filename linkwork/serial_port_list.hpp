#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace linkwork {

// Serial ports of this machine as device files ("/dev/ttyS0", "/dev/ttyUSB0"...), sorted.
std::vector<std::string> listSerialPorts();

// The same over a tty class folder laid out like /sys/class/tty: every entry that has a
// "device" link is a port. An unreadable or missing folder gives an empty list.
std::vector<std::string> listSerialPorts(const std::filesystem::path& ttyClassDir);

}  // namespace linkwork

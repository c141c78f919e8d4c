#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "protocol/protocol_uri.hpp"

namespace vestra {

// Host and port of a connection URI; a text that does not parse gives the device's default
// network address (a setting, VESTRA_DEVICE_ADDRESS) and the default port 7778.
std::pair<std::string, std::uint16_t> getUriHostPort(const std::string& uri);

}  // namespace vestra

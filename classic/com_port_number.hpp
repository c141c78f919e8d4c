#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vestra {

// The port number n whose device file is `path`, the inverse of linkwork::comPortName (COMn is
// /dev/ttyS(n-1)); none for a path that no port number names.
std::optional<std::int32_t> comNumberOfPort(std::string_view path);

}  // namespace vestra

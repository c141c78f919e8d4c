#pragma once

// A file that a property names (a font, a picture), opened through the one way of opening a
// client's file, with the refusals the classic interface reports for such a property.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "linkwork/client_file_reader.hpp"

namespace vestra {

// None when the path cannot be opened at all (missing, no permission). Anything but a regular
// file, or one larger than `maxSize`, throws OutOfRangeException (-9) whose text names the
// property, the path and the reason; `kind` says what the file should have been.
std::optional<linkwork::ClientFileReader> openPropertyFile(const std::string& path,
                                                           std::uint64_t maxSize,
                                                           std::string_view property,
                                                           std::string_view kind);

}  // namespace vestra

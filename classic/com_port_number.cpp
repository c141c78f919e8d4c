/*
 * Reads the digits of a device path as an index, adds one, and accepts the sum only if the forward
 * mapping rebuilds the same path from it, so /dev/ttyS0 gives 1.
 */
#include "classic/com_port_number.hpp"

#include <charconv>
#include <limits>

#include "linkwork/serial_port_name.hpp"

namespace vestra {

std::optional<std::int32_t> comNumberOfPort(std::string_view path) {
    const std::size_t digits = path.find_first_of("0123456789");
    if (digits == std::string_view::npos) return std::nullopt;
    std::uint32_t index = 0;
    const char* end = path.data() + path.size();
    const auto [stop, ec] = std::from_chars(path.data() + digits, end, index);
    if (ec != std::errc() || stop != end) return std::nullopt;
    // Leaves room for the addition below: 2147483646 is the largest index whose successor still
    // fits.
    if (index >= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    const auto number = static_cast<std::int32_t>(index + 1);
    // Only a name the mapping itself gives counts, so the two directions can never disagree.
    if (linkwork::comPortName(static_cast<unsigned>(number)) != path) return std::nullopt;
    return number;
}

}  // namespace vestra

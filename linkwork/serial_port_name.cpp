/*
 * Maps port names to device files and back. Both directions rest on comPortName: normalizing goes
 * through it for a COM number, and the reverse lookup builds the name again to confirm its answer.
 */
#include "linkwork/serial_port_name.hpp"

#include <charconv>
#include <limits>

namespace linkwork {

namespace {

constexpr std::string_view kDevDir = "/dev/";

}  // namespace

std::string comPortPrefix() { return "COM"; }

std::string comPortName(unsigned number) {
    // COM0 does not exist on Windows; keep it from wrapping round to a huge ttyS number.
    if (number == 0) return std::string(kDevDir) + comPortPrefix() + "0";
    return std::string(kDevDir) + "ttyS" + std::to_string(number - 1);
}

std::optional<std::int32_t> comPortNumber(std::string_view path) {
    const std::size_t digits = path.find_first_of("0123456789");
    if (digits == std::string_view::npos) return std::nullopt;
    std::uint32_t index = 0;
    const char* end = path.data() + path.size();
    const auto [stop, ec] = std::from_chars(path.data() + digits, end, index);
    // The digits must run to the end of the path, so "/dev/ttyS4x" gives none.
    if (ec != std::errc() || stop != end) return std::nullopt;
    // The largest int32 value is refused too, because adding 1 below would not fit the result.
    if (index >= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    // "/dev/ttyS4" gives 5. "/dev/ttyS04" also gives 5 here but fails the comparison below, as
    // does "/dev/ttyUSB0".
    const auto number = static_cast<std::int32_t>(index + 1);
    // Only a name the mapping itself gives counts, so the two directions can never disagree.
    if (comPortName(static_cast<unsigned>(number)) != path) return std::nullopt;
    return number;
}

std::string normalizeSerialPortName(std::string_view name) {
    const std::string prefix = comPortPrefix();
    if (name.substr(0, prefix.size()) == prefix && name.size() > prefix.size()) {
        const std::string_view digits = name.substr(prefix.size());
        unsigned number = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // "COM3" becomes "/dev/ttyS2". "COM0", "COM3x" or a number too large for unsigned falls
        // through and is kept as a plain name under /dev/.
        if (ec == std::errc() && end == digits.data() + digits.size() && number > 0) {
            return comPortName(number);
        }
    }
    if (!name.empty() && name.front() == '/') return std::string(name);
    return std::string(kDevDir) + std::string(name);
}

}  // namespace linkwork

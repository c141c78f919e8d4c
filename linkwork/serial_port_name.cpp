#include "linkwork/serial_port_name.hpp"

#include <charconv>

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

std::string normalizeSerialPortName(std::string_view name) {
    const std::string prefix = comPortPrefix();
    if (name.substr(0, prefix.size()) == prefix && name.size() > prefix.size()) {
        const std::string_view digits = name.substr(prefix.size());
        unsigned number = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec == std::errc() && end == digits.data() + digits.size() && number > 0) {
            return comPortName(number);
        }
    }
    if (!name.empty() && name.front() == '/') return std::string(name);
    return std::string(kDevDir) + std::string(name);
}

}  // namespace linkwork

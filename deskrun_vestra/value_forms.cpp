/*
 * Turns single device values into display text, each function working from its arguments alone and
 * returning a new string.
 */
#include "deskrun_vestra/value_forms.hpp"

#include <fmt/format.h>

#include "protocol/code_page.hpp"
#include "protocol/device_date.hpp"

namespace deskrun {

std::string boolean_text(bool value) { return value ? "true" : "false"; }

// Six digits follow the point: 1.5 gives "1.500000".
std::string float_text(double value) { return fmt::format("{:f}", value); }

std::string little_endian_decimal(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    // Starts at the last, highest byte: {0x34, 0x12} gives 0x12, then 0x1234, printed as 4660. A
    // zero count gives "0".
    for (std::size_t i = count; i > 0; --i) value = (value << 8) | bytes[i - 1];
    return std::to_string(value);
}

std::string device_text(std::string_view cp1251) { return vestra::cp1251ToUtf8(cp1251); }

std::string date_text(std::int64_t time) { return vestra::formatLocalTime(time, "%d.%m.%Y"); }

std::string time_text(std::int64_t time) { return vestra::formatLocalTime(time, "%H:%M:%S"); }

std::string date_time_text(std::int64_t time) {
    return vestra::formatLocalTime(time, "%d.%m.%Y %H:%M");
}

}  // namespace deskrun

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The value forms shared by the printers' field functions.
namespace deskrun {

std::string boolean_text(bool value);  // "true" / "false"
std::string float_text(double value);  // printf "%f"
// A little-endian unsigned integer of up to 8 bytes, in decimal.
std::string little_endian_decimal(const std::uint8_t* bytes, std::size_t count);
// A device text (cp1251) as UTF-8.
std::string device_text(std::string_view cp1251);

// Local time values as "%d.%m.%Y", "%H:%M:%S" and "%d.%m.%Y %H:%M".
std::string date_text(std::int64_t time);
std::string time_text(std::int64_t time);
std::string date_time_text(std::int64_t time);

}  // namespace deskrun

#pragma once

// Checks of the values that method bodies take from properties into narrow device fields. A
// value that does not fit fails the call with OutOfRangeException (-9) and the driver message
// "Invalid property {}" naming the property, in the current message language. Values are
// checked where a body uses them, never when a client sets them. The checks shared with the
// document engine (ranges, five-byte amounts) live in protocol/value_ranges.hpp.

#include <cstdint>
#include <string_view>

#include "classic/property_cell.hpp"
#include "protocol/value_ranges.hpp"

namespace vestra {

[[noreturn]] inline void throwOutOfRange(std::string_view name) { throwInvalidProperty(name); }

// The effective value of an int cell as one or two unsigned bytes, named by the cell.
std::uint8_t asUint8(const PropertyCell<std::int32_t>& cell);
std::uint16_t asUint16(const PropertyCell<std::int32_t>& cell);

// 0 to 9 (a tag type).
std::int32_t checkDigit(std::int32_t value, std::string_view name);
// 0 to 9999999999 (the sums of correction receipts).
std::int64_t checkAmount10Digits(std::int64_t value, std::string_view name);
// 0 to 0xFFFFFFFFFF, a five-byte money field, from a signed property value.
std::int64_t checkPropertyAmount40(std::int64_t value, std::string_view name);

// Quantities and FVLN tag values go to the fiscal storage in millionths: six decimals, one unit
// being 1000000.
inline constexpr std::uint8_t kMillionthsPoint = 6;
inline constexpr std::uint64_t kMillionthsPerUnit = 1000000;
// 0 to 999999.999999 in millionths, rounded half away from zero; NaN is out of range.
std::uint64_t checkMillionths(double value, std::string_view name);

}  // namespace vestra

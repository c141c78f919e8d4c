#pragma once

#include <cstdint>
#include <string_view>

namespace vestra {

// A signed 32-bit decimal number at the start of `text`: leading white space skipped, an
// optional sign, digits up to the first other character (the rest is ignored). Throws
// std::invalid_argument "invalid stoi argument" without a digit and std::out_of_range
// "stoi argument out of range" outside the 32-bit range.
std::int32_t parseDecimalInt32(std::string_view text);

// An identifier or code as an unsigned decimal number: leading white space skipped, then digits
// to the end of the text. A sign fails with OutOfRangeException naming `name`; otherwise throws
// std::invalid_argument "invalid stoull argument" without a digit; any character after the digits
// or a value above `max` (one beyond 64 bits included) fails with OutOfRangeException naming
// `name`, since a cut or wrapped number names another.
std::uint64_t parseDecimalUint64(std::string_view text, std::uint64_t max, std::string_view name);

}  // namespace vestra

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace linkwork {

// Reads an unsigned decimal number the way the C library's strtoull does in base 10 (leading
// white space skipped, an optional "+", reading stops at the first non-digit), but refuses a
// minus sign instead of wrapping it, and refuses a value above `max`. Empty result: no digit,
// negative or too large.
std::optional<std::uint64_t> parseUnsignedDecimal(std::string_view text,
                                                  std::uint64_t max = UINT64_MAX);

}  // namespace linkwork

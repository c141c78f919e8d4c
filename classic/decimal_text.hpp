#pragma once

#include <cstdint>
#include <string_view>

namespace vestra {

// A signed 32-bit decimal number at the start of `text`: leading white space skipped, an
// optional sign, digits up to the first other character (the rest is ignored). Throws
// std::invalid_argument "invalid stoi argument" without a digit and std::out_of_range
// "stoi argument out of range" outside the 32-bit range.
std::int32_t parseDecimalInt32(std::string_view text);

}  // namespace vestra

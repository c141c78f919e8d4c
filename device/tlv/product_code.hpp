#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vestra::tlv {

// The value of a product code: the marking type (two bytes, most significant first), the low 48
// bits of the GTIN (six bytes, most significant first) when it is not 0, then the code bytes.
std::vector<std::uint8_t> makeProductCode(std::uint16_t markingType, std::uint64_t gtin,
                                          std::span<const std::uint8_t> code);

}  // namespace vestra::tlv

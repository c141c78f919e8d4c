#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestra {

// Two hex digits per byte, upper case unless `lowerCase`; `separated` puts one blank between
// bytes.
std::string bytesToHex(std::span<const std::uint8_t> bytes, bool lowerCase = false,
                       bool separated = false);

// Pairs of hex digits (either case) in text order; every other character is skipped and a last
// digit without a partner is dropped.
std::vector<std::uint8_t> hexToBytes(std::string_view text);

}  // namespace vestra

/*
 * Builds the bytes of a product code from its parts, leaving the GTIN out when it is 0, so the
 * code bytes start at offset 8 with a GTIN and at 2 without.
 */
#include "device/tlv/product_code.hpp"

namespace vestra::tlv {

std::vector<std::uint8_t> makeProductCode(std::uint16_t markingType, std::uint64_t gtin,
                                          std::span<const std::uint8_t> code) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(markingType >> 8),
                                    static_cast<std::uint8_t>(markingType)};
    if (gtin != 0) {
        // GTIN 258 gives 00 00 00 00 01 02.
        for (int shift = 40; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(gtin >> shift));
        }
    }
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
}

}  // namespace vestra::tlv

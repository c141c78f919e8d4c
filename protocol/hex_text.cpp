/*
 * Converts between bytes and hexadecimal text, high digit first in both directions.
 */
#include "protocol/hex_text.hpp"

namespace vestra {

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

std::string bytesToHex(std::span<const std::uint8_t> bytes, bool lowerCase, bool separated) {
    const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    // Three characters per byte cover two digits and a blank, so the loop never reallocates.
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (separated && i > 0) {
            out.push_back(' ');
        }
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

std::vector<std::uint8_t> hexToBytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    int high = -1;
    for (char c : text) {
        const int value = hexDigitValue(c);
        // A skipped character leaves a waiting high digit in place, so "4 1" still gives the byte
        // 0x41.
        if (value < 0) {
            continue;
        }
        // -1 means no digit is waiting; a real high digit is 0 to 15.
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<std::uint8_t>((high << 4) | value));
            high = -1;
        }
    }
    return out;
}

}  // namespace vestra

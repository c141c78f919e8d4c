/*
 * Checks the conversion of bytes to hex text and back. Writing offers letter case and a space
 * between bytes, while reading accepts either case and passes over characters that are not hex
 * digits.
 */
#include "protocol/hex_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestra {
namespace hex_text_test {

using Bytes = std::vector<std::uint8_t>;

TEST(HexTextTest, BytesToHex) {
    const struct {
        Bytes bytes;
        bool lowerCase;
        bool separated;
        std::string text;
    } cases[] = {
        {{0x01, 0xAB}, false, true, "01 AB"},
        {{0x01, 0xAB}, true, false, "01ab"},
        {{0x01, 0xAB}, false, false, "01AB"},
        {{0x0A, 0x1B, 0xFF}, true, true, "0a 1b ff"},
        {{}, false, true, ""},
        {{0x00}, false, true, "00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bytesToHex(c.bytes, c.lowerCase, c.separated), c.text);
    }
}

TEST(HexTextTest, HexToBytes) {
    // Digits are paired from the left and a leftover one is dropped: "ABC" gives AB. A 0x prefix
    // is not understood as such, so "0x1F" leaves the digits 0, 1, F and gives 01.
    const struct {
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"01 ab:FF", {0x01, 0xAB, 0xFF}},
        {"ABC", {0xAB}},
        {"0x1F", {0x01}},
        {"", {}},
        {"zz--  ", {}},
        {"fe0900000000", {0xFE, 0x09, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexToBytes(c.text), c.bytes) << c.text;
    }
}

TEST(HexTextTest, RoundTripOfEveryByte) {
    Bytes all;
    for (unsigned b = 0; b < 256; ++b) {
        all.push_back(static_cast<std::uint8_t>(b));
    }
    // Both written forms must read back, spaced upper case and unbroken lower case.
    EXPECT_EQ(hexToBytes(bytesToHex(all, false, true)), all);
    EXPECT_EQ(hexToBytes(bytesToHex(all, true, false)), all);
}

}  // namespace hex_text_test
}  // namespace vestra

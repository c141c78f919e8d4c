// Base64 as marking codes arrive and fiscal signs leave.
#include "dapi/base64.hpp"

#include <gtest/gtest.h>

#include <string>

#include "protocol/hex_text.hpp"

namespace vestra::dapi {
namespace {

// Four characters give three bytes, less one for each padding sign: "AQ==" gives 3 - 2 = 1.
// Without padding only whole bytes count, so "AQIDB" has 30 bits and gives three, and a lone "A"
// with 6 bits gives none. Padding alone ends in an empty result.
TEST(Base64, DecodeDropsOneBytePerPaddingSign) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"", ""},
        {"AQID", "010203"},
        {"AQI=", "0102"},
        {"AQ==", "01"},
        {"/+/+", "FFEFFE"},
        {"AQIDBA", "01020304"},  // a short last group keeps its complete bytes
        {"AQIDB", "010203"},
        {"A", ""},
        {"====", ""},
        {"=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bytesToHex(base64_decode(c.text)), c.bytes);
    }
}

TEST(Base64, CharactersOutsideTheSetAreRefused) {
    // The minus and underscore of the URL-safe alphabet are refused too, as are whitespace and
    // bytes above 0x7F.
    for (const char* text : {"AQ ID", "AQI-", "AQI_", "AQ\nID", "\xD0\x90QID"}) {
        SCOPED_TRACE(text);
        try {
            base64_decode(text);
            // Reached only when decoding did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const base64_error& e) {
            EXPECT_STREQ(e.what(), "attempt to decode a value not in base64 char set");
        }
    }
}

// Encoding pads its output to a multiple of four, though decoding also takes unpadded text.
TEST(Base64, EncodePads) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""},           {"01", "AQ=="},           {"0102", "AQI="},
                 {"010203", "AQID"}, {"01020304", "AQIDBA=="}, {"FFFFFFFF", "/////w=="}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(base64_encode(hexToBytes(c.bytes)), c.text);
    }
}

}  // namespace
}  // namespace vestra::dapi

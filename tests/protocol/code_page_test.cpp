/*
 * Checks conversions between cp1251, cp866 and UTF-8 on texts spelled as byte escapes, so the
 * expected bytes do not depend on how this source is encoded. Between the two single-byte pages an
 * unmatched character turns into a blank. From UTF-8 to cp1251 the caller chooses between refusal
 * and a replacement, and a refusal is a missing value. The cp866 variant returns a plain string,
 * so there a refusal shows as an empty text.
 */
#include "protocol/code_page.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vestra {
namespace code_page_test {

TEST(CodePageTest, Cp1251ToUtf8) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"\xC0\xE0\xA8", "\xD0\x90\xD0\xB0\xD0\x81"},  // А а Ё
        {"plain ASCII", "plain ASCII"},
        {"\x88\xB9", "\xE2\x82\xAC\xE2\x84\x96"},  // euro sign, numero sign
        // 0x98 has no character: a blank in its place, and nothing after it is lost.
        {"\x41\x98\x42", "\x41\x20\x42"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1251ToUtf8(c.in), c.out) << c.in;
    }
}

TEST(CodePageTest, Utf8ToCp1251) {
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
    // The literal is split because a hex escape takes in all hex digits that follow, and the
    // letter b would become part of it.
    const std::string chinese =
        "a\xE4\xB8\xAD"
        "b";
    const std::string emoji =
        "a\xF0\x9F\x98\x80"
        "b";
    const struct {
        const char* name;
        std::string in;
        // Zero means strict: a character without a cp1251 counterpart refuses the whole text.
        char replacement;
        std::optional<std::string> out;
    } cases[] = {
        {"Cyrillic word", privet, 0, "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"euro sign", "5\xE2\x82\xAC", 0, "5\x88"},
        {"empty input is an empty text, not a refusal", "", 0, std::string()},
        {"strict: a character cp1251 lacks refuses the text", chinese, 0, std::nullopt},
        {"blank replacement keeps the text", chinese, ' ', "a b"},
        {"four-byte sequence refuses even with a replacement", emoji, ' ', std::nullopt},
        {"stray continuation byte", "a\x80", 0, std::nullopt},
        {"overlong lead byte", "\xC1\x81", ' ', std::nullopt},
        {"cut-off sequence is dropped when strict", "ab\xD0", 0, "ab"},
        {"cut-off sequence becomes the replacement", "ab\xE2\x82", '?', "ab?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8ToCp1251(c.in, c.replacement), c.out);
    }
}

TEST(CodePageTest, EveryCp1251CharacterSurvivesTheRoundTrip) {
    for (unsigned b = 1; b < 256; ++b) {
        // This byte has no character and turns into a blank, so it would come back as 0x20.
        if (b == 0x98) {
            continue;
        }
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp1251(cp1251ToUtf8(byte)), byte) << std::hex << b;
    }
}

TEST(CodePageTest, Cp1251AndCp866) {
    // Rows hold pairs that map one to one, since both directions are checked. Lossy bytes are
    // tested separately below, as a blank cannot be turned back.
    const struct {
        std::string cp1251;
        std::string cp866;
    } bothWays[] = {
        {"\xC0\xEF", "\x80\xAF"},  // А п
        {"\xF0\xFF", "\xE0\xEF"},  // р я
        {"\xA8\xB8\xAA\xBA\xAF\xBF\xA1\xA2\xB0\x95\xB7\xB9",
         "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFC"},
        {"ASCII", "ASCII"},
    };
    for (const auto& c : bothWays) {
        EXPECT_EQ(cp1251ToCp866(c.cp1251), c.cp866);
        EXPECT_EQ(cp866ToCp1251(c.cp866), c.cp1251);
    }
    // Three bytes in, three blanks out: the replacement keeps the length of the text.
    EXPECT_EQ(cp1251ToCp866("\xA0\xA4\x98"), "   ");  // no-break space, currency sign, hole
    EXPECT_EQ(cp866ToCp1251("\xB3\xFF\xFD"), "   ");  // box drawing, no-break space, currency
}

TEST(CodePageTest, Cp866GoesThroughCp1251) {
    const std::string privetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string privetCp866 = "\x8F\xE0\xA8\xA2\xA5\xE2";
    EXPECT_EQ(utf8ToCp866(privetUtf8), privetCp866);
    EXPECT_EQ(cp866ToUtf8(privetCp866), privetUtf8);
    EXPECT_EQ(utf8ToCp866("a\xE4\xB8\xAD"
                          "b"),
              "a b");
    // The leading "a" is lost too, because the conversion drops the whole text and not just the
    // character.
    EXPECT_EQ(utf8ToCp866("a\xF0\x9F\x98\x80"
                          "b"),
              "");
}

}  // namespace code_page_test
}  // namespace vestra

// TLV values, their byte form and the parser's edge cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tlv_parser.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace vestra::tlv {
namespace {

// Gives upper-case pairs split by single spaces, the form in which the tables below spell their
// expected bytes: {0x0A, 0x1B} becomes "0A 1B".
std::string hexOf(const std::vector<std::uint8_t>& bytes) { return bytesToHex(bytes, false, true); }

// Starts the parser at depth 1, so top-level items report depth 1 and their children 2. The byte
// buffer is gone once this returns, so the callers' later reads rest on values the items hold
// themselves.
TlvList parseHex(const std::string& hex) {
    const std::vector<std::uint8_t> bytes = hexToBytes(hex);
    return parseTlv(bytes.data(), bytes.size(), 1, getTagInfo);
}

// Each row builds its value afresh and checks its byte form, its length and its text. The byte
// form is a tag in two bytes, a length in two bytes, then the value, with the low byte first in
// tag, length and integers: tag 1020 is 0x03FC and goes out as FC 03.
TEST(TlvValues, ByteFormsOfEveryValueKind) {
    struct Case {
        const char* name;
        std::function<TlvPtr()> make;
        const char* bytes;
        const char* text;
    };
    // The vln rows pin the shortest form: 0 still takes one byte, 255 fits in one, 256 needs two
    // (00 01) and the largest 64-bit number eight. The fvln rows put the count of decimals before
    // the mantissa. Text and double input lose trailing zeros, so "1.500" becomes 01 0F (15 with
    // one decimal), while a mantissa given outright keeps them: 1500 with 3 decimals stays 03 DC
    // 05 and prints "1.500".
    const Case cases[] = {
        {"vln 0", [] { return std::make_unique<VlnTlv>(1020, 0); }, "FC 03 01 00 00", "0"},
        {"vln 255", [] { return std::make_unique<VlnTlv>(1020, 0xFF); }, "FC 03 01 00 FF", "255"},
        {"vln 256", [] { return std::make_unique<VlnTlv>(1020, 0x100); }, "FC 03 02 00 00 01",
         "256"},
        {"vln max",
         [] { return std::make_unique<VlnTlv>(1020, std::numeric_limits<std::uint64_t>::max()); },
         "FC 03 08 00 FF FF FF FF FF FF FF FF", "18446744073709551615"},
        {"u8", [] { return std::make_unique<UintTLV<std::uint8_t>>(1054, 3); }, "1E 04 01 00 03",
         "3"},
        {"u16", [] { return std::make_unique<UintTLV<std::uint16_t>>(1213, 0x1234); },
         "BD 04 02 00 34 12", "4660"},
        {"u32", [] { return std::make_unique<UintTLV<std::uint32_t>>(1040, 0x01020304); },
         "10 04 04 00 04 03 02 01", "16909060"},
        {"unix time 0", [] { return std::make_unique<UnixTimeTLV>(1012, 0); },
         "F4 03 04 00 00 00 00 00", "01.01.1970 00:00:00"},
        {"bytes",
         [] {
             return std::make_unique<ByteArrayTLV>(1078, std::vector<std::uint8_t>{0x0A, 0x1B});
         },
         "36 04 02 00 0A 1B", "0A 1B"},
        {"no bytes",
         [] { return std::make_unique<ByteArrayTLV>(1078, std::vector<std::uint8_t>{}); },
         "36 04 00 00", ""},
        {"cp866 text", [] { return StringTLV::fromUtf8(1021, "Ёж"); }, "FD 03 02 00 F0 A6", "Ёж"},
        {"fvln 1.500", [] { return std::make_unique<FvlnTLV>(1023, std::string_view("1.500")); },
         "FF 03 02 00 01 0F", "1.5"},
        {"fvln 100", [] { return std::make_unique<FvlnTLV>(1023, std::string_view("100")); },
         "FF 03 02 00 00 64", "100"},
        {"fvln 12.0", [] { return std::make_unique<FvlnTLV>(1023, std::string_view("12.0")); },
         "FF 03 02 00 00 0C", "12"},
        {"fvln double", [] { return std::make_unique<FvlnTLV>(1023, 1.5, 2); }, "FF 03 02 00 01 0F",
         "1.5"},
        {"fvln mantissa",
         [] { return std::make_unique<FvlnTLV>(1023, std::uint64_t{1500}, std::uint8_t{3}); },
         "FF 03 03 00 03 DC 05", "1.500"},
        {"empty stlv", [] { return std::make_unique<Stlv>(1059); }, "23 04 00 00", ""},
        {"stlv of two",
         [] {
             // The structure's length counts its children with their headers: (4 + 1) + (4 + 4) =
             // 13, written 0D 00. In the text each child stands on its own line behind one space.
             auto s = std::make_unique<Stlv>(1059);
             s->add(std::make_unique<UintTLV<std::uint8_t>>(1054, 1));
             s->add(std::make_unique<UintTLV<std::uint32_t>>(1040, 2));
             return s;
         },
         "23 04 0D 00 1E 04 01 00 01 10 04 04 00 02 00 00 00", " Приход\n 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TlvPtr tlv = c.make();
        EXPECT_EQ(hexOf(toBytes(*tlv)), c.bytes);
        // getLength() covers the value alone; the 4 added here are the two bytes of tag and two of
        // length.
        EXPECT_EQ(tlv->getLength() + 4u, toBytes(*tlv).size());
        EXPECT_EQ(tlv->toString(), c.text);
        // A value built by hand stands at depth 0, unlike a parsed one, which takes its depth from
        // the parser.
        EXPECT_EQ(tlv->getDepth(), 0);
    }
}

// Kamchatka is twelve hours ahead of UTC, so a conversion through local time would show 12:00:00
// for time 0 and the next day for 1700000000.
TEST(TlvValues, UnixTimeIsUtcWhateverTheZone) {
    const char* saved = std::getenv("TZ");
    setenv("TZ", "Asia/Kamchatka", 1);
    // Makes the C library take up the changed TZ at once; some time functions need not look at the
    // variable again by themselves.
    tzset();
    EXPECT_EQ(UnixTimeTLV(1012, 0).toString(), "01.01.1970 00:00:00");
    EXPECT_EQ(UnixTimeTLV(1012, 1700000000).toString(), "14.11.2023 22:13:20");
    setenv("TZ", saved != nullptr ? saved : "Europe/Moscow", 1);
    tzset();
}

// Two kinds of refusal are told apart: text of the wrong shape gives invalid_argument, while
// well-formed digits that exceed 64 bits, here 2^64, give out_of_range. Digits before the point
// may be absent: ".25" is mantissa 25 with 2 decimals. A point with no digit at all is refused.
TEST(TlvValues, FvlnTextIsRefusedUnlessDigitsAndOnePoint) {
    for (const char* text : {"", ".", "1.2.3", "-1.5", "1a.5", "1.5x", " 1", "+1", "1e3"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(FvlnTLV(1023, std::string_view(text)), std::invalid_argument);
    }
    EXPECT_THROW(FvlnTLV(1023, std::string_view("18446744073709551616")), std::out_of_range);
    const FvlnTLV small(1023, std::string_view(".25"));
    EXPECT_EQ(small.mantissa(), 25u);
    EXPECT_EQ(small.point(), 2);
    EXPECT_DOUBLE_EQ(small.decimal(), 0.25);
}

// The euro sign is valid UTF-8 without a CP866 code, and the byte FF is not UTF-8 at all; both end
// in the same exception. Empty text is accepted and gives a value of length 0.
TEST(TlvValues, TextWithoutCp866FormIsRefused) {
    EXPECT_THROW(StringTLV::fromUtf8(1021, "€"), OutOfRangeException);
    EXPECT_THROW(StringTLV::fromUtf8(1021, "\xff"), OutOfRangeException);
    EXPECT_EQ(StringTLV::fromUtf8(1021, "")->getLength(), 0);
}

// The length field has two bytes, so 0xFFFF is the longest value. Building a longer one succeeds
// and the refusal comes when it is turned into bytes. In the second case the child itself fits,
// but its 0xFFFC bytes and 4 of header make 0x10000 for the structure around it.
TEST(TlvValues, ValuesLongerThanTheirLengthFieldAreRefused) {
    ByteArrayTLV huge(1078, std::vector<std::uint8_t>(0x10000));
    EXPECT_THROW(toBytes(huge), OutOfRangeException);
    Stlv outer(1059);
    outer.add(std::make_unique<ByteArrayTLV>(1078, std::vector<std::uint8_t>(0xFFFC)));
    EXPECT_THROW(toBytes(outer), OutOfRangeException);
}

TEST(TlvParser, EdgeCases) {
    struct Case {
        const char* name;
        const char* hex;
        const char* printable;  // of the first item, empty for an empty list
        std::size_t items;
    };
    // Fewer than four bytes cannot hold a header and are dropped without an error, both alone and
    // after a complete item. Integer lengths are taken loosely: a shorter value is read as it is,
    // a longer one keeps its low bytes. In the four-byte mask 0x21 has bits 0 and 5 set, and bits
    // are printed counting from 1, hence "1,6".
    const Case cases[] = {
        {"empty", "", "", 0},
        {"lone bytes", "01 02 03", "", 0},
        {"trailing bytes ignored", "1E 04 01 00 02 AA BB", "Возврат прихозда", 1},
        {"byte of length 3 keeps the first", "1E 04 03 00 04 09 09", "Возврат расхода", 1},
        {"byte of length 0", "1E 04 00 00", "Неизв. тип", 1},
        {"u16 of one byte", "BD 04 01 00 05", "5", 1},
        {"u32 of 8 bytes keeps the low 32 bits", "10 04 08 00 01 00 00 00 01 00 00 00", "1", 1},
        {"fvln 02 96", "FF 03 02 00 02 96", "1.5", 1},
        {"fvln 00 64", "FF 03 02 00 00 64", "100", 1},
        {"fvln point only", "FF 03 01 00 03", "0", 1},
        {"fvln empty", "FF 03 00 00", "0", 1},
        {"fvln large point", "FF 03 02 00 19 07", "0.0000000000000000000000007", 1},
        {"bit mask of 1", "1F 04 01 00 21", "ОСН", 1},
        {"bit mask of 4", "B5 04 04 00 21 00 00 00", "1,6", 1},
        {"money", "FC 03 01 00 05", "0.05", 1},
        {"stlv", "23 04 05 00 1E 04 01 00 01", " Приход", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TlvList list = parseHex(c.hex);
        ASSERT_EQ(list.size(), c.items);
        if (c.items > 0) {
            EXPECT_EQ(list[0]->toPrintable(), c.printable);
            EXPECT_EQ(list[0]->getDepth(), 1);
        }
    }
    // Parsing drops trailing zeros of the mantissa too: 02 96 is 150 with 2 decimals and is kept
    // as 15 with 1. The value therefore comes back as 01 0F, not as the bytes that were read.
    const TlvList fvln = parseHex("FF 03 02 00 02 96");
    const auto& value = dynamic_cast<const FvlnTLV&>(*fvln[0]);
    EXPECT_EQ(value.mantissa(), 15u);
    EXPECT_EQ(value.point(), 1);
    EXPECT_DOUBLE_EQ(value.decimal(), 1.5);
    EXPECT_EQ(hexOf(value.getValue()), "01 0F");

    const TlvList nested = parseHex("23 04 05 00 1E 04 01 00 01");
    EXPECT_EQ(dynamic_cast<const Stlv&>(*nested[0]).children()[0]->getDepth(), 2);
}

// Malformed data is reported with code -9 and a tag absent from the dictionary with code 11, also
// when that tag sits inside a structure.
TEST(TlvParser, BadInputIsRefused) {
    struct Case {
        const char* name;
        std::string hex;
        std::int32_t code;
        const char* text;
    };
    // Structures inside structures, deeper than the parser takes.
    std::string deep = "1E 04 01 00 01";
    // The loop runs kMaxNesting + 1 times, one structure more than the parser takes. Each turn
    // puts a four-byte header of tag 1059 in front, so the length grows by 4: 5, 9, 13 and so on.
    // It must be measured before the header is added.
    for (int level = 0; level <= kMaxNesting; ++level) {
        const std::size_t length = hexToBytes(deep).size();
        deep = bytesToHex(std::vector<std::uint8_t>{0x23, 0x04, static_cast<std::uint8_t>(length),
                                                    static_cast<std::uint8_t>(length >> 8)},
                          false, true) +
               " " + deep;
    }
    const Case cases[] = {
        {"length one past the end", "1E 04 02 00 01", -9, "tlv data less then expected"},
        {"child past its structure", "23 04 05 00 1E 04 02 00 01", -9,
         "tlv data less then expected"},
        {"bit mask of 1 sent in 4", "1F 04 04 00 01 00 00 00", -9,
         "TLV bitset may only be 1 or 4 bytes length"},
        {"bit mask of 4 sent in 1", "B5 04 01 00 01", -9,
         "TLV bitset may only be 1 or 4 bytes length"},
        {"number of 9 bytes", "FC 03 09 00 01 02 03 04 05 06 07 08 09", -9,
         "tlv number of 9 bytes"},
        {"unknown tag", "E7 03 01 00 01", 11, "Unknown tag 999"},
        {"unknown tag inside a structure", "23 04 05 00 E7 03 01 00 01", 11, "Unknown tag 999"},
        {"nesting too deep", deep, -9, "tlv nesting deeper than 16 levels"},
    };
    // A case that parses is recorded without ending the test, so the remaining rows still run. The
    // substr(12) after the loop cuts the outermost header, four bytes of three characters each,
    // which leaves exactly the deepest nesting allowed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseHex(c.hex);
            ADD_FAILURE() << "parsed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // One level less is still a document.
    EXPECT_EQ(parseHex(deep.substr(12)).size(), 1u);
}

// Both items are in memory, five bytes each. Size 5 ends after the first. Size 4 leaves a whole
// header that announces one byte which is out of bounds, and that is an error, unlike a remainder
// too short for a header.
TEST(TlvParser, ParsesOnlyTheGivenBytes) {
    // The size bounds the parse even when more bytes follow in memory.
    const std::vector<std::uint8_t> bytes = hexToBytes("1E 04 01 00 01 1E 04 01 00 02");
    EXPECT_EQ(parseTlv(bytes.data(), 5, 1, getTagInfo).size(), 1u);
    EXPECT_THROW(parseTlv(bytes.data(), 4, 1, getTagInfo), OutOfRangeException);
}

}  // namespace
}  // namespace vestra::tlv

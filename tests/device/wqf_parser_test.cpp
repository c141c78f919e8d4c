// wqf font files: header and size checks, glyph upload commands, the sorted copy.
#include "device/font/wqf_parser.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/wqf_builder.hpp"

namespace vestra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::makeWqf;

// Twelve pixels take 2 bytes a row, so a glyph has 2 * 24 = 48 bytes and one more for its code.
// Two such records and a 9-byte header make 9 + 2 * 49 = 107.
TEST(WqfParser, GoodFontGivesOneCommandPerGlyphInFileOrder) {
    const Bytes file = makeWqf(12, 24, {{0x42, 0xA1}, {0x41, 0xB2}});
    ASSERT_EQ(file.size(), 107u);
    WQFParser parser(file);
    EXPECT_TRUE(parser.isValid());
    EXPECT_EQ(parser.header().version, 1);
    EXPECT_EQ(parser.glyphBytes(), 48u);
    EXPECT_EQ(parser.expectedSize(), 107u);
    const auto& commands = parser.getGlyphCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0]->glyphCode, 0x42);
    EXPECT_EQ(commands[0]->bitmap, Bytes(48, 0xA1));
    EXPECT_EQ(commands[1]->glyphCode, 0x41);
    EXPECT_EQ(commands[1]->width, 12);
    EXPECT_EQ(commands[1]->height, 24);
    EXPECT_EQ(commands[1]->bitmap, Bytes(48, 0xB2));
    for (const auto& c : commands) EXPECT_TRUE(c->validate(nullptr));
    // Built once: the second call answers the same list.
    EXPECT_EQ(&parser.getGlyphCommands(), &commands);
    // Comparing the pointers shows that the commands themselves were not rebuilt either.
    EXPECT_EQ(parser.getGlyphCommands()[0].get(), commands[0].get());
}

// The two glyphs of code 0x42 keep their file order, 1 before 4. Code 0xC1 must come last;
// compared as a signed byte it would be negative and come first.
TEST(WqfParser, SortedCopyIsStableByUnsignedCode) {
    const Bytes file = makeWqf(8, 2, {{0x42, 1}, {0xC1, 2}, {0x41, 3}, {0x42, 4}});
    const Bytes sorted = WQFParser(file).getSortedData();
    const Bytes expected = makeWqf(8, 2, {{0x41, 3}, {0x42, 1}, {0x42, 4}, {0xC1, 2}});
    EXPECT_EQ(sorted, expected);
}

// Nothing of a damaged font may reach the device or a digest.
TEST(WqfParser, DamagedFilesGiveNoCommandsAndNoSortedCopy) {
    const Bytes good = makeWqf(12, 24, {{0x41, 1}, {0x42, 2}});
    Bytes longer = good;
    longer.push_back(0);
    Bytes shorter = good;
    shorter.pop_back();
    Bytes otherMagic = good;
    otherMagic[2] = 'E';
    Bytes moreGlyphsAnnounced = good;
    // Byte 4 belongs to the glyph count. Three glyphs would need 9 + 3 * 49 = 156 bytes, while the
    // file has 107.
    moreGlyphsAnnounced[4] = 3;
    const struct {
        const char* name;
        Bytes file;
        // Separates files refused for their header from those whose header reads well but whose
        // size or glyph width does not fit.
        bool headerValid;
    } cases[] = {
        {"empty", {}, false},
        {"eight bytes", Bytes(good.begin(), good.begin() + 8), false},
        {"other letters", otherMagic, false},
        {"one byte more", longer, true},
        {"one byte less", shorter, true},
        {"count past the end", moreGlyphsAnnounced, true},
        {"glyph row wider than 255 bytes", makeWqf(2041, 1, {{0x41, 0}}), true},
    };
    for (const auto& c : cases) {
        WQFParser parser(c.file);
        EXPECT_EQ(parser.header().valid, c.headerValid) << c.name;
        EXPECT_FALSE(parser.isValid()) << c.name;
        EXPECT_TRUE(parser.getGlyphCommands().empty()) << c.name;
        EXPECT_TRUE(parser.getSortedData().empty()) << c.name;
    }
}

// Rows are rounded up to whole bytes. Width 65535 checks that the rounding does not wrap at 16
// bits, and 2040 is the widest row that still fits in 255 bytes.
TEST(WqfParser, RowBytesFollowTheWidth) {
    const struct {
        std::uint16_t width;
        std::size_t rowBytes;
    } cases[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {12, 2}, {2040, 255}, {65535, 8192}};
    for (const auto& c : cases) EXPECT_EQ(WQFParser::rowBytes(c.width), c.rowBytes) << c.width;
}

// An empty command list alone does not mean damage: here isValid() holds and the sorted copy is
// the bare header.
TEST(WqfParser, EmptyFontIsWellFormedButHasNothingToSend) {
    WQFParser parser(makeWqf(8, 8, {}));
    EXPECT_TRUE(parser.isValid());
    EXPECT_TRUE(parser.getGlyphCommands().empty());
    EXPECT_EQ(parser.getSortedData(), makeWqf(8, 8, {}));
}

}  // namespace
}  // namespace vestra

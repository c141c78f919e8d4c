// Custom fonts: whole wqf fonts glyph by glyph, single glyphs, the two service commands as raw
// bytes, and the metrics of the device's fonts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/classic/printing/printing_bench.hpp"
#include "tests/support/temp_file.hpp"
#include "tests/support/wqf_builder.hpp"

namespace vestra {
namespace fonts_test {

using test::Bytes;
using test::invalidProperty;
using test::PrintingBench;
using test::TempFile;

constexpr int kOutOfRange = -9;
// The service prefix 0xFE followed by command 0x03, the number that serviceKey takes below.
constexpr std::uint16_t kGlyph = 0xFE03;

// The bitmap of glyph i is filled with the byte i, so a bitmap sent under the wrong code is
// noticed. With 96 glyphs the codes run from 32 to 127; a count over 224 would wrap them round.
std::vector<test::WqfGlyph> glyphs(int count) {
    std::vector<test::WqfGlyph> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({static_cast<std::uint8_t>(32 + i), static_cast<std::uint8_t>(i)});
    }
    return out;
}

// Keeps just the glyph requests, so the counts below do not depend on other commands a method may
// send.
std::vector<test::Sent> glyphsSent(const PrintingBench& bench) {
    std::vector<test::Sent> out;
    for (const auto& s : bench.sent()) {
        if (s.code == kGlyph) out.push_back(s);
    }
    return out;
}

// A row of 12 dots takes two bytes, so 24 rows make a bitmap of 48. Five bytes come before it: the
// code, then width and height, low byte first.
TEST(Fonts, AWholeFontGoesOutGlyphByGlyphInFileOrder) {
    const TempFile font(test::makeWqf(12, 24, glyphs(96)));
    PrintingBench bench;
    bench.ci.Set_FileName(font.path);
    ASSERT_EQ(bench.ci.LoadFont(), 0) << bench.ci.Get_ResultCodeDescription();
    const auto sent = glyphsSent(bench);
    ASSERT_EQ(sent.size(), 96u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        Bytes expected{static_cast<std::uint8_t>(32 + i), 12, 0, 24, 0};
        // resize keeps the five leading bytes and fills just the added ones.
        expected.resize(5 + 48, static_cast<std::uint8_t>(i));
        EXPECT_EQ(sent[i].data, expected) << i;
    }
}

// The tenth glyph is refused, so ten requests go out and nine glyphs are stored. LoadFont returns
// the device's own error and does not try the other 86.
TEST(Fonts, TheFirstRefusedGlyphEndsTheLoad) {
    const TempFile font(test::makeWqf(12, 24, glyphs(96)));
    PrintingBench bench;
    int received = 0;
    // Takes the place of the simulator's handler, so it has to store the accepted glyphs itself
    // for the count at the end.
    bench.device.setCommand(
        sim::serviceKey(0x03),
        {false, 5, [&received](const sim::CommandRequest& r, sim::DeviceState& s) {
             if (++received == 10) return sim::Answer{sim::result::badParameters, {}};
             s.customGlyphs[r.data[0]].assign(r.data.begin() + 1, r.data.end());
             return sim::Answer{};
         }});
    bench.ci.Set_FileName(font.path);
    EXPECT_EQ(bench.ci.LoadFont(), sim::result::badParameters);
    EXPECT_EQ(glyphsSent(bench).size(), 10u);
    EXPECT_EQ(bench.device.state().customGlyphs.size(), 9u);
}

// The file size must match its glyphs exactly, so one byte more or less is refused. An empty or
// missing file gives -8 in place of -9. The whole file is judged before the first glyph goes out,
// hence no requests in any case.
TEST(Fonts, FilesThatAreNoWholeFontAreRefusedUnsent) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool exists;
        int result;
        std::string description;
    };
    Bytes longer = test::makeWqf(12, 24, glyphs(3));
    longer.push_back(0);
    Bytes shorter = test::makeWqf(12, 24, glyphs(3));
    shorter.pop_back();
    Bytes notWqf = test::makeWqf(12, 24, glyphs(3));
    // The length stays right, so the changed header alone causes the refusal.
    notWqf[0] = 'X';
    const std::vector<Case> cases{
        {"a byte more", longer, true, kOutOfRange, invalidProperty("FileName")},
        {"a byte less", shorter, true, kOutOfRange, invalidProperty("FileName")},
        {"no wqf header", notWqf, true, kOutOfRange, invalidProperty("FileName")},
        {"header only", Bytes{'W', 'Q', 'F'}, true, kOutOfRange, invalidProperty("FileName")},
        {"no glyphs", test::makeWqf(12, 24, {}), true, kOutOfRange, invalidProperty("FileName")},
        {"empty", {}, true, -8, "unable o get file size"},
        {"missing", {}, false, -8, "unable o get file size"},
    };
    PrintingBench bench;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        const TempFile file(c.bytes);
        bench.ci.Set_FileName(c.exists ? file.path : file.path + ".missing");
        EXPECT_EQ(bench.ci.LoadFont(), c.result);
        EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), c.description);
        EXPECT_TRUE(bench.sent().empty());
    }
}

// A glyph of 12 by 24 needs exactly 48 bytes. 47 and 49 get the general text, since the sizes are
// valid by themselves and only their combination with the data is wrong; a code, width or height
// outside its field is refused by name.
TEST(Fonts, SingleGlyphsNeedTheirWholeBitmap) {
    struct Case {
        const char* name;
        int code;
        int width;
        int height;
        std::size_t bytes;
        int result;
        std::string description;
    };
    const std::vector<Case> cases{
        {"12 x 24", 65, 12, 24, 48, 0, "No errors"},
        {"a byte short", 65, 12, 24, 47, kOutOfRange, "Value is out of range"},
        {"a byte more", 65, 12, 24, 49, kOutOfRange, "Value is out of range"},
        {"code 256", 256, 12, 24, 48, kOutOfRange, invalidProperty("SymbolCode")},
        {"width 65536", 65, 65536, 24, 48, kOutOfRange, invalidProperty("SymbolWidth")},
        {"height -1", 65, 12, -1, 48, kOutOfRange, invalidProperty("SymbolHeight")},
    };
    PrintingBench bench;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        bench.ci.Set_SymbolCode(c.code);
        bench.ci.Set_SymbolWidth(c.width);
        bench.ci.Set_SymbolHeight(c.height);
        bench.ci.Set_BlockData(Bytes(c.bytes, 0x3C));
        EXPECT_EQ(bench.ci.LoadFontSymbol(), c.result);
        EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), c.description);
        // Describes the one case that succeeds; the others expect an empty list.
        Bytes expected{65, 12, 0, 24, 0};
        expected.resize(5 + 48, 0x3C);
        const std::vector<test::Sent> sent =
            c.result == 0 ? std::vector<test::Sent>{{kGlyph, expected}} : std::vector<test::Sent>{};
        EXPECT_EQ(glyphsSent(bench), sent);
    }
}

TEST(Fonts, ResetAndHashAreSentAsTheirRawBytes) {
    PrintingBench bench;
    EXPECT_EQ(bench.ci.ResetFont(), 0);
    EXPECT_EQ(bench.ci.ReadFontHash(), 0);
    const auto requests = bench.device.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Compared as raw bytes to cover the prefix and command number too, with the four zero bytes
    // after them.
    EXPECT_EQ(requests[0].raw, (Bytes{0xFE, 0x0A, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(requests[1].raw, (Bytes{0xFE, 0x09, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(bench.ci.Get_FontHashHex().size(), 64u);  // the simulator's SHA-256

    // The hash is given as lower case hex in the order received, whatever its length.
    bench.device.overrideAnswer(sim::serviceKey(0x09), sim::Answer{0, {0xAB, 0x01}});
    EXPECT_EQ(bench.ci.ReadFontHash(), 0);
    EXPECT_EQ(bench.ci.Get_FontHashHex(), "ab01");
    // An empty answer clears the hash; ab01 from the call before must not stay.
    bench.device.overrideAnswer(sim::serviceKey(0x09), sim::Answer{0, {}});
    EXPECT_EQ(bench.ci.ReadFontHash(), 0);
    EXPECT_EQ(bench.ci.Get_FontHashHex(), "");
    // An error code from the device comes back unchanged.
    bench.device.overrideAnswer(sim::serviceKey(0x09), sim::Answer{0x37, {}});
    EXPECT_EQ(bench.ci.ReadFontHash(), 0x37);
}

TEST(Fonts, MetricsOfOneFont) {
    PrintingBench bench;
    bench.ci.Set_FontType(2);
    ASSERT_EQ(bench.ci.GetFontMetrics(), 0) << bench.ci.Get_ResultCodeDescription();
    EXPECT_EQ(bench.sent(), (std::vector<test::Sent>{{0x26, {2}}}));
    EXPECT_EQ(bench.ci.Get_PrintWidth(), 576);
    EXPECT_EQ(bench.ci.Get_CharWidth(), 8);
    EXPECT_EQ(bench.ci.Get_CharHeight(), 16);
    EXPECT_EQ(bench.ci.Get_FontCount(), 2);

    // A refused font number sends nothing and leaves the character width of the last good call in
    // place.
    bench.device.clearRequests();
    bench.ci.Set_FontType(-1);
    EXPECT_EQ(bench.ci.GetFontMetrics(), kOutOfRange);
    EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), invalidProperty("FontType"));
    EXPECT_TRUE(bench.sent().empty());
    EXPECT_EQ(bench.ci.Get_CharWidth(), 8);
}

}  // namespace fonts_test
}  // namespace vestra

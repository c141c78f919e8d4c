// Barcodes, the block and graphics buffers and pictures: the exact requests, the range checks
// that send nothing, and the properties put back after a call.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/classic/printing/printing_bench.hpp"
#include "tests/support/bmp_writer.hpp"
#include "tests/support/temp_file.hpp"

namespace vestra {
namespace barcodes_graphics_test {

using test::Bytes;
using test::cat;
using test::invalidProperty;
using test::PrintingBench;
using test::Sent;
using Change = std::function<void(classic_interface&)>;
using Method = int (classic_interface::*)();

constexpr int kOutOfRange = -9;
// The general text for a value that fits its property but breaks a limit of the command, such as
// block 128 when the last block is 127.
const std::string kValueOutOfRange = "Value is out of range";
// With this flag Draw sends 0x4D and LoadImage 0x4E; without it they send 0xC3 and 0xC4.
constexpr unsigned kGraphics512Bit = 42;

// One call on a shared bench. Properties set by an earlier case stay in place, so set has to
// assign whatever an earlier case may have spoilt.
struct Case {
    const char* name;
    Change set;
    int result;
    std::string description;  // empty: not checked
    // Compared in every case, so an empty list asserts that nothing was sent.
    std::vector<Sent> sent;
};

// Plays the cases in order on one bench. The checks are EXPECT, so a failing case is reported
// under its name and the next ones still run.
void runAll(PrintingBench& bench, Method method, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        c.set(bench.ci);
        EXPECT_EQ((bench.ci.*method)(), c.result) << bench.ci.Get_ResultCodeDescription();
        if (!c.description.empty()) {
            EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), c.description);
        }
        EXPECT_EQ(bench.sent(), c.sent);
    }
}

Change barcode(const std::string& value) {
    return [value](classic_interface& ci) { ci.Set_BarCode(value); };
}

// The number goes out as five bytes, low byte first, and digits after the twelfth are dropped:
// 1234567890123 is sent as 123456789012, which is 0x1CBE991A14. Leading blanks are skipped. A
// sign, or letters after the digits, is refused by property name, while text that holds no number
// gives -8.
TEST(Barcodes, NumericBarcodesAreTwelveDigits) {
    PrintingBench bench;
    runAll(
        bench, &classic_interface::PrintBarCode,
        {
            {"13 digits",
             barcode("1234567890123"),
             0,
             "",
             {{0xC2, {0x14, 0x1A, 0x99, 0xBE, 0x1C}}}},
            {"blanks first", barcode("  42"), 0, "", {{0xC2, {0x2A, 0, 0, 0, 0}}}},
            {"largest", barcode("999999999999"), 0, "", {{0xC2, {0xFF, 0x0F, 0xA5, 0xD4, 0xE8}}}},
            {"letters after digits", barcode("12ab"), kOutOfRange, invalidProperty("BarCode"), {}},
            {"minus", barcode("-1"), kOutOfRange, invalidProperty("BarCode"), {}},
            {"plus", barcode("+1"), kOutOfRange, invalidProperty("BarCode"), {}},
            {"letters", barcode("abc"), -8, "Unknown error", {}},
            {"empty", barcode(""), -8, "Unknown error", {}},
        });
}

// A line that prints as it stands, onto which more puts one change. more runs last, so its values
// win. Setting the whole group again each time keeps the bad value of one case out of the next.
Change barcodeLine(std::function<void(classic_interface&)> more = nullptr) {
    return [more](classic_interface& ci) {
        ci.Set_BarCode("AB12");
        ci.Set_BarcodeType(1);
        ci.Set_BarWidth(2);
        ci.Set_LineNumber(30);
        ci.Set_PrintBarcodeText(0);
        ci.Set_SwapBytesMode(0);
        ci.Set_BarcodeAlignment(BarcodeAlignment::baLeft);
        if (more) more(ci);
    };
}

std::vector<std::uint16_t> codes(const std::vector<Sent>& sent) {
    std::vector<std::uint16_t> out;
    for (const auto& s : sent) out.push_back(s.code);
    return out;
}

// The cases change one value each, so the description shows which check refused it. Width 255
// passes the BarWidth check, which refuses 0 and 256, and fails later, when the bars turn out
// wider than the receipt.
TEST(Barcodes, BarcodeLinesAreCheckedBeforeTheEncoder) {
    PrintingBench bench;
    const auto failing = [](const char* name, Change more, std::string description) {
        return Case{name, barcodeLine(std::move(more)), kOutOfRange, std::move(description), {}};
    };
    runAll(
        bench, &classic_interface::PrintBarcodeLine,
        {
            failing(
                "type 3", [](auto& ci) { ci.Set_BarcodeType(3); },
                invalidProperty("BarcodeType: PrintBarcodeLine is only for 1D barcodes")),
            failing(
                "type 7", [](auto& ci) { ci.Set_BarcodeType(7); }, "unknown 1D barcode type"),
            failing(
                "text position 4", [](auto& ci) { ci.Set_PrintBarcodeText(4); },
                invalidProperty("BarcodeTextPosition")),
            failing(
                "bar width 0", [](auto& ci) { ci.Set_BarWidth(0); }, invalidProperty("BarWidth")),
            failing(
                "bar width 256", [](auto& ci) { ci.Set_BarWidth(256); },
                invalidProperty("BarWidth")),
            failing(
                "65536 lines", [](auto& ci) { ci.Set_LineNumber(65536); },
                invalidProperty("LineNumber")),
            failing(
                "swap mode 4", [](auto& ci) { ci.Set_SwapBytesMode(4); },
                invalidProperty("SwapBytesMode")),
            failing(
                "too wide", [](auto& ci) { ci.Set_BarWidth(255); },
                "Barcode data does not fit in receipt width"),
        });
}

// Position 0 prints no text, 1 puts it after the bars, 2 before them and 3 on both sides; the
// order of the 0x2F and 0xC5 requests shows which.
TEST(Barcodes, BarcodeLinesGoToTheReceiptWithTheirText) {
    struct Position {
        int text;
        std::vector<std::uint16_t> codes;
    };
    const std::vector<Position> positions{
        {0, {0xC5}}, {1, {0xC5, 0x2F}}, {2, {0x2F, 0xC5}}, {3, {0x2F, 0xC5, 0x2F}}};
    PrintingBench bench;
    for (const auto& p : positions) {
        SCOPED_TRACE(p.text);
        bench.device.clearRequests();
        barcodeLine([&](auto& ci) {
            ci.Set_PrintBarcodeText(p.text);
            // Switched on to show that the requests still carry 0x02 alone.
            ci.Set_UseJournalRibbon(true);
            ci.Set_FontType(2);
        })(bench.ci);
        ASSERT_EQ(bench.ci.PrintBarcodeLine(), 0) << bench.ci.Get_ResultCodeDescription();
        const auto sent = bench.sent();
        EXPECT_EQ(codes(sent), p.codes);
        for (const auto& s : sent) {
            if (s.code == 0xC5) {
                EXPECT_EQ(s.data[0], 30);    // printed 30 times
                EXPECT_EQ(s.data[2], 0x02);  // the receipt only, whatever the ribbons say
                EXPECT_EQ(s.data.size(), 3u + 72);
            } else {
                EXPECT_EQ(s.data[0], 0x02);
                EXPECT_EQ(s.data[1], 2);  // the font of the text
                // Two bytes come before the text. It is searched for, not compared, because it may
                // be padded with blanks.
                const std::string line(s.data.begin() + 2, s.data.end());
                EXPECT_NE(line.find("AB12"), std::string::npos);
            }
        }
    }
}

// Bar width 1 makes a module one dot, so the first eight modules fill the first byte of bars and
// its bit order can be read off. Swap mode 0 puts the leftmost dot in the highest bit, mode 1 in
// the lowest: 11010010 becomes 01001011.
TEST(Barcodes, BarcodeLinesReverseBitsOppositeToGraphicsLines) {
    PrintingBench bench;
    const auto firstByte = [&](int swapMode) {
        bench.device.clearRequests();
        barcodeLine([&](auto& ci) {
            ci.Set_SwapBytesMode(swapMode);
            ci.Set_BarWidth(1);
        })(bench.ci);
        EXPECT_EQ(bench.ci.PrintBarcodeLine(), 0) << bench.ci.Get_ResultCodeDescription();
        const auto sent = bench.sent();
        // The bars start after three leading bytes. With any other number of requests the result
        // is 0, which matches neither expected value, so the test fails without indexing an empty
        // list.
        return sent.size() == 1 ? sent[0].data[3] : 0;
    };
    // Code 128 set B starts with the modules 11010010000: placed from the left edge.
    EXPECT_EQ(firstByte(0), 0xD2);
    EXPECT_EQ(firstByte(1), 0x4B);
}

Change barcode2D(int type, BarcodeAlignment alignment, bool delayed) {
    return [=](classic_interface& ci) {
        ci.Set_BarcodeType(type);
        ci.Set_BarcodeAlignment(alignment);
        ci.Set_DelayedPrint(delayed);
        ci.Set_BarcodeParameter1(11);
        ci.Set_BarcodeParameter2(12);
        ci.Set_BarcodeParameter3(13);
        ci.Set_BarcodeParameter4(14);
        ci.Set_BarcodeParameter5(15);
        ci.Set_BarcodeStartBlockNumber(3);
        ci.Set_BarcodeDataLength(300);
    };
}

// The 0xDE request that barcode2D should lead to. The parameters 11 to 15 must stay equal to those
// set there; they differ so that a swapped pair shows. The length goes low byte first: 300 is
// 0x012C, sent as 0x2C, 0x01.
Sent de(std::uint8_t type, std::uint16_t length, std::uint8_t block, std::uint8_t alignment) {
    return {0xDE,
            {type, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), block,
             11, 12, 13, 14, 15, alignment}};
}

// DelayedPrint adds 0x40 to the type byte, turning 0x01 into 0x41. Left, centre and right become
// 0, 1 and 2, and the unknown alignment 9 is sent as centre. A number that does not fit its field
// is refused by name, not cut: type 256 would otherwise go out as 0.
TEST(Barcodes, TwoDimensionalBarcodesSendTheirBytesAsTheyAre) {
    PrintingBench bench;
    // base has to run first, since it sets the very property that more then spoils.
    const auto with = [](Change base, Change more) {
        return [=](classic_interface& ci) {
            base(ci);
            more(ci);
        };
    };
    runAll(
        bench, &classic_interface::Print2DBarcode,
        {
            {"delayed", barcode2D(1, BarcodeAlignment::baLeft, true), 0, "", {de(0x41, 300, 3, 0)}},
            {"centre",
             barcode2D(1, BarcodeAlignment::baCenter, false),
             0,
             "",
             {de(0x01, 300, 3, 1)}},
            {"right", barcode2D(7, BarcodeAlignment::baRight, false), 0, "", {de(0x07, 300, 3, 2)}},
            {"alignment 9", barcode2D(7, BarcodeAlignment{9}, false), 0, "", {de(0x07, 300, 3, 1)}},
            {"type 256",
             barcode2D(256, BarcodeAlignment::baLeft, false),
             kOutOfRange,
             invalidProperty("BarcodeType"),
             {}},
            {"parameter 3",
             with(barcode2D(1, BarcodeAlignment::baLeft, false),
                  [](auto& ci) { ci.Set_BarcodeParameter3(-1); }),
             kOutOfRange,
             invalidProperty("BarcodeParameter3"),
             {}},
            {"length 65536",
             with(barcode2D(1, BarcodeAlignment::baLeft, false),
                  [](auto& ci) { ci.Set_BarcodeDataLength(65536); }),
             kOutOfRange,
             invalidProperty("BarcodeDataLength"),
             {}},
        });
}

// Nothing is clamped, so at + n must stay within the string: the last block of 130 bytes is asked
// for as 2 bytes from 128.
Bytes slice(const std::string& s, std::size_t at, std::size_t n) {
    return {s.begin() + static_cast<std::ptrdiff_t>(at),
            s.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// The data is cut into blocks of 64 bytes, numbered upwards from BlockNumber, then printed with
// its own length and first block: 130 bytes from block 5 fill 5 and 6, leave 2 bytes for 7, and
// print as length 130, block 5. Empty data loads nothing but is still printed. A first block of
// 300 or -1 is refused before sending; from 126, two blocks go out before 128 is refused, and no
// print follows.
TEST(Barcodes, LoadAndPrintSendsBlocksAndPrintsWhatItLoaded) {
    std::string data;
    // The three blocks begin with a, m and y, so blocks sent twice or out of order are noticed.
    for (int i = 0; i < 130; ++i) data += static_cast<char>('a' + i % 26);
    const auto load = [&](int firstBlock, const std::string& code) {
        return [=](classic_interface& ci) {
            barcode2D(1, BarcodeAlignment::baLeft, false)(ci);
            // Neither this 9 nor the 17 below may appear in a request; they are set to see that
            // the call puts them back.
            ci.Set_BarcodeStartBlockNumber(9);
            ci.Set_BarcodeDataLength(17);
            ci.Set_BlockNumber(firstBlock);
            ci.Set_BarCode(code);
        };
    };
    PrintingBench bench;
    runAll(bench, &classic_interface::LoadAndPrint2DBarcode,
           {
               {"130 bytes",
                load(5, data),
                0,
                "",
                {{0xDD, cat({0, 5}, slice(data, 0, 64))},
                 {0xDD, cat({0, 6}, slice(data, 64, 64))},
                 {0xDD, cat({0, 7}, slice(data, 128, 2))},
                 de(0x01, 130, 5, 0)}},
               {"no data", load(4, ""), 0, "", {de(0x01, 0, 4, 0)}},
               {"block 300", load(300, data), kOutOfRange, invalidProperty("blockNumber"), {}},
               {"block -1", load(-1, data), kOutOfRange, invalidProperty("blockNumber"), {}},
               {"past block 127",
                load(126, data),
                kOutOfRange,
                kValueOutOfRange,
                {{0xDD, cat({0, 126}, slice(data, 0, 64))},
                 {0xDD, cat({0, 127}, slice(data, 64, 64))}}},
           });
    // Read after the last case, where loading stopped at block 128, so this covers the way out
    // through a failed load.
    EXPECT_EQ(bench.ci.Get_BarcodeDataLength(), 17);
    EXPECT_EQ(bench.ci.Get_BarcodeStartBlockNumber(), 9);

    // Both cells come back when the print fails too.
    load(5, data)(bench.ci);
    // Does not fit in one byte, so the call fails although the data and its blocks are in order.
    bench.ci.Set_BarcodeParameter1(256);
    EXPECT_EQ(bench.ci.LoadAndPrint2DBarcode(), kOutOfRange);
    EXPECT_EQ(bench.ci.Get_BarcodeDataLength(), 17);
    EXPECT_EQ(bench.ci.Get_BarcodeStartBlockNumber(), 9);
}

Change block(std::size_t size, int number, int type) {
    return [=](classic_interface& ci) {
        ci.Set_BlockData(Bytes(size, 0x5A));
        ci.Set_BlockNumber(number);
        ci.Set_BlockType(type);
    };
}

// The number is checked twice: 256 does not fit in a byte and is refused by name, while 128 fits
// but lies past the last block and gets the general text, as do 65 bytes, one over the block size.
// The type is not checked but cut to its low byte: 258 is 0x0102 and goes out as 2.
TEST(Graphics, BlocksAreCheckedAsTheDeviceWould) {
    PrintingBench bench;
    runAll(bench, &classic_interface::LoadBlockData,
           {
               {"64 bytes", block(64, 3, 258), 0, "", {{0xDD, cat({2, 3}, Bytes(64, 0x5A))}}},
               {"65 bytes", block(65, 3, 0), kOutOfRange, kValueOutOfRange, {}},
               {"block 127", block(1, 127, 0), 0, "", {{0xDD, {0, 127, 0x5A}}}},
               {"block 128", block(1, 128, 0), kOutOfRange, kValueOutOfRange, {}},
               {"block 256", block(1, 256, 0), kOutOfRange, invalidProperty("BlockNumber"), {}},
           });
}

// dataSize is separate from the line length and count so that a case can give too little or too
// much data.
Change lines(int bufferType, int lineLength, int firstLine, int count, std::size_t dataSize) {
    return [=](classic_interface& ci) {
        ci.Set_GraphBufferType(bufferType);
        ci.Set_LineLength(lineLength);
        ci.Set_FirstLineNumber(firstLine);
        ci.Set_LineNumber(count);
        ci.Set_LineData(std::string(dataSize, '\x01'));
    };
}

// First line and count go low byte first: 1200 is 0x04B0, sent as 0xB0, 0x04. The filler 0x01 must
// match the one in lines.
Sent load512(std::uint8_t length, std::uint16_t first, std::uint16_t count, std::uint8_t type,
             std::size_t dataSize) {
    return {0x4E,
            cat({length, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8),
                 static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8), type},
                Bytes(dataSize, 0x01))};
}

// The limits depend on the buffer: lines over 40 bytes are refused in buffer 0 and over 64 in
// buffer 1, line numbers over 1200 and 600. Three lines of 40 bytes need 120, so 119 are refused,
// while a count of 0 passes with no data.
TEST(Graphics, Graphics512LoadsStayWithinTheBufferLimits) {
    PrintingBench bench;
    const auto refused = [](const char* name, Change set, const char* property) {
        return Case{name, std::move(set), kOutOfRange, invalidProperty(property), {}};
    };
    runAll(
        bench, &classic_interface::LoadGraphics512,
        {
            refused("buffer 2", lines(2, 1, 1, 1, 1), "GraphBufferType"),
            refused("buffer -1", lines(-1, 1, 1, 1, 1), "GraphBufferType"),
            refused("length 41 in buffer 0", lines(0, 41, 1, 1, 41), "LineLength"),
            refused("length 0", lines(0, 0, 1, 1, 1), "LineLength"),
            refused("length 65 in buffer 1", lines(1, 65, 1, 1, 65), "LineLength"),
            refused("first line 0", lines(0, 1, 0, 1, 1), "FirstLineNumber"),
            refused("first line 1201", lines(0, 1, 1201, 1, 1), "FirstLineNumber"),
            refused("first line 601 in buffer 1", lines(1, 1, 601, 1, 1), "FirstLineNumber"),
            refused("1201 lines", lines(0, 1, 1, 1201, 1201), "LineNumber"),
            refused("601 lines in buffer 1", lines(1, 1, 1, 601, 601), "LineNumber"),
            refused("short data", lines(0, 40, 1, 3, 119), "LineData"),
            {"length 41 in buffer 1", lines(1, 41, 1, 1, 41), 0, "", {load512(41, 1, 1, 1, 41)}},
            {"limits of buffer 0", lines(0, 40, 1200, 1, 40), 0, "", {load512(40, 1200, 1, 0, 40)}},
            {"no lines", lines(0, 1, 1, 0, 0), 0, "", {load512(1, 1, 0, 0, 0)}},
            // All of LineData goes out; the simulated device refuses the surplus.
            {"long data",
             lines(0, 40, 1, 3, 200),
             sim::result::badParameters,
             "",
             {load512(40, 1, 3, 0, 200)}},
        });
}

Change range(int first, int last, int horizontal, int vertical) {
    return [=](classic_interface& ci) {
        ci.Set_FirstLineNumber(first);
        ci.Set_LastLineNumber(last);
        ci.Set_HorizScale(horizontal);
        ci.Set_VertScale(vertical);
    };
}

// 0x4D carries the vertical scale before the horizontal one: 3 across and 2 down go out as 2, 3.
// Horizontal 7 would fit in its byte and is still refused. Draw sends no scale with 0xC3 and 1, 1
// with 0x4D, so the scales of 5 set for it must not turn up.
TEST(Graphics, PrintingRangesOfTheBuffer) {
    PrintingBench bench;
    runAll(
        bench, &classic_interface::PrintGraphics512,
        {
            {"scales", range(1, 7, 3, 2), 0, "", {{0x4D, {1, 0, 7, 0, 2, 3, 0x02}}}},
            {"horizontal 7", range(1, 7, 7, 2), kOutOfRange, invalidProperty("HorizScale"), {}},
            {"vertical 256", range(1, 7, 1, 256), kOutOfRange, invalidProperty("VertScale"), {}},
            {"first -1", range(-1, 7, 1, 1), kOutOfRange, invalidProperty("FirstLineNumber"), {}},
            {"last 65536",
             range(1, 65536, 1, 1),
             kOutOfRange,
             invalidProperty("LastLineNumber"),
             {}},
        });
    runAll(bench, &classic_interface::Draw,
           {{"without the 512 buffer", range(1, 7, 5, 5), 0, "", {{0xC3, {1, 0, 7, 0, 0x02}}}}});

    PrintingBench graphics512(test::withFlag({}, kGraphics512Bit, true));
    for (Method draw : {&classic_interface::Draw, &classic_interface::DrawEx}) {
        runAll(
            graphics512, draw,
            {{"with the 512 buffer", range(2, 9, 5, 5), 0, "", {{0x4D, {2, 0, 9, 0, 1, 1, 0x02}}}},
             {"first 65536",
              range(65536, 9, 5, 5),
              kOutOfRange,
              invalidProperty("FirstLineNumber"),
              {}}});
    }
}

std::vector<std::uint8_t> sevenLines() {
    return test::makeBmp(
        16, 7, [](std::uint32_t x, std::uint32_t) { return x < 8 ? test::kBlack : test::kWhite; });
}

TEST(Graphics, PicturesLoadInGroupsOfThreeLinesFromTheDevicesFirstLine) {
    struct Device {
        const char* name;
        bool graphics512;
        std::vector<std::uint16_t> codes;
    };
    const std::vector<Device> devices{{"512 buffer", true, {0x4E, 0x4E, 0x4E}},
                                      {"classic buffer", false, {0xC4, 0xC4, 0xC4}}};
    const test::TempFile picture(sevenLines());
    for (const auto& d : devices) {
        SCOPED_TRACE(d.name);
        // Made anew for each device, so a message from the first run cannot satisfy the check in
        // the second.
        test::LogCapture log;
        PrintingBench bench(test::withFlag({}, kGraphics512Bit, d.graphics512));
        bench.ci.Set_FirstLineNumber(0);
        bench.ci.Set_FileName(picture.path);
        bench.ci.Set_Password(4);
        ASSERT_EQ(bench.ci.LoadImage(), 0) << bench.ci.Get_ResultCodeDescription();
        const auto sent = bench.sent();
        ASSERT_EQ(codes(sent), d.codes);
        const std::uint16_t firstLines[] = {1, 4, 7};
        for (std::size_t g = 0; g < sent.size(); ++g) {
            // 0x4E begins with the line length, so its first line number sits one byte further on
            // than in 0xC4.
            const std::size_t at = d.graphics512 ? 1 : 0;
            EXPECT_EQ(sent[g].data[at] | sent[g].data[at + 1] << 8, firstLines[g]);
            if (d.graphics512) {
                EXPECT_EQ(sent[g].data[3], g < 2 ? 3 : 1);  // lines in the group
                EXPECT_EQ(sent[g].data[5], 1);              // buffer type
            }
        }
        EXPECT_EQ(bench.ci.Get_FirstLineNumber(), 1);
        EXPECT_EQ(bench.ci.Get_LastLineNumber(), 7);
        EXPECT_EQ(bench.ci.Get_OperatorNumber(), 4);
        EXPECT_TRUE(log.has("FirstLineNumber line is incorrect: 0, setting to minimal: 1"));
        // The call ends with a 0x10 request, which sent() leaves out: the codes compared above do
        // not contain it.
        EXPECT_EQ(bench.requestCodes().back(), 0x10);
    }
}

// The result is 9, not the -9 of a refused property. LastLineNumber still holds the 20 set before,
// so a failed load leaves it alone.
TEST(Graphics, AFileThatIsNoPictureIsRefusedWithItsName) {
    const test::TempFile notPicture(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    PrintingBench bench;
    bench.ci.Set_FirstLineNumber(10);
    bench.ci.Set_LastLineNumber(20);
    bench.ci.Set_FileName(notPicture.path);
    EXPECT_EQ(bench.ci.LoadImage(), 9);
    EXPECT_NE(bench.ci.Get_ResultCodeDescription().find(notPicture.path), std::string::npos);
    EXPECT_EQ(bench.ci.Get_LastLineNumber(), 20);
    EXPECT_TRUE(bench.sent().empty());
}

}  // namespace barcodes_graphics_test
}  // namespace vestra

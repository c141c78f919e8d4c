// Pictures into the graphics buffer: BMP files made here, loaded into the simulated device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "linkwork/client_file_reader.hpp"
#include "protocol/exceptions.hpp"
#include "tests/device/device_bench.hpp"
#include "tests/support/bmp_writer.hpp"
#include "tests/support/temp_file.hpp"

namespace vestra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::DeviceBench;
using test::kBlack;
using test::kWhite;
using test::makeBmp;
using test::TempFile;

// Builds small BMP files, loads them into the graphics buffer of a simulated device and compares
// the stored lines bit by bit. A picture is first opened through a size-capped reader and then
// handed to loadImage, which checks it, turns its dots into packed lines and sends them with one
// of the two load commands. Bit 42 of the device flags decides which command and buffer are used.
// On success the call returns the number of the last line written; failures arrive as exceptions
// whose code and text the tests compare.
constexpr std::uint16_t kLoad512 = 0x4E;
constexpr std::uint16_t kLoadClassic = 0xC4;
// The size cap handed to the file reader, 64 MiB or 67108864 bytes.
constexpr std::uint64_t kLargestPicture = 64ULL * 1024 * 1024;

// A device with the "512" buffer of `widthBytes` x `lineCount` lines.
sim::DeviceState buffer512(std::uint8_t widthBytes, std::uint16_t lineCount = 1200,
                           std::uint8_t firstLine = 1) {
    sim::DeviceState s;
    // Bit 42 announces the "512" buffer; the width, line count and first line below describe that
    // buffer to the loader.
    s.wide.flags |= 1ULL << 42;
    s.wide.maxDrawLineWidth512 = widthBytes;
    s.wide.maxDrawLineCount512 = lineCount;
    s.wide.firstDrawLine = firstLine;
    return s;
}

sim::DeviceState classicBuffer(std::uint8_t firstLine = 1) {
    sim::DeviceState s;
    // The default state may have the bit set, so it is cleared explicitly to force the classic
    // command.
    s.wide.flags &= ~(1ULL << 42);
    s.wide.firstDrawLine = firstLine;
    return s;
}

std::size_t countKey(const DeviceBench& bench, std::uint16_t key) {
    std::size_t n = 0;
    // The comparison yields 0 or 1, so adding it counts the matches.
    for (const auto k : bench.requestKeys()) n += k == key;
    return n;
}

// The picture file opened as a client's file is, then loaded.
std::uint16_t loadFile(DeviceBench& bench, const std::string& path, std::uint8_t bufferType,
                       std::uint16_t firstLine, std::uint8_t alignment) {
    linkwork::ClientFileReader file(path, kLargestPicture);
    return bench.printer->loadImage(file, bufferType, firstLine, alignment);
}

// Runs the call and returns the code of the exception it throws, or 0 if it returns normally. The
// text is filled in only when something was thrown, and exceptions of other types pass through to
// the test framework.
std::int32_t codeOf(const std::function<void()>& f, std::string* text = nullptr) {
    try {
        f();
    } catch (const Exception& e) {
        if (text != nullptr) *text = e.what();
        return e.code();
    }
    return 0;
}

TEST(LoadImage, RowsGoThreeAtATimeWithTheLeftmostDotInTheLowBit) {
    // 10 x 4: row 0 has its first dot black, row 1 its tenth, rows 2 and 3 are white and black.
    const auto bmp = makeBmp(10, 4, [](std::uint32_t x, std::uint32_t y) {
        if (y == 0) return x == 0 ? kBlack : kWhite;
        if (y == 1) return x == 9 ? kBlack : kWhite;
        return y == 3 ? kBlack : kWhite;
    });
    // A BMP may store its rows from the bottom or from the top. Both files show the same picture,
    // so both must end in the same lines.
    for (const bool bottomUp : {true, false}) {
        const TempFile file(bottomUp ? bmp
                                     : makeBmp(10, 4,
                                               [](std::uint32_t x, std::uint32_t y) {
                                                   if (y == 0) return x == 0 ? kBlack : kWhite;
                                                   if (y == 1) return x == 9 ? kBlack : kWhite;
                                                   return y == 3 ? kBlack : kWhite;
                                               },
                                               {24, true}));
        DeviceBench bench(buffer512(2));
        ASSERT_EQ(bench.printer->getNative().connect().error, 0);
        EXPECT_EQ(loadFile(bench, file.path, 1, 5, 0), 8);
        EXPECT_EQ(countKey(bench, kLoad512), 2u);
        const auto lines = bench.device.state().graphics512Lines;
        EXPECT_EQ(lines.at(5), (Bytes{0x01, 0x00}));
        EXPECT_EQ(lines.at(6), (Bytes{0x00, 0x02}));
        EXPECT_EQ(lines.at(7), (Bytes{0x00, 0x00}));
        EXPECT_EQ(lines.at(8), (Bytes{0xFF, 0x03}));
        const auto requests = bench.device.requests();
        const auto& last = requests.back();
        // Bytes per line, start line, line count, buffer type, then the lines.
        EXPECT_EQ(Bytes(last.data.begin(), last.data.begin() + 6), (Bytes{2, 8, 0, 1, 0, 1}));
    }
}

// The first dot averages 383 / 3, just under 128, and counts as black; the second averages exactly
// 128 and is white; the third averages 85 and is black. Dots 0 and 2 set bits 0 and 2, which gives
// 0x05.
TEST(LoadImage, DotIsBlackWhenTheMeanIsBelow128) {
    const auto bmp = makeBmp(3, 1, [](std::uint32_t x, std::uint32_t) -> test::Rgb {
        if (x == 0) return {127, 128, 128};
        if (x == 1) return {128, 128, 128};
        return {0, 0, 255};
    });
    const TempFile file(bmp);
    DeviceBench bench(buffer512(1));
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    EXPECT_EQ(loadFile(bench, file.path, 0, 1, 0), 1);
    EXPECT_EQ(bench.device.state().graphics512Lines.at(1), Bytes{0x05});
}

// Eight dots in a line of 16 leave 8 spare. Alignment 0 puts the picture at the left and 2 at the
// right, while 1 centres it 4 dots in, giving 0xF0, 0x0F. An unknown value such as 7 is treated as
// centred. These numbers differ from those of alignText, where 1 is left.
TEST(LoadImage, AlignmentPlacesThePictureInTheLine) {
    const TempFile file(makeBmp(8, 1, [](auto, auto) { return kBlack; }, {1}));
    const struct {
        std::uint8_t alignment;
        Bytes line;
    } cases[] = {{0, {0xFF, 0x00}}, {1, {0xF0, 0x0F}}, {2, {0x00, 0xFF}}, {7, {0xF0, 0x0F}}};
    for (const auto& c : cases) {
        DeviceBench bench(buffer512(2));
        ASSERT_EQ(bench.printer->getNative().connect().error, 0);
        loadFile(bench, file.path, 0, 1, c.alignment);
        EXPECT_EQ(bench.device.state().graphics512Lines.at(1), c.line) << int{c.alignment};
    }
}

TEST(LoadImage, ClassicBufferTakesLinesOf320Dots) {
    const TempFile file(makeBmp(320, 2, [](auto, auto) { return kBlack; }));
    DeviceBench bench(classicBuffer(3));
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    // A first line below the device's first line is raised to it.
    EXPECT_EQ(loadFile(bench, file.path, 1, 0, 0), 4);
    EXPECT_EQ(countKey(bench, kLoadClassic), 1u);
    EXPECT_EQ(bench.device.state().graphicsLines.at(3), Bytes(80, 0xFF));
}

// Pictures that do not fit are refused before their pixels are read, and nothing is sent.
TEST(LoadImage, PicturesThatDoNotFitAreRefusedUnsent) {
    // One dot more than the 320 the classic buffer takes.
    const TempFile wide(makeBmp(321, 1, [](auto, auto) { return kWhite; }));
    const TempFile tall(makeBmp(320, 201, [](auto, auto) { return kWhite; }));
    const TempFile small(makeBmp(8, 1, [](auto, auto) { return kWhite; }));
    const struct {
        const TempFile* file;
        std::uint16_t firstLine;
        std::string text;
    } cases[] = {
        {&wide, 1, "Invalid bmp file: too large 321x1, max 320x1200"},
        {&tall, 1000,
         "Invalid bmp file: not enough space in printer buffer for image, 200 lines does not "
         "fit"},
        // A first line past the buffer leaves no room at all.
        {&small, 1300,
         "Invalid bmp file: not enough space in printer buffer for image, -100 lines does not "
         "fit"},
    };
    for (const auto& c : cases) {
        DeviceBench bench(classicBuffer());
        ASSERT_EQ(bench.printer->getNative().connect().error, 0);
        std::string text;
        EXPECT_EQ(codeOf([&] { loadFile(bench, c.file->path, 0, c.firstLine, 0); }, &text), 9);
        EXPECT_EQ(text, c.text);
        // The check has to come before the first load, or a refused picture would leave part of
        // itself in the buffer.
        EXPECT_EQ(countKey(bench, kLoadClassic), 0u);
    }
}

// Each case damages a different part of a good file: the signature, the pixel data, the
// compression, or a size in the header. The loader has to compare declared sizes with the real
// file length before it relies on them.
TEST(LoadImage, FilesThatAreNoReadableBmpAreRefused) {
    const auto good = makeBmp(4, 4, [](auto, auto) { return kBlack; });
    Bytes notBmp = good;
    notBmp[0] = 'P';
    Bytes cut = good;
    cut.resize(good.size() - 10);
    Bytes hugeHeight = good;
    // Offset 22 holds the height in the BMP header. The largest signed 32-bit value also shows up
    // arithmetic that overflows when the row size is multiplied by it.
    test::putLe(hugeHeight, 22, 0x7FFFFFFF, 4);
    Bytes bigPalette = makeBmp(8, 1, [](auto, auto) { return kBlack; }, {1});
    // Offset 46 holds the number of palette colours, here far more than the file could contain.
    test::putLe(bigPalette, 46, 0x40000000, 4);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"not a bmp", notBmp},
        {"pixel data cut", cut},
        {"run-length data", makeBmp(4, 4, [](auto, auto) { return kBlack; }, {24, false, 1})},
        {"height beyond the file", hugeHeight},
        {"palette beyond the file", bigPalette},
        {"header only", Bytes(good.begin(), good.begin() + 54)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        const TempFile file(c.bytes);
        DeviceBench bench(classicBuffer());
        ASSERT_EQ(bench.printer->getNative().connect().error, 0);
        std::string text;
        EXPECT_EQ(codeOf([&] { loadFile(bench, file.path, 0, 1, 0); }, &text), 9) << c.name;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix: the message must open with the path, and whatever detail follows is free.
        EXPECT_EQ(text.rfind("Invalid bmp file: " + file.path, 0), 0u) << c.name << ": " << text;
        EXPECT_EQ(countKey(bench, kLoadClassic), 0u) << c.name;
    }
}

// What is loaded is the file that was opened and checked: a picture put under its name later is
// not read.
TEST(LoadImage, ThePictureComesFromTheFileAsOpened) {
    const TempFile black(makeBmp(8, 1, [](auto, auto) { return kBlack; }, {1}));
    const TempFile white(makeBmp(8, 1, [](auto, auto) { return kWhite; }, {1}));
    linkwork::ClientFileReader file(black.path, kLargestPicture);
    // After the rename the path leads to the white picture, while the open reader still refers to
    // the black one. Opening the path again would therefore load 0x00 instead of 0xFF.
    ASSERT_EQ(::rename(white.path.c_str(), black.path.c_str()), 0);
    DeviceBench bench(buffer512(1));
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    EXPECT_EQ(bench.printer->loadImage(file, 0, 1, 0), 1);
    EXPECT_EQ(bench.device.state().graphics512Lines.at(1), Bytes{0xFF});
}

TEST(LoadImage, RefusedLoadStopsWithItsResult) {
    const TempFile file(makeBmp(8, 7, [](auto, auto) { return kBlack; }));
    DeviceBench bench(buffer512(1));
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    bench.device.overrideAnswer(kLoad512, sim::Answer{0x33, {}});
    EXPECT_EQ(codeOf([&] { loadFile(bench, file.path, 0, 1, 0); }), 0x33);
    // Seven rows would need three requests of 3, 3 and 1. Just one is seen, so the first refusal
    // stops the load, and its code is the one thrown.
    EXPECT_EQ(countKey(bench, kLoad512), 1u);
}

}  // namespace
}  // namespace vestra

// Graphics and barcode commands: their table rows for the shared printer method checks, the
// device-dependent print flags and line fill, the upload limits and the two-dimensional
// barcode's optional answer tail.
#include "commands/graphics_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"
#include "tests/commands/printer_method_case.hpp"
#include "tests/commands/serializer_device.hpp"

namespace vestra {

namespace test {

namespace {

// n bytes 1, 2, 3, ...
Bytes counting(std::size_t n) {
    // Counting from 1 gives each byte of the tables' lines its own value, so a misplaced one
    // shows. Past 255 the values wrap round to 0.
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i + 1);
    return b;
}

}  // namespace

const std::vector<MethodCase>& graphicsMethodCases() {
    // Built on the first call and kept for the rest of the run, so the reference stays valid and a
    // table in another file can use it while its own statics are being initialised.
    static const std::vector<MethodCase> cases{
        // Line length 40, three lines: 11 bytes of command and 120 of lines.
        {"LoadGraphics512", 0x4E, 1,
         [](auto& p) { return outcome(p.loadGraphics512(40, 1, 3, 1, counting(120))); },
         request(0x4E, concat({40, 1, 0, 3, 0, 1}, counting(120))),
         printed("",
                 [](const sim::DeviceState& s) {
                     const Bytes all = counting(120);
                     return s.graphics512Lines.size() == 3 &&
                            s.graphics512Lines.at(3) == Bytes(all.begin() + 80, all.end());
                 })},
        {"LoadGraphicsEx", 0xC4, 1,
         [](auto& p) {
             return outcome(p.loadGraphicsEx(0x0105, {7, 8}));
         },
         request(0xC4, {0x05, 0x01, 7, 8}),
         printed("",
                 [](const sim::DeviceState& s) {
                     return s.graphicsLines.at(0x0105) == Bytes{7, 8};
                 })},
        {"PrintGraphics512", 0x4D, 1,
         [](auto& p) { return outcome(p.printGraphics512(1, 300, 2, 3, 0x82)); },
         request(0x4D, {1, 0, 0x2C, 0x01, 2, 3, 0x82}), printed("graphics512 1 300 2 3 130")},
        // Without a device object the print flags are always sent.
        {"PrintGraphicsEx", 0xC3, 1, [](auto& p) { return outcome(p.printGraphicsEx(1, 300, 2)); },
         request(0xC3, {1, 0, 0x2C, 0x01, 2}), printed("graphics 1 300 2")},
        {"PrintBarcode", 0xC2, 1, [](auto& p) { return outcome(p.printBarcode(123456789012ULL)); },
         request(0xC2, {0x14, 0x1A, 0x99, 0xBE, 0x1C}), printed("barcode 123456789012")},
        {"PrintBarcodeLine", 0xC5, 1,
         [](auto& p) { return outcome(p.printBarcodeLine(0x0103, 2, counting(10))); },
         request(0xC5, concat({0x03, 0x01, 2}, counting(10))),
         printed("barcode line 259 2 10 bytes")},
        {"Print2DBarcode", 0xDE, 1,
         [](auto& p) { return outcome(p.print2DBarcode(0x41, 300, 1, 2, 3, 4, 5, 6, 1)); },
         request(0xDE, {0x41, 0x2C, 0x01, 1, 2, 3, 4, 5, 6, 1}),
         printed("2d barcode 65 300 1 2 3 4 5 6 1")},
        {"UploadData", 0xDD, 1, [](auto& p) { return outcome(p.uploadData(0, 127, counting(64))); },
         request(0xDD, concat({0, 127}, counting(64))),
         printed(
             "",
             [](const sim::DeviceState& s) { return s.uploadedBlocks.at(127) == counting(64); })},
    };
    return cases;
}

}  // namespace test

namespace graphics_commands_test {

using test::Bytes;
using test::concat;
using test::FacadeBench;
using test::request;

class GraphicsOnDevice : public testing::TestWithParam<sim::Protocol> {
  protected:
    // The request the device received last; nothing when none came.
    std::optional<Bytes> lastRequest() {
        // With no request the optional stays empty and compares unequal to the expected bytes, so
        // a command that never arrived fails the check instead of calling back() on an empty list.
        const auto sent = bench.device.requests();
        if (sent.empty()) return std::nullopt;
        return sent.back().raw;
    }

    // Serialises the following commands for a device with these capabilities and line width;
    // the simulated device reports the same capability word.
    void useDevice(std::uint64_t flags, std::uint8_t lineWidth) {
        // These two properties steer the serialiser: the capability word decides whether the print
        // flags byte is sent, the width how far a short barcode line is filled.
        SerializerProperties p;
        p.flags = flags;
        p.maxDrawLineWidth = lineWidth;
        device.properties = p;
        bench.device.updateState([&](sim::DeviceState& s) { s.wide.flags = flags; });
        bench.printer->getProtocol().setDevice(&device);
    }

    // Declared first: the protocol points at it until the bench is gone.
    test::SerializerDevice device{{}};
    FacadeBench bench{GetParam()};
};

// The ULL matters: shifting a 32-bit 1 by 37 would be undefined. Where the device's word has this
// bit, the barcode line and extended graphics commands carry the print flags byte.
constexpr std::uint64_t kBit37 = 1ULL << 37;

TEST_P(GraphicsOnDevice, BarcodeLineFlagsAndFillFollowTheDevice) {
    const Bytes ten(10, 0xAB);
    const Bytes fifty(50, 0xCD);
    struct Case {
        std::uint64_t flags;
        // A reference, so the arrays ten and fifty have to outlive the table, as they do by being
        // declared before it.
        const Bytes& line;
        Bytes after;  // the request after the password
    };
    // With width 40 the 10 bytes get 30 zeros behind them. The flags byte 2 after 3 0 is present
    // only with bit 37, and leaving it out does not change the fill.
    const Case cases[] = {
        {kBit37, ten, concat(concat({3, 0, 2}, ten), Bytes(30, 0))},
        {0, ten, concat(concat({3, 0}, ten), Bytes(30, 0))},
        {kBit37, fifty, concat({3, 0, 2}, fifty)},  // longer than the line: sent unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        useDevice(c.flags, 40);
        EXPECT_EQ(bench.printer->printBarcodeLine(3, 2, c.line).error, 0);
        EXPECT_EQ(lastRequest(), request(0xC5, c.after));
    }
}

TEST_P(GraphicsOnDevice, GraphicsExLeavesOutTheFlagsWhenTheDeviceLacksBit37) {
    struct Case {
        std::uint64_t flags;
        Bytes after;
    };
    // The rows differ in the last byte only: 1 0 9 0 is common to both, and the flags value 2
    // follows if bit 37 is set.
    for (const Case& c : {Case{kBit37, {1, 0, 9, 0, 2}}, Case{0, {1, 0, 9, 0}}}) {
        SCOPED_TRACE(c.flags);
        useDevice(c.flags, 40);
        const auto r = bench.printer->printGraphicsEx(1, 9, 2);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.operatorNumber, 1);
        EXPECT_EQ(lastRequest(), request(0xC3, c.after));
    }
}

TEST_P(GraphicsOnDevice, UploadBeyondItsLimitsIsRefusedUnsent) {
    struct Case {
        std::size_t size;
        std::uint8_t block;
        std::int32_t error;
    };
    // Both limits are inclusive: 64 bytes and block 127 pass, 65 bytes or block 128 give error 51.
    // An empty block is sent like any other.
    const Case cases[] = {{64, 127, 0}, {0, 0, 0}, {65, 0, 51}, {1, 128, 51}, {200, 255, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        bench.device.clearRequests();
        EXPECT_EQ(bench.printer->uploadData(0, c.block, Bytes(c.size, 1)).error, c.error);
        // The log is emptied for each row, so its size tells whether this call sent anything: one
        // request on success, none when refused.
        EXPECT_EQ(bench.device.requests().size(), c.error == 0 ? 1u : 0u);
    }
}

// The 5-byte barcode field takes 40 bits; a larger number is refused, not cut.
TEST_P(GraphicsOnDevice, BarcodeNumberBeyond40BitsIsRefusedUnsent) {
    bench.device.clearRequests();
    // 0xFF'FFFF'FFFF is 2^40 - 1, the largest value for five bytes; the next number gives -9. Only
    // the first call may add to the log.
    EXPECT_EQ(bench.printer->printBarcode(0xFF'FFFF'FFFFULL).error, 0);
    EXPECT_EQ(bench.printer->printBarcode(0x100'0000'0000ULL).error, -9);
    EXPECT_EQ(bench.device.requests().size(), 1u);
}

TEST_P(GraphicsOnDevice, TwoDimensionalBarcodeAnswerTail) {
    struct Case {
        Bytes tail;
        bool shortAnswer;
    };
    // The tail is all or nothing: no bytes leave the fields at 0, and the full tail is 5 + 2 + 2 =
    // 9 bytes. A length in between, here 8 or 1, counts as a short answer and throws.
    const Case cases[] = {
        {{}, false},
        {{1, 2, 3, 4, 5, 0x34, 0x12, 0x78, 0x56}, false},
        {{1, 2, 3, 4, 5, 0x34, 0x12, 0x78}, true},
        {{1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail.size());
        bench.device.updateState([&](sim::DeviceState& s) { s.barcode2DTail = c.tail; });
        if (c.shortAnswer) {
            EXPECT_THROW(bench.printer->print2DBarcode(1, 10, 0, 0, 0, 0, 0, 0, 1),
                         OutOfRangeException);
            continue;
        }
        const auto r = bench.printer->print2DBarcode(1, 10, 0, 0, 0, 0, 0, 0, 1);
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.code, 0xDE);
        EXPECT_EQ(r.operatorNumber, 1);
        const bool full = !c.tail.empty();
        const std::vector<int> bytes{r.byte1, r.byte2, r.byte3, r.byte4, r.byte5};
        const std::vector<int> expected =
            full ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>(5, 0);
        EXPECT_EQ(bytes, expected);
        // The words come low byte first: 34 12 is 0x1234 and 78 56 is 0x5678.
        EXPECT_EQ(r.word1, full ? 0x1234 : 0);
        EXPECT_EQ(r.word2, full ? 0x5678 : 0);
    }
}

// Each test of the fixture runs once per entry of kProtocols, which GetParam() hands to the bench.
INSTANTIATE_TEST_SUITE_P(Tcp, GraphicsOnDevice, test::family::kProtocols,
                         test::family::protocolName);

}  // namespace graphics_commands_test
}  // namespace vestra

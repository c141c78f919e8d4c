// Receipt barcodes: encoding with zint, scaling, the rendered commands, and printing them
// through the device object against the simulator.
#include "device/barcode/barcode.hpp"

#include <gtest/gtest.h>
#include <zint.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/graphics_commands.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/printing_commands.hpp"
#include "device/barcode/barcode_renderer.hpp"
#include "tests/device/device_bench.hpp"

namespace vestra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using barcodes::Barcode1D;
using barcodes::BarcodeRenderer;
using test::DeviceBench;

// Modules as a text of '1' (dark) and '0'.
std::string modulesOf(const Bytes& bits, std::size_t count) {
    // Bits are read from the top of each byte down, so bit 10 is byte 1 shifted right by 5.
    // `count` must not exceed eight times the size of `bits`, as nothing here checks it.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += ((bits[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return text;
}

// The first row as zint itself gives it, encoded here on a symbol of our own.
std::string zintRow(int symbology, const std::string& data) {
    zint_symbol* s = ZBarcode_Create();
    s->symbology = symbology;
    s->input_mode = UNICODE_MODE;
    // A failed encoding is only recorded as a test failure; the function still goes on and frees
    // the symbol.
    EXPECT_EQ(ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()),
                              static_cast<int>(data.size())),
              0);
    std::string text;
    for (int i = 0; i < s->width; ++i) {
        // zint packs a row from the lowest bit of each byte up, the opposite of modulesOf, so
        // module 0 is bit 0 here and bit 7 there. Turning both into text lets the two packings be
        // compared.
        text += ((s->encoded_data[0][i >> 3] >> (i & 7)) & 1) ? '1' : '0';
    }
    ZBarcode_Delete(s);
    return text;
}

// EAN-13 from the standard's own tables: guard, six left digits in the parity set of the first
// digit, centre guard, six right digits, guard.
std::string ean13(const std::string& twelve) {
    // Only the L set is tabled. The right-hand codes are its complement, and the G set is the
    // right-hand codes read backwards: 0 is 0001101 in L, 1110010 on the right and 0100111 in G.
    static const char* const left[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                         "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* const parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                           "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    int sum = 0;
    // The weights 1 and 3 alternate from the first digit. For 590123412345 the sum is 83, so the
    // check digit is 7; the outer `% 10` below turns the 10 of a sum ending in 0 into a 0.
    for (int i = 0; i < 12; ++i) sum += (twelve[i] - '0') * (i % 2 ? 3 : 1);
    const std::string digits = twelve + static_cast<char>('0' + (10 - sum % 10) % 10);
    auto right = [](int d) {
        std::string r = left[d];
        for (auto& c : r) c = c == '0' ? '1' : '0';
        return r;
    };
    std::string text = "101";
    for (int i = 1; i <= 6; ++i) {
        const int d = digits[i] - '0';
        const std::string r = right(d);
        // The first digit has no bars of its own: it is carried by the choice of L or G for digits
        // 1 to 6. A leading 5 gives LGGLLG, so the second and third of them are drawn from G.
        text += parity[digits[0] - '0'][i - 1] == 'L' ? left[d] : std::string(r.rbegin(), r.rend());
    }
    text += "01010";
    for (int i = 7; i <= 12; ++i) text += right(digits[i] - '0');
    // The whole is 3 + 42 + 5 + 42 + 3 = 95 modules, the width the scaling and alignment tests
    // count on.
    return text + "101";
}

// Sets only the type and the data, so every other setting keeps the value a new Barcode1D starts
// with. No encoding fault shows up here: it comes with the first call that needs the modules.
std::unique_ptr<Barcode1D> barcode(std::int32_t type, const std::string& data) {
    auto b = std::make_unique<Barcode1D>();
    b->setType(type);
    b->setData(data);
    return b;
}

TEST(Barcode1D, RowBitsAreZintsModules) {
    const struct {
        std::int32_t type;
        std::string data;
        std::string modules;
    } cases[] = {
        {Barcode1D::kEan, "590123412345", ean13("590123412345")},
        {Barcode1D::kEan, "460123456789", ean13("460123456789")},
        {Barcode1D::kCode128, "Ab-1234", zintRow(BARCODE_CODE128, "Ab-1234")},
        {Barcode1D::kCode128Too, "Ab-1234", zintRow(BARCODE_CODE128, "Ab-1234")},
        {Barcode1D::kCode128B, "Ab-1234", zintRow(BARCODE_CODE128B, "Ab-1234")},
        {Barcode1D::kCode39, "CODE39", zintRow(BARCODE_CODE39, "CODE39")},
    };
    for (const auto& c : cases) {
        auto b = barcode(c.type, c.data);
        // This has to stop the test on a mismatch, because the lines below read as many bits as
        // the expected text is long.
        ASSERT_EQ(b->width(), c.modules.size()) << c.data;
        const Bytes bits = b->rowBits();
        // Rows are rounded up to whole bytes: 95 modules take 12 bytes and leave one bit over.
        EXPECT_EQ(bits.size(), (c.modules.size() + 7) / 8);
        EXPECT_EQ(modulesOf(bits, c.modules.size()), c.modules) << c.type << " " << c.data;
        // The unused bits of the last byte stay clear.
        EXPECT_EQ(modulesOf(bits, bits.size() * 8).substr(c.modules.size()),
                  std::string(bits.size() * 8 - c.modules.size(), '0'));
    }
    // Code 128 begins with its start character B and ends with its stop pattern.
    const auto code128 = modulesOf(barcode(Barcode1D::kCode128B, "Ab")->rowBits(), 57);
    // The two characters make 57 modules: start, `A`, `b` and the check character at 11 each, then
    // a stop pattern of 13.
    EXPECT_EQ(code128.substr(0, 11), "11010010000");
    EXPECT_EQ(code128.substr(code128.size() - 13), "1100011101011");
}

TEST(Barcode1D, ScaledBitsRepeatEveryBit) {
    auto b = barcode(Barcode1D::kEan, "590123412345");
    const Bytes plain = b->rowBits();
    // Scales 3 and 7 make the run of one module cross byte boundaries, which 1 and 2 never do.
    for (const std::uint64_t scale : {1u, 2u, 3u, 7u}) {
        b->setScale(scale);
        const Bytes scaled = b->scaledBits();
        ASSERT_EQ(scaled.size(), plain.size() * scale);
        // The padding bits are taken along, since scaledBits stretches whole bytes. At scale 3 the
        // 12 bytes become 36, or 288 bits, while scaledWidth counts only the 285 that belong to
        // modules.
        const std::string p = modulesOf(plain, plain.size() * 8);
        std::string expected;
        for (char c : p) expected += std::string(scale, c);
        EXPECT_EQ(modulesOf(scaled, scaled.size() * 8), expected) << scale;
        EXPECT_EQ(b->scaledWidth(), 95 * scale);
        // Scaling works across the row only; the height does not follow it.
        EXPECT_EQ(b->scaledHeight(), b->height());
    }
}

TEST(Barcode1D, EncodingFailuresAndWhatEncodesAgain) {
    const struct {
        std::int32_t type;
        std::string data;
        std::string text;  // empty: zint's own text
    } failures[] = {
        {3, "123", "unknown 1D barcode type"},
        {42, "123", "unknown 1D barcode type"},
        {Barcode1D::kEan, "12AB", ""},
        {Barcode1D::kCode128, "", ""},
    };
    for (const auto& c : failures) {
        auto b = barcode(c.type, c.data);
        try {
            // Encoding is put off until a result is asked for, so this call, not the setters, is
            // where a bad type or bad data is reported.
            b->width();
            ADD_FAILURE() << c.type << " " << c.data;
        } catch (const Exception& e) {
            EXPECT_EQ(e.code(), -9);
            if (c.text.empty()) {
                // The wording belongs to zint, so the test asks only that some text is passed on.
                EXPECT_NE(std::string(e.what()), "");
            } else {
                EXPECT_EQ(std::string(e.what()), c.text);
            }
        }
    }
    auto b = barcode(Barcode1D::kCode128, "12");
    b->width();
    // `dirty` says that the modules must be encoded again. It is clear after width() and stays so
    // for settings that change only how the modules are printed, while a new type sets it.
    EXPECT_FALSE(b->dirty);
    b->setScale(3);
    b->setTextPosition(0);
    b->setLinesHeight(9);
    EXPECT_FALSE(b->dirty);
    b->setType(Barcode1D::kCode39);
    EXPECT_TRUE(b->dirty);
    // Whichever of the two calls runs first encodes the data again, now as Code 39; stale Code 128
    // modules would differ from zint's row.
    EXPECT_EQ(modulesOf(b->rowBits(), b->width()), zintRow(BARCODE_CODE39, "12"));
    // The setter takes a zero scale without complaint; the refusal comes when the scale is used.
    b->setScale(0);
    EXPECT_THROW(b->scaledBits(), OutOfRangeException);
}

// A device with 48-byte graphics lines and a first font of 48 characters per line.
sim::DeviceState receiptDevice() {
    sim::DeviceState s;
    // 48 bytes are 384 dots, the line width the alignment cases reckon with.
    s.wide.maxDrawLineWidth = 48;
    // The characters per line follow from the first two numbers: 576 / 12 = 48 for the first font
    // and 576 / 8 = 72 for the second.
    s.fonts = {sim::FontInfo{576, 12, 24}, sim::FontInfo{576, 8, 16}};
    return s;
}

// What a barcode was rendered to, flattened for comparison. When text stands both above and below
// the bars, `text` holds the lower one, as each text command overwrites the one before.
struct Rendered {
    std::vector<std::string> kinds;  // "text" or "line", in order
    Bytes line;
    std::uint16_t repeat = 0;
    std::string text;
};

// Runs the barcode through a fresh renderer, so the commands collected are this barcode's alone.
// Nothing is printed here: the commands are only inspected.
Rendered render(DeviceBench& bench, Barcode1D& b) {
    BarcodeRenderer renderer(*bench.printer);
    b.accept(renderer);
    Rendered r;
    for (const auto& command : renderer.commands) {
        if (const auto* line = dynamic_cast<const PrintBarcodeLineCommand*>(command.get())) {
            r.kinds.push_back("line");
            r.line = line->data;
            r.repeat = line->repeatCount;
        } else if (const auto* t =
                       dynamic_cast<const PrintBasicLineWithFontCommand*>(command.get())) {
            r.kinds.push_back("text");
            r.text = t->text;
        }
    }
    return r;
}

// Mirrors one byte, bit i going to bit 7 - i: 0xD0 becomes 0x0B.
std::uint8_t reversed(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r |= static_cast<std::uint8_t>(((b >> i) & 1) << (7 - i));
    return r;
}

TEST(BarcodeRenderer, AlignmentPlacesTheBarsAndBytesAreReversed) {
    DeviceBench bench(receiptDevice());
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    auto b = barcode(Barcode1D::kEan, "590123412345");
    b->setScale(2);  // 190 dots on a 384-dot line
    // scaledBits gives 24 bytes, or 192 bits; the last two are stretched padding and are left out
    // of the expected bars.
    const std::string bars = modulesOf(b->scaledBits(), 190);
    const struct {
        std::int32_t alignment;
        bool reverse;
        // The first dark dot's place: (384 - 190) / 2 = 97 when centred, 0 at the left, 384 - 190
        // = 194 at the right. As 97 is no multiple of 8, the centred bars must be shifted within
        // bytes, not just copied.
        std::size_t start;
    } cases[] = {{0, false, 97}, {1, false, 0}, {2, false, 194}, {0, true, 97}};
    for (const auto& c : cases) {
        b->setAlignment(c.alignment);
        b->setReverseBytes(c.reverse);
        const auto r = render(bench, *b);
        ASSERT_EQ(r.line.size(), 48u);
        std::string expected(384, '0');
        expected.replace(c.start, bars.size(), bars);
        Bytes line = r.line;
        // With the flag off the line holds each byte's lowest bit as its leftmost dot, so it is
        // mirrored back before modulesOf reads it. With the flag on the bytes already run from the
        // top bit.
        if (!c.reverse) {
            for (auto& x : line) x = reversed(x);
        }
        EXPECT_EQ(modulesOf(line, 384), expected) << c.alignment << c.reverse;
        // The height was never set on this barcode, so 50 is the value it starts with, handed on
        // as the repeat count.
        EXPECT_EQ(r.repeat, 50);
    }
}

TEST(BarcodeRenderer, TextPositionsGiveTheCommandsInOrder) {
    DeviceBench bench(receiptDevice());
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    const struct {
        std::int32_t position;
        std::vector<std::string> kinds;
    } cases[] = {
        {0, {"line"}}, {1, {"line", "text"}}, {2, {"text", "line"}}, {3, {"text", "line", "text"}}};
    for (const auto& c : cases) {
        auto b = barcode(Barcode1D::kCode128, "ABC12");
        b->setTextPosition(c.position);
        const auto r = render(bench, *b);
        EXPECT_EQ(r.kinds, c.kinds) << c.position;
        if (c.position != 0) {
            // Five characters on a line of 48 leave 43 spaces, and the odd one goes to the right:
            // 21 before, 22 after.
            EXPECT_EQ(r.text, std::string(21, ' ') + "ABC12" + std::string(22, ' '));
        }
    }
    // Without text the font is never looked at.
    auto b = barcode(Barcode1D::kCode128, "ABC12");
    b->setTextPosition(0);
    b->setTextFont(0);
    EXPECT_EQ(render(bench, *b).kinds, std::vector<std::string>{"line"});
}

TEST(BarcodeRenderer, RefusalsCollectNothing) {
    DeviceBench bench(receiptDevice());
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    // Each case spoils one setting of a barcode that would otherwise render. The huge scale asks
    // for more dots than 64 bits can count, and must still end in the ordinary refusal for width.
    const struct {
        const char* name;
        std::function<void(Barcode1D&)> change;
        std::string text;
    } cases[] = {
        // 95 modules take 12 bytes; four times that fits exactly, five times does not.
        {"scale 5", [](Barcode1D& b) { b.setScale(5); },
         "Barcode data does not fit in receipt width"},
        {"huge scale", [](Barcode1D& b) { b.setScale(1ULL << 60); },
         "Barcode data does not fit in receipt width"},
        {"scale 0", [](Barcode1D& b) { b.setScale(0); }, "barcode scale <= 0"},
        {"alignment 3", [](Barcode1D& b) { b.setAlignment(3); },
         "barcode alignment must be 0, 1 or 2"},
        {"alignment -1", [](Barcode1D& b) { b.setAlignment(-1); },
         "barcode alignment must be 0, 1 or 2"},
        {"unknown font", [](Barcode1D& b) { b.setTextFont(9); }, "unknown font"},
        {"text longer than the line",
         [](Barcode1D& b) {
             // Code 128 packs digits in pairs, which keeps the bars short; the text, one character
             // over the font's 48, is what fails.
             b.setType(Barcode1D::kCode128);
             b.setData(std::string(49, '7'));
         },
         "please split string before align"},
    };
    for (const auto& c : cases) {
        auto b = barcode(Barcode1D::kEan, "590123412345");
        // Text on both sides makes the renderer look at the font and the text length, which it
        // skips at position 0.
        b->setTextPosition(3);
        c.change(*b);
        BarcodeRenderer renderer(*bench.printer);
        try {
            b->accept(renderer);
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.code(), -9) << c.name;
            EXPECT_EQ(std::string(e.what()), c.text) << c.name;
        }
        // The upper text comes before the bars, yet a refusal of the bars must not leave it
        // behind: a barcode yields all its commands or none.
        EXPECT_TRUE(renderer.commands.empty()) << c.name;
    }
    auto fits = barcode(Barcode1D::kEan, "590123412345");
    // The widest fit: 12 bytes times 4 fill the 48-byte line exactly.
    fits->setScale(4);
    EXPECT_EQ(render(bench, *fits).line.size(), 48u);
}

TEST(PrintItems, SendsTheRenderedCommandsInOrder) {
    DeviceBench bench(receiptDevice());
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    auto b = std::shared_ptr<Barcode1D>(barcode(Barcode1D::kCode128, "12345"));
    b->setTextPosition(3);
    b->setLinesHeight(80);
    BarcodeRenderer renderer(*bench.printer);
    bench.printer->printItems({b}, renderer);
    const auto events = bench.device.state().printerEvents;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].rfind("font 2 1 ", 0), 0u) << events[0];
    // The lines height arrives as the repeat count 80, and the data is the full 48-byte line,
    // blank margins included.
    EXPECT_EQ(events[1], "barcode line 80 2 48 bytes");
    EXPECT_EQ(events[2], events[0]);
    // The commands carry the current user's password (the administrator's here).
    for (const auto& r : bench.device.requests()) {
        // Only the text and bar commands are checked; requests made while connecting are passed
        // over.
        if (r.code == 0x2F || r.code == 0xC5) {
            EXPECT_EQ(r.password, 30u);
        }
    }
}

TEST(PrintItems, ARefusedCommandStopsTheRest) {
    DeviceBench bench(receiptDevice());
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    auto b = std::shared_ptr<Barcode1D>(barcode(Barcode1D::kCode128, "12345"));
    b->setTextPosition(3);
    // The simulator now refuses the bars, the middle one of the three commands, with error 0x33.
    bench.device.overrideAnswer(0xC5, sim::Answer{0x33, {}});
    BarcodeRenderer renderer(*bench.printer);
    try {
        bench.printer->printItems({b}, renderer);
        ADD_FAILURE();
    } catch (const BadCommandResultException& e) {
        // The code is the device's own error number, unlike the -9 of a barcode refused before
        // anything is sent.
        EXPECT_EQ(e.code(), 0x33);
    }
    // The upper text was already printed and stays so; the bars were refused and the lower text
    // was never sent.
    EXPECT_EQ(bench.device.state().printerEvents.size(), 1u);
}

}  // namespace
}  // namespace vestra

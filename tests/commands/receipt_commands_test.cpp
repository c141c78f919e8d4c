// Classic receipt commands: request bytes, the text limits with and without the free frame,
// and a receipt built end to end against the simulator over TCP in V1 and V2.
#include "commands/receipt_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"
#include "tests/commands/serializer_device.hpp"

namespace vestra {
namespace receipt_commands_test {

using namespace test::family;

// Appends the parts in the order given, so an expected request reads field by field like the wire
// layout. An empty part adds nothing.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The parentheses matter: they ask for n bytes of 0, while braces would be read as a list of
// elements.
Bytes zeros(std::size_t n) { return Bytes(n, 0); }
// Copies the bytes of the string as they are, with no code page conversion, so it suits expected
// ASCII text only. Expected Cyrillic is spelled out as bytes instead.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Password 1 as four bytes, low byte first. It has to stay above kRequests, as does k40: the table
// reads both while it is being initialised, and globals of one source file are initialised in
// order of definition.
const Bytes kPassword{1, 0, 0, 0};

using test::SerializerDevice;

// Exactly the length up to which a short text is padded, so a request carrying it ends without a
// single filler byte.
const std::string k40(40, 'x');

// Each entry pairs a facade call with the complete command it must produce, without framing: the
// code, the password, the arguments as little-endian numbers, then the text filled with zeros up
// to 40 bytes. A longer text field is covered by the limit tests further down.
const std::vector<RequestCase> kRequests{
    {"Sale",
     [](NativeFiscalPrinter& p) {
         // The quantity 1000 is 0x3E8 and goes out as E8 03 00 00 00; the price 12345 is 0x3039
         // and goes out as 39 30 00 00 00. Three text bytes and 37 zeros make 40, so the request
         // has 20 + 40 = 60 bytes.
         p.sale({1000, 12345, 1, {0, 0, 0, 0}, "abc"});
     },
     join({{0x80},
           kPassword,
           {0xE8, 0x03, 0, 0, 0},
           {0x39, 0x30, 0, 0, 0},
           {0x01},
           {0, 0, 0, 0},
           text("abc"),
           zeros(37)})},
    {"BuyWithFortyByteText",
     [](NativeFiscalPrinter& p) {
         // Two upper edges at once: the largest price that five bytes can hold, and a text that
         // fills the 40 bytes with nothing left to pad.
         p.buy({1, 0xFFFFFFFFFF, 2, {1, 2, 3, 4}, k40});
     },
     join({{0x81},
           kPassword,
           {1, 0, 0, 0, 0},
           {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
           {2},
           {1, 2, 3, 4},
           text(k40)})},
    {"ReturnSaleWith39ByteText",
     [](NativeFiscalPrinter& p) {
         // One byte below the padding edge: 39 letters must be followed by exactly one zero.
         p.returnSale({2, 3, 4, {0, 0, 0, 0}, std::string(39, 'y')});
     },
     join({{0x82},
           kPassword,
           {2, 0, 0, 0, 0},
           {3, 0, 0, 0, 0},
           {4},
           {0, 0, 0, 0},
           text(std::string(39, 'y')),
           zeros(1)})},
    {"ReturnBuyCyrillic",
     [](NativeFiscalPrinter& p) {
         // Three Cyrillic letters are six bytes of UTF-8 but three bytes in the device code page.
         // The padding is therefore 37 and not 34, which shows that the length is taken after the
         // conversion.
         p.returnBuy({1, 1, 1, {0, 0, 0, 0}, "\xD0\xA7\xD0\xB0\xD0\xB9"});
     },
     join({{0x83},
           kPassword,
           {1, 0, 0, 0, 0},
           {1, 0, 0, 0, 0},
           {1},
           {0, 0, 0, 0},
           {0xD7, 0xE0, 0xE9},
           zeros(37)})},
    {"Storno",
     [](NativeFiscalPrinter& p) {
         // Five different quantity bytes expose a wrong byte order, which a small number with
         // trailing zeros could hide only in part. The empty text still occupies 40 zero bytes.
         p.storno({0x0102030405, 7, 9, {0, 1, 0, 1}, ""});
     },
     join({{0x84}, kPassword, {5, 4, 3, 2, 1}, {7, 0, 0, 0, 0}, {9}, {0, 1, 0, 1}, zeros(40)})},
    {"CloseCheckNegativeDiscount",
     [](NativeFiscalPrinter& p) { p.closeCheck(100, 200, 300, 0x10000, -250, 1, 0, 0, 0, "t"); },
     join({{0x85},
           kPassword,
           {100, 0, 0, 0, 0},
           {200, 0, 0, 0, 0},
           {0x2C, 1, 0, 0, 0},
           {0, 0, 1, 0, 0},
           {0x06, 0xFF},
           {1, 0, 0, 0},
           text("t"),
           zeros(39)})},
    {"CloseCheckExtendedSumsInIndexOrder",
     [](NativeFiscalPrinter& p) {
         CloseCheckExtendedCommand::Sums sums{};
         // Every sum is marked at both ends: the low byte is i + 1 and the high byte is i. Sum 0
         // is 01 00 00 00 00 and sum 15 is 10 00 00 00 0F, so swapped sums and reversed bytes both
         // show up.
         for (std::uint8_t i = 0; i < 16; ++i)
             sums[i] = {static_cast<std::uint8_t>(i + 1), 0, 0, 0, i};
         // The discount 1250 is 0x04E2 and follows the sixteen sums as E2 04.
         p.closeCheckExtended(sums, 1250, 0, 0, 0, 2, "");
     },
     [] {
         Bytes b = join({{0x8E}, kPassword});
         // The cast is needed because i + 1 is an int, and a braced list of bytes does not accept
         // that narrowing.
         for (std::uint8_t i = 0; i < 16; ++i) b.insert(b.end(), {std::uint8_t(i + 1), 0, 0, 0, i});
         return join({b, {0xE2, 0x04}, {0, 0, 0, 2}, zeros(40)});
     }()},
    {"Discount", [](NativeFiscalPrinter& p) { p.discount(500, 1, 2, 3, 4, "d"); },
     join({{0x86}, kPassword, {0xF4, 1, 0, 0, 0}, {1, 2, 3, 4}, text("d"), zeros(39)})},
    {"ExtraCharge", [](NativeFiscalPrinter& p) { p.extraCharge(1, 0, 0, 0, 0, ""); },
     join({{0x87}, kPassword, {1, 0, 0, 0, 0}, {0, 0, 0, 0}, zeros(40)})},
    {"DiscountStorno",
     [](NativeFiscalPrinter& p) {
         // The storno of a discount takes the five bytes of the sum ready made, while discount
         // takes a number. F4 01 is 500, so both entries expect the same sum field.
         p.discountStorno({0xF4, 1, 0, 0, 0}, 1, 2, 3, 4, "d");
     },
     join({{0x8A}, kPassword, {0xF4, 1, 0, 0, 0}, {1, 2, 3, 4}, text("d"), zeros(39)})},
    {"ExtraChargeStorno",
     [](NativeFiscalPrinter& p) {
         p.extraChargeStorno({1, 2, 3, 4, 5}, 0, 0, 0, 0, "");
     },
     join({{0x8B}, kPassword, {1, 2, 3, 4, 5}, {0, 0, 0, 0}, zeros(40)})},
    {"CancelCheck", [](NativeFiscalPrinter& p) { p.cancelCheck(); }, join({{0x88}, kPassword})},
    {"SubTotal", [](NativeFiscalPrinter& p) { p.subTotal(); }, join({{0x89}, kPassword})},
    {"OpenCheck", [](NativeFiscalPrinter& p) { p.openCheck(3); }, join({{0x8D}, kPassword, {3}})},
    {"CashIn", [](NativeFiscalPrinter& p) { p.cashIn(0xFFFFFFFFFF); },
     join({{0x50}, kPassword, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
    {"CashOut", [](NativeFiscalPrinter& p) { p.cashOut(258); },
     join({{0x51}, kPassword, {2, 1, 0, 0, 0}})},
};

// A number that does not fit 5 bytes, or a text the device code page lacks, never leaves.
TEST(ReceiptRefusal, UnfitArgumentsAreRefusedUnsent) {
    // The sums sit at and above 2^40, the first value that needs a sixth byte. Mere truncation
    // would be hard to notice: 0x10000000001 would go out as a price of 1, and 1ULL << 40 as 0.
    const std::vector<std::pair<const char*, std::function<void(NativeFiscalPrinter&)>>> cases{
        {"price above 40 bits",
         [](NativeFiscalPrinter& p) {
             p.sale({1000, 0x10000000001, 1, {0, 0, 0, 0}, ""});
         }},
        {"quantity above 40 bits",
         [](NativeFiscalPrinter& p) {
             p.buy({1ULL << 40, 1, 1, {0, 0, 0, 0}, ""});
         }},
        {"close sum 4",
         [](NativeFiscalPrinter& p) { p.closeCheck(0, 0, 0, ~0ULL, 0, 0, 0, 0, 0, ""); }},
        {"discount sum", [](NativeFiscalPrinter& p) { p.discount(1ULL << 40, 0, 0, 0, 0, ""); }},
        {"cash in", [](NativeFiscalPrinter& p) { p.cashIn(1ULL << 40); }},
        {"cash out", [](NativeFiscalPrinter& p) { p.cashOut(1ULL << 63); }},
        {"emoji",
         [](NativeFiscalPrinter& p) {
             p.sale({1, 1, 1, {0, 0, 0, 0}, "a\xF0\x9F\x98\x80"});
         }},
        {"broken UTF-8", [](NativeFiscalPrinter& p) { p.discount(1, 0, 0, 0, 0, "\xD0"); }},
    };
    test::FacadeBench bench(sim::Protocol::V1);
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // One bench serves all the cases, so the record is emptied before each call; otherwise a
        // request from an earlier case would be blamed on this one.
        bench.device.clearRequests();
        try {
            call(*bench.printer);
            // Reached only if the call returned. The failure is recorded without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const OutOfRangeException& e) {
            EXPECT_EQ(e.code(), -9);
        }
        // The refusal must come before sending. An exception thrown after the request had left
        // would pass the check of the code but fail here.
        EXPECT_TRUE(bench.device.requests().empty());
    }
}

TEST(Money5, LittleEndianUpTo40Bits) {
    EXPECT_EQ(toMoney5(0, "x"), (Money5{0, 0, 0, 0, 0}));
    EXPECT_EQ(toMoney5(0x0102030405, "x"), (Money5{5, 4, 3, 2, 1}));
    EXPECT_EQ(toMoney5(0xFFFFFFFFFF, "x"), (Money5{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // 2^40 is one more than the value on the line above, so the two lines together pin the exact
    // edge.
    EXPECT_THROW(toMoney5(0x10000000000, "x"), OutOfRangeException);
}

// ---- Text limits ----------------------------------------------------------------------------

enum class Kind { Item, Close, Discount, CloseExtended };

struct LimitCase {
    const char* name;
    Kind kind;
    SerializerDevice* device;  // null: a protocol without a device object
    std::size_t head;          // bytes the protocol wrote before the command
    std::size_t length;        // of the text
    std::size_t sent;          // text bytes in the field: the length, or the limit it is cut to
};

// The text field as serialised after `head` framing bytes: the bytes after the fixed part.
void serializeWithText(const LimitCase& c, ByteStream& stream) {
    // The commands are built directly, not through the facade, so no text conversion takes part
    // and one letter is one byte.
    const std::string t(c.length, 't');
    ProtocolInfo info;
    info.device = c.device;
    // Without a device the command gets a null ProtocolInfo pointer, not a ProtocolInfo whose
    // device is null.
    const ProtocolInfo* infoPtr = c.device ? &info : nullptr;
    switch (c.kind) {
        case Kind::Item:
            SaleCommand(1, {}, {}, 0, {}, t).serialize(stream, infoPtr);
            break;
        case Kind::Close:
            CloseCheckCommand(1, {}, 0, {}, t).serialize(stream, infoPtr);
            break;
        case Kind::Discount:
            DiscountCommand(1, {}, {}, t).serialize(stream, infoPtr);
            break;
        case Kind::CloseExtended:
            CloseCheckExtendedCommand(1, {}, 0, {}, t).serialize(stream, infoPtr);
            break;
    }
}

// Bytes from the command code up to the text. An item line has 1 code + 4 password + 5 quantity +
// 5 price + 1 department + 4 taxes = 20. A close has 1 + 4 + 4 sums of 5 + 2 discount + 4 taxes =
// 31, and with sixteen sums 91. A discount has 1 + 4 + 5 + 4 = 14. A change to a command's layout
// has to be repeated here.
std::size_t fixedPart(Kind kind) {
    switch (kind) {
        case Kind::Item:
            return 20;
        case Kind::Close:
            return 31;
        case Kind::Discount:
            return 14;
        case Kind::CloseExtended:
            return 91;
    }
    // All the enumerators return above; this only gives the function a result for a value outside
    // the enum.
    return 0;
}

TEST(ReceiptTextLimit, DefaultOrFreeFrame) {
    SerializerDevice wideDevice(true, 255);
    // Differs from the wide device in the first flag alone, so the cut at 100 in its case comes
    // from that flag and not from the length.
    SerializerDevice narrowDevice(false, 255);
    SerializerDevice largeDevice(true, 300);
    SerializerDevice* wide = &wideDevice;
    SerializerDevice* narrow = &narrowDevice;
    SerializerDevice* large = &largeDevice;
    // With the free frame the text gets what the head and the fixed part leave. For the 255 device
    // the three add up to 254: 2 + 20 + 232, 1 + 20 + 233, 4 + 20 + 230, and 2 + 31 + 221 for a
    // close. The 300 device is filled completely: 2 + 20 + 278. Discount and extended close stay
    // at 100 even on a wide device.
    const std::vector<LimitCase> cases{
        {"item, no device, at 100", Kind::Item, nullptr, 2, 100, 100},
        {"item, no device, 150 cut to 100", Kind::Item, nullptr, 2, 150, 100},
        {"item, bit 23 clear, 101 cut", Kind::Item, narrow, 2, 101, 100},
        {"item, free frame, 150", Kind::Item, wide, 2, 150, 150},
        {"item, V1 normal, at 232", Kind::Item, wide, 2, 232, 232},
        {"item, V1 normal, 233 cut", Kind::Item, wide, 2, 233, 232},
        {"item, V1 plain, at 233", Kind::Item, wide, 1, 233, 233},
        {"item, V2, at 230", Kind::Item, wide, 4, 230, 230},
        {"item, V2, 231 cut", Kind::Item, wide, 4, 231, 230},
        {"item, long commands, at 278", Kind::Item, large, 2, 278, 278},
        {"close, free frame, at 221", Kind::Close, wide, 2, 221, 221},
        {"close, free frame, 222 cut", Kind::Close, wide, 2, 222, 221},
        {"close, no device, 101 cut", Kind::Close, nullptr, 2, 101, 100},
        {"discount keeps 100", Kind::Discount, wide, 2, 100, 100},
        {"discount, 150 cut on a free frame device", Kind::Discount, wide, 2, 150, 100},
        {"extended close keeps 100", Kind::CloseExtended, wide, 2, 100, 100},
        {"extended close, 101 cut", Kind::CloseExtended, wide, 2, 101, 100},
        {"short text padded", Kind::Item, wide, 2, 0, 0},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream stream(0);
        stream.reset();
        // Filler in place of real framing: the limit depends on how many bytes are already in the
        // stream, not on their values.
        const Bytes head(c.head, 0xAA);
        stream.write(head);
        serializeWithText(c, stream);
        const std::size_t textStart = c.head + fixedPart(c.kind);
        // The field never gets shorter than 40, so an empty item text after a head of 2 ends at 22
        // + 40 = 62. This is an assertion that stops the test, because the count below relies on
        // the position.
        ASSERT_EQ(stream.endPosition(), textStart + std::max<std::size_t>(c.sent, 40));
        const Bytes& b = stream.buffer();
        // Padding zeros are not counted, so this tells text from filler, which the end position
        // alone cannot. The range stops at the end position because the buffer itself may be
        // longer.
        EXPECT_EQ(std::count(b.begin() + textStart, b.begin() + stream.endPosition(), 't'),
                  static_cast<std::ptrdiff_t>(c.sent));
    }
}

// Through the facade, without a device object: the text is converted first and cut to the
// field's 100 bytes, or padded to its 40.
TEST(ReceiptTextLimit, FacadeCutsInTheDeviceCodePage) {
    std::string cyrillic150;  // 300 bytes of UTF-8
    for (int i = 0; i < 150; ++i) cyrillic150 += "\xD0\xB1";
    struct Case {
        const char* name;
        std::function<void(NativeFiscalPrinter&)> call;
        std::size_t fixed;  // request bytes before the text
        Bytes field;
    };
    // The first case shows the order of the steps: 150 letters become 150 bytes and are cut to
    // 100. Cutting the UTF-8 at 100 bytes first would leave only 50 letters. In the discount case
    // the 99 x and single y show that the beginning of the text is kept.
    const std::vector<Case> cases{
        {"sale, 150 Cyrillic letters",
         [&](NativeFiscalPrinter& p) {
             p.sale({1000, 100, 1, {0, 0, 0, 0}, cyrillic150});
         },
         20, Bytes(100, 0xE1)},
        {"storno, short text padded",
         [](NativeFiscalPrinter& p) {
             p.storno({1000, 100, 1, {0, 0, 0, 0}, "abc"});
         },
         20, concat({'a', 'b', 'c'}, Bytes(37, 0))},
        {"discount, 120 bytes",
         [](NativeFiscalPrinter& p) {
             p.discount(5, 0, 0, 0, 0, std::string(99, 'x') + std::string(21, 'y'));
         },
         14, concat(Bytes(99, 'x'), {'y'})},
        {"close, 101 bytes",
         [](NativeFiscalPrinter& p) {
             p.closeCheck(100, 0, 0, 0, 0, 0, 0, 0, 0, std::string(101, 'c'));
         },
         31, Bytes(100, 'c')},
    };
    test::FacadeBench bench(sim::Protocol::V1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        c.call(*bench.printer);
        const auto sent = bench.device.requests();
        ASSERT_EQ(sent.size(), 1u);
        // Guards the iterator arithmetic on the next line against a request shorter than its fixed
        // part.
        ASSERT_GE(sent[0].raw.size(), c.fixed);
        EXPECT_EQ(Bytes(sent[0].raw.begin() + c.fixed, sent[0].raw.end()), c.field);
    }
}

// The free frame through the real protocols: the facade's device is the one the protocol
// knows, and the frame head is what V1 and V2 really write.
TEST(ReceiptTextLimit, FreeFrameOverTheLink) {
    struct Case {
        sim::Protocol protocol;
        std::size_t limit;
    };
    // The limits differ by 2 because V2 writes four bytes before the command and V1 two.
    for (const Case& c : {Case{sim::Protocol::V1, 232}, Case{sim::Protocol::V2, 230}}) {
        SCOPED_TRACE(test::protocolLabel(c.protocol));
        // Declared before the bench, so it is destroyed after it. The protocol holds only a
        // pointer to this object, and an assertion that leaves the loop body early skips the reset
        // at its end.
        SerializerDevice device(true, 255);
        test::FacadeBench bench(c.protocol);
        bench.printer->getProtocol().setDevice(&device);
        bench.device.clearRequests();
        const auto atLimit =
            bench.printer->sale({1000, 100, 1, {0, 0, 0, 0}, std::string(c.limit, 'a')});
        EXPECT_EQ(atLimit.error, 0);
        ASSERT_EQ(bench.device.requests().size(), 1u);
        EXPECT_EQ(bench.device.requests()[0].raw.size(), 20 + c.limit);

        bench.device.clearRequests();
        // One letter too many is cut silently: the call still succeeds and the request has the
        // same size as at the limit, 252 bytes in V1 and 250 in V2.
        const auto over =
            bench.printer->sale({1000, 100, 1, {0, 0, 0, 0}, std::string(c.limit + 1, 'a')});
        EXPECT_EQ(over.error, 0);
        ASSERT_EQ(bench.device.requests().size(), 1u);
        EXPECT_EQ(bench.device.requests()[0].raw.size(), 20 + c.limit);
        bench.printer->getProtocol().setDevice(nullptr);
    }
}

// Properties that cannot be loaded end the receipt command with the failed command's code.
TEST(ReceiptTextLimit, PropertiesThatFailToLoadStopTheCommand) {
    SerializerDevice device(true, 255);
    // The device object now reports this error when its properties are asked for, and the calls
    // below return it in their result instead of throwing.
    device.failure = 0x37;
    test::FacadeBench bench(sim::Protocol::V1);
    bench.printer->getProtocol().setDevice(&device);
    bench.device.clearRequests();
    EXPECT_EQ(bench.printer->sale({1000, 100, 1, {0, 0, 0, 0}, ""}).error, 0x37);
    EXPECT_EQ(bench.printer->closeCheck(100, 0, 0, 0, 0, 0, 0, 0, 0, "").error, 0x37);
    // Both calls need the properties to find their text limit, so they give up before a single
    // byte is sent.
    EXPECT_TRUE(bench.device.requests().empty());
    // The classic limit needs no properties: the discount goes out.
    bench.printer->discount(1, 0, 0, 0, 0, "");
    EXPECT_EQ(bench.device.requests().size(), 1u);
    bench.printer->getProtocol().setDevice(nullptr);
}

// ---- End to end ---------------------------------------------------------------------------

using ReceiptEndToEnd = OnDevice<>;

TEST_P(ReceiptEndToEnd, SaleReceiptWithAdjustmentsAndChange) {
    ASSERT_EQ(printer.openCheck(0).error, 0);
    // Quantities count in thousandths: 2000 is two pieces, and two pieces at 15000 make 30000, the
    // starting point of the totals below.
    const auto sold = printer.sale({2000, 15000, 1, {0, 0, 0, 0}, "Item"});
    EXPECT_EQ(sold.error, 0);
    EXPECT_EQ(sold.code, 0x80);
    EXPECT_EQ(sold.operatorNumber, 1);

    struct Step {
        const char* name;
        std::function<BaseOperatorNumberResponse()> call;
        std::uint64_t total;  // the subtotal after the step
    };
    // The order is part of the test, as each total builds on the one before: 30000 - 500 = 29500,
    // + 100 = 29600, + 500 = 30100, - 100 = 30000, and one piece cancelled leaves 15000.
    const std::vector<Step> steps{
        {"discount", [&] { return printer.discount(500, 0, 0, 0, 0, ""); }, 29500},
        {"extra charge", [&] { return printer.extraCharge(100, 0, 0, 0, 0, ""); }, 29600},
        {"discount storno",
         [&] { return printer.discountStorno(toMoney5(500, "x"), 0, 0, 0, 0, ""); }, 30100},
        {"extra charge storno",
         [&] { return printer.extraChargeStorno(toMoney5(100, "x"), 0, 0, 0, 0, ""); }, 30000},
        {"storno",
         [&] {
             return printer.storno({1000, 15000, 1, {0, 0, 0, 0}, ""});
         },
         15000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.call().error, 0);
        const auto sub = printer.subTotal();
        ASSERT_EQ(sub.error, 0);
        EXPECT_EQ(sub.code, 0x89);
        EXPECT_EQ(sub.operatorNumber, 1);
        EXPECT_EQ(sub.subTotal, step.total);
    }

    // The first sum is cash: 20000 paid for 15000 gives 5000 back, and the drawer keeps only the
    // difference of 15000.
    const auto closed = printer.closeCheck(20000, 0, 0, 0, 0, 0, 0, 0, 0, "Thanks");
    ASSERT_EQ(closed.error, 0);
    EXPECT_EQ(closed.code, 0x85);
    EXPECT_EQ(closed.operatorNumber, 1);
    EXPECT_EQ(closed.change, 5000u);
    EXPECT_FALSE(bench.device.state().receiptOpen);
    EXPECT_EQ(bench.device.state().cashInDrawer, 15000u);
}

TEST_P(ReceiptEndToEnd, ExtendedCloseWithDiscountAndLastPaymentType) {
    ASSERT_EQ(printer.sale({1000, 10000, 1, {0, 0, 0, 0}, ""}).error, 0);
    CloseCheckExtendedCommand::Sums sums{};
    sums[15] = toMoney5(9500, "x");
    // The discount counts in hundredths of a percent, so 500 takes 500 off the 10000. The 9500
    // left is exactly what the sixteenth sum pays, hence no change.
    const auto closed = printer.closeCheckExtended(sums, 500, 0, 0, 0, 0, "");  // 5 %
    ASSERT_EQ(closed.error, 0);
    EXPECT_EQ(closed.code, 0x8E);
    EXPECT_EQ(closed.change, 0u);
    EXPECT_EQ(bench.device.state().cashInDrawer, 0u);  // nothing was paid in cash
}

// No case calls openCheck: the first item line opens the receipt by itself and fixes its type.
TEST_P(ReceiptEndToEnd, EachItemLineOpensItsReceiptType) {
    struct Case {
        const char* name;
        std::function<BaseOperatorNumberResponse()> call;
        std::uint8_t type;
    };
    const std::vector<Case> cases{
        {"sale",
         [&] {
             return printer.sale({1000, 1, 0, {0, 0, 0, 0}, ""});
         },
         0},
        {"buy",
         [&] {
             return printer.buy({1000, 1, 0, {0, 0, 0, 0}, ""});
         },
         1},
        {"return sale",
         [&] {
             return printer.returnSale({1000, 1, 0, {0, 0, 0, 0}, ""});
         },
         2},
        {"return buy",
         [&] {
             return printer.returnBuy({1000, 1, 0, {0, 0, 0, 0}, ""});
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.call().error, 0);
        EXPECT_EQ(bench.device.state().receiptType, c.type);
        // Besides being checked, the cancel clears the way for the next case, whose item line
        // could not open a receipt of its own type while this one was open.
        const auto cancelled = printer.cancelCheck();
        EXPECT_EQ(cancelled.error, 0);
        EXPECT_EQ(cancelled.operatorNumber, 1);
        EXPECT_FALSE(bench.device.state().receiptOpen);
    }
}

TEST_P(ReceiptEndToEnd, CashInAndOutNumberTheirDocuments) {
    const auto in = printer.cashIn(10000);
    ASSERT_EQ(in.error, 0);
    EXPECT_EQ(in.code, 0x50);
    EXPECT_EQ(in.operatorNumber, 1);
    // Numbers 1 and 2 hold only on a device that has issued no document yet, so nothing that
    // creates one may be added before these calls.
    EXPECT_EQ(in.documentNumber, 1);
    const auto out = printer.cashOut(2500);
    ASSERT_EQ(out.error, 0);
    EXPECT_EQ(out.code, 0x51);
    EXPECT_EQ(out.documentNumber, 2);
    EXPECT_EQ(bench.device.state().cashInDrawer, 7500u);
    // More than the drawer holds: the device refuses and the fields stay at 0.
    const auto refused = printer.cashOut(7501);
    EXPECT_NE(refused.error, 0);
    EXPECT_EQ(refused.operatorNumber, 0);
    EXPECT_EQ(refused.documentNumber, 0);
}

TEST_P(ReceiptEndToEnd, DeviceRefusalsArriveAsResultCodes) {
    EXPECT_NE(printer.subTotal().error, 0);     // no receipt open
    EXPECT_NE(printer.cancelCheck().error, 0);  // nothing to cancel
    ASSERT_EQ(printer.openCheck(0).error, 0);
    EXPECT_NE(printer.openCheck(0).error, 0);  // already open
    ASSERT_EQ(printer.sale({1000, 100, 0, {0, 0, 0, 0}, ""}).error, 0);
    // One piece at 100 is paid with 99, the smallest shortfall. The refused close reports no
    // change and leaves the receipt open, so it can still be paid or cancelled.
    const auto unpaid = printer.closeCheck(99, 0, 0, 0, 0, 0, 0, 0, 0, "");
    EXPECT_NE(unpaid.error, 0);
    EXPECT_EQ(unpaid.change, 0u);
    EXPECT_TRUE(bench.device.state().receiptOpen);
}

// ---- Every method: refusals and short answers ----------------------------------------------

Outcome operatorOnly(const BaseOperatorNumberResponse& r) {
    // The flag tells the harness whether the answer field kept its zero. For these commands the
    // operator number is the single field byte, the 1 in their table rows.
    return outcome(r, r.operatorNumber == 0);
}

// The device refuses with field bytes sent along; the short-answer check ends with a full
// answer of ones.
const std::vector<MethodCase> kMethods = withSetup(
    {
        {"Sale", 0x80, 1,
         [](NativeFiscalPrinter& p) {
             return operatorOnly(p.sale({1, 1, 0, {0, 0, 0, 0}, ""}));
         }},
        {"Buy", 0x81, 1,
         [](NativeFiscalPrinter& p) {
             return operatorOnly(p.buy({1, 1, 0, {0, 0, 0, 0}, ""}));
         }},
        {"ReturnSale", 0x82, 1,
         [](NativeFiscalPrinter& p) {
             return operatorOnly(p.returnSale({1, 1, 0, {0, 0, 0, 0}, ""}));
         }},
        {"ReturnBuy", 0x83, 1,
         [](NativeFiscalPrinter& p) {
             return operatorOnly(p.returnBuy({1, 1, 0, {0, 0, 0, 0}, ""}));
         }},
        {"Storno", 0x84, 1,
         [](NativeFiscalPrinter& p) {
             return operatorOnly(p.storno({1, 1, 0, {0, 0, 0, 0}, ""}));
         }},
        {"CloseCheck", 0x85, 6,
         [](NativeFiscalPrinter& p) {
             // Six field bytes: one for the operator and five for the change. Both must be zero
             // for the answer to count as unfilled.
             auto r = p.closeCheck(1, 0, 0, 0, 0, 0, 0, 0, 0, "");
             return outcome(r, r.operatorNumber == 0 && r.change == 0);
         }},
        {"Discount", 0x86, 1,
         [](NativeFiscalPrinter& p) { return operatorOnly(p.discount(1, 0, 0, 0, 0, "")); }},
        {"ExtraCharge", 0x87, 1,
         [](NativeFiscalPrinter& p) { return operatorOnly(p.extraCharge(1, 0, 0, 0, 0, "")); }},
        {"CancelCheck", 0x88, 1,
         [](NativeFiscalPrinter& p) { return operatorOnly(p.cancelCheck()); }},
        {"SubTotal", 0x89, 6,
         [](NativeFiscalPrinter& p) {
             auto r = p.subTotal();
             return outcome(r, r.operatorNumber == 0 && r.subTotal == 0);
         }},
        {"DiscountStorno", 0x8A, 1,
         [](NativeFiscalPrinter& p) {
             // Only the first of the five bytes is given and the rest become zero; with the low
             // byte first, that is a sum of 1.
             return operatorOnly(p.discountStorno({1}, 0, 0, 0, 0, ""));
         }},
        {"ExtraChargeStorno", 0x8B, 1,
         [](NativeFiscalPrinter& p) {
             return operatorOnly(p.extraChargeStorno({1}, 0, 0, 0, 0, ""));
         }},
        {"OpenCheck", 0x8D, 1, [](NativeFiscalPrinter& p) { return operatorOnly(p.openCheck(0)); }},
        {"CloseCheckExtended", 0x8E, 6,
         [](NativeFiscalPrinter& p) {
             auto r = p.closeCheckExtended({}, 0, 0, 0, 0, 0, "");
             return outcome(r, r.operatorNumber == 0 && r.change == 0);
         }},
        {"CashIn", 0x50, 3,
         [](NativeFiscalPrinter& p) {
             // Three field bytes: one for the operator and two for the document number.
             auto r = p.cashIn(1);
             return outcome(r, r.operatorNumber == 0 && r.documentNumber == 0);
         }},
        {"CashOut", 0x51, 3,
         [](NativeFiscalPrinter& p) {
             auto r = p.cashOut(1);
             return outcome(r, r.operatorNumber == 0 && r.documentNumber == 0);
         }},
    },
    {.refusal = {0x37, Bytes(20, 0xAA)}});

VESTRA_FAMILY_REQUESTS(Receipt, kRequests);
VESTRA_FAMILY_METHODS(Receipt, kMethods);
// Runs each ReceiptEndToEnd test once for every entry of kProtocols. The parameterised tests have
// no parameters of their own and would not run without this line.
INSTANTIATE_TEST_SUITE_P(Tcp, ReceiptEndToEnd, kProtocols, protocolName);

}  // namespace receipt_commands_test
}  // namespace vestra

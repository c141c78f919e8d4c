// Fiscal-storage receipt commands: request bytes, the text maxima, the close answer, and a
// receipt built end to end against the simulator over TCP in V1 and V2.
#include "commands/fs_receipt_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra {
namespace fs_receipt_commands_test {

using namespace test::family;

using Bytes = std::vector<std::uint8_t>;

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Returns the part n times over, empty for n = 0. It writes runs of equal bytes, such as the 70
// zeros that stand for fourteen 5-byte sums.
Bytes repeat(const Bytes& part, std::size_t n) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
}

const Bytes kPassword{1, 0, 0, 0};
// 2.5 in millionths.
const Quantity6 kTwoAndAHalf{0xA0, 0x25, 0x26, 0x00, 0x00, 0x00};
// A sum of zero, sent as five 0x00 bytes. It is not the same as kMoney5NotGiven, which goes out as
// five 0xFF bytes and leaves the value to the device.
const Money5 kZero{};

BaseResponse operate(NativeFiscalPrinter& p, const std::string& text,
                     const Money5& sum = kMoney5NotGiven) {
    // Price 10000 is 0x2710 and travels as 10 27 00 00 00. With the default sum, it and the
    // not-given sum after it go out as ten 0xFF bytes; the text comes last.
    return p.operateV2(1, kTwoAndAHalf, toMoney5(10000, "price"), sum, kMoney5NotGiven, 1, 2, 4, 1,
                       text);
}

// Sixteen payment sums with `cash` in the first and `card` in the second, the rest 0.
CloseFsCheckExCommand::Fields close(NativeFiscalPrinter& p, std::uint64_t cash, std::uint64_t card,
                                    const std::string& text) {
    const Money5 c = toMoney5(cash, "cash");
    const Money5 e = toMoney5(card, "card");
    const Money5& z = kZero;
    // Two live sums and fourteen zeros make the sixteen payments. A single byte 3 follows, then
    // six more sums of which only the first (1) and the last (6) differ from zero, so a shifted
    // argument changes the request.
    return p.closeFsCheckEx(c, e, z, z, z, z, z, z, z, z, z, z, z, z, z, z, 3, toMoney5(1, "t1"), z,
                            z, z, z, toMoney5(6, "t6"), 2, text);
}

// The fixed part of what operate() sends with no sum given: 2 + 4 + 1 + 6 + 5 + 10 + 4 = 32 bytes,
// to which the text is appended. It has to stay below kPassword, because namespace-scope objects
// of one file are initialised from top to bottom.
const Bytes kOperateFixed = join({{0xFF, 0x46},
                                  kPassword,
                                  {1},
                                  {0xA0, 0x25, 0x26, 0, 0, 0},
                                  {0x10, 0x27, 0, 0, 0},
                                  repeat({0xFF}, 10),
                                  {1, 2, 4, 1}});

// The fixed part for close(p, 1000, 2000, ...): 1000 is 0x03E8 and 2000 is 0x07D0, both low byte
// first. It comes to 118 bytes before the text. A case with other sums needs other bytes.
Bytes closeFixed() {
    return join({{0xFF, 0x45},
                 kPassword,
                 {0xE8, 0x03, 0, 0, 0},
                 {0xD0, 0x07, 0, 0, 0},
                 repeat({0}, 70),
                 {3},
                 {1, 0, 0, 0, 0},
                 repeat({0}, 20),
                 {6, 0, 0, 0, 0},
                 {2}});
}

// Each row holds a name, a facade call and the exact bytes expected for it. The full-text rows sit
// right at the maxima of 128 and 64 bytes, and an empty text adds nothing, neither a length nor
// padding.
const std::vector<RequestCase> kRequests{
    {"OperateEmptyText", [](NativeFiscalPrinter& p) { operate(p, ""); }, kOperateFixed},
    {"OperateFullText", [](NativeFiscalPrinter& p) { operate(p, std::string(128, 'n')); },
     join({kOperateFixed, repeat({'n'}, 128)})},
    {"OperateGivenSum",
     [](NativeFiscalPrinter& p) {
         // A given sum replaces only the first five 0xFF bytes; the five after it stay. The text
         // D0 AF is one Cyrillic letter in UTF-8 and becomes the single cp1251 byte DF.
         operate(p, "\xD0\xAF", {1, 2, 3, 4, 5});
     },
     join({{0xFF, 0x46},
           kPassword,
           {1},
           {0xA0, 0x25, 0x26, 0, 0, 0},
           {0x10, 0x27, 0, 0, 0},
           {1, 2, 3, 4, 5},
           repeat({0xFF}, 5),
           {1, 2, 4, 1},
           {0xDF}})},
    {"CloseEmptyText", [](NativeFiscalPrinter& p) { close(p, 1000, 2000, ""); }, closeFixed()},
    {"CloseFullText", [](NativeFiscalPrinter& p) { close(p, 1000, 2000, std::string(64, 'c')); },
     join({closeFixed(), repeat({'c'}, 64)})},
    // Texts past their maximum are cut to it, counted in cp1251 bytes.
    {"OperateTextOf129Cut", [](NativeFiscalPrinter& p) { operate(p, std::string(129, 'n')); },
     join({kOperateFixed, repeat({'n'}, 128)})},
    {"OperateTextOf200Cut",
     [](NativeFiscalPrinter& p) { operate(p, std::string(100, 'a') + std::string(100, 'b')); },
     join({kOperateFixed, repeat({'a'}, 100), repeat({'b'}, 28)})},
    {"OperateCyrillicCutAfterConversion",
     [](NativeFiscalPrinter& p) {
         // 130 letters are 260 bytes in UTF-8 but 130 in cp1251, so 128 of them survive. A cut
         // made before the conversion would leave just 64 letters.
         std::string text;
         for (int i = 0; i < 130; ++i) text += "\xD0\xAF";
         operate(p, text);
     },
     join({kOperateFixed, repeat({0xDF}, 128)})},
    {"CloseTextOf65Cut", [](NativeFiscalPrinter& p) { close(p, 1000, 2000, std::string(65, 'c')); },
     join({closeFixed(), repeat({'c'}, 64)})},
    {"CloseTextOf70Cut",
     [](NativeFiscalPrinter& p) {
         close(p, 1000, 2000, std::string(60, 'c') + std::string(10, 'd'));
     },
     join({closeFixed(), repeat({'c'}, 60), repeat({'d'}, 4)})},
    {"DocTlvEmpty", [](NativeFiscalPrinter& p) { p.fsDocTLVWrite({}); },
     join({{0xFF, 0x0C}, kPassword})},
    {"DocTlv",
     [](NativeFiscalPrinter& p) {
         p.fsDocTLVWrite({0xE4, 0x03, 0x02, 0x00, 'o', 'k'});
     },
     join({{0xFF, 0x0C}, kPassword, {0xE4, 0x03, 0x02, 0x00, 'o', 'k'}})},
    {"OperationTlv",
     [](NativeFiscalPrinter& p) {
         p.fsOperationTLVWrite({0xBE, 0x04, 0x01, 0x00, 0x07});
     },
     join({{0xFF, 0x4D}, kPassword, {0xBE, 0x04, 0x01, 0x00, 0x07}})},
};

// A text without a cp1251 form never leaves: it is neither sent blank nor dropped from the
// request. (Texts past their maximum are cut: see the request table.)
TEST(FsReceiptRefusal, UnfitTextsAreRefusedUnsent) {
    struct Case {
        const char* name;
        std::function<BaseResponse(NativeFiscalPrinter&)> call;
        bool thrown;  // the facade refuses before building; otherwise the command ends with -9
    };
    // The emoji and E4 B8 AD are valid UTF-8 characters that cp1251 has no code for, while the
    // lone D0 is the first half of a two-byte character whose second byte is absent.
    const std::vector<Case> cases{
        {"emoji name", [](NativeFiscalPrinter& p) { return operate(p, "\xF0\x9F\x98\x80"); }, true},
        {"close text cut inside a character",
         [](NativeFiscalPrinter& p) { return BaseResponse(close(p, 1, 0, "ab\xD0")); }, true},
        {"close text with a character cp1251 lacks",
         [](NativeFiscalPrinter& p) { return BaseResponse(close(p, 1, 0, "\xE4\xB8\xAD")); }, true},
    };
    test::FacadeBench bench(sim::Protocol::V2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One bench serves all rows, so the request log is emptied first; otherwise a request from
        // an earlier row would fail the emptiness check of a later one.
        bench.device.clearRequests();
        if (c.thrown) {
            EXPECT_THROW(c.call(*bench.printer), OutOfRangeException);
        } else {
            EXPECT_EQ(c.call(*bench.printer).error, -9);
        }
        EXPECT_TRUE(bench.device.requests().empty());
    }
}

// Built without a protocol, as the document engine does.
TEST(FsReceiptCommands, SerialiseWithoutAProtocol) {
    ByteStream stream(0);
    stream.reset();
    // With a null protocol the command still writes its own code and password. The password
    // 0x01020304 comes out as 4 3 2 1, low byte first.
    FsOperationTLVWriteCommand(0x01020304, {0xAA, 0xBB}).serialize(stream, nullptr);
    EXPECT_EQ(stream.buffer(), (Bytes{0xFF, 0x4D, 4, 3, 2, 1, 0xAA, 0xBB}));
    // The span marks the four password bytes, which start at offset 2, after the two bytes of the
    // command code.
    const std::vector<SecretSpan> secret{{2, 4}};
    EXPECT_EQ(FsDocTLVWriteCommand(1, {}).secretSpans(), secret);
}

TEST(CloseFsCheckExReader, FiscalMarkIsUnsigned) {
    // After the head of code and error byte come 13 bytes: 5 for the change (0x1388 = 5000), 4 for
    // the document number (0x2A = 42) and 4 for the mark. A signed reading of the mark would give
    // -1.
    Bytes answer = join(
        {{0xFF, 0x45, 0x00}, {0x88, 0x13, 0, 0, 0}, {0x2A, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}});
    ByteStream stream(answer);
    stream.setReadPosition(0);
    CloseFsCheckExFields r;
    ASSERT_TRUE(CloseFsCheckExFields::fillFields(stream, 0xFF45, r));
    EXPECT_EQ(r.change, 5000u);
    EXPECT_EQ(r.fdNumber, 42u);
    EXPECT_EQ(r.fiscalMark, 4294967295u);
}

using FsReceiptEndToEnd = OnDevice<>;

TEST_P(FsReceiptEndToEnd, OperationsTlvsAndClose) {
    // 2.5 x 100.00 with the sum left to the device, then one with its sum given.
    const auto first = operate(printer, "Coffee");
    ASSERT_EQ(first.error, 0);
    EXPECT_EQ(first.code, 0xFF46);
    // Here the given 5000 counts in place of 2.5 x 10000. The total below is therefore 25000 +
    // 5000 = 30000.
    ASSERT_EQ(operate(printer, "Tea", toMoney5(5000, "sum")).error, 0);
    EXPECT_EQ(bench.device.state().receiptTotal, 30000u);

    const Bytes operationTlv{0xBE, 0x04, 0x01, 0x00, 0x07};
    const Bytes documentTlv{0xE4, 0x03, 0x02, 0x00, 'o', 'k'};
    const auto op = printer.fsOperationTLVWrite(operationTlv);
    EXPECT_EQ(op.error, 0);
    EXPECT_EQ(op.code, 0xFF4D);
    const auto doc = printer.fsDocTLVWrite(documentTlv);
    EXPECT_EQ(doc.error, 0);
    EXPECT_EQ(doc.code, 0xFF0C);
    EXPECT_EQ(bench.device.state().operationTlvs, std::vector<Bytes>{operationTlv});
    EXPECT_EQ(bench.device.state().documentTlvs, std::vector<Bytes>{documentTlv});

    // The device answers with the number after the stored one, so 41 here gives 42 in the close
    // answer.
    bench.device.updateState([](sim::DeviceState& s) { s.receiptFdNumber = 41; });
    // Payments of 20000 + 15000 = 35000 against a total of 30000 leave 5000 as change.
    const auto closed = close(printer, 20000, 15000, "Thank you");
    ASSERT_EQ(closed.error, 0);
    EXPECT_EQ(closed.code, 0xFF45);
    EXPECT_EQ(closed.change, 5000u);
    EXPECT_EQ(closed.fdNumber, 42u);
    EXPECT_EQ(closed.fiscalMark, 4294967295u);
    EXPECT_FALSE(bench.device.state().receiptOpen);
}

TEST_P(FsReceiptEndToEnd, RefusalsLeaveTheFieldsAtZero) {
    // Closing with no receipt open.
    const auto unopened = close(printer, 1, 0, "");
    EXPECT_NE(unopened.error, 0);
    EXPECT_EQ(unopened.code, 0xFF45);

    // A refusal that carries field bytes anyway: none of them may be read.
    bench.device.overrideAnswer(0xFF45, sim::Answer{0x37, Bytes(13, 0xAA)});
    const auto refused = close(printer, 1, 0, "");
    EXPECT_EQ(refused.error, 0x37);
    EXPECT_EQ(refused.change, 0u);
    EXPECT_EQ(refused.fdNumber, 0u);
    EXPECT_EQ(refused.fiscalMark, 0u);

    // One byte short of the fixed layout.
    bench.device.overrideAnswer(0xFF45, sim::Answer{0, Bytes(12, 1)});
    EXPECT_THROW(close(printer, 1, 0, ""), OutOfRangeException);

    // The head-only answers pass the device's code through.
    for (const std::uint16_t code : {0xFF46, 0xFF0C, 0xFF4D}) {
        bench.device.overrideAnswer(code, sim::Answer{0x37, {}});
    }
    EXPECT_EQ(operate(printer, "").error, 0x37);
    EXPECT_EQ(printer.fsDocTLVWrite({}).error, 0x37);
    EXPECT_EQ(printer.fsOperationTLVWrite({}).error, 0x37);
}

VESTRA_FAMILY_REQUESTS(FsReceipt, kRequests);
INSTANTIATE_TEST_SUITE_P(Tcp, FsReceiptEndToEnd, kProtocols, protocolName);

}  // namespace fs_receipt_commands_test
}  // namespace vestra

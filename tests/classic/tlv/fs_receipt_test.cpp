// Items by FF46 with their quantity tags, the extended close FF45 and correction receipts,
// against the simulator over TCP: the request bytes, the result and the outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/classic/tlv/tlv_bench.hpp"
#include "tests/protocol/log_lines.hpp"

namespace vestra {
namespace fs_receipt_test {

using test::Bytes;
using test::concat;
using test::le;
using test::TlvBench;
using test::tlvBytes;
using Codes = std::vector<std::uint16_t>;

// Bit 23 of the wide flags. Set, the quantity tags go out before FF46; clear, they follow it.
constexpr std::uint64_t kTagsBeforeItemFlag = 1ULL << 23;
constexpr std::uint16_t kOperation = 0xFF46;
constexpr std::uint16_t kOperationTlv = 0xFF4D;
// An FF46 sum field of five 0xFF bytes tells the device that no sum was given.
const Bytes kNotGiven(5, 0xFF);

// The default state has the flag set already, so only the other order has to change it.
sim::DeviceState device(bool tagsBeforeItem) {
    sim::DeviceState state;
    if (!tagsBeforeItem) state.wide.flags &= ~kTagsBeforeItemFlag;
    // Tags bound before the item need the receipt open already.
    state.receiptOpen = true;
    return state;
}

// A sale of 2 x 1.50 in department 1 under tax 1, which each case then changes.
void setItem(classic_interface& ci) {
    ci.Set_CheckType(1);
    ci.Set_Quantity(2);
    ci.Set_Price(150);
    ci.Set_Summ1(300);
    ci.Set_Summ1Enabled(true);
    ci.Set_TaxValue(50);
    ci.Set_TaxValueEnabled(true);
    ci.Set_Tax1(1);
    ci.Set_Department(1);
    ci.Set_PaymentTypeSign(4);
    ci.Set_PaymentItemSign(1);
    ci.Set_StringForPrinting("Bread");
}

// The expected FF46 data. The quantity is in millionths, so 2 is sent as 2000000 in six bytes;
// price, sum and tax value take five bytes each. The fixed part is 1 + 6 + 5 + 5 + 5 + 4 = 26
// bytes, and the name fills the rest. Only the fields that the cases vary are parameters; the
// others repeat what setItem sets.
Bytes item(std::uint64_t quantity, const Bytes& sum, std::uint8_t taxMask) {
    return concat({{0x01},
                   le(quantity, 6),
                   le(150, 5),
                   sum,
                   le(50, 5),
                   {taxMask, 0x01, 0x04, 0x01},
                   Bytes{'B', 'r', 'e', 'a', 'd'}});
}

TEST(FsOperation, RequestBytesAndChecks) {
    struct Case {
        const char* name;
        bool tagsBeforeItem;
        std::function<void(classic_interface&)> change;
        int result;
        const char* description;
        // The codes of the requests in the order sent. An empty list means that the call was
        // refused before anything reached the device.
        Codes codes;
        Bytes operation;  // FF46's data when sent
        std::vector<Bytes> tags;
    };
    // The fraction 3/7 travels as two tags with one-byte values, the numerator ahead of the
    // denominator.
    const Bytes numerator = tlvBytes(1293, {0x03});
    const Bytes denominator = tlvBytes(1294, {0x07});
    // Quantity is -5 on purpose: with DivisionalQuantity set it is not used, and the item goes out
    // with quantity 1, which is 1000000 in the request.
    const auto fractional = [](classic_interface& ci) {
        ci.Set_DivisionalQuantity(true);
        ci.Set_Quantity(-5);
        ci.Set_Numerator(3);
        ci.Set_Denominator(7);
    };
    // The tax number becomes a bit in the mask: Tax1 of 1 gives 1, 3 gives 1 << 2 = 4, and 0 gives
    // an empty mask. Quantity must stay below 1000000, so 999999.999999 still passes as
    // 999999999999 millionths. The unit 256 is refused with no request sent even where tags follow
    // the item, so a bad tag value cannot leave an item registered without its tag.
    const Case cases[] = {
        {"tax 0",
         true,
         [](classic_interface& ci) { ci.Set_Tax1(0); },
         0,
         nullptr,
         {kOperation},
         item(2000000, le(300, 5), 0),
         {}},
        {"tax 3",
         true,
         [](classic_interface& ci) { ci.Set_Tax1(3); },
         0,
         nullptr,
         {kOperation},
         item(2000000, le(300, 5), 4),
         {}},
        {"tax 7",
         true,
         [](classic_interface& ci) { ci.Set_Tax1(7); },
         -9,
         "Invalid property Tax1",
         {},
         {},
         {}},
        {"largest quantity",
         true,
         [](classic_interface& ci) { ci.Set_Quantity(999999.999999); },
         0,
         nullptr,
         {kOperation},
         item(999999999999, le(300, 5), 1),
         {}},
        {"quantity 1000000",
         true,
         [](classic_interface& ci) { ci.Set_Quantity(1000000); },
         -9,
         "Invalid property Quantity",
         {},
         {},
         {}},
        {"quantity NaN",
         true,
         [](classic_interface& ci) { ci.Set_Quantity(std::nan("")); },
         -9,
         "Invalid property Quantity",
         {},
         {},
         {}},
        {"fractional, tags first",
         true,
         fractional,
         0,
         nullptr,
         {kOperationTlv, kOperationTlv, kOperation},
         item(1000000, le(300, 5), 1),
         {numerator, denominator}},
        {"fractional, tags after",
         false,
         fractional,
         0,
         nullptr,
         {kOperation, kOperationTlv, kOperationTlv},
         item(1000000, le(300, 5), 1),
         {numerator, denominator}},
        {"measure",
         false,
         [](classic_interface& ci) { ci.Set_MeasureUnit(11); },
         0,
         nullptr,
         {kOperation, kOperationTlv},
         item(2000000, le(300, 5), 1),
         {tlvBytes(2108, {0x0B})}},
        {"measure 256",
         false,
         [](classic_interface& ci) { ci.Set_MeasureUnit(256); },
         -9,
         "Invalid property TagValueInt",
         {},
         {},
         {}},
        {"sum not given",
         true,
         [](classic_interface& ci) {
             // With the sum switched off its value is not checked, so -1 passes here, while the
             // next case refuses the same -1 because setItem left the sum switched on.
             ci.Set_Summ1Enabled(false);
             ci.Set_Summ1(-1);
         },
         0,
         nullptr,
         {kOperation},
         item(2000000, kNotGiven, 1),
         {}},
        {"bad sum",
         true,
         [](classic_interface& ci) { ci.Set_Summ1(-1); },
         -9,
         "Invalid property Summ1",
         {},
         {},
         {}},
        {"check type 5",
         true,
         [](classic_interface& ci) { ci.Set_CheckType(5); },
         -9,
         "Invalid property CheckType",
         {},
         {},
         {}},
        {"name without cp1251 form",
         true,
         [](classic_interface& ci) { ci.Set_StringForPrinting("Bread \xF0\x9F\x8D\x9E"); },
         -9,
         "StringForPrinting: the text has characters that the device code page lacks",
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own device and connection, so no tag or request of one case shows up
        // in the next. The bench clears the requests of Connect, which leaves just those of
        // FNOperation to compare.
        TlvBench bench(device(c.tagsBeforeItem));
        auto& ci = bench.ci;
        setItem(ci);
        c.change(ci);
        // Kept for the comparison below: the request carries a mask made from Tax1, but the
        // property itself must come back unchanged, after a refusal too.
        const std::int32_t tax = ci.Get_Tax1();
        EXPECT_EQ(ci.FNOperation(), c.result);
        if (c.description) {
            EXPECT_EQ(ci.Get_ResultCodeDescription(), c.description);
        }
        EXPECT_EQ(bench.requestCodes(), c.codes);
        // Without expected data there is nothing to compare here; the list of codes has already
        // shown that FF46 was not sent.
        if (!c.operation.empty()) {
            EXPECT_EQ(bench.sent(kOperation), (std::vector<Bytes>{c.operation}));
        }
        EXPECT_EQ(bench.sent(kOperationTlv), c.tags);
        EXPECT_EQ(ci.Get_Tax1(), tax);
        // Sending quantity tags goes through the Tag properties and leaves the number of the last
        // one behind: 2108 after a measure, 1294 after a fraction, whose denominator goes last.
        if (!c.tags.empty()) {
            EXPECT_EQ(ci.Get_TagNumber(), c.tags.size() == 1 ? 2108 : 1294);
        }
    }
}

TEST(FsOperation, RefusalsAfterTheItemStillFailTheCall) {
    {
        SCOPED_TRACE("item refused");
        TlvBench bench(device(true));
        setItem(bench.ci);
        // Tax 3 differs from its mask 4, so a mask left in the property after the refusal would
        // show.
        bench.ci.Set_Tax1(3);
        bench.device.overrideAnswer(kOperation, sim::Answer{0x33, {}});
        EXPECT_EQ(bench.ci.FNOperation(), 0x33);
        EXPECT_EQ(bench.ci.Get_Tax1(), 3);
    }
    {
        SCOPED_TRACE("quantity tags refused");
        TlvBench bench(device(false));
        setItem(bench.ci);
        bench.ci.Set_MeasureUnit(11);
        // Only the tag request is refused, so FF46 has already succeeded when the error arrives.
        // The call returns the same 0x33 as for a refused item, and the log line is what tells the
        // two apart. A caller that simply repeats the call would register the item twice.
        bench.device.overrideAnswer(kOperationTlv, sim::Answer{0x33, {}});
        vestra_test::LogLines log;
        EXPECT_EQ(bench.ci.FNOperation(), 0x33);
        EXPECT_EQ(bench.sent(kOperation).size(), 1u);
        EXPECT_TRUE(log.contains("item registered, its quantity tags refused"));
        EXPECT_EQ(bench.ci.Get_Tax1(), 1);
    }
}

// The "[М] " prefix marks an item after a marked-goods code, on devices that bind tags first.
TEST(FsOperation, MarkedItemName) {
    // In cp1251 the Cyrillic letter М is 0xCC, so the prefix takes four bytes: bracket, letter,
    // bracket, space.
    const Bytes prefixed{0x5B, 0xCC, 0x5D, 0x20, 'B', 'r', 'e', 'a', 'd'};
    const Bytes plain{'B', 'r', 'e', 'a', 'd'};
    struct Case {
        const char* name;
        bool tagsBeforeItem;
        bool compatibility;
        std::string text;
        Bytes first;
        // The name in the second FNOperation, which has no new code sent before it.
        Bytes second;
    };
    // A name that has the prefix already does not get a second one, and it keeps its own in the
    // next item too, because there the prefix is part of the text.
    const Case cases[] = {
        {"marked", true, true, "Bread", prefixed, plain},
        {"already prefixed", true, true, "[М] Bread", prefixed, prefixed},
        {"compatibility off", true, false, "Bread", plain, plain},
        {"tags after the item", false, true, "Bread", plain, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlvBench bench(device(c.tagsBeforeItem));
        auto& ci = bench.ci;
        // Tag 1162 carries the goods code. It has to be sent before the item, since it is this
        // call that makes the next FNOperation count as marked.
        ci.Set_TLVData(tlvBytes(1162, {0x44, 0x4D, 0x01, 0x02}));
        ASSERT_EQ(ci.FNSendTLVOperation(), 0);
        setItem(ci);
        ci.Set_EnableTillmarkMarkCompatibility(c.compatibility);
        ci.Set_StringForPrinting(c.text);
        ASSERT_EQ(ci.FNOperation(), 0) << ci.Get_ResultCodeDescription();
        // The code applies to one item only: the same properties sent again give the plain name.
        ASSERT_EQ(ci.FNOperation(), 0);
        const auto items = bench.sent(kOperation);
        ASSERT_EQ(items.size(), 2u);
        // Skips the 26 fixed bytes of the FF46 data, so that only the name is compared.
        EXPECT_EQ(Bytes(items[0].begin() + 26, items[0].end()), c.first);
        EXPECT_EQ(Bytes(items[1].begin() + 26, items[1].end()), c.second);
    }
}

// Registers an item of 300 first, because the change is worked out against the receipt's total.
TEST(FsCloseCheckEx, ClosesWithChangeAndUnsignedFiscalSign) {
    TlvBench bench(device(true));
    auto& ci = bench.ci;
    setItem(ci);
    ASSERT_EQ(ci.FNOperation(), 0);
    // Different values at both ends of the sums and taxes make a shifted or swapped field visible
    // in the request bytes.
    ci.Set_Summ1(500);
    ci.Set_Summ16(7);
    ci.Set_RoundingSumm(3);
    ci.Set_TaxValue6(9);
    ci.Set_TaxType(2);
    ci.Set_StringForPrinting("Thanks");
    bench.device.clearRequests();
    ASSERT_EQ(ci.FNCloseCheckEx(), 0) << ci.Get_ResultCodeDescription();
    Bytes sums = le(500, 5);
    // Sums 2 to 15 were never set and go out as zeros, five bytes each; all sixteen sums are
    // present in every request.
    for (int i = 2; i <= 15; ++i) sums = concat({sums, le(0, 5)});
    // After the sixteenth sum come one byte of rounding, 25 zero bytes for the first five tax
    // values, the sixth tax value, the tax system and the text.
    const Bytes expected = concat({sums,
                                   le(7, 5),
                                   {0x03},
                                   Bytes(25, 0x00),
                                   le(9, 5),
                                   {0x02},
                                   Bytes{'T', 'h', 'a', 'n', 'k', 's'}});
    EXPECT_EQ(bench.sent(0xFF45), (std::vector<Bytes>{expected}));
    // 500 + 7 paid against 300 gives 207.
    EXPECT_EQ(ci.Get_Change(), 207);
    // The sign has all 32 bits set; read as a signed 32-bit number it would come out as -1.
    EXPECT_EQ(ci.Get_FiscalSign(), 4294967295u);
    EXPECT_EQ(ci.Get_FiscalSignAsString(), "4294967295");

    // The checks run from the tax system down to the first sum; the first refusal names itself.
    bench.device.clearRequests();
    // Several properties are bad at once, so the one named shows the order: TaxValue6 is reported
    // ahead of TaxValue1 and Summ1, and TaxType, once it is 256, ahead of TaxValue6. Summ1 is
    // named only after the others are valid again.
    ci.Set_Summ1(-1);
    ci.Set_TaxValue1(-1);
    ci.Set_TaxValue6(-1);
    EXPECT_EQ(ci.FNCloseCheckEx(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property TaxValue6");
    ci.Set_TaxType(256);
    EXPECT_EQ(ci.FNCloseCheckEx(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property TaxType");
    ci.Set_TaxType(0);
    ci.Set_TaxValue6(0);
    ci.Set_TaxValue1(0);
    EXPECT_EQ(ci.FNCloseCheckEx(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property Summ1");
    // All these refusals are made on the properties alone, before any exchange with the device.
    EXPECT_TRUE(bench.device.requests().empty());
}

// A correction receipt whose fiscal mark has all 32 bits set.
sim::DeviceState correctionOpen(bool dayOpen) {
    sim::DeviceState state;
    state.fs.currentDocument = 31;
    // The next document gets 0xAFFFFFFF, a number above the signed 32-bit range, so the test also
    // sees whether the document number is kept unsigned.
    state.fs.lastDocumentNumber = 0xAFFFFFFE;
    // Mode 2 is an open day, in which AutoOpenSession has nothing to open.
    if (dayOpen) state.mode = 2;
    return state;
}

TEST(FsCorrection, BuildsAndReportsUnsignedFiscalSign) {
    struct Case {
        const char* name;
        std::function<int(classic_interface&)> build;
        std::uint16_t code;
        Bytes request;
    };
    // 9999999999 is the largest sum accepted. Five bytes could hold more, so the limit is ten
    // decimal digits and not the width of the field. In the second form the 50 zero bytes are the
    // ten sums between Summ1 and Summ12.
    const Case cases[] = {
        {"first form",
         [](classic_interface& ci) {
             ci.Set_CheckType(1);
             ci.Set_Summ1(9999999999);
             return ci.FNBuildCorrectionReceipt();
         },
         0xFF36, concat({le(9999999999, 5), {0x01}})},
        {"second form",
         [](classic_interface& ci) {
             ci.Set_CorrectionType(1);
             ci.Set_CalculationSign(3);
             ci.Set_Summ1(100);
             ci.Set_Summ12(9999999999);
             ci.Set_TaxType(4);
             return ci.FNBuildCorrectionReceipt2();
         },
         0xFF4A, concat({{0x01, 0x03}, le(100, 5), Bytes(50, 0x00), le(9999999999, 5), {0x04}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlvBench bench(correctionOpen(true));
        auto& ci = bench.ci;
        ci.Set_AutoOpenSession(true);
        ASSERT_EQ(c.build(ci), 0) << ci.Get_ResultCodeDescription();
        // AutoOpenSession needs the status first, hence 0x10 ahead of the receipt. No request to
        // open a day stands between them, because the day is open.
        EXPECT_EQ(bench.requestCodes(), (Codes{0x10, c.code}));
        EXPECT_EQ(bench.sent(c.code), (std::vector<Bytes>{c.request}));
        EXPECT_EQ(ci.Get_ReceiptNumber(), 1);
        EXPECT_EQ(ci.Get_DocumentNumber(), 0xAFFFFFFFu);
        EXPECT_EQ(ci.Get_FiscalSign(), 4294967295u);
        EXPECT_EQ(ci.Get_FiscalSignAsString(), "4294967295");
        // The answer has no operator number: the status's stays.
        EXPECT_NE(ci.Get_OperatorNumber(), 0);
    }
}

// No correction request goes out in these cases, but a status request may. CalculationSign is
// checked before the status is read and leaves no code at all; the other properties are checked
// after it and leave 0x10.
TEST(FsCorrection, RefusedInputsSendNothing) {
    struct Case {
        const char* name;
        std::function<int(classic_interface&)> build;
        const char* description;
        Codes codes;
    };
    const Case cases[] = {
        {"calculation sign 2",
         [](classic_interface& ci) {
             ci.Set_CalculationSign(2);
             return ci.FNBuildCorrectionReceipt2();
         },
         "Invalid CalculationSign value",
         {}},
        {"correction type 2",
         [](classic_interface& ci) {
             // The calculation sign has to be valid here, or its earlier check would refuse the
             // call first.
             ci.Set_CalculationSign(1);
             ci.Set_CorrectionType(2);
             return ci.FNBuildCorrectionReceipt2();
         },
         "Invalid property CorrectionType",
         {0x10}},
        {"eleven digits",
         [](classic_interface& ci) {
             ci.Set_CalculationSign(1);
             // One more than the largest ten-digit sum.
             ci.Set_Summ5(10000000000);
             return ci.FNBuildCorrectionReceipt2();
         },
         "Invalid property Summ5",
         {0x10}},
        {"first form, eleven digits",
         [](classic_interface& ci) {
             ci.Set_Summ1(10000000000);
             return ci.FNBuildCorrectionReceipt();
         },
         "Invalid property Summ1",
         {0x10}},
        {"first form, check type 256",
         [](classic_interface& ci) {
             // The check type is sent as one byte, which 256 does not fit.
             ci.Set_CheckType(256);
             return ci.FNBuildCorrectionReceipt();
         },
         "Invalid property CheckType",
         {0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlvBench bench(correctionOpen(true));
        bench.ci.Set_AutoOpenSession(true);
        EXPECT_EQ(c.build(bench.ci), -9);
        EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), c.description);
        EXPECT_EQ(bench.requestCodes(), c.codes);
    }
}

TEST(FsCorrection, OpensWithTheCorrectionBit) {
    TlvBench bench;
    bench.ci.Set_CheckType(1);
    ASSERT_EQ(bench.ci.FNOpenCheckCorrection(), 0) << bench.ci.Get_ResultCodeDescription();
    // The type 1 with the bit 0x80 added gives 0x81.
    EXPECT_EQ(bench.sent(0x8D), (std::vector<Bytes>{Bytes{0x81}}));
    EXPECT_NE(bench.ci.Get_OperatorNumber(), 0);
    EXPECT_TRUE(bench.device.state().receiptOpen);

    // 55 is a failure here.
    TlvBench refusing;
    // The device's code comes back as the result of the call, unchanged.
    refusing.device.overrideAnswer(0x8D, sim::Answer{55, {}});
    EXPECT_EQ(refusing.ci.FNOpenCheckCorrection(), 55);
}

}  // namespace fs_receipt_test
}  // namespace vestra

// Marking codes against the simulator over TCP: the bytes each check and bind sends, the
// server part of the answers, the product codes by marking type, and the values refused unsent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/classic/fs_documents/fs_documents_bench.hpp"

namespace vestra {
namespace marking_test {

using test::Bytes;
using test::bytesOf;
using test::concat;
using test::FsDocumentsBench;
using test::le;

// A receipt is open: the product code binds to its current operation.
sim::DeviceState receiptOpen() {
    sim::DeviceState s;
    s.receiptOpen = true;
    return s;
}

// A method as a plain function: member function pointers kept in a local array of structs were
// read from the wrong place in the sanitized debug build.
using Method = int (*)(classic_interface&);
// The method is a template argument, fixed at compile time, so `&call<...>` is an ordinary
// function address that a table can hold.
template <int (classic_interface::*M)()>
int call(classic_interface& ci) {
    return (ci.*M)();
}

// The framework builds a new fixture for each test, so device state and properties start afresh
// there. Rows of a table inside one test share `ci`, and a property set for one row stays set for
// the next until it is overwritten.
class Marking : public testing::Test {
  protected:
    // Replaces the simulator's stored check result. The three leading bytes come back as the local
    // result 0x0F, the local error 0x01 and MarkingType2 0x05; the server part follows them,
    // starting with its count n.
    void answerCheckWith(Bytes serverPart) {
        bench.device.updateState([&](sim::DeviceState& s) {
            s.marking.checkResult = concat({{0x0F, 0x01, 0x05}, serverPart});
        });
    }

    // Must stay declared before `ci`: members are initialised in declaration order, and the
    // reference binds to an object inside the bench.
    FsDocumentsBench bench{receiptOpen()};
    classic_interface& ci = bench.ci;
};

// How much of the server part is used depends on n and on the code after it. With n = 0 both
// numbers become -1, and with n = 1 the code alone is read. The status is taken after code 0x20
// but not after code 5, so {2, 5, 7} leaves it at -1. The data block is kept for code 0, where it
// runs to the end of the answer (n is 3 but four bytes follow), and dropped for code 0x20.
TEST_F(Marking, CheckSendsTheCodeAndTheBlockAndReadsTheServerPart) {
    struct Case {
        const char* name;
        Bytes serverPart;
        std::int32_t error;
        std::int32_t status;
        Bytes tlv;
    };
    const Case cases[] = {
        {"no server part", {0}, -1, -1, {}},
        {"n = 1", {1, 5}, 5, -1, {}},
        {"n = 2, code 0x20", {2, 0x20, 7}, 0x20, 7, {}},
        {"n = 2, code 5", {2, 5, 7}, 5, -1, {}},
        {"n = 3, code 0", {3, 0, 0x0F, 0xAA, 0xBB}, 0, 0x0F, {0xAA, 0xBB}},
        {"n = 3, code 0x20", {3, 0x20, 0x0F, 0xAA}, 0x20, 0x0F, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerCheckWith(c.serverPart);
        bench.device.clearRequests();
        ci.Set_BarCode("010460");
        ci.Set_ItemStatus(255);
        ci.Set_CheckItemMode(0);
        // TLVData is input and output at once: these two bytes go out with the code, then the
        // answer replaces them, with nothing if it has no block. It therefore has to be set again
        // for each row.
        ci.Set_TLVData({0x01, 0x02});
        // A leftover value that no row expects, so a status of -1 proves the check resets the
        // property when the answer carries none.
        ci.Set_KMServerCheckingStatus(99);
        ASSERT_EQ(ci.FNCheckItemBarcode(), 0) << ci.Get_ResultCodeDescription();
        // The request is item status, mode, code length 6 and block length 2, then the code and
        // the block themselves. Status 255 is accepted, although 0 and 5 are refused.
        EXPECT_EQ(bench.sent(0xFF61),
                  std::vector<Bytes>{concat({{255, 0, 6, 2}, bytesOf("010460"), {0x01, 0x02}})});
        EXPECT_EQ(ci.Get_CheckItemLocalResult(), 0x0F);
        EXPECT_EQ(ci.Get_CheckItemLocalError(), 0x01);
        EXPECT_EQ(ci.Get_MarkingType2(), 0x05);
        EXPECT_EQ(ci.Get_KMServerErrorCode(), c.error);
        EXPECT_EQ(ci.Get_KMServerCheckingStatus(), c.status);
        EXPECT_EQ(ci.Get_TLVData(), c.tlv);
    }
}

TEST_F(Marking, RefusedInputsAreNamedAndNothingIsSent) {
    struct Case {
        const char* name;
        std::string barcode;
        std::int32_t itemStatus;
        std::int32_t mode;
        std::size_t tlvSize;
        const char* property;
    };
    // Each row breaks a single property and keeps the others valid, so the name in the description
    // can come from that property alone. The lengths of the code and of the block travel in one
    // byte each, which is why 256 is the first size refused.
    const Case cases[] = {
        {"256-byte code", std::string(256, '1'), 1, 0, 0, "BarCode"},
        {"item status 0", "1", 0, 0, 0, "ItemStatus"},
        {"item status 5", "1", 5, 0, 0, "ItemStatus"},
        {"mode 1", "1", 4, 1, 0, "CheckItemMode"},
        {"256-byte block", "1", 4, 0, 256, "TLVData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ci.Set_BarCode(c.barcode);
        ci.Set_ItemStatus(c.itemStatus);
        ci.Set_CheckItemMode(c.mode);
        ci.Set_TLVData(Bytes(c.tlvSize, 0x11));
        EXPECT_EQ(ci.FNCheckItemBarcode(), -9);
        EXPECT_EQ(ci.Get_ResultCodeDescription(), std::string("Invalid property ") + c.property);
    }
    ci.Set_BarCode(std::string(256, '1'));
    EXPECT_EQ(ci.FNSendItemBarcode(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property BarCode");
    // The request log is not cleared in this test, so its emptiness covers the refused checks and
    // the refused bind together.
    EXPECT_TRUE(bench.device.requests().empty());
}

// The block is built from the properties. Measure 10 gives tag 0x083C with one byte, 0x0A.
// Quantity 2.5 gives tag 0x03FF: a byte 6 for the decimal places, then 2500000 as A0 25 26, least
// significant first. A fraction gives tag 0x050B holding 2 and 7 in two inner tags. With measure 0
// the quantity is left out, and with both measure and fraction it is sent as 1 (40 42 0F is
// 1000000), not as 2.5.
TEST_F(Marking, CheckWithQuantityBuildsTheMeasureAndQuantityTags) {
    struct Case {
        const char* name;
        std::int32_t measure;
        double quantity;
        bool fraction;
        Bytes block;
    };
    const Case cases[] = {
        {"measure 10, 2.5",
         10,
         2.5,
         false,
         {0x3C, 0x08, 0x01, 0x00, 0x0A, 0xFF, 0x03, 0x04, 0x00, 0x06, 0xA0, 0x25, 0x26}},
        {"nothing", 0, 2.5, false, {}},
        {"a fraction of one piece",
         0,
         2.5,
         true,
         {0x0B, 0x05, 0x0A, 0x00, 0x0D, 0x05, 0x01, 0x00, 0x02, 0x0E, 0x05, 0x01, 0x00, 0x07}},
        {"measure and fraction", 1, 2.5, true, {0x3C, 0x08, 0x01, 0x00, 0x01, 0xFF, 0x03,
                                                0x04, 0x00, 0x06, 0x40, 0x42, 0x0F, 0x0B,
                                                0x05, 0x0A, 0x00, 0x0D, 0x05, 0x01, 0x00,
                                                0x02, 0x0E, 0x05, 0x01, 0x00, 0x07}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        ci.Set_BarCode("0104");
        ci.Set_ItemStatus(1);
        ci.Set_CheckItemMode(0);
        // A byte that must not reach the device: this method sends the block it builds instead of
        // TLVData.
        ci.Set_TLVData({0xEE});
        ci.Set_MeasureUnit(c.measure);
        ci.Set_Quantity(c.quantity);
        ci.Set_DivisionalQuantity(c.fraction);
        ci.Set_Numerator(2);
        ci.Set_Denominator(7);
        ASSERT_EQ(ci.FNCheckItemBarcode2(), 0) << ci.Get_ResultCodeDescription();
        const auto sent = bench.sent(0xFF61);
        ASSERT_EQ(sent.size(), 1u);
        // Skips the four header bytes and the four characters of the code. Header byte 3, compared
        // next, is the block's length.
        EXPECT_EQ(Bytes(sent[0].begin() + 8, sent[0].end()), c.block);
        EXPECT_EQ(sent[0][3], c.block.size());
        // The simulator's answer has no server block.
        EXPECT_TRUE(ci.Get_TLVData().empty());
    }
    // The quantity goes into the block when a measure is set, so a measure without a fraction is
    // what brings its range check into play.
    ci.Set_DivisionalQuantity(false);
    ci.Set_MeasureUnit(10);
    // At six decimal places the first value is -1, the smallest step below zero, and the second is
    // 10 to the 12th.
    for (double quantity : {-0.000001, 1000000.0}) {
        ci.Set_Quantity(quantity);
        EXPECT_EQ(ci.FNCheckItemBarcode2(), -9);
        EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property Quantity");
    }
    // The measure tag holds one byte, so 256 does not fit. Quantity is still 1000000 from the loop
    // above, yet the error names MeasureUnit: the measure is checked first.
    ci.Set_MeasureUnit(256);
    EXPECT_EQ(ci.FNCheckItemBarcode2(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property MeasureUnit");
}

// The marking type arrives as 0x44, 0x4D and is read as 0x44 * 256 + 0x4D = 17485. The stored
// check result has n = 3, code 0, status 0x0F and the block AB.
TEST_F(Marking, BindingReadsTheTypeMostSignificantFirstAndTheServerPartWhenPresent) {
    bench.device.updateState([](sim::DeviceState& s) {
        s.marking.markingType = 0x444D;
        s.marking.markingTypeEx = 3;
        s.marking.checkResult = {0x0F, 0, 0x05, 3, 0, 0x0F, 0xAB};
    });
    // Markers for the first bind. Its answer has no server part, and unlike a check, which resets
    // these to -1, a bind then leaves them as they were.
    ci.Set_KMServerErrorCode(42);
    ci.Set_KMServerCheckingStatus(42);
    ci.Set_TLVData({0x42});
    ci.Set_MCOSUSign(false);
    ci.Set_BarCode("Код1");
    // Not the code checked last: the answer is the three bytes alone.
    ASSERT_EQ(ci.FNSendItemBarcode(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_MarkingType(), 17485);
    EXPECT_EQ(ci.Get_MarkingTypeEx(), 3);
    EXPECT_EQ(ci.Get_KMServerErrorCode(), 42);
    EXPECT_EQ(ci.Get_KMServerCheckingStatus(), 42);
    EXPECT_EQ(ci.Get_TLVData(), Bytes{0x42});

    ci.Set_BarCode("0104");
    ci.Set_ItemStatus(1);
    ci.Set_CheckItemMode(0);
    // Empties the marker 0x42, which the check would otherwise send as its data block.
    ci.Set_TLVData({});
    // Makes 0104 the code checked last, the condition for the simulator to add the server part to
    // the answer of the bind below.
    ASSERT_EQ(ci.FNCheckItemBarcode(), 0);
    ci.Set_MCOSUSign(true);
    ASSERT_EQ(ci.FNSendItemBarcode(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_KMServerErrorCode(), 0);
    EXPECT_EQ(ci.Get_KMServerCheckingStatus(), 0x0F);
    EXPECT_EQ(ci.Get_TLVData(), Bytes{0xAB});

    // The code in cp1251, and the sign's four bytes only when asked for.
    EXPECT_EQ(bench.sent(0xFF67),
              (std::vector<Bytes>{{4, 0xCA, 0xEE, 0xE4, '1'},
                                  concat({{4}, bytesOf("0104"), {0xFF, 0, 0, 0}})}));
}

// The value starts with two type bytes, then its layout depends on the type. 17485 and 5408 give
// 44 4D, the GTIN and the serial as it is; a GTIN of "0" drops its six bytes. Type 3 pads the
// serial with blanks, type 5 pads with zeros or cuts to 24 bytes, and type 2 has no GTIN and pads
// to 20 with blanks. Type 0 fits the barcode into 30 bytes. 17677 sends the barcode as a six-byte
// number, and 0x1234 sends it raw after its own two bytes.
TEST_F(Marking, ProductCodesByMarkingType) {
    const std::string gtin = "4601234567890";
    // 4601234567890 as a six-byte number, most significant byte first, unlike the tag and length
    // around it, which go least significant first.
    const Bytes gtinBytes{0x04, 0x2F, 0x4E, 0xF3, 0xB2, 0xD2};
    const std::string serial = "ABCDEFGHIJKLM";
    struct Case {
        std::int32_t type;
        std::string gtin;
        std::string serial;
        std::string barcode;
        Bytes value;
        bool marked;
    };
    const Case cases[] = {
        {17485, gtin, serial, "", concat({{0x44, 0x4D}, gtinBytes, bytesOf(serial)}), true},
        {17485, "0", serial, "", concat({{0x44, 0x4D}, bytesOf(serial)}), true},
        {5408, gtin, "ab", "", concat({{0x44, 0x4D}, gtinBytes, bytesOf("ab")}), true},
        {3, gtin, "ab", "", concat({{0x44, 0x4D}, gtinBytes, bytesOf("ab           ")}), true},
        {5, gtin, "ab", "", concat({{0x44, 0x4D}, gtinBytes, bytesOf("ab"), Bytes(22, 0)}), true},
        {5, gtin, std::string(30, 'x'), "", concat({{0x44, 0x4D}, gtinBytes, Bytes(24, 'x')}),
         true},
        {2, "", "ab", "", concat({{0x52, 0x46}, bytesOf("ab" + std::string(18, ' '))}), true},
        {0, "", "", std::string(40, 'c'), concat({{0, 0}, Bytes(30, 'c')}), false},
        {0, "", "", "0123456789", concat({{0, 0}, bytesOf("0123456789"), Bytes(20, 0)}), false},
        {17677, "", "", "4601234567890", concat({{0x45, 0x0D}, gtinBytes}), false},
        {0x1234, "", "", "raw", concat({{0x12, 0x34}, bytesOf("raw")}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        bench.device.clearRequests();
        ci.Set_MarkingType(c.type);
        ci.Set_GTIN(c.gtin);
        ci.Set_SerialNumber(c.serial);
        ci.Set_BarCode(c.barcode);
        ASSERT_EQ(ci.FNSendItemCodeData(), 0) << ci.Get_ResultCodeDescription();
        // Tag 1162, the length and the value. In the first row the length is 2 + 6 + 13 = 21.
        const Bytes tlv = concat({le(1162, 2), le(c.value.size(), 2), c.value});
        EXPECT_EQ(ci.Get_TLVData(), tlv);
        EXPECT_EQ(bench.sent(0xFF4D), std::vector<Bytes>{tlv});
    }
}

TEST_F(Marking, ProductCodeNumbersAreWholeDecimalsWithinSixBytes) {
    struct Case {
        std::int32_t type;
        std::string gtin;
        std::string serial;
        std::string barcode;
        std::int32_t code;
        const char* description;
    };
    // Text with no number at its start ("abc", or an empty barcode for 18702) ends in -8, while an
    // empty GTIN is -9. A minus sign, a trailing letter or blank, and 281474976710656, which is 2
    // to the 48th and needs a seventh byte, are -9 with the property named.
    const Case cases[] = {
        {17485, "", "ab", "", -9, "Invalid property GTIN"},
        {17485, "46", "", "", -9, "Invalid property SerialNumber"},
        {17485, "46", "€", "", -9, "Invalid property SerialNumber"},
        {2, "", "", "", -9, "Invalid property SerialNumber"},
        {17485, "abc", "ab", "", -8, "Unknown error"},
        {17485, "-46", "ab", "", -9, "Invalid property GTIN"},
        {17485, "46x", "ab", "", -9, "Invalid property GTIN"},
        {17485, "281474976710656", "ab", "", -9, "Invalid property GTIN"},
        {17485, "99999999999999999999", "ab", "", -9, "Invalid property GTIN"},
        {17672, "", "", "281474976710656", -9, "Invalid property BarCode"},
        {18702, "", "", "12 ", -9, "Invalid property BarCode"},
        {18702, "", "", "", -8, "Unknown error"},
    };
    // Has to survive the whole table: a refused call leaves TLVData as the caller set it.
    ci.Set_TLVData({0x77});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gtin + "|" + c.serial + "|" + c.barcode);
        ci.Set_MarkingType(c.type);
        ci.Set_GTIN(c.gtin);
        ci.Set_SerialNumber(c.serial);
        ci.Set_BarCode(c.barcode);
        EXPECT_EQ(ci.FNSendItemCodeData(), c.code);
        EXPECT_EQ(ci.Get_ResultCodeDescription(), c.description);
        EXPECT_EQ(ci.Get_TLVData(), Bytes{0x77});
    }
    EXPECT_TRUE(bench.device.requests().empty());

    // The largest six-byte number, after leading blanks.
    ci.Set_MarkingType(17672);
    // 2 to the 48th minus 1 fills the six bytes with FF. The length 8 counts the two type bytes as
    // well. Blanks are tolerated before the number, though the row "12 " shows they are not after
    // it.
    ci.Set_BarCode("  281474976710655");
    ASSERT_EQ(ci.FNSendItemCodeData(), 0);
    EXPECT_EQ(ci.Get_TLVData(), concat({le(1162, 2), le(8, 2), {0x45, 0x08}, Bytes(6, 0xFF)}));
}

TEST_F(Marking, AcceptDeclineAndClearSendTheirActionByte) {
    struct Case {
        const char* name;
        Method method;
        std::uint8_t action;
    };
    // The clear stays last: it leaves the device with no checked code, which the refused accept
    // after the loop depends on.
    const Case cases[] = {
        {"accept", &call<&classic_interface::FNAcceptMarkingCode>, 1},
        {"accept, second spelling", &call<&classic_interface::FNAcceptMakringCode>, 1},
        {"decline", &call<&classic_interface::FNDeclineMarkingCode>, 0},
        {"clear", &call<&classic_interface::FNMarkingClearBuffer>, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ci.Set_BarCode("0104");
        ci.Set_ItemStatus(1);
        ci.Set_CheckItemMode(0);
        ci.Set_TLVData({});
        // Gives the action a freshly checked code to work on, whatever the row before did with its
        // own.
        ASSERT_EQ(ci.FNCheckItemBarcode(), 0);
        // Without this the action byte of the previous row would still be in the log and the
        // comparison with a single request would fail.
        bench.device.clearRequests();
        ASSERT_EQ(c.method(ci), 0) << ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.sent(0xFF69), std::vector<Bytes>{{c.action}});
    }
    // Nothing checked: the device refuses the accept.
    EXPECT_EQ(ci.FNAcceptMarkingCode(), 9);
}

// Two accepted codes show up both as saved results and as realizations, and the one waiting
// notification as the message count.
TEST_F(Marking, WorkStatusAndExchangeStatus) {
    bench.device.updateState([](sim::DeviceState& s) {
        s.marking.checkState = 3;
        s.marking.notificationState = 4;
        s.marking.commandFlags = 0x1F;
        s.marking.storageLevel = 6;
        s.marking.acceptedCodes = {{1}, {2}};
        s.marking.fillPercent = 55;
        s.marking.notifications.push_back({0x80000002, {25, 3, 1, 10, 20}, {1, 2, 3}, 0});
    });
    ASSERT_EQ(ci.FNGetMarkingCodeWorkStatus(), 0);
    EXPECT_EQ(ci.Get_MCCheckStatus(), 3);
    EXPECT_EQ(ci.Get_MCNotificationStatus(), 4);
    EXPECT_EQ(ci.Get_MCCommandFlags(), 0x1F);
    EXPECT_EQ(ci.Get_MCCheckResultSavedCount(), 2);
    EXPECT_EQ(ci.Get_MCRealizationCount(), 2);
    EXPECT_EQ(ci.Get_MCStorageSize(), 6);
    EXPECT_EQ(ci.Get_MessageCount(), 1);

    ASSERT_EQ(ci.FNGetKMServerExchangeStatus(), 0);
    EXPECT_EQ(ci.Get_MessageState(), 0);
    EXPECT_EQ(ci.Get_MessageCount(), 1);
    // The number is above the signed 32-bit range, so a property narrowed to that type would turn
    // negative here.
    EXPECT_EQ(ci.Get_MessageNumber(), 0x80000002);
    EXPECT_EQ(ci.Get_Time(), test::localSeconds(2025, 3, 1, 10, 20));
    // Date and Time both hold the full moment, 1 March 2025 10:20 local time, not a date part and
    // a time part.
    EXPECT_EQ(ci.Get_Date(), ci.Get_Time());
    EXPECT_EQ(ci.Get_FreeMemorySize(), 55);
}

}  // namespace marking_test
}  // namespace vestra

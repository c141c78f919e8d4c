// Tags sent into the fiscal document (FF0C) or bound to the current item (FF4D), against the
// simulator over TCP, and the marked-goods rule that marks the next FNOperation's name.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "classic/classic_enums.hpp"
#include "tests/classic/tlv/tlv_bench.hpp"

namespace vestra {
namespace tlv_send_test {

using test::Bytes;
using test::bytesOf;
using test::concat;
using test::le;
using test::TlvBench;
using test::tlvBytes;

constexpr std::uint16_t kDocumentTlv = 0xFF0C;
constexpr std::uint16_t kOperationTlv = 0xFF4D;
constexpr std::uint16_t kOperation = 0xFF46;

// Lets a bench start with a receipt already open, so a test can send tags and run FNOperation
// without opening one itself.
sim::DeviceState openReceipt() {
    sim::DeviceState state;
    state.receiptOpen = true;
    return state;
}

// Fills the properties and sends nothing, so each caller chooses how the code travels: into the
// document or bound to the item. Hex conversion is selected because the value is given as spaced
// hex text, so "44 4D" has to become the two bytes 44 4D.
void setProductCode(classic_interface& ci, const std::string& hex) {
    ci.Set_TagNumber(1162);
    ci.Set_TagType(9);
    ci.Set_BinaryConversion(BinaryConversion::BINARY_CONVERSION_HEX);
    ci.Set_TagValueBin(hex);
}

TEST(TlvSend, TagsGoOutAsBuilt) {
    TlvBench bench(openReceipt());
    auto& ci = bench.ci;
    ci.Set_TagNumber(1229);
    ci.Set_TagType(3);
    // The two bytes go out low byte first, so 0x0102 is expected as 02 01.
    ci.Set_TagValueInt(0x0102);
    // EE is a marker: sending a plain tag by either route has to leave TLVData as the caller set
    // it, which is checked after both sends.
    ci.Set_TLVData({0xEE});
    ASSERT_EQ(ci.FNSendTag(), 0);
    ASSERT_EQ(ci.FNSendTagOperation(), 0);
    EXPECT_EQ(bench.sent(kDocumentTlv), (std::vector<Bytes>{tlvBytes(1229, {0x02, 0x01})}));
    EXPECT_EQ(bench.sent(kOperationTlv), (std::vector<Bytes>{tlvBytes(1229, {0x02, 0x01})}));
    EXPECT_EQ(ci.Get_TLVData(), Bytes{0xEE});

    // An STLV type has nothing to send on its own; a bad value sends nothing either.
    bench.device.clearRequests();
    // The tag number and value are still the good ones from above, so the type alone causes the
    // -8.
    ci.Set_TagType(8);
    EXPECT_EQ(ci.FNSendTag(), -8);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Use FNBeginSTLVTag to add STLV");
    EXPECT_EQ(ci.FNSendTagOperation(), -8);
    ci.Set_TagType(0);
    // 256 is one more than a single byte can hold. The empty request list below covers this
    // refusal and both STLV ones.
    ci.Set_TagValueInt(256);
    EXPECT_EQ(ci.FNSendTag(), -9);
    EXPECT_TRUE(bench.device.requests().empty());

    // These three bytes are shorter than a tag and length header, yet they go out unchanged:
    // FNSendTLV passes TLVData on without requiring a well-formed element.
    ci.Set_TLVData({0x01, 0x02, 0x03});
    ASSERT_EQ(ci.FNSendTLV(), 0);
    EXPECT_EQ(bench.sent(kDocumentTlv), (std::vector<Bytes>{Bytes{0x01, 0x02, 0x03}}));
}

// Name and value travel as children 1085 and 1086 inside one 1084 element, sent in a single
// request. Unlike FNSendTag, this call leaves the built bytes in TLVData.
TEST(TlvSend, UserAttributeIsOneStructure) {
    TlvBench bench;
    auto& ci = bench.ci;
    ci.Set_UserAttributeName("Цвет");
    ci.Set_UserAttributeValue("red");
    ASSERT_EQ(ci.FNSendUserAttribute(), 0);
    // cp866: Ц 96, в A2, е A5, т E2.
    const Bytes expected = tlvBytes(
        1084, concat({tlvBytes(1085, {0x96, 0xA2, 0xA5, 0xE2}), tlvBytes(1086, bytesOf("red"))}));
    EXPECT_EQ(ci.Get_TLVData(), expected);
    EXPECT_EQ(bench.sent(kDocumentTlv), (std::vector<Bytes>{expected}));

    bench.device.clearRequests();
    // This is one emoji in UTF-8. It has no place in cp866, so the value is refused, and the
    // description names the property at fault.
    ci.Set_UserAttributeValue("\xF0\x9F\x98\x80");
    EXPECT_EQ(ci.FNSendUserAttribute(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property UserAttributeValue");
    // The length alone would fit 16 bits. With its own 4-byte header and the 8 bytes of the name
    // element, though, the content of 1084 comes to 65540, past 65535.
    ci.Set_UserAttributeValue(std::string(65528, 'v'));
    EXPECT_EQ(ci.FNSendUserAttribute(), -9);
    // Both properties are too long now, and the name is the one reported.
    ci.Set_UserAttributeName(std::string(65528, 'n'));
    EXPECT_EQ(ci.FNSendUserAttribute(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property UserAttributeName");
    EXPECT_TRUE(bench.device.requests().empty());
}

// The tree is read into TLVData and dropped before the send, so a refused send leaves the bytes
// and nothing under construction. Protocol V2 carries it as V1 does.
TEST(TlvSend, StlvIsTakenBeforeItIsSent) {
    for (const sim::Protocol protocol : {sim::Protocol::V1, sim::Protocol::V2}) {
        SCOPED_TRACE(protocol == sim::Protocol::V1 ? "V1" : "V2");
        TlvBench bench(openReceipt(), protocol);
        auto& ci = bench.ci;
        ci.Set_TagNumber(1224);
        // Opens a structure under the current TagNumber, 1224. The number can then be reused for
        // the child, because the open structure keeps its own.
        ASSERT_EQ(ci.FNBeginSTLVTag(), 0);
        ci.Set_TagNumber(1225);
        ci.Set_TagType(7);
        ci.Set_TagValueStr("OOO");
        ASSERT_EQ(ci.FNAddTag(), 0);
        // Forces the device to refuse the item-bound send, so the checks below see the state left
        // after a failure.
        bench.device.overrideAnswer(kOperationTlv, sim::Answer{0x33, {}});
        EXPECT_EQ(ci.FNSendSTLVTagOperation(), 0x33);
        const Bytes expected = tlvBytes(1224, tlvBytes(1225, bytesOf("OOO")));
        EXPECT_EQ(ci.Get_TLVData(), expected);
        EXPECT_EQ(bench.sent(kOperationTlv), (std::vector<Bytes>{expected}));
        // The -8 shows that no structure is open any more, although the device refused the send.
        EXPECT_EQ(ci.FNAddTag(), -8);

        bench.device.clearOverrides();
        ci.Set_TagNumber(1224);
        // A structure with no children is still valid and goes out as tag 1224 with length zero.
        // The second send gives -8, since a successful send also used up the tree.
        ASSERT_EQ(ci.FNBeginSTLVTag(), 0);
        ASSERT_EQ(ci.FNSendSTLVTag(), 0);
        EXPECT_EQ(bench.sent(kDocumentTlv), (std::vector<Bytes>{tlvBytes(1224, {})}));
        EXPECT_EQ(ci.FNSendSTLVTag(), -8);
    }
}

// What the next FNOperation's name looks like after each way of sending a product code.
TEST(TlvSend, MarkedGoodsCodeMarksTheNextItem) {
    const std::string marked = "44 4D 01 02 03 04 05";
    struct Case {
        const char* name;
        // Returns the driver's result code. A case that needs a preparatory call returns -100 when
        // that call fails, so the assertion in the loop can tell it from a failed send.
        std::function<int(classic_interface&)> send;
        bool prefixed;
    };
    const Case cases[] = {
        {"tag operation",
         [&](classic_interface& ci) {
             setProductCode(ci, marked);
             return ci.FNSendTagOperation();
         },
         true},
        {"tag into the document",
         [&](classic_interface& ci) {
             setProductCode(ci, marked);
             return ci.FNSendTag();
         },
         false},
        {"other marking type",
         [&](classic_interface& ci) {
             // Same tag, length and route as the first case. Only the leading two bytes differ, 00
             // 05 in place of 44 4D, and that is enough to leave the name unmarked.
             setProductCode(ci, "00 05 01 02 03 04 05");
             return ci.FNSendTagOperation();
         },
         false},
        {"TLV operation",
         [&](classic_interface& ci) {
             // With its 4-byte header this element is 7 bytes long, above the 6-byte limit tried
             // further down. C5 14 at the start of the value marks the item just as 44 4D does.
             ci.Set_TLVData(tlvBytes(1162, {0xC5, 0x14, 0x01}));
             return ci.FNSendTLVOperation();
         },
         true},
        {"STLV operation",
         [&](classic_interface& ci) {
             ci.Set_TagNumber(1162);
             if (ci.FNBeginSTLVTag() != 0) return -100;
             return ci.FNSendSTLVTagOperation();
         },
         false},
        // A short TLV after a marked one clears the mark.
        {"TLV operation under 6 bytes",
         [&](classic_interface& ci) {
             setProductCode(ci, marked);
             if (ci.FNSendTagOperation() != 0) return -100;
             // Tag 1162 low byte first, length 1, one value byte: 5 bytes in all, one short of the
             // 6 needed.
             ci.Set_TLVData({0x8A, 0x04, 0x01, 0x00, 0x44});
             return ci.FNSendTLVOperation();
         },
         false},
        // Another tag bound to the item leaves the mark as it was.
        {"other tag operation after the code",
         [&](classic_interface& ci) {
             setProductCode(ci, marked);
             if (ci.FNSendTagOperation() != 0) return -100;
             ci.Set_TagNumber(1229);
             ci.Set_TagType(3);
             ci.Set_TagValueInt(1);
             return ci.FNSendTagOperation();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh driver and device, so a mark left by one case cannot reach the
        // next.
        TlvBench bench(openReceipt());
        auto& ci = bench.ci;
        ASSERT_EQ(c.send(ci), 0) << ci.Get_ResultCodeDescription();
        ci.Set_CheckType(1);
        ci.Set_Quantity(1);
        ci.Set_Price(100);
        ci.Set_StringForPrinting("Milk");
        bench.device.clearRequests();
        ASSERT_EQ(ci.FNOperation(), 0) << ci.Get_ResultCodeDescription();
        const auto items = bench.sent(kOperation);
        ASSERT_EQ(items.size(), 1u);
        // The item name is the tail of the request, after 26 bytes of fixed fields, and runs to
        // the end without a terminator.
        const Bytes name(items[0].begin() + 26, items[0].end());
        // "[М] " in cp1251: М is CC.
        const Bytes expected =
            c.prefixed ? Bytes{0x5B, 0xCC, 0x5D, 0x20, 'M', 'i', 'l', 'k'} : bytesOf("Milk");
        EXPECT_EQ(name, expected);
    }
}

}  // namespace tlv_send_test
}  // namespace vestra

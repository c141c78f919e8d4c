// Marking notifications read in blocks and confirmed, and the buyer's and sender's contacts sent
// into the document and printed as the device's settings say, against the simulator over TCP.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/code_page.hpp"
#include "tests/classic/fs_documents/fs_documents_bench.hpp"

namespace vestra {
namespace notifications_test {

using test::Bytes;
using test::bytesOf;
using test::concat;
using test::FsDocumentsBench;
using test::le;

// ---- notifications ----

sim::DeviceState withNotification(std::vector<std::uint8_t> bytes) {
    // Blocks of 4 bytes split the test's six-byte notification into 4 and 2. The number has its
    // top bit set, and 0xBEEF is the checksum a confirmation has to carry.
    sim::DeviceState s;
    s.marking.notificationBlock = 4;
    s.marking.notifications.push_back({0x80000001, {25, 3, 1, 10, 20}, std::move(bytes), 0xBEEF});
    return s;
}

// Begin reports the count, number and size. Each read then returns the next block with its offset,
// and the caller sets no position in between. The confirmation uses the number left by the reads.
TEST(Notifications, ReadInBlocksThenConfirmed) {
    FsDocumentsBench bench(withNotification({1, 2, 3, 4, 5, 6}));
    classic_interface& ci = bench.ci;
    ASSERT_EQ(ci.FNBeginReadNotifications(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_NotificationCount(), 1);
    EXPECT_EQ(ci.Get_NotificationNumber(), 0x80000001);
    EXPECT_EQ(ci.Get_NotificationSize(), 6);

    ASSERT_EQ(ci.FNReadNotificationBlock(), 0);
    EXPECT_EQ(ci.Get_DataOffset(), 0);
    EXPECT_EQ(ci.Get_DataBlockSize(), 4);
    // The literal is measured up to its first zero byte, so this comparison works because the
    // block contains none.
    EXPECT_EQ(ci.Get_DataBlock(), std::string("\x01\x02\x03\x04"));
    EXPECT_EQ(ci.Get_DataBlockHex(), "01 02 03 04");
    ASSERT_EQ(ci.FNReadNotificationBlock(), 0);
    EXPECT_EQ(ci.Get_NotificationNumber(), 0x80000001);
    EXPECT_EQ(ci.Get_NotificationSize(), 6);
    EXPECT_EQ(ci.Get_DataOffset(), 4);
    EXPECT_EQ(ci.Get_DataBlockSize(), 2);
    EXPECT_EQ(ci.Get_DataBlockHex(), "05 06");

    // The checksum comes from the caller; the reads above are not expected to supply it.
    ci.Set_CheckSum(0xBEEF);
    ASSERT_EQ(ci.FNConfirmNotificationRead(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(bench.sent(0xFF73), std::vector<Bytes>{concat({le(0x80000001, 4), le(0xBEEF, 2)})});
    // A confirmed notification leaves the device's queue.
    EXPECT_TRUE(bench.device.state().marking.notifications.empty());
}

// The request has four bytes for the number and two for the checksum. Cut to those sizes,
// 0x100000001 would confirm notification 1, -1 would become 0xFFFFFFFF and 0x10000 would become 0,
// so the call is refused before sending.
TEST(Notifications, ConfirmationRefusesNumbersThatWouldBeCut) {
    FsDocumentsBench bench;
    classic_interface& ci = bench.ci;
    struct Case {
        std::int64_t number;
        std::uint64_t checksum;
        const char* property;
    };
    const Case cases[] = {
        {0x100000001, 1, "NotificationNumber"},
        {-1, 1, "NotificationNumber"},
        {1, 0x10000, "CheckSum"},
    };
    for (const Case& c : cases) {
        ci.Set_NotificationNumber(c.number);
        ci.Set_CheckSum(c.checksum);
        EXPECT_EQ(ci.FNConfirmNotificationRead(), -9);
        EXPECT_EQ(ci.Get_ResultCodeDescription(), std::string("Invalid property ") + c.property);
    }
    EXPECT_TRUE(bench.device.requests().empty());
}

TEST(Notifications, AnEmptyBlockLeavesTheBlockPropertiesEmpty) {
    FsDocumentsBench bench;
    // A made-up answer for notification 9 in which offset and size are both 6 and the block length
    // is 0: reading has reached the end.
    bench.device.overrideAnswer(0xFF72, {0, concat({le(9, 4), le(6, 2), le(6, 2), le(0, 2)})});
    classic_interface& ci = bench.ci;
    ASSERT_EQ(ci.FNReadNotificationBlock(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_NotificationNumber(), 9);
    EXPECT_EQ(ci.Get_DataOffset(), 6);
    EXPECT_EQ(ci.Get_DataBlockSize(), 0);
    EXPECT_EQ(ci.Get_DataBlock(), "");
    EXPECT_EQ(ci.Get_DataBlockHex(), "");
}

// ---- e-mail ----

Bytes cp1251(const std::string& utf8) { return bytesOf(*utf8ToCp1251(utf8)); }

// A device of kind 0 whose table 17 row 1 field 12 holds `setting`; first font `font`.
sim::DeviceState kindZero(std::uint8_t setting, sim::FontInfo font = {576, 12, 24}) {
    sim::DeviceState s;
    // Bit 23 of the wide flags tells the two kinds apart, and clearing it makes the kind 0. The
    // other helper leaves the flags at their defaults.
    s.wide.flags &= ~(1ULL << 23);
    s.tables[17].values[{1, 12}] = {setting};
    // Both fonts are the same, so the line width does not depend on which of them is used. The
    // default gives 576 / 12 = 48 characters, enough for the short addresses here.
    s.fonts = {font, font};
    return s;
}

// A device of kind 1 whose table 1 row 1 field 50 holds `setting`.
sim::DeviceState kindOne(std::uint8_t setting) {
    sim::DeviceState s;
    auto& table = s.tables[1];
    // Field 50 has to exist before it can hold a value; fields are numbered from 1, so a table of
    // 50 ends with it. The added ones are fillers.
    table.fields.resize(50, {"Reserved", 0, 1, 0, 255});
    table.values[{1, 50}] = {setting};
    return s;
}

struct EmailBench : FsDocumentsBench {
    using FsDocumentsBench::FsDocumentsBench;

    // The texts of the lines printed (0x17), up to their zero padding.
    std::vector<Bytes> printed() const {
        std::vector<Bytes> lines;
        for (const Bytes& data : sent(0x17)) {
            // Drops the byte that stands before the text in the print command, leaving bytes that
            // compare directly with a cp1251 string.
            Bytes line(data.begin() + 1, data.end());
            while (!line.empty() && line.back() == 0) line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

// A buyer's contact with an @ is printed under the first label. One without it, such as "/+7900"
// or a row of digits, is printed under the phone label.
const std::string kBuyerLabel = "ЭЛ. АДР. ПОКУПАТЕЛЯ: ";
const std::string kPhoneLabel = "ТЕЛ. ПОКУПАТЕЛЯ: ";
const std::string kSenderLabel = "ЭЛ.АДР.ОТПРАВИТЕЛЯ: ";

// Two bits of the setting suppress printing independently: 16 the buyer's line, 8 the sender's. So
// 24 prints neither and 0 prints both. The tags 1008 and 1117 are sent in every case.
TEST(Email, TableSeventeenDecidesWhatAKindZeroDevicePrints) {
    struct Case {
        std::uint8_t setting;
        bool buyerPrinted;
        bool senderPrinted;
    };
    const Case cases[] = {{24, false, false}, {16, false, true}, {8, true, false}, {0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.setting});
        EmailBench bench(kindZero(c.setting));
        classic_interface& ci = bench.ci;
        ci.Set_CustomerEmail("buyer@example.ru");
        ci.Set_EmailAddress("shop@example.ru");
        ASSERT_EQ(ci.FNSendCustomerEmail(), 0) << ci.Get_ResultCodeDescription();
        ASSERT_EQ(ci.FNSendSenderEmail(), 0) << ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.sent(0xFF0C), (std::vector<Bytes>{sim::tlvText(1008, "buyer@example.ru"),
                                                          sim::tlvText(1117, "shop@example.ru")}));
        std::vector<Bytes> expected;
        if (c.buyerPrinted) expected.push_back(cp1251(kBuyerLabel + "buyer@example.ru"));
        if (c.senderPrinted) expected.push_back(cp1251(kSenderLabel + "shop@example.ru"));
        EXPECT_EQ(bench.printed(), expected);
    }
}

TEST(Email, TwoSlashesOrDeviceFunctionFiveSendTheTagWithoutPrinting) {
    EmailBench bench(kindZero(0));
    classic_interface& ci = bench.ci;
    ci.Set_CustomerEmail("//");
    ASSERT_EQ(ci.FNSendCustomerEmail(), 0);
    ci.Set_CustomerEmail("//a@b.ru");
    ASSERT_EQ(ci.FNSendCustomerEmail(), 0);
    ci.Set_DeviceFunctionNumber(5);
    ci.Set_ValueOfFunctionInteger(1);
    ASSERT_EQ(ci.SetDeviceFunction(), 0);
    ci.Set_EmailAddress("shop@example.ru");
    ASSERT_EQ(ci.FNSendSenderEmail(), 0);
    EXPECT_EQ(bench.sent(0xFF0C),
              (std::vector<Bytes>{sim::tlvText(1008, ""), sim::tlvText(1008, "a@b.ru"),
                                  sim::tlvText(1117, "shop@example.ru")}));
    // The table is not even read when printing is already ruled out.
    EXPECT_TRUE(bench.sent(0x1F).empty());
    EXPECT_TRUE(bench.printed().empty());

    // One slash is no marker.
    ci.Set_ValueOfFunctionInteger(0);
    ASSERT_EQ(ci.SetDeviceFunction(), 0);
    ci.Set_CustomerEmail("/+7900");
    ASSERT_EQ(ci.FNSendCustomerEmail(), 0);
    EXPECT_EQ(bench.printed(), std::vector<Bytes>{cp1251(kPhoneLabel + "/+7900")});
}

// Setting 0 prints and 1 does not, the tag being sent first either way. The table read asks for
// table 1, row 1 in two bytes, field 50. Label and number make 17 + 60 = 77 bytes and still go out
// as one line.
TEST(Email, KindOneFieldFiftyAndTheWideLine) {
    for (std::uint8_t setting : {0, 1}) {
        SCOPED_TRACE(int{setting});
        EmailBench bench(kindOne(setting));
        classic_interface& ci = bench.ci;
        // Longer than any font's line; a kind 1 device takes 255 bytes at once.
        const std::string phone(60, '7');
        ci.Set_CustomerEmail(phone);
        ASSERT_EQ(ci.FNSendCustomerEmail(), 0) << ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.sent(0x1F), (std::vector<Bytes>{{1, 1, 0, 50}}));
        EXPECT_EQ(bench.printed(), setting == 0 ? std::vector<Bytes>{cp1251(kPhoneLabel + phone)}
                                                : std::vector<Bytes>{});
    }
}

// 576 / 24 gives 24 characters a line, so the 20 of the label and 30 of the address print as 24,
// 24 and 2. The pieces are counted in cp1251 bytes, one per character; in UTF-8 a Cyrillic letter
// takes two and a cut could split it.
TEST(Email, ALongLineIsPrintedInPiecesOfTheFontsWidthAndTheTextRestored) {
    EmailBench bench(kindZero(0, {576, 24, 24}));
    classic_interface& ci = bench.ci;
    // Printing goes through this property, so the caller's text has to be put back afterwards.
    ci.Set_StringForPrinting("before");
    const std::string address = "очень.длинный.адрес@example.ru";
    ci.Set_EmailAddress(address);
    ASSERT_EQ(ci.FNSendSenderEmail(), 0) << ci.Get_ResultCodeDescription();
    const Bytes all = cp1251(kSenderLabel + address);
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(bench.printed(), (std::vector<Bytes>{Bytes(all.begin(), all.begin() + 24),
                                                   Bytes(all.begin() + 24, all.begin() + 48),
                                                   Bytes(all.begin() + 48, all.end())}));
    EXPECT_EQ(ci.Get_StringForPrinting(), "before");
}

// Both fonts lead to a width of 0, one through a zero character width and one through the one-byte
// limit. Pieces of length 0 would never get through the text, so the line is sent whole.
TEST(Email, AFontWithoutWidthPrintsOnePiece) {
    // 3072 / 12 is 256 characters, which the one-byte width reads as 0.
    for (sim::FontInfo font : {sim::FontInfo{576, 0, 24}, sim::FontInfo{3072, 12, 24}}) {
        EmailBench bench(kindZero(0, font));
        classic_interface& ci = bench.ci;
        ci.Set_EmailAddress("shop@example.ru");
        ASSERT_EQ(ci.FNSendSenderEmail(), 0) << ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.printed(), std::vector<Bytes>{cp1251(kSenderLabel + "shop@example.ru")});
    }
}

TEST(Email, AFailedPrintEndsTheMethodWithTheTextRestored) {
    EmailBench bench(kindZero(0, {576, 24, 24}));
    // Shared so that copies of the handler count on the same number.
    auto calls = std::make_shared<int>(0);
    bench.device.setCommand(0x17,
                            {true, 41, [calls](const sim::CommandRequest& r, sim::DeviceState&) {
                                 if (++*calls == 2) return sim::Answer{0x50, {}};
                                 return sim::Answer{0, {r.operatorNumber}};
                             }});
    classic_interface& ci = bench.ci;
    ci.Set_StringForPrinting("before");
    ci.Set_EmailAddress("очень.длинный.адрес@example.ru");
    EXPECT_EQ(ci.FNSendSenderEmail(), 0x50);
    // The text needs three pieces. The second fails, the third is not tried, and the method
    // returns the device's code 0x50.
    EXPECT_EQ(bench.sent(0x17).size(), 2u);
    EXPECT_EQ(ci.Get_StringForPrinting(), "before");
}

// cp1251 has a euro sign but cp866 does not, so a form fit for the printed line is not enough. The
// refusal comes before the settings are read or the tag is sent.
TEST(Email, AnAddressWithoutACp866FormIsRefusedUnsent) {
    EmailBench bench(kindZero(0));
    classic_interface& ci = bench.ci;
    ci.Set_CustomerEmail("a€@b.ru");
    EXPECT_EQ(ci.FNSendCustomerEmail(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property CustomerEmail");
    EXPECT_TRUE(bench.device.requests().empty());
}

}  // namespace notifications_test
}  // namespace vestra

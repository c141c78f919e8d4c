// Marking commands end to end against the simulator over TCP in V1 and V2: the request bytes,
// the check result with its optional server fields, a code checked, bound and accepted, a
// notification read out in blocks and confirmed, refusals and short answers.
#include "commands/marking_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "protocol/exceptions.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra {
namespace marking_commands_test {

using namespace test::family;

// A password command's request with the facade's default password 1.
Bytes request(std::uint8_t low, const Bytes& after = {}) {
    // The password travels as four bytes, least significant first, so 1 becomes 01 00 00 00.
    // `after` holds the command's own fields.
    return concat({0xFF, low, 0x01, 0x00, 0x00, 0x00}, after);
}

// Copies the chars unconverted, so it fits only text whose bytes are already those expected on the
// wire.
Bytes ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Its length appears as 0x1F in the expected requests.
const std::string kCode31 = "0104600439931256214Qnh'ZC1CGKCF";  // 31 bytes
// Twenty characters, hence the length byte 0x14 in the AssignMark rows.
const std::string kCode20 = "01234567890123456789";

// Covers the check fields that checkMarkingItem and assignMark answers share. The error and code
// are left out because the harness compares those itself, and a refusal does set them.
bool checkAtDefaults(const MarkingCheckResult& r) {
    return r.localResult == 0 && r.localError == 0 && r.markingType2 == 0 &&
           r.serverFieldCount == 0 && r.serverError == 0 && r.serverStatus == 0 &&
           r.serverData.empty();
}

// Sixteen different bytes, so a swapped or lost one shows in the request. FsServices also uses
// them as the value the device expects.
const AuthorizeToFnCommand::AuthData kAuth{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                           0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

// Each row gives a name, the simulator's key, the answer's field length, the call and the expected
// request. A field length of 0 keeps a row out of the short-answer check, since there is no byte
// to take away. No row names a setup, so all run on a default device whose refusal carries 200
// bytes of 0xAA; a field wrongly read from it would not be zero.
const std::vector<MethodCase> kMethods{
    {"CheckMarkingItem", 0xFF61, 4,
     [](NativeFiscalPrinter& p) {
         // The empty TLV still sends its length byte: 01 00 are the first two arguments, 1F the
         // code's 31 bytes, 00 the TLV's size, then the code.
         const auto r = p.checkMarkingItem(1, 0, ascii(kCode31), {});
         return outcome(r, checkAtDefaults(r));
     },
     request(0x61, concat({0x01, 0x00, 0x1F, 0x00}, ascii(kCode31)))},
    {"CheckMarkingItemWithTlv", 0xFF61, 4,
     [](NativeFiscalPrinter& p) {
         // Both lengths come before either body: 02 01 are the arguments, 02 and 05 the sizes of
         // code and TLV, then 30 31 and the five TLV bytes.
         const auto r = p.checkMarkingItem(2, 1, {0x30, 0x31}, {0x0E, 0x04, 0x01, 0x00, 0x07});
         return outcome(r, checkAtDefaults(r));
     },
     request(0x61, {0x02, 0x01, 0x02, 0x05, 0x30, 0x31, 0x0E, 0x04, 0x01, 0x00, 0x07})},
    {"GetFNFreeMemory", 0xFF63, 8,
     [](NativeFiscalPrinter& p) {
         // Eight answer bytes: two four-byte numbers.
         const auto r = p.getFNFreeMemory();
         return outcome(r, r.firstResource == 0 && r.secondResource == 0);
     },
     request(0x63)},
    {"GetFNRandomSequence", 0xFF65, 16,
     [](NativeFiscalPrinter& p) {
         const auto r = p.getFNRandomSequence();
         return outcome(r, r.randomSequence == std::array<std::uint8_t, 16>{});
     },
     request(0x65)},
    {"AuthorizeToFn", 0xFF66, 0,
     [](NativeFiscalPrinter& p) { return outcome(p.authorizeToFn(kAuth), true); },
     request(0x66, Bytes(kAuth.begin(), kAuth.end()))},
    {"AssignMark", 0xFF67, 3,
     [](NativeFiscalPrinter& p) {
         // The 3 answer bytes are the part that must be present: two for markingType and one for
         // markingTypeEx. The check block after them is optional and not counted.
         const auto r = p.assignMark(kCode20, false);
         return outcome(r, r.markingType == 0 && r.markingTypeEx == 0 && !r.hasCheckResult &&
                               checkAtDefaults(r));
     },
     request(0x67, concat({0x14}, ascii(kCode20)))},
    {"AssignMarkWithOsuSign", 0xFF67, 3,
     [](NativeFiscalPrinter& p) {
         // With the flag set, FF 00 00 00 follows the code. The length byte stays 0x14, so it
         // counts the code alone.
         const auto r = p.assignMark(kCode20, true);
         return outcome(r, r.markingType == 0 && !r.hasCheckResult);
     },
     request(0x67, concat(concat({0x14}, ascii(kCode20)), {0xFF, 0x00, 0x00, 0x00}))},
    // The code travels in cp1251: a Cyrillic letter is one byte.
    {"AssignMarkCyrillic", 0xFF67, 3,
     [](NativeFiscalPrinter& p) {
         // D0 96 in UTF-8 becomes the single byte C6, so the length is 2, not 3. The literal is
         // split because "\x961" would be read as one hex escape that swallows the digit.
         return outcome(p.assignMark("\xD0\x96"
                                     "1",
                                     false),
                        true);
     },
     request(0x67, {0x02, 0xC6, 0x31})},
    {"GetMarkingItemsNotificationsExchangeState", 0xFF68, 13,
     [](NativeFiscalPrinter& p) {
         // Thirteen bytes: state 1, queue size 2, current number 4, date and time 5, fill percent
         // 1.
         const auto r = p.getMarkingItemsNotificationsExchangeState();
         return outcome(r, r.state == 0 && r.queueSize == 0 && r.currentNumber == 0 &&
                               r.currentDateTime == std::array<std::uint8_t, 5>{} &&
                               r.fillPercent == 0);
     },
     request(0x68)},
    {"AcceptOrDeclineMarkingCode", 0xFF69, 1,
     [](NativeFiscalPrinter& p) {
         const auto r = p.acceptOrDeclineMarkingCode(2);
         return outcome(r, r.answerByte == 0);
     },
     request(0x69, {0x02})},
    {"GetMarkingCheckState", 0xFF70, 8,
     [](NativeFiscalPrinter& p) {
         // Six single bytes, then a two-byte notificationCount, make the 8.
         const auto r = p.getMarkingCheckState();
         return outcome(r, r.checkState == 0 && r.notificationState == 0 && r.commandFlags == 0 &&
                               r.savedResults == 0 && r.codesInNotification == 0 &&
                               r.storageLevel == 0 && r.notificationCount == 0);
     },
     request(0x70)},
    {"BeginMarkingCodeNotificationLoading", 0xFF71, 8,
     [](NativeFiscalPrinter& p) {
         // Two bytes of count, four of number and two of size make the 8.
         const auto r = p.beginMarkingCodeNotificationLoading();
         return outcome(
             r, r.notificationCount == 0 && r.notificationNumber == 0 && r.notificationSize == 0);
     },
     request(0x71)},
    // Its full length depends on blockSize; the short block has its own test.
    {"ReadNotificationBlock", 0xFF72, 0,
     [](NativeFiscalPrinter& p) {
         const auto r = p.readNotificationBlock();
         return outcome(r, r.notificationNumber == 0 && r.notificationSize == 0 && r.offset == 0 &&
                               r.blockSize == 0 && r.block.empty());
     },
     request(0x72)},
    {"ConfirmNotificationRead", 0xFF73, 0,
     [](NativeFiscalPrinter& p) {
         // Both numbers go least significant byte first: 0x01020304 as 04 03 02 01, then 0xABCD as
         // CD AB. The answer has no fields, so there are no defaults to compare.
         return outcome(p.confirmNotificationRead(0x01020304, 0xABCD), true);
     },
     request(0x73, {0x04, 0x03, 0x02, 0x01, 0xCD, 0xAB})},
};

// A row with an empty request would be skipped here without a failure, so a new row needs its
// bytes filled in.
VESTRA_FAMILY_REQUESTS(Marking, requestCases(kMethods));
// Runs every row through FamilyMethod, and those with a non-zero field length through
// FamilyFixedLayout as well.
VESTRA_FAMILY_METHODS(Marking, kMethods);

// Each call must end in -9, returned or thrown, with nothing sent. The two text rows differ: E4 B8
// AD is valid UTF-8 for a character cp1251 lacks, while C3 alone is a lead byte with no
// continuation.
const std::vector<RefusalCase> kRefusals{
    // A one-byte length cannot say 256.
    {"CheckedCodeOf256Bytes",
     [](NativeFiscalPrinter& p) { return p.checkMarkingItem(1, 0, Bytes(256, '1'), {}).error; }},
    {"CheckTlvOf256Bytes",
     [](NativeFiscalPrinter& p) { return p.checkMarkingItem(1, 0, {'1'}, Bytes(256, 0)).error; }},
    {"AssignedCodeOf256Bytes",
     [](NativeFiscalPrinter& p) { return p.assignMark(std::string(256, '1'), false).error; }},
    {"AssignedCodeWithoutCp1251Form",
     [](NativeFiscalPrinter& p) { return p.assignMark("01\xE4\xB8\xAD", false).error; }},
    {"AssignedCodeInvalidUtf8",
     [](NativeFiscalPrinter& p) { return p.assignMark("01\xC3", true).error; }},
};

VESTRA_FAMILY_REFUSALS(Marking, kRefusals);

// ---- Answers --------------------------------------------------------------------------------

Bytes pattern(std::size_t n, std::uint8_t first) {
    Bytes b(n);
    // Consecutive values make a lost, repeated or misplaced block visible: pattern(70, 1) is 1 to
    // 70 and pattern(5, 9) is 9 to 13.
    std::iota(b.begin(), b.end(), first);
    return b;
}

// The starting device of both suites below. The sessions depend on these exact values, so a change
// here must be carried into their expectations.
sim::DeviceState markingState() {
    sim::DeviceState s;
    // Local result 0F, local error 00, marking type 05, three server fields: error 00, status 01
    // and data 2C 08.
    s.marking.checkResult = {0x0F, 0x00, 0x05, 0x03, 0x00, 0x01, 0x2C, 0x08};
    // Splits the 70-byte notification into blocks of 32, 32 and 6.
    s.marking.notificationBlock = 32;
    // Number, date and time, body and checksum. Being first in the queue, 77 is the current
    // notification until it is confirmed.
    s.marking.notifications.push_back(
        sim::MarkingNotification{77, {25, 3, 4, 9, 15}, pattern(70, 1), 0xBEEF});
    s.marking.notifications.push_back(
        sim::MarkingNotification{78, {25, 3, 4, 9, 20}, pattern(5, 9), 0x1234});
    return s;
}

using MarkingAnswer = OnDevice<markingState>;

// The server fields of a check result are present by their count and the server's error.
TEST_P(MarkingAnswer, CheckResultServerFields) {
    struct Case {
        const char* name;
        Bytes data;
        std::uint8_t serverError;
        std::uint8_t serverStatus;
        Bytes serverData;
    };
    // Four fixed bytes come first, the last being the field count; then server error, status and
    // data. The status is taken after error 00 or 20, the data only after 00. In
    // StopsAfterOtherError the 07 is therefore left unread and the status stays 0.
    const std::vector<Case> cases{
        {"NoServerFields", {0x00, 0x00, 0x05, 0x00}, 0, 0, {}},
        {"StatusAfterError20", {0x01, 0x00, 0x05, 0x02, 0x20, 0x07}, 0x20, 7, {}},
        {"NoDataAfterError20", {0x01, 0x00, 0x05, 0x03, 0x20, 0x07, 0x0A, 0x0B}, 0x20, 7, {}},
        {"DataAfterError00", {0x01, 0x00, 0x05, 0x03, 0x00, 0x07, 0x0A, 0x0B}, 0, 7, {0x0A, 0x0B}},
        {"NoDataBytesLeft", {0x01, 0x00, 0x05, 0x03, 0x00, 0x07}, 0, 7, {}},
        {"StopsAfterOtherError", {0x01, 0x00, 0x05, 0x02, 0x05, 0x07}, 5, 0, {}},
        // Server fields the count announces but the answer lacks stay 0.
        {"AnnouncedFieldsMissing", {0x01, 0x00, 0x05, 0x03}, 0, 0, {}},
        {"AnnouncedStatusMissing", {0x01, 0x00, 0x05, 0x03, 0x20}, 0x20, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row replaces the answer for the same key, so all rows share one connection.
        answer(0xFF61, c.data);
        const auto r = printer.checkMarkingItem(1, 0, {'1'}, {});
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.code, 0xFF61);
        EXPECT_EQ(r.localResult, c.data[0]);
        EXPECT_EQ(r.localError, 0);
        EXPECT_EQ(r.markingType2, 5);
        // The count is reported as announced, even when the fields are absent:
        // AnnouncedFieldsMissing still gives 3.
        EXPECT_EQ(r.serverFieldCount, c.data[3]);
        EXPECT_EQ(r.serverError, c.serverError);
        EXPECT_EQ(r.serverStatus, c.serverStatus);
        EXPECT_EQ(r.serverData, c.serverData);
    }
}

// The marking type is read least significant byte first; the check block follows only when
// its four fixed bytes are there.
TEST_P(MarkingAnswer, AssignMarkAnswer) {
    struct Case {
        const char* name;
        Bytes data;
        bool hasCheckResult;
        std::uint8_t markingType2;
    };
    // 00 01 is the type and 02 markingTypeEx. Three further bytes are one short of a check block,
    // and the answer is still accepted with those bytes ignored.
    const std::vector<Case> cases{
        {"TypeOnly", {0x00, 0x01, 0x02}, false, 0},
        {"WithCheckBlock", {0x00, 0x01, 0x02, 0x00, 0x00, 0x05, 0x00}, true, 5},
        {"ThreeBytesAreNoBlock", {0x00, 0x01, 0x02, 0x00, 0x00, 0x05}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(0xFF67, c.data);
        const auto r = printer.assignMark(kCode20, false);
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.markingType, 0x0100);
        EXPECT_EQ(r.markingTypeEx, 2);
        EXPECT_EQ(r.hasCheckResult, c.hasCheckResult);
        EXPECT_EQ(r.markingType2, c.markingType2);
        EXPECT_EQ(r.serverFieldCount, 0);
    }
}

TEST_P(MarkingAnswer, NotificationBlocks) {
    // A ten-byte header with no block: number 0x01020304, size 64 00 = 100, offset 10 00 = 16,
    // blockSize 0. An empty block is a valid answer.
    answer(0xFF72, {0x04, 0x03, 0x02, 0x01, 0x64, 0x00, 0x10, 0x00, 0x00, 0x00});
    const auto empty = printer.readNotificationBlock();
    ASSERT_EQ(empty.error, 0);
    EXPECT_EQ(empty.notificationNumber, 0x01020304u);
    EXPECT_EQ(empty.notificationSize, 100);
    EXPECT_EQ(empty.offset, 16);
    EXPECT_EQ(empty.blockSize, 0);
    EXPECT_TRUE(empty.block.empty());

    // blockSize 100 with 99 bytes after the header.
    answer(0xFF72, concat({0x01, 0, 0, 0, 0x64, 0x00, 0x00, 0x00, 0x64, 0x00}, Bytes(99, 7)));
    // A block shorter than its blockSize is thrown as an exception, not returned in `error`. The
    // next call on the same printer must still work.
    EXPECT_THROW(printer.readNotificationBlock(), OutOfRangeException);
    answer(0xFF72, concat({0x01, 0, 0, 0, 0x64, 0x00, 0x00, 0x00, 0x64, 0x00}, Bytes(100, 7)));
    const auto full = printer.readNotificationBlock();
    ASSERT_EQ(full.error, 0);
    EXPECT_EQ(full.block, Bytes(100, 7));
}

TEST_P(MarkingAnswer, FixedLayouts) {
    // Mostly different values, so that exchanged fields are noticed. The last two bytes, 05 01,
    // form 0x0105.
    answer(0xFF70, {0x02, 0x01, 0x21, 0x03, 0x04, 0x01, 0x05, 0x01});
    const auto state = printer.getMarkingCheckState();
    ASSERT_EQ(state.error, 0);
    EXPECT_EQ(state.checkState, 2);
    EXPECT_EQ(state.notificationState, 1);
    EXPECT_EQ(state.commandFlags, 0x21);  // B1 and B7 with additional code 1
    EXPECT_EQ(state.savedResults, 3);
    EXPECT_EQ(state.codesInNotification, 4);
    EXPECT_EQ(state.storageLevel, 1);
    EXPECT_EQ(state.notificationCount, 0x0105);

    // This answer has 14 bytes where the layout needs 13. The trailing EE must be ignored, not end
    // up in fillPercent or cause a failure.
    answer(0xFF68, {0x01, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 25, 2, 1, 12, 30, 0x2A, 0xEE});
    const auto exchange = printer.getMarkingItemsNotificationsExchangeState();
    ASSERT_EQ(exchange.error, 0);
    EXPECT_EQ(exchange.state, 1);
    EXPECT_EQ(exchange.queueSize, 0x0102);
    EXPECT_EQ(exchange.currentNumber, 0x01020304u);
    EXPECT_EQ(exchange.currentDateTime, (std::array<std::uint8_t, 5>{25, 2, 1, 12, 30}));
    EXPECT_EQ(exchange.fillPercent, 0x2A);

    answer(0xFF63, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    const auto memory = printer.getFNFreeMemory();
    EXPECT_EQ(memory.firstResource, 0x04030201u);
    EXPECT_EQ(memory.secondResource, 0x08070605u);

    // 2C 01 is 0x012C, or 300.
    answer(0xFF71, {0x03, 0x00, 0x09, 0x00, 0x00, 0x00, 0x2C, 0x01});
    const auto loading = printer.beginMarkingCodeNotificationLoading();
    EXPECT_EQ(loading.notificationCount, 3);
    EXPECT_EQ(loading.notificationNumber, 9u);
    EXPECT_EQ(loading.notificationSize, 300);
}

INSTANTIATE_TEST_SUITE_P(Tcp, MarkingAnswer, kProtocols, protocolName);

// ---- Sessions against the simulated FS --------------------------------------------------------

using MarkingSession = OnDevice<markingState>;

// The steps build on each other: the check fills the device's buffer, assigning reports that
// check, accepting stores the code. Their order cannot change.
TEST_P(MarkingSession, CodeCheckedAssignedAndAccepted) {
    const auto check = printer.checkMarkingItem(1, 0, ascii(kCode31), {});
    ASSERT_EQ(check.error, 0);
    EXPECT_EQ(check.localResult, 0x0F);
    EXPECT_EQ(check.serverStatus, 1);
    EXPECT_EQ(check.serverData, (Bytes{0x2C, 0x08}));
    EXPECT_EQ(bench.device.state().marking.checkedCode, ascii(kCode31));
    // 2 after a check; it falls to 1 once the code is accepted below.
    EXPECT_EQ(printer.getMarkingCheckState().checkState, 2);

    const auto assigned = printer.assignMark(kCode31, true);
    ASSERT_EQ(assigned.error, 0);
    EXPECT_EQ(assigned.markingType, 0x0500);  // 5 once its bytes are swapped
    // The check block is present here because the same code was checked just before.
    EXPECT_TRUE(assigned.hasCheckResult);
    EXPECT_EQ(assigned.serverData, (Bytes{0x2C, 0x08}));
    EXPECT_TRUE(bench.device.state().marking.assignedOsuSign);

    const auto accepted = printer.acceptOrDeclineMarkingCode(1);
    ASSERT_EQ(accepted.error, 0);
    const auto state = printer.getMarkingCheckState();
    EXPECT_EQ(state.checkState, 1);
    EXPECT_EQ(state.savedResults, 1);
    EXPECT_EQ(bench.device.state().marking.acceptedCodes, std::vector<Bytes>{ascii(kCode31)});

    // Nothing checked any more: accepting again is refused; clearing empties the buffer.
    EXPECT_EQ(printer.acceptOrDeclineMarkingCode(1).error, 0x09);
    // Argument 2 succeeds even with no checked code waiting, unlike argument 1.
    EXPECT_EQ(printer.acceptOrDeclineMarkingCode(2).error, 0);
    EXPECT_TRUE(bench.device.state().marking.acceptedCodes.empty());
}

TEST_P(MarkingSession, NotificationReadInBlocksAndConfirmed) {
    const auto before = printer.getMarkingItemsNotificationsExchangeState();
    ASSERT_EQ(before.error, 0);
    EXPECT_EQ(before.state, 0);
    EXPECT_EQ(before.queueSize, 2);
    EXPECT_EQ(before.currentNumber, 77u);
    EXPECT_EQ(before.currentDateTime, (std::array<std::uint8_t, 5>{25, 3, 4, 9, 15}));

    const auto head = printer.beginMarkingCodeNotificationLoading();
    ASSERT_EQ(head.error, 0);
    EXPECT_EQ(head.notificationCount, 2);
    EXPECT_EQ(head.notificationNumber, 77u);
    // ASSERT, because the reading loop below uses this size as its end.
    ASSERT_EQ(head.notificationSize, 70);

    Bytes read;
    std::vector<std::uint16_t> offsets;
    // The call takes no offset: the device moves on by itself after each block. The ASSERT on the
    // error also stops the loop if a read is refused, as nothing would then be added to `read`.
    while (read.size() < head.notificationSize) {
        const auto block = printer.readNotificationBlock();
        ASSERT_EQ(block.error, 0);
        EXPECT_EQ(block.notificationNumber, 77u);
        EXPECT_EQ(block.blockSize, block.block.size());
        offsets.push_back(block.offset);
        read = concat(read, block.block);
    }
    // 70 bytes in blocks of 32 start at 0, 32 and 64, the last holding 6 bytes.
    EXPECT_EQ(offsets, (std::vector<std::uint16_t>{0, 32, 64}));
    EXPECT_EQ(read, pattern(70, 1));
    // The state went from 0 to 2 by reading alone, before any confirmation.
    EXPECT_EQ(printer.getMarkingItemsNotificationsExchangeState().state, 2);

    // A wrong checksum leaves the notification in the FS; the right one removes it.
    EXPECT_EQ(printer.confirmNotificationRead(77, 0xBEEE).error, 0x09);
    EXPECT_EQ(printer.confirmNotificationRead(77, 0xBEEF).error, 0);
    const auto after = printer.getMarkingItemsNotificationsExchangeState();
    EXPECT_EQ(after.queueSize, 1);
    // Removing 77 makes the next one in the queue current.
    EXPECT_EQ(after.currentNumber, 78u);
    EXPECT_EQ(printer.getMarkingCheckState().notificationCount, 1);
}

TEST_P(MarkingSession, FsServices) {
    const auto memory = printer.getFNFreeMemory();
    ASSERT_EQ(memory.error, 0);
    // markingState does not set these amounts; they are the simulator's own starting values.
    EXPECT_EQ(memory.firstResource, 100000u);
    EXPECT_EQ(memory.secondResource, 2000u);
    const auto random = printer.getFNRandomSequence();
    ASSERT_EQ(random.error, 0);
    EXPECT_EQ(random.randomSequence, bench.device.state().marking.randomSequence);

    // The expected value is set on the running device, since markingState leaves it alone.
    bench.device.updateState([](sim::DeviceState& s) { s.marking.expectedAuth = kAuth; });
    auto wrong = kAuth;
    // Flips one bit of the last byte, AF to AE, so a comparison that stopped early would accept
    // it.
    wrong[15] ^= 1;
    EXPECT_EQ(printer.authorizeToFn(wrong).error, 0x09);
    EXPECT_FALSE(bench.device.state().marking.authorized);
    EXPECT_EQ(printer.authorizeToFn(kAuth).error, 0);
    EXPECT_TRUE(bench.device.state().marking.authorized);
}

INSTANTIATE_TEST_SUITE_P(Tcp, MarkingSession, kProtocols, protocolName);

}  // namespace marking_commands_test
}  // namespace vestra

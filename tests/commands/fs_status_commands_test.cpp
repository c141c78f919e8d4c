// Fiscal storage status commands: the answer readers on hand-made answers, then every facade
// method end to end against the simulator over TCP in V1 and V2.
#include "commands/fs_status_commands.hpp"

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
namespace fs_status_commands_test {

using namespace test::family;
using DateTime = std::array<std::uint8_t, 5>;

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads `data` after an FF xx 00 head with R's reader.
template <class R>
R readAnswer(std::uint16_t code, const Bytes& data) {
    // The cast keeps the low byte of the code, so 0xFF40 gives the head FF 40 00. The third byte
    // is the error code: 0 makes the reader go on to the fields.
    Bytes answer = concat({0xFF, static_cast<std::uint8_t>(code), 0x00}, data);
    ByteStream stream(answer);
    stream.setReadPosition(0);
    R response;
    // The return value is left unused: the tests check the fields, and data that is too short
    // raises an exception that passes through here to the caller.
    R::fillFields(stream, code, response);
    return response;
}

// ---- Readers --------------------------------------------------------------------------------

TEST(FsNumberReader, CutsTrailingWhiteSpaceAtTheFirstZeroByte) {
    struct Case {
        Bytes field;  // 16 bytes
        std::string fsNumber;
    };
    // The zero byte is looked for first and the white space cut after it: in "12 ", zero,
    // "456789012345" the text ends as "12 " and only then loses its blank. A field filled to all
    // 16 bytes needs no zero byte.
    const std::vector<Case> cases{
        {concat(textBytes("99990789000012"), {' ', 0x00}), "99990789000012"},
        {textBytes("9999078900001234"), "9999078900001234"},
        {concat(textBytes("123\t\r\n\v\f"), Bytes(8, ' ')), "123"},
        // What follows the first zero byte is not part of the text.
        {concat(textBytes("12 "), concat({0x00}, textBytes("456789012345"))), "12"},
        {Bytes(16, 0x00), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fsNumber);
        // A row of another length would shift the fields after the number, so it stops the test
        // before misleading failures pile up.
        ASSERT_EQ(c.field.size(), 16u);
        EXPECT_EQ(readAnswer<GetFsNumberCommandFields>(0xFF02, c.field).fsNumber, c.fsNumber);
        // The same field is read a second time inside the status answer, behind 10 bytes of other
        // fields. The document number after it proves that the reader moves on by 16 bytes even
        // where the text ends early.
        const auto status = readAnswer<GetFsStatusCommandFields>(
            0xFF01, concat(concat(Bytes(10, 0), c.field), {0x01, 0x02, 0x03, 0x04}));
        EXPECT_EQ(status.fsNumber, c.fsNumber);
        EXPECT_EQ(status.lastDocumentNumber, 0x04030201u);
    }
}

TEST(FsVersionReader, KeepsTrailingBlanks) {
    // The text is 9 characters and 7 blanks, which fill its 16 bytes, so the debug byte comes
    // right after it. Unlike the storage number, the version is returned with its blanks.
    const auto r = readAnswer<GetFsVersionInfoCommandFields>(
        0xFF04, concat(textBytes("fn v.2.13       "), {0x01}));
    EXPECT_EQ(r.version, "fn v.2.13       ");
    EXPECT_EQ(r.isDebug, 1);
}

TEST(FsReaders, FieldsAtTheirOffsets) {
    // The date is three plain binary bytes, not packed decimal: 1A 0C 1F is 26, 12, 31. The two
    // registration counts take one byte each.
    const auto duration =
        readAnswer<GetFsDurationCommandFields>(0xFF03, {0x1A, 0x0C, 0x1F, 0x05, 0x01});
    EXPECT_EQ(duration.endOfLife, (std::array<std::uint8_t, 3>{26, 12, 31}));
    EXPECT_EQ(duration.registrationsLeft, 5);
    EXPECT_EQ(duration.registrationsCount, 1);

    // Numbers of more than one byte arrive low byte first: 02 01 is 0x0102 and 78 56 34 12 is
    // 0x12345678. Date and time are five single bytes, kept in order. The whole is 1 + 1 + 2 + 4 +
    // 5 = 13 bytes.
    const auto exchange = readAnswer<GetInfoExchangeStatusCommandFields>(
        0xFF39, {0x05, 0x01, 0x02, 0x01, 0x78, 0x56, 0x34, 0x12, 25, 2, 1, 12, 30});
    EXPECT_EQ(exchange.exchangeStatus, 0x05);  // connected, waiting for the OFD's answer
    EXPECT_EQ(exchange.messageReadingState, 1);
    EXPECT_EQ(exchange.messageCount, 0x0102);
    EXPECT_EQ(exchange.firstDocumentNumber, 0x12345678u);
    EXPECT_EQ(exchange.firstDocumentDateTime, (DateTime{25, 2, 1, 12, 30}));

    const auto session =
        readAnswer<GetSessionParametrsCommandFields>(0xFF40, {0x01, 0x34, 0x12, 0x02, 0x01});
    EXPECT_EQ(session.sessionState, 1);
    EXPECT_EQ(session.sessionNumber, 0x1234);
    EXPECT_EQ(session.receiptNumber, 0x0102);

    // Five single bytes, five of date and time, 16 of storage number and 4 of document number make
    // 30. The five single bytes all differ, so two swapped fields would show.
    const auto status = readAnswer<GetFsStatusCommandFields>(
        0xFF01, concat({0x03, 0x04, 0x05, 0x01, 0x08, 25, 2, 1, 12, 30},
                       concat(Bytes(16, '7'), {0x2A, 0x00, 0x00, 0x00})));
    EXPECT_EQ(status.lifeState, 3);
    EXPECT_EQ(status.currentDocument, 4);
    EXPECT_EQ(status.documentData, 5);
    EXPECT_EQ(status.sessionState, 1);
    EXPECT_EQ(status.warningFlags, 8);
    EXPECT_EQ(status.dateTime, (DateTime{25, 2, 1, 12, 30}));
    EXPECT_EQ(status.fsNumber, std::string(16, '7'));
    EXPECT_EQ(status.lastDocumentNumber, 42u);
}

// Session parameters cut after the session number: the receipt number is beyond the end.
TEST(FsReaders, SessionParametersCutBeforeTheReceiptNumberAreOutOfRange) {
    // Three of five bytes: the state and the session number can be read, the two bytes of the
    // receipt number cannot, and the reader throws rather than leaving it at 0.
    EXPECT_THROW(readAnswer<GetSessionParametrsCommandFields>(0xFF40, {0x01, 0x02, 0x00}),
                 OutOfRangeException);
}

// ---- End to end -------------------------------------------------------------------------------

sim::FsRegistration longRegistration() {
    // reasonCode is not set here, since a long-form registration gives its reason in
    // extendedReasonCode. The mark 0xCAFEBABE has its top bit set and so covers the upper half of
    // the 32-bit range.
    sim::FsRegistration r;
    r.dateTime = {25, 3, 4, 5, 6};
    r.inn = "500100732259";
    r.rnm = "00000000010203040506";
    r.taxCode = 0x21;
    r.workMode = 0x02;
    r.fdNumber = 77;
    r.fiscalMark = 0xCAFEBABE;
    r.longForm = true;
    r.workModeExt = 0x0C;
    r.innOfd = "7704211201";
    r.extendedReasonCode = 0x00010002;
    return r;
}

// A state whose every answered field differs from the response defaults.
sim::DeviceState richState() {
    sim::DeviceState s;
    sim::FsState& fs = s.fs;
    fs.lifeState = 0x0B;
    fs.currentDocument = 0x02;
    fs.documentData = 0x01;
    fs.sessionState = 0x01;
    fs.warningFlags = 0x05;
    fs.dateTime = {25, 12, 31, 23, 59};
    // The number ends in a blank that the reader cuts off, while the version below ends in blanks
    // that it keeps; the end-to-end test expects both results.
    fs.fsNumber = "99990789000012 ";
    fs.lastDocumentNumber = 0x01020304;
    fs.endOfLife = {27, 6, 30};
    fs.registrationsLeft = 9;
    fs.version = "fs-sim 2.13  ";
    fs.isDebug = 1;
    sim::FsRegistration first;
    first.reasonCode = 4;
    // Order matters: registration number n is element n - 1, and the last element is the one
    // getFsFiscalResults() answers with. The first is a default short form apart from its reason.
    fs.registrations = {first, longRegistration()};
    fs.exchangeStatus = 0x05;
    fs.messageReadingState = 1;
    fs.messageCount = 0x0102;
    fs.firstDocumentNumber = 40;
    fs.firstDocumentDateTime = {25, 12, 30, 8, 15};
    fs.unconfirmedCount = 3;
    fs.sessionNumber = 0x0123;
    fs.receiptNumber = 17;
    return s;
}

void expectRegistration(const FsFiscalResultsResponse& r, const sim::FsRegistration& f) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on with
    // its next check.
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.dateTime, f.dateTime);
    EXPECT_EQ(r.inn, f.inn);
    EXPECT_EQ(r.rnm, f.rnm);
    EXPECT_EQ(r.taxCode, f.taxCode);
    EXPECT_EQ(r.workMode, f.workMode);
    // The long form has no short reason code, so the response must keep 0 there whatever
    // f.reasonCode holds.
    EXPECT_EQ(r.reasonCode, f.longForm ? 0 : f.reasonCode);
    EXPECT_EQ(r.fdNumber, f.fdNumber);
    EXPECT_EQ(r.fiscalMark, f.fiscalMark);
    EXPECT_EQ(r.isFfd12, f.longForm);
    EXPECT_EQ(r.workModeExt, f.workModeExt);
    EXPECT_EQ(r.innOfd, f.innOfd);
    EXPECT_EQ(r.extendedReasonCode, f.extendedReasonCode);
}

class FsStatusEndToEnd : public OnDevice<richState> {
  protected:
    // A copy taken when the fixture is built, after the base class has set the device up. It stays
    // as it was if a test later changes the device.
    const sim::FsState fs = bench.device.state().fs;
};

TEST_P(FsStatusEndToEnd, StatusNumberDurationVersion) {
    const auto status = printer.getFsStatus();
    ASSERT_EQ(status.error, 0);
    EXPECT_EQ(status.code, 0xFF01);
    EXPECT_EQ(status.lifeState, fs.lifeState);
    EXPECT_EQ(status.currentDocument, fs.currentDocument);
    EXPECT_EQ(status.documentData, fs.documentData);
    EXPECT_EQ(status.sessionState, fs.sessionState);
    EXPECT_EQ(status.warningFlags, fs.warningFlags);
    EXPECT_EQ(status.dateTime, fs.dateTime);
    EXPECT_EQ(status.fsNumber, "99990789000012");
    EXPECT_EQ(status.lastDocumentNumber, fs.lastDocumentNumber);

    const auto number = printer.getFsNumber();
    ASSERT_EQ(number.error, 0);
    EXPECT_EQ(number.code, 0xFF02);
    EXPECT_EQ(number.fsNumber, "99990789000012");

    const auto duration = printer.getFsDuration();
    ASSERT_EQ(duration.error, 0);
    EXPECT_EQ(duration.endOfLife, fs.endOfLife);
    EXPECT_EQ(duration.registrationsLeft, fs.registrationsLeft);
    // richState() sets no such count: the 2 follows from the two registrations stored there.
    EXPECT_EQ(duration.registrationsCount, 2);

    const auto version = printer.getFsVersionInfo();
    ASSERT_EQ(version.error, 0);
    EXPECT_EQ(version.version, fs.version);
    EXPECT_EQ(version.isDebug, 1);
}

TEST_P(FsStatusEndToEnd, RegistrationsShortAndLongForm) {
    const auto last = printer.getFsFiscalResults();
    EXPECT_EQ(last.code, 0xFF09);
    expectRegistration(last, fs.registrations[1]);
    // Numbers start at 1, hence the n - 1. The loop covers the short form (1) and the long form
    // (2); 3 has no registration and gives 0x33.
    for (std::uint8_t n = 1; n <= fs.registrations.size(); ++n) {
        SCOPED_TRACE(int(n));
        const auto r = printer.getFsFiscalResults2(n);
        EXPECT_EQ(r.code, 0xFF4C);
        expectRegistration(r, fs.registrations[n - 1]);
    }
    EXPECT_EQ(printer.getFsFiscalResults2(3).error, 0x33);
}

TEST_P(FsStatusEndToEnd, ExchangeAndSession) {
    const auto exchange = printer.getInfoExchangeStatus();
    ASSERT_EQ(exchange.error, 0);
    EXPECT_EQ(exchange.code, 0xFF39);
    EXPECT_EQ(exchange.exchangeStatus, fs.exchangeStatus);
    EXPECT_EQ(exchange.messageReadingState, fs.messageReadingState);
    EXPECT_EQ(exchange.messageCount, fs.messageCount);
    EXPECT_EQ(exchange.firstDocumentNumber, fs.firstDocumentNumber);
    EXPECT_EQ(exchange.firstDocumentDateTime, fs.firstDocumentDateTime);

    const auto unconfirmed = printer.getFdWithoutTicketCount();
    ASSERT_EQ(unconfirmed.error, 0);
    EXPECT_EQ(unconfirmed.unconfirmedCount, fs.unconfirmedCount);

    const auto session = printer.getSessionParametrs();
    ASSERT_EQ(session.error, 0);
    EXPECT_EQ(session.code, 0xFF40);
    EXPECT_EQ(session.sessionState, fs.sessionState);
    EXPECT_EQ(session.sessionNumber, fs.sessionNumber);
    EXPECT_EQ(session.receiptNumber, fs.receiptNumber);
}

// True while no registration answer has been read into r: after a refusal these fields must still
// be as they were constructed.
bool registrationAtDefaults(const FsFiscalResultsResponse& r) {
    return r.dateTime == DateTime{} && r.inn.empty() && r.rnm.empty() && r.taxCode == 0 &&
           r.fdNumber == 0 && r.fiscalMark == 0 && r.innOfd.empty() && !r.isFfd12;
}

// Every method against the rich device: it refuses as the FS does, with text bytes sent along;
// after the short answer the device itself answers, once it holds a third registration.
const std::vector<MethodCase> kMethods = withSetup(
    {
        {"GetFsStatus",
         0xFF01,
         30,
         [](NativeFiscalPrinter& p) {
             // outcome() gets the response and whether its fields are still at their defaults,
             // which exposes a refused answer that was read anyway. The 30 above is the answer's
             // data length, and the bytes after the lambda are the expected request with password
             // 1.
             auto r = p.getFsStatus();
             return outcome(r, r.lifeState == 0 && r.warningFlags == 0 &&
                                   r.dateTime == DateTime{} && r.fsNumber.empty() &&
                                   r.lastDocumentNumber == 0);
         },
         {0xFF, 0x01, 1, 0, 0, 0}},
        // The number is a text field: cut short, it passes the end of the answer (-11).
        {"GetFsNumber",
         0xFF02,
         16,
         [](NativeFiscalPrinter& p) {
             auto r = p.getFsNumber();
             return outcome(r, r.fsNumber.empty());
         },
         {0xFF, 0x02, 1, 0, 0, 0},
         {},
         -11},
        {"GetFsDuration",
         0xFF03,
         5,
         [](NativeFiscalPrinter& p) {
             auto r = p.getFsDuration();
             return outcome(r, r.endOfLife == std::array<std::uint8_t, 3>{} &&
                                   r.registrationsLeft == 0 && r.registrationsCount == 0);
         },
         {0xFF, 0x03, 1, 0, 0, 0}},
        {"GetFsVersionInfo",
         0xFF04,
         17,
         [](NativeFiscalPrinter& p) {
             auto r = p.getFsVersionInfo();
             return outcome(r, r.version.empty() && r.isDebug == 0);
         },
         {0xFF, 0x04, 1, 0, 0, 0}},
        {"GetFsFiscalResults",
         0xFF09,
         48,
         [](NativeFiscalPrinter& p) {
             // The last registration of richState() is in long form, but the resize(3) further
             // down appends a default one, which becomes the last. Both registration rows thus get
             // a short-form answer of the same 48 bytes.
             auto r = p.getFsFiscalResults();
             return outcome(r, registrationAtDefaults(r));
         },
         {0xFF, 0x09, 1, 0, 0, 0}},
        {"GetFsFiscalResults2",
         0xFF4C,
         48,
         [](NativeFiscalPrinter& p) {
             // Registration 3 does not exist in richState(); the resize(3) hook adds it before the
             // device itself answers. The number is sent as one byte after the password.
             auto r = p.getFsFiscalResults2(3);
             return outcome(r, registrationAtDefaults(r));
         },
         {0xFF, 0x4C, 1, 0, 0, 0, 0x03}},
        {"GetInfoExchangeStatus",
         0xFF39,
         13,
         [](NativeFiscalPrinter& p) {
             auto r = p.getInfoExchangeStatus();
             return outcome(r, r.exchangeStatus == 0 && r.messageCount == 0 &&
                                   r.firstDocumentNumber == 0 &&
                                   r.firstDocumentDateTime == DateTime{});
         },
         {0xFF, 0x39, 1, 0, 0, 0}},
        {"GetFdWithoutTicketCount",
         0xFF3F,
         2,
         [](NativeFiscalPrinter& p) {
             auto r = p.getFdWithoutTicketCount();
             return outcome(r, r.unconfirmedCount == 0);
         },
         {0xFF, 0x3F, 1, 0, 0, 0}},
        {"GetSessionParametrs",
         0xFF40,
         5,
         [](NativeFiscalPrinter& p) {
             // One byte of state and two numbers of two bytes each make the 5.
             auto r = p.getSessionParametrs();
             return outcome(r, r.sessionState == 0 && r.sessionNumber == 0 && r.receiptNumber == 0);
         },
         {0xFF, 0x40, 1, 0, 0, 0}},
    },
    {.state = richState(),
     .refusal = {0x02, Bytes(70, 0x31)},
     .filler = '1',
     .deviceAnswers = true,
     .beforeDeviceAnswer = [](sim::DeviceState& s) { s.fs.registrations.resize(3); }});

INSTANTIATE_TEST_SUITE_P(Tcp, FsStatusEndToEnd, kProtocols, protocolName);
// The request checks are derived from the same rows as the method checks, so a new command needs
// just one entry in kMethods to get both.
VESTRA_FAMILY_REQUESTS(FsStatus, requestCases(kMethods));
VESTRA_FAMILY_METHODS(FsStatus, kMethods);

}  // namespace fs_status_commands_test
}  // namespace vestra

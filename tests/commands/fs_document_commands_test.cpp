// Fiscal storage document commands: the found-document reader on hand-made answers, then every
// facade method against the simulator over TCP in V1 and V2: request bytes, begin and build
// pairs, refusals, and short answers.
#include "commands/fs_document_commands.hpp"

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
namespace fs_document_commands_test {

using namespace test::family;
using DateTime = std::array<std::uint8_t, 5>;

// Checks the fiscal storage document commands at two levels. Hand-made answers go straight into
// the found-document reader, which picks a tail by document type and length, while the end-to-end
// tests call the printer facade against a simulated device and then inspect both the returned
// fields and the device state. Build calls depend on a preceding begin call, so those tests run
// the steps in pairs, and successive documents take successive numbers from the seeded state. A
// table of method cases, fed to the shared harness, covers request bytes, refusals and short
// answers with the same helpers.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

const Bytes kPassword{0x01, 0x00, 0x00, 0x00};  // the facade's default password

// Six bytes come before the fields: the two code bytes, high byte first, and the four password
// bytes. Offsets into a request in the layout test below count from this.
Bytes request(std::uint8_t low, const Bytes& rest = {}) {
    return concat(concat({0xFF, low}, kPassword), rest);
}

// ---- Found document reader ----------------------------------------------------------------

// Type, ticket flag, date and time 25-02-01 12:30, document number 5, fiscal mark 0x11223344.
Bytes docHead(std::uint8_t type) {
    // The head is 15 bytes: 1 + 1 + 5 + 4 + 4. Both numbers are little-endian, so 05 00 00 00
    // reads as 5 and 44 33 22 11 as 0x11223344.
    return {type, 0x01, 25, 2, 1, 12, 30, 0x05, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11};
}

// INN and registration number fields, tax systems 0x21, work modes 0x02.
Bytes registrationData() {
    // The blanks are part of the data: 10 digits fill a 12-byte field and 16 digits a 20-byte one.
    // With the two flag bytes this makes 34 bytes, so head and registration together are 49.
    return concat(concat(text("7707083893  "), text("0000000001012345    ")), {0x21, 0x02});
}

// Wraps the data as a successful answer, with the two code bytes and a zero error byte in front,
// and hands the reader the stream from its very start. Exceptions pass through to the caller,
// which the short-tail test relies on.
FoundFiscalDocFields readFound(const Bytes& data) {
    Bytes answer = concat({0xFF, 0x0A, 0x00}, data);
    ByteStream stream(answer);
    stream.setReadPosition(0);
    FoundFiscalDocFields r;
    FoundFiscalDocFields::fillFields(stream, 0xFF0A, r);
    return r;
}

// The number in a case name is the length of its data, counted from the document type and without
// code and error bytes. Lengths matter because the optional tails of registration reports are told
// apart by them alone.
TEST(FoundDocumentReader, TailChosenByTypeAndLength) {
    using Check = std::function<void(const FoundFiscalDocFields&)>;
    // The check covers only what is special to the tail, since the head is the same in each case
    // and is verified once in the loop.
    struct Case {
        const char* name;
        Bytes data;
        Check check;
    };
    const Bytes innOfd = text("7704211201  ");
    const std::vector<Case> cases{
        {"OpenSession", concat(docHead(2), {0x34, 0x12}),
         [](const auto& r) { EXPECT_EQ(r.sessionNumber, 0x1234); }},
        {"CloseSession", concat(docHead(5), {0x02, 0x00}),
         [](const auto& r) { EXPECT_EQ(r.sessionNumber, 2); }},
        {"Registration49", concat(docHead(1), registrationData()),
         [](const auto& r) {
             EXPECT_EQ(r.inn, "7707083893  ");  // not trimmed
             EXPECT_EQ(r.rnm, "0000000001012345    ");
             EXPECT_EQ(r.taxCode, 0x21);
             EXPECT_EQ(r.workMode, 0x02);
             EXPECT_EQ(r.workModeExt, 0);
             EXPECT_EQ(r.innOfd, "");
         }},
        {"Registration62", concat(concat(docHead(1), registrationData()), concat({0x0C}, innOfd)),
         [](const auto& r) {
             // 62 bytes are the 49 of head and registration, one byte of extended work modes and a
             // 12-byte INN. Only at this length are the last two filled.
             EXPECT_EQ(r.workModeExt, 0x0C);
             EXPECT_EQ(r.innOfd, "7704211201  ");
         }},
        // A tail of another length is not read.
        {"Registration55", concat(concat(docHead(1), registrationData()), Bytes(6, 0x0C)),
         [](const auto& r) {
             // 55 bytes lie between the two known lengths. The fixed registration part is still
             // read, while the six extra bytes leave the optional fields at their defaults and
             // raise no error.
             EXPECT_EQ(r.taxCode, 0x21);
             EXPECT_EQ(r.workModeExt, 0);
             EXPECT_EQ(r.innOfd, "");
         }},
        {"Receipt", concat(docHead(3), {0x02, 0xA0, 0x86, 0x01, 0x00, 0x00}),
         [](const auto& r) {
             // After the operation type comes a five-byte little-endian amount: A0 86 01 00 00 is
             // 0x0186A0, or 100000.
             EXPECT_EQ(r.operationType, 2);
             EXPECT_EQ(r.operationAmount, 100000u);
         }},
        {"Correction", concat(docHead(31), {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         [](const auto& r) { EXPECT_EQ(r.operationAmount, 0xFFFFFFFFFFu); }},
        {"CloseFiscalMode",
         concat(concat(docHead(6), text("7707083893  ")), text("0000000001012345    ")),
         [](const auto& r) {
             // This tail holds just the two text fields, so the tax systems, which follow them in
             // a registration, must stay zero.
             EXPECT_EQ(r.inn, "7707083893  ");
             EXPECT_EQ(r.rnm, "0000000001012345    ");
             EXPECT_EQ(r.taxCode, 0);
         }},
        {"ReRegistration50", concat(concat(docHead(11), registrationData()), {0x04}),
         [](const auto& r) {
             // One byte after the 49 is the plain reason code. It shares the document type with
             // the 66-byte form, which carries a different kind of reason.
             EXPECT_EQ(r.reasonCode, 4);
             EXPECT_EQ(r.extendedReasonCode, 0u);
         }},
        {"ReRegistration66",
         concat(concat(concat(docHead(11), registrationData()), concat({0x0C}, innOfd)),
                {0x02, 0x00, 0x01, 0x00}),
         [](const auto& r) {
             // 66 bytes are 49, then 1 + 12 for extended modes and INN, then a four-byte reason.
             // 02 00 01 00 gives 0x00010002, and the one-byte reason code stays zero because this
             // form has none.
             EXPECT_EQ(r.reasonCode, 0);
             EXPECT_EQ(r.workModeExt, 0x0C);
             EXPECT_EQ(r.innOfd, "7704211201  ");
             EXPECT_EQ(r.extendedReasonCode, 0x00010002u);
         }},
        {"ReRegistration55", concat(concat(docHead(11), registrationData()), Bytes(6, 0x04)),
         [](const auto& r) {
             // Neither 50 nor 66 bytes, so the six bytes of 0x04 must not be taken for a reason
             // code, even though 4 is a valid value in the 50-byte case.
             EXPECT_EQ(r.inn, "7707083893  ");
             EXPECT_EQ(r.reasonCode, 0);
             EXPECT_EQ(r.workModeExt, 0);
             EXPECT_EQ(r.extendedReasonCode, 0u);
         }},
        {"CalculationReport22", concat(docHead(21), {0x03, 0x00, 0x00, 0x00, 25, 1, 31}),
         [](const auto& r) {
             // The short form ends after a three-byte date: 15 + 4 + 3 = 22. Hour and minute keep
             // their zeros, whereas the 24-byte form below fills them.
             EXPECT_EQ(r.unconfirmedCount, 3u);
             EXPECT_EQ(r.firstUnconfirmedDateTime, (DateTime{25, 1, 31, 0, 0}));
         }},
        {"CalculationReport24", concat(docHead(21), {0x03, 0x00, 0x00, 0x00, 25, 1, 31, 9, 45}),
         [](const auto& r) {
             EXPECT_EQ(r.firstUnconfirmedDateTime, (DateTime{25, 1, 31, 9, 45}));
         }},
        {"BsoCorrectionHeadOnly", concat(docHead(41), Bytes(6, 0x07)),
         [](const auto& r) {
             // For type 41 nothing beyond the head is decoded. The filler of 0x07 is nonzero so
             // that a tail read by mistake would show up in one of these fields.
             EXPECT_EQ(r.operationType, 0);
             EXPECT_EQ(r.operationAmount, 0u);
             EXPECT_EQ(r.sessionNumber, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FoundFiscalDocFields r = readFound(c.data);
        // Stops at the first failed read, because the remaining comparisons would only report
        // default values.
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.documentType, c.data[0]);
        EXPECT_EQ(r.ticketReceived, 1);
        EXPECT_EQ(r.dateTime, (DateTime{25, 2, 1, 12, 30}));
        EXPECT_EQ(r.fdNumber, 5u);
        EXPECT_EQ(r.fiscalMark, 0x11223344u);
        c.check(r);
    }
}

// Fixed tails cut short fail like any short answer; an unmatched optional tail never does.
TEST(FoundDocumentReader, ShortFixedTail) {
    // The session number needs two bytes and gets one. The report below has six tail bytes where
    // its shorter form needs seven.
    EXPECT_THROW(readFound(concat(docHead(2), {0x01})), OutOfRangeException);
    EXPECT_THROW(readFound(concat(docHead(21), {0x03, 0x00, 0x00, 0x00, 25, 1})),
                 OutOfRangeException);
    // The ten digits end two bytes before the 12-byte INN field does. The base exception is caught
    // so that the code itself can be compared, and the explicit failure keeps a read that returns
    // normally from passing the test.
    try {
        readFound(concat(docHead(1), text("7707083893")));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -11);  // a text field that passes the end
    }
}

// ---- End to end -------------------------------------------------------------------------------

sim::DeviceState documentState() {
    // The seeds explain the expected values further down: the next document is 101, the next
    // receipt 8, and only number 5 can be found or has a ticket. It has to be a function because
    // the fixture takes it as a template argument.
    sim::DeviceState s;
    s.fs.lastDocumentNumber = 100;
    s.fs.receiptNumber = 7;
    s.fs.unconfirmedCount = 4;
    s.fs.firstDocumentDateTime = {25, 1, 30, 8, 0};
    s.fs.foundDocuments[5] = concat(docHead(2), {0x34, 0x12});
    sim::FsTicket ticket;
    ticket.dateTime = {25, 2, 1, 12, 31};
    // Eighteen different bytes, 0xA0 to 0xB1, so a shifted or truncated sign cannot compare equal.
    for (std::uint8_t i = 0; i < 18; ++i)
        ticket.ofdFiscalSign[i] = static_cast<std::uint8_t>(0xA0 + i);
    s.fs.tickets[5] = ticket;
    return s;
}

class FsDocumentEndToEnd : public OnDevice<documentState> {
  protected:
    std::uint32_t lastDocumentNumber() const { return bench.device.state().fs.lastDocumentNumber; }
};

// Each start call opens a report and the matching generate call completes it, using up one
// document number. The last call has no start before it and must be refused, which also shows that
// the previous report was really finished.
TEST_P(FsDocumentEndToEnd, RegistrationAndReRegistrationReports) {
    ASSERT_EQ(printer.startKktReport(1).error, 0);
    const auto report = printer.generateKktReport("7707083893", "0000000001012345", 0x21, 0x02);
    ASSERT_EQ(report.error, 0);
    EXPECT_EQ(report.code, 0xFF06);
    EXPECT_EQ(report.fdNumber, 101u);
    // The simulator derives the mark from the document number, here 0x50000065, so number and mark
    // check each other.
    EXPECT_EQ(report.fiscalMark, 0x50000000u + 101);
    const sim::FsReportRequest sent = bench.device.state().fs.lastReport;
    // The caller passes 10 and 16 digits, and the command pads them with blanks on the right to 12
    // and 20 bytes before sending.
    EXPECT_EQ(sent.inn, "7707083893  ");
    EXPECT_EQ(sent.rnm, "0000000001012345    ");
    EXPECT_EQ(sent.taxCode, 0x21);
    EXPECT_EQ(sent.workMode, 0x02);

    ASSERT_EQ(printer.startKktReport(2).error, 0);
    // These strings have 12 and 20 digits, the full width of their fields, so this call covers the
    // largest values that still fit.
    const auto again =
        printer.generateNewKktReport("500100732259", "00000000010203040506", 0x01, 0x00, 4);
    ASSERT_EQ(again.error, 0);
    EXPECT_EQ(again.code, 0xFF34);
    EXPECT_EQ(again.fdNumber, 102u);
    EXPECT_EQ(bench.device.state().fs.lastReport.reasonCode, 4);
    EXPECT_EQ(bench.device.state().fs.lastReportType, 2);

    // Without its begin step the FS refuses the build.
    EXPECT_EQ(printer.generateKktReport("7707083893", "1", 0, 0).error, 0x02);
}

// Runs both correction forms one after the other. Receipt number 7 in the seed becomes 8 and then
// 9, while the document numbers go from 100 to 101 and 102.
TEST_P(FsDocumentEndToEnd, CorrectionReceipts) {
    ASSERT_EQ(printer.beginFsCorrectionReceipt().error, 0);
    const auto first = printer.generateFsCorrectionReceipt(100000, 1);
    ASSERT_EQ(first.error, 0);
    EXPECT_EQ(first.code, 0xFF36);
    EXPECT_EQ(first.operatorNumber, 0);  // not part of this answer
    EXPECT_EQ(first.receiptNumber, 8);
    EXPECT_EQ(first.fdNumber, 101u);
    EXPECT_EQ(first.fiscalMark, 0x50000000u + 101);

    // The first receipt closed its document, so the second form needs a begin step of its own.
    ASSERT_EQ(printer.beginFsCorrectionReceipt().error, 0);
    GenerateFsCorrectionReceipt2Command::Sums sums{};
    // Gives the twelve sums different values, 1000 up to 12000.
    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] = 1000 * (i + 1);
    const auto second = printer.generateFsCorrectionReceipt2(1, 2, sums, 0x04);
    ASSERT_EQ(second.error, 0);
    EXPECT_EQ(second.code, 0xFF4A);
    EXPECT_EQ(second.operatorNumber, 0);
    EXPECT_EQ(second.receiptNumber, 9);
    EXPECT_EQ(second.fdNumber, 102u);
}

TEST_P(FsDocumentEndToEnd, CalculationReportAndClosingTheFiscalMode) {
    ASSERT_EQ(printer.beginFsCalculationStateReport().error, 0);
    const auto report = printer.generateFsCalculationReport();
    ASSERT_EQ(report.error, 0);
    EXPECT_EQ(report.code, 0xFF38);
    EXPECT_EQ(report.fdNumber, 101u);
    EXPECT_EQ(report.fiscalMark, 0x50000000u + 101);
    EXPECT_EQ(report.unconfirmedCount, 4u);
    // The seed has a time of 8:00 as well, but this answer carries only the three date bytes.
    EXPECT_EQ(report.firstUnconfirmedDate, (std::array<std::uint8_t, 3>{25, 1, 30}));

    ASSERT_EQ(printer.beginFsCloseFiscalMode().error, 0);
    const auto closed = printer.closeFsFiscalMode();
    ASSERT_EQ(closed.error, 0);
    EXPECT_EQ(closed.code, 0xFF3E);
    EXPECT_EQ(closed.operatorNumber, 1);  // the answer's first byte
    EXPECT_EQ(closed.fdNumber, 102u);
    EXPECT_EQ(closed.fiscalMark, 0x50000000u + 102);
    // Closing the mode sets this bit in the stored life state. The mask leaves the other bits out
    // of the comparison.
    EXPECT_EQ(bench.device.state().fs.lifeState & 0x04, 0x04);
}

// Follows the open document through the device state: 2 after opening a session begins, 5 after
// closing one begins, 0 once it is cancelled or reset. A second begin is refused until the first
// document is gone.
TEST_P(FsDocumentEndToEnd, SessionStepsCancelAndReset) {
    ASSERT_EQ(printer.beginFsOpenSession().error, 0);
    EXPECT_EQ(bench.device.state().fs.currentDocument, 2);
    EXPECT_EQ(printer.beginFsCloseSession().error, 0x02);  // a document is already open
    ASSERT_EQ(printer.cancelFsDocument().error, 0);
    EXPECT_EQ(bench.device.state().fs.currentDocument, 0);
    ASSERT_EQ(printer.beginFsCloseSession().error, 0);
    EXPECT_EQ(bench.device.state().fs.currentDocument, 5);
    const auto reset = printer.resetFsState(0x16);
    ASSERT_EQ(reset.error, 0);
    EXPECT_EQ(reset.code, 0xFF07);
    EXPECT_EQ(bench.device.state().fs.currentDocument, 0);
    EXPECT_EQ(bench.device.state().fs.lastResetRequest, 0x16);
    // Neither the cancelled nor the reset document was completed, so no number was used up and the
    // seed of 100 still stands.
    EXPECT_EQ(lastDocumentNumber(), 100u);
}

TEST_P(FsDocumentEndToEnd, FindDocumentAndTicket) {
    const auto found = printer.findFiscalDocOnNumber(5);
    ASSERT_EQ(found.error, 0);
    EXPECT_EQ(found.code, 0xFF0A);
    EXPECT_EQ(found.documentType, 2);
    EXPECT_EQ(found.sessionNumber, 0x1234);
    // Nothing is stored under 6, and the refusal comes back as an error in the result rather than
    // as an exception.
    EXPECT_EQ(printer.findFiscalDocOnNumber(6).error, 0x08);

    const auto ticket = printer.fsTicketRequest(5);
    ASSERT_EQ(ticket.error, 0);
    EXPECT_EQ(ticket.code, 0xFF3C);
    EXPECT_EQ(ticket.ticketDateTime, (DateTime{25, 2, 1, 12, 31}));
    EXPECT_EQ(ticket.ofdFiscalSign, bench.device.state().fs.tickets.at(5).ofdFiscalSign);
    EXPECT_EQ(ticket.fdNumber, 5u);
}

// Values that do not fit their fields are refused before anything is sent, never cut or
// blanked: a cut INN or amount would reach the FS as another one.
TEST_P(FsDocumentEndToEnd, ValuesThatDoNotFitAreRefusedUnsent) {
    // Each call reduces its own result type to the bare error code, so methods with different
    // arguments and answers fit in one table.
    struct Case {
        const char* name;
        std::function<std::int32_t(NativeFiscalPrinter&)> call;
    };
    const std::vector<Case> cases{
        {"Inn13",
         [](NativeFiscalPrinter& p) {
             return p.generateKktReport("7707083893123", "1", 0, 0).error;
         }},
        {"Rnm21",
         [](NativeFiscalPrinter& p) {
             // One character more than the 20 the registration number field can hold.
             return p.generateNewKktReport("1", std::string(21, '1'), 0, 0, 0).error;
         }},
        {"InnOutsideCp1251",
         [](NativeFiscalPrinter& p) {
             return p.generateKktReport("77\xE4\xB8\xAD", "1", 0, 0).error;  // a CJK letter
         }},
        {"Amount41Bits",
         [](NativeFiscalPrinter& p) { return p.generateFsCorrectionReceipt(1ULL << 40, 1).error; }},
        {"Sum41Bits",
         [](NativeFiscalPrinter& p) {
             GenerateFsCorrectionReceipt2Command::Sums sums{};
             // The largest five-byte amount is 2^40 - 1, so this is the first value too big. It
             // sits in the last of the twelve places, which a check of only the first sums would
             // miss.
             sums[11] = 1ULL << 40;
             return p.generateFsCorrectionReceipt2(0, 1, sums, 0).error;
         }},
    };
    // Empties the request log so that the final assertion sees only what these cases sent.
    bench.device.clearRequests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal may arrive as a returned error or as an exception. Both are brought to one
        // code, and a call that went through would leave 0 and fail the comparison.
        std::int32_t error = 0;
        try {
            error = c.call(printer);
        } catch (const OutOfRangeException& e) {
            error = e.code();
        }
        EXPECT_EQ(error, -9);
    }
    EXPECT_TRUE(bench.device.requests().empty());
}

// For answers without fields of their own there are no defaults to verify, so the second argument
// is simply true.
Outcome plain(const BaseResponse& r) { return outcome(r, true); }

// Writes the expected bytes by hand instead of using the command's encoder. Each amount is five
// bytes, low byte first, so the fields are 2 + 12 * 5 + 1 = 63 bytes.
Bytes correction2Request() {
    Bytes rest{0x01, 0x02};
    for (std::uint8_t i = 1; i <= 12; ++i) rest = concat(rest, {i, 0x00, 0x00, 0x00, 0x00});
    return request(0x4A, concat(rest, {0x04}));
}

// Holds 1 to 12, the same amounts as the hand-written request above. The two must change together,
// and different values make a swapped pair visible.
GenerateFsCorrectionReceipt2Command::Sums countingSums() {
    GenerateFsCorrectionReceipt2Command::Sums sums{};
    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] = i + 1;
    return sums;
}

// Every method against the document state: it refuses as the FS does, with text bytes sent
// along; 7 fills the fixed layouts, so a found document reads as an OFD ticket, whose answer is
// the head alone.
const std::vector<MethodCase> kMethods = withSetup(
    {
        {"StartKktReport", 0xFF05, 0,
         [](NativeFiscalPrinter& p) { return plain(p.startKktReport(1)); }, request(0x05, {0x01})},
        {"GenerateKktReport", 0xFF06, 8,
         [](NativeFiscalPrinter& p) {
             // The 8 in this row is the length of the answer's fields, two numbers of four bytes.
             // The condition passed to the outcome says whether they kept their defaults.
             auto r = p.generateKktReport("7707083893", "0000000001012345", 0x21, 0x02);
             return outcome(r, r.fdNumber == 0 && r.fiscalMark == 0);
         },
         request(0x06, concat(registrationData(), {}))},
        {"GenerateNewKktReport", 0xFF34, 8,
         [](NativeFiscalPrinter& p) {
             auto r = p.generateNewKktReport("7707083893", "0000000001012345", 0x21, 0x02, 0x05);
             return outcome(r, r.fdNumber == 0 && r.fiscalMark == 0);
         },
         request(0x34, concat(registrationData(), {0x05}))},
        {"ResetFsState", 0xFF07, 0,
         [](NativeFiscalPrinter& p) { return plain(p.resetFsState(0x16)); }, request(0x07, {0x16})},
        {"CancelFsDocument", 0xFF08, 0,
         [](NativeFiscalPrinter& p) { return plain(p.cancelFsDocument()); }, request(0x08)},
        {"BeginFsCorrectionReceipt", 0xFF35, 0,
         [](NativeFiscalPrinter& p) { return plain(p.beginFsCorrectionReceipt()); }, request(0x35)},
        {"GenerateFsCorrectionReceipt", 0xFF36, 10,
         [](NativeFiscalPrinter& p) {
             // Ten answer bytes are a two-byte receipt number and two four-byte numbers. The
             // operator number is not among them, so it is expected to be zero here too.
             auto r = p.generateFsCorrectionReceipt(100000, 1);
             return outcome(r, r.operatorNumber == 0 && r.receiptNumber == 0 && r.fdNumber == 0 &&
                                   r.fiscalMark == 0);
         },
         request(0x36, {0xA0, 0x86, 0x01, 0x00, 0x00, 0x01})},
        {"GenerateFsCorrectionReceipt2", 0xFF4A, 10,
         [](NativeFiscalPrinter& p) {
             auto r = p.generateFsCorrectionReceipt2(1, 2, countingSums(), 4);
             return outcome(r, r.operatorNumber == 0 && r.receiptNumber == 0 && r.fdNumber == 0 &&
                                   r.fiscalMark == 0);
         },
         correction2Request()},
        {"BeginFsCalculationStateReport", 0xFF37, 0,
         [](NativeFiscalPrinter& p) { return plain(p.beginFsCalculationStateReport()); },
         request(0x37)},
        {"GenerateFsCalculationReport", 0xFF38, 15,
         [](NativeFiscalPrinter& p) {
             // 15 bytes: document number, mark and unconfirmed count of four bytes each, then a
             // three-byte date.
             auto r = p.generateFsCalculationReport();
             return outcome(r, r.fdNumber == 0 && r.fiscalMark == 0 && r.unconfirmedCount == 0 &&
                                   r.firstUnconfirmedDate == std::array<std::uint8_t, 3>{});
         },
         request(0x38)},
        {"BeginFsCloseFiscalMode", 0xFF3D, 0,
         [](NativeFiscalPrinter& p) { return plain(p.beginFsCloseFiscalMode()); }, request(0x3D)},
        {"CloseFsFiscalMode", 0xFF3E, 9,
         [](NativeFiscalPrinter& p) {
             // Unlike the correction answers this one starts with the operator number, hence 1 + 4
             // + 4 = 9 bytes.
             auto r = p.closeFsFiscalMode();
             return outcome(r, r.operatorNumber == 0 && r.fdNumber == 0 && r.fiscalMark == 0);
         },
         request(0x3E)},
        {"BeginFsOpenSession", 0xFF41, 0,
         [](NativeFiscalPrinter& p) { return plain(p.beginFsOpenSession()); }, request(0x41)},
        {"BeginFsCloseSession", 0xFF42, 0,
         [](NativeFiscalPrinter& p) { return plain(p.beginFsCloseSession()); }, request(0x42)},
        {"FindFiscalDocOnNumber", 0xFF0A, 15,
         [](NativeFiscalPrinter& p) {
             // Four different bytes make the byte order visible: 0x01020304 must go out as 04 03
             // 02 01.
             auto r = p.findFiscalDocOnNumber(0x01020304);
             return outcome(r, r.documentType == 0 && r.dateTime == DateTime{} && r.fdNumber == 0 &&
                                   r.inn.empty() && r.sessionNumber == 0);
         },
         request(0x0A, {0x04, 0x03, 0x02, 0x01})},
        {"FsTicketRequest", 0xFF3C, 27,
         [](NativeFiscalPrinter& p) {
             // 27 bytes are a five-byte date and time, the 18-byte sign and a four-byte document
             // number.
             auto r = p.fsTicketRequest(0x01020304);
             return outcome(r, r.ticketDateTime == DateTime{} &&
                                   r.ofdFiscalSign == std::array<std::uint8_t, 18>{} &&
                                   r.fdNumber == 0);
         },
         request(0x3C, {0x04, 0x03, 0x02, 0x01})},
    },
    {.state = documentState(), .refusal = {0x02, Bytes(70, 0x31)}, .filler = 0x07});

// Guards the expected requests themselves, since an error in the helpers would spread to the cases
// built with them. It picks the report by its position in the table, so a row inserted before it
// breaks this test.
TEST(FsDocumentRequests, LayoutsOfTheLongRequests) {
    // INN of 10 digits and two blanks, registration number of 16 digits and four blanks.
    const Bytes& report = kMethods[1].raw;
    // 6 + 34 bytes. The INN starts at 6, so its blanks are at 16 and 17. The registration number
    // starts at 18, and its blanks begin at 34.
    ASSERT_EQ(report.size(), 40u);
    EXPECT_EQ(Bytes(report.begin() + 16, report.begin() + 18), (Bytes{0x20, 0x20}));
    EXPECT_EQ(Bytes(report.begin() + 34, report.begin() + 38), Bytes(4, 0x20));
    const Bytes correction = correction2Request();
    ASSERT_EQ(correction.size(), 69u);
    // The amounts start at 6 + 2 = 8, and two of them take ten bytes, which puts the low byte of
    // the third at 18.
    EXPECT_EQ(correction[18], 3);  // the third amount
}

// Runs each end-to-end test once per protocol, with the protocol in the test name.
INSTANTIATE_TEST_SUITE_P(Tcp, FsDocumentEndToEnd, kProtocols, protocolName);
VESTRA_FAMILY_REQUESTS(FsDocument, requestCases(kMethods));
VESTRA_FAMILY_METHODS(FsDocument, kMethods);

}  // namespace fs_document_commands_test
}  // namespace vestra

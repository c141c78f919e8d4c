// Shift, report and fiscal-memory commands: the answer readers on hand-made answers, the wire
// bytes and refusals of every facade method, and the methods end to end against the simulator
// over TCP in V1 and V2.
#include "commands/shift_commands.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra {
namespace shift_commands_test {

using namespace test::family;
using Date = std::array<std::uint8_t, 3>;

// ---- Readers --------------------------------------------------------------------------------

TEST(ShiftReaders, RangeOfDatesAndSessions) {
    // Dates are day, month and year since 2000, one byte each: 1F 0C 18 is 31, 12, 24. The session
    // numbers follow both dates, low byte first, so 6E 01 is 0x016E, or 366.
    const auto r = readAnswer<RangedFiscalReportResponse>(
        {0x64, 0x00, 0x01, 0x01, 0x18, 0x1F, 0x0C, 0x18, 0x01, 0x00, 0x6E, 0x01}, 0x64);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.firstSessionDate, (Date{1, 1, 24}));
    EXPECT_EQ(r.lastSessionDate, (Date{31, 12, 24}));
    EXPECT_EQ(r.firstSessionNumber, 1);
    EXPECT_EQ(r.lastSessionNumber, 366);
}

TEST(ShiftReaders, Fiscalization) {
    // The session number 2C 01 is 300, a value that needs both bytes. It stands between two
    // one-byte counters and the date, so a wrong width would shift the date as well.
    const auto r = readAnswer<FiscalizationResponse>(
        {0x65, 0x00, 0x02, 0x0A, 0x2C, 0x01, 0x0F, 0x03, 0x18}, 0x65);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.registrationNumber, 2);
    EXPECT_EQ(r.freeRegistrations, 10);
    EXPECT_EQ(r.sessionNumber, 300);
    EXPECT_EQ(r.date, (Date{15, 3, 24}));
}

TEST(ShiftReaders, RecordSumsAreUnsignedAndOnlyAsWideAsTheirFields) {
    Bytes answer{0x62, 0x00, 0x07};
    // The first sum is eight bytes, low byte first, so 0x7F is its top byte and the value is the
    // largest signed 64-bit number.
    const Bytes sum1{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    answer.insert(answer.end(), sum1.begin(), sum1.end());
    // Eighteen bytes are the other three sums of six bytes each. Filled with ones, they would turn
    // negative if the sign were extended, and would run into each other if eight bytes were read.
    answer.insert(answer.end(), 18, 0xFF);
    const auto r = readAnswer<GetFmRecordsSummCommand::Fields>(answer, 0x62);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.operatorNumber, 7);
    EXPECT_EQ(r.sum1, 0x7FFFFFFFFFFFFFFFULL);
    EXPECT_EQ(r.sum2, 0xFFFFFFFFFFFFULL);
    EXPECT_EQ(r.sum3, 0xFFFFFFFFFFFFULL);
    EXPECT_EQ(r.sum4, 0xFFFFFFFFFFFFULL);
}

TEST(ShiftReaders, LastRecordDate) {
    // A two-digit operator number and a record type precede the date. The three date bytes all
    // differ, so swapping day, month or year would show.
    const auto r = readAnswer<GetLastFmRecordDateCommandFields>(
        {0x63, 0x00, 0x1E, 0x01, 0x1C, 0x02, 0x18}, 0x63);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.operatorNumber, 30);
    EXPECT_EQ(r.recordType, 1);
    EXPECT_EQ(r.date, (Date{28, 2, 24}));
}

Bytes withPassword(std::uint8_t code, Bytes rest = {}) {
    // Password 1 as four bytes, low byte first, then the command's fields: withPassword(0x62, {1})
    // is 62 01 00 00 00 01.
    Bytes raw{code, 0x01, 0x00, 0x00, 0x00};
    raw.insert(raw.end(), rest.begin(), rest.end());
    return raw;
}

// Each row pairs a facade call with the exact bytes it must send; the call's result is dropped
// here, since answers are covered by kMethods. A short serial number is filled with zero bytes on
// the right, not with zero digits, and initFm sends its code with no password.
const std::vector<RequestCase> kRequests{
    {"OpenSession", [](NativeFiscalPrinter& p) { p.openSession(); }, withPassword(0xE0)},
    {"ReportWithoutCleaning", [](NativeFiscalPrinter& p) { p.printReportWithoutCleaning(); },
     withPassword(0x40)},
    {"ReportWithCleaning", [](NativeFiscalPrinter& p) { p.printReportWithCleaning(); },
     withPassword(0x41)},
    {"DepartmentReport", [](NativeFiscalPrinter& p) { p.printDepartmentReport(); },
     withPassword(0x42)},
    {"TaxReport", [](NativeFiscalPrinter& p) { p.printTaxReport(); }, withPassword(0x43)},
    {"CashierReport", [](NativeFiscalPrinter& p) { p.printCashierReport(); }, withPassword(0x44)},
    {"OperationReg", [](NativeFiscalPrinter& p) { p.printOperationReg(); }, withPassword(0x2C)},
    {"ZReportInBuffer", [](NativeFiscalPrinter& p) { p.printZReportInBuffer(); },
     withPassword(0xC6)},
    {"ZReportFromBuffer", [](NativeFiscalPrinter& p) { p.printZReportFromBuffer(); },
     withPassword(0xC7)},
    {"SerialNumberPadded", [](NativeFiscalPrinter& p) { p.setSerialNumber("123"); },
     withPassword(0x60, {'1', '2', '3', 0, 0, 0, 0, 0})},
    {"SerialNumberFull", [](NativeFiscalPrinter& p) { p.setSerialNumber("00012345"); },
     withPassword(0x60, {'0', '0', '0', '1', '2', '3', '4', '5'})},
    {"InitFmWithoutPassword", [](NativeFiscalPrinter& p) { p.initFm(); }, {0x61}},
    {"RecordsSum", [](NativeFiscalPrinter& p) { p.getFmRecordsSumm(1); }, withPassword(0x62, {1})},
    {"LastRecordDate", [](NativeFiscalPrinter& p) { p.getLastFmRecordDate(); }, withPassword(0x63)},
    {"Range", [](NativeFiscalPrinter& p) { p.getRangeDatesAndSessions(); }, withPassword(0x64)},
    {"Fiscalization",
     [](NativeFiscalPrinter& p) { p.fiscalization(0x11223344, 0x0102030405, 0x0A0B0C0D0E0F); },
     withPassword(0x65, {0x44, 0x33, 0x22, 0x11, 0x05, 0x04, 0x03, 0x02, 0x01, 0x0F, 0x0E, 0x0D,
                         0x0C, 0x0B, 0x0A})},
    {"FiscalizationWidestNumbers",
     [](NativeFiscalPrinter& p) {
         // The largest values the fields hold: four, five and six bytes, together the 15 bytes of
         // 0xFF. One more in either of the last two is refused, as the rows for 40 and 48 bits
         // show.
         p.fiscalization(0xFFFFFFFF, 0xFFFFFFFFFFULL, 0xFFFFFFFFFFFFULL);
     },
     withPassword(0x65, Bytes(15, 0xFF))},
    {"ReportOnDateRange",
     [](NativeFiscalPrinter& p) {
         // The first byte is the report type, then come the two dates as day, month and year since
         // 2000: 31 March 2024 is 1F 03 18.
         p.fiscalReportOnDateRange(1, localTime(2024, 3, 1), localTime(2024, 3, 31));
     },
     withPassword(0x66, {0x01, 0x01, 0x03, 0x18, 0x1F, 0x03, 0x18})},
    // Half an hour after local midnight is still the previous day in UTC: the local day counts.
    {"ReportOnDateRangeLocalDays",
     [](NativeFiscalPrinter& p) {
         // The times of day must leave no trace: 00:30 and 23:59 give the same date bytes as
         // midnight does in the row above.
         p.fiscalReportOnDateRange(0, localTime(2024, 3, 1, 0, 30), localTime(2024, 3, 31, 23, 59));
     },
     withPassword(0x66, {0x00, 0x01, 0x03, 0x18, 0x1F, 0x03, 0x18})},
    {"ReportOnSessionRange",
     [](NativeFiscalPrinter& p) { p.fiscalReportOnSessionRange(0, 1, 300); },
     withPassword(0x67, {0x00, 0x01, 0x00, 0x2C, 0x01})},
    {"InterruptFullReport", [](NativeFiscalPrinter& p) { p.interruptFullReport(); },
     withPassword(0x68)},
};

// Arguments that do not fit their wire fields; each row hands back the error alone. A serial
// number of ten characters is refused rather than cut to its eight bytes. Text is refused both
// when it is valid UTF-8 without a CP1251 form and when it breaks off after a lead byte. 1 << 40
// and 1 << 48 are the first numbers too wide for five and six bytes.
const std::vector<RefusalCase> kRefusals{
    {"SerialNumberLongerThanItsField",
     [](NativeFiscalPrinter& p) { return p.setSerialNumber("1234567890").error; }},
    {"SerialNumberWithoutCp1251Form",
     [](NativeFiscalPrinter& p) { return p.setSerialNumber("12\xE4\xB8\xAD").error; }},
    {"SerialNumberInvalidUtf8",
     [](NativeFiscalPrinter& p) { return p.setSerialNumber("12\xC3").error; }},
    {"RnmOf40Bits", [](NativeFiscalPrinter& p) { return p.fiscalization(1, 1ULL << 40, 1).error; }},
    {"InnOf48Bits", [](NativeFiscalPrinter& p) { return p.fiscalization(1, 1, 1ULL << 48).error; }},
    {"ReportFromBefore2000",
     [](NativeFiscalPrinter& p) {
         // The year is sent as one byte counted from 2000, so 1999 would be -1 and could wrap to
         // 255. The valid end date shows that the start date is checked by itself.
         return p.fiscalReportOnDateRange(0, localTime(1999, 12, 31), localTime(2024, 1, 1)).error;
     }},
    {"ReportUntilAfter2255",
     [](NativeFiscalPrinter& p) {
         // 2256 would need 256 in the year byte and could wrap to 0; 2255 is the last year that
         // fits. Here the start date is the valid one.
         return p.fiscalReportOnDateRange(0, localTime(2024, 1, 1), localTime(2256, 1, 1)).error;
     }},
};

// ---- Answers through the facade --------------------------------------------------------------

Outcome operatorOutcome(const BaseOperatorNumberResponse& r) {
    // For the commands whose answer adds just the operator number: after a refusal it must still
    // be 0.
    return outcome(r, r.operatorNumber == 0);
}

bool rangeAtDefaults(const RangedFiscalReportResponse& r) {
    // Date{} is three zero bytes. The range request and both ranged reports share this answer
    // type, so the check lives in one place.
    return r.firstSessionDate == Date{} && r.lastSessionDate == Date{} &&
           r.firstSessionNumber == 0 && r.lastSessionNumber == 0;
}

// The number in a row is the length of the answer's fields after code and error. A range has 10:
// two dates of three bytes and two session numbers of two. It has to agree with the readers, and a
// field added to an answer changes it here too.
const std::vector<MethodCase> kMethods{
    {"OpenSession", 0xE0, 1,
     [](NativeFiscalPrinter& p) { return operatorOutcome(p.openSession()); }},
    {"ReportWithoutCleaning", 0x40, 1,
     [](NativeFiscalPrinter& p) { return operatorOutcome(p.printReportWithoutCleaning()); }},
    {"ReportWithCleaning", 0x41, 1,
     [](NativeFiscalPrinter& p) { return operatorOutcome(p.printReportWithCleaning()); }},
    {"DepartmentReport", 0x42, 1,
     [](NativeFiscalPrinter& p) { return operatorOutcome(p.printDepartmentReport()); }},
    {"TaxReport", 0x43, 1,
     [](NativeFiscalPrinter& p) { return operatorOutcome(p.printTaxReport()); }},
    {"CashierReport", 0x44, 1,
     [](NativeFiscalPrinter& p) { return operatorOutcome(p.printCashierReport()); }},
    {"OperationReg", 0x2C, 1,
     [](NativeFiscalPrinter& p) { return operatorOutcome(p.printOperationReg()); }},
    {"ZReportInBuffer", 0xC6, 1,
     [](NativeFiscalPrinter& p) { return operatorOutcome(p.printZReportInBuffer()); }},
    {"ZReportFromBuffer", 0xC7, 1,
     [](NativeFiscalPrinter& p) { return operatorOutcome(p.printZReportFromBuffer()); }},
    {"SetSerialNumber", 0x60, 0,
     [](NativeFiscalPrinter& p) { return outcome(p.setSerialNumber("42"), true); }},
    {"InitFm", 0x61, 0, [](NativeFiscalPrinter& p) { return outcome(p.initFm(), true); }},
    {"RecordsSum", 0x62, 27,
     [](NativeFiscalPrinter& p) {
         // 27 bytes: one of operator number, eight for the first sum and six for each of the other
         // three.
         const auto r = p.getFmRecordsSumm(0);
         return outcome(
             r, r.operatorNumber == 0 && r.sum1 == 0 && r.sum2 == 0 && r.sum3 == 0 && r.sum4 == 0);
     }},
    {"LastRecordDate", 0x63, 5,
     [](NativeFiscalPrinter& p) {
         // Five bytes: operator number, record type and the three-byte date.
         const auto r = p.getLastFmRecordDate();
         return outcome(r, r.operatorNumber == 0 && r.recordType == 0 && r.date == Date{});
     }},
    {"Range", 0x64, 10,
     [](NativeFiscalPrinter& p) {
         const auto r = p.getRangeDatesAndSessions();
         return outcome(r, rangeAtDefaults(r));
     }},
    {"Fiscalization", 0x65, 7,
     [](NativeFiscalPrinter& p) {
         // Seven bytes: two one-byte counters, a two-byte session number and the date. The small
         // arguments just have to be accepted, because this row is about the answer.
         const auto r = p.fiscalization(1, 2, 3);
         return outcome(r, r.registrationNumber == 0 && r.freeRegistrations == 0 &&
                               r.sessionNumber == 0 && r.date == Date{});
     }},
    {"ReportOnDateRange", 0x66, 10,
     [](NativeFiscalPrinter& p) {
         // Both dates lie within the range the command accepts; otherwise it would be refused
         // before any answer could be read.
         const auto r =
             p.fiscalReportOnDateRange(0, localTime(2024, 1, 1), localTime(2024, 12, 31));
         return outcome(r, rangeAtDefaults(r));
     }},
    {"ReportOnSessionRange", 0x67, 10,
     [](NativeFiscalPrinter& p) {
         const auto r = p.fiscalReportOnSessionRange(1, 1, 2);
         return outcome(r, rangeAtDefaults(r));
     }},
    {"InterruptFullReport", 0x68, 0,
     [](NativeFiscalPrinter& p) { return outcome(p.interruptFullReport(), true); }},
};

// ---- End to end -------------------------------------------------------------------------------

sim::DeviceState shiftState() {
    // The state describes a device between sessions: session 41 was closed on 13 May 2024, the
    // clock shows the next day, and a session opened now will become 42. The tests below count
    // from these numbers.
    sim::DeviceState s;
    s.date = {14, 5, 24};
    s.sessionNumber = 41;
    s.fmFirstSession = 1;
    s.fmFirstSessionDate = {10, 1, 23};
    s.fmLastSession = 41;
    s.fmLastSessionDate = {13, 5, 24};
    // The row index is the record type. 0x100000000 needs more than 32 bits and 0xFFFFFFFFFFFF
    // fills a six-byte field, so a sum kept too narrow would differ.
    s.fmSums = {{{1, 0x100000000ULL, 0xFFFFFFFFFFFFULL, 4}, {5, 6, 7, 0x123456789ABCULL}}};
    s.lastFmRecordType = 1;
    s.lastFmRecordDate = {13, 5, 24};
    s.registrationNumber = 1;
    // One registration used and 15 left; a fiscalization moves both numbers, to 2 and 14.
    s.freeRegistrations = 15;
    return s;
}

using ShiftEndToEnd = OnDevice<shiftState>;

TEST_P(ShiftEndToEnd, ASessionFromOpeningToItsDailyReport) {
    const auto opened = printer.openSession();
    ASSERT_EQ(opened.error, 0);
    EXPECT_EQ(opened.operatorNumber, 1);
    // Mode 2 is the simulator's state with an open session, which the reports below are run in.
    EXPECT_EQ(bench.device.state().mode, 2);
    EXPECT_EQ(printer.openSession().error, 0x33);  // already open

    using Report = BaseOperatorNumberResponse (NativeFiscalPrinter::*)();
    const std::array<Report, 5> reports{
        &NativeFiscalPrinter::printReportWithoutCleaning,
        &NativeFiscalPrinter::printDepartmentReport, &NativeFiscalPrinter::printTaxReport,
        &NativeFiscalPrinter::printCashierReport, &NativeFiscalPrinter::printOperationReg};
    // The calls below go through pointers to NativeFiscalPrinter members, so they need a reference
    // to that object.
    NativeFiscalPrinter& device = *bench.printer;
    for (const Report report : reports) {
        const auto r = (device.*report)();
        EXPECT_EQ(r.error, 0);
    }
    // Comes last because it closes the session; the reports in the loop leave it open.
    ASSERT_EQ(printer.printReportWithCleaning().error, 0);
    // The printed list holds the command codes in the order of the calls, with 0x41 at the end. It
    // also shows that the refused second opening printed nothing.
    EXPECT_EQ(bench.device.state().printedReports, (Bytes{0x40, 0x42, 0x43, 0x44, 0x2C, 0x41}));

    const auto range = printer.getRangeDatesAndSessions();
    ASSERT_EQ(range.error, 0);
    EXPECT_EQ(range.code, 0x64);
    EXPECT_EQ(range.firstSessionNumber, 1);
    // Closing the session put it into fiscal memory: the last number goes from 41 to 42 and its
    // date becomes the device's current one, while the first session stays as it was.
    EXPECT_EQ(range.lastSessionNumber, 42);
    EXPECT_EQ(range.firstSessionDate, (Date{10, 1, 23}));
    EXPECT_EQ(range.lastSessionDate, (Date{14, 5, 24}));
}

TEST_P(ShiftEndToEnd, DailyReportsThroughTheBuffer) {
    for (int i = 0; i < 2; ++i) {
        // The second round can open a session because the buffered report of the first round
        // closed it, just as a printed one does.
        ASSERT_EQ(printer.openSession().error, 0);
        ASSERT_EQ(printer.printZReportInBuffer().error, 0);
    }
    EXPECT_EQ(bench.device.state().zReportsInBuffer, 2);
    // Up to this point the reports are stored but not printed.
    EXPECT_TRUE(bench.device.state().printedReports.empty());
    ASSERT_EQ(printer.printZReportFromBuffer().error, 0);
    EXPECT_EQ(bench.device.state().zReportsInBuffer, 0);
    // One call prints both stored reports, and they are recorded with 0x41, the code of a daily
    // report printed directly.
    EXPECT_EQ(bench.device.state().printedReports, (Bytes{0x41, 0x41}));
    // Two sessions were closed, so 41 becomes 43. Printing from the buffer adds nothing to the
    // count.
    EXPECT_EQ(bench.device.state().sessionNumber, 43);
}

TEST_P(ShiftEndToEnd, FiscalMemory) {
    // The expected sums come from the device's own state, so changing shiftState needs no change
    // here.
    const auto state = bench.device.state();
    for (std::uint8_t type : {0, 1}) {
        SCOPED_TRACE(int(type));
        const auto sums = printer.getFmRecordsSumm(type);
        ASSERT_EQ(sums.error, 0);
        EXPECT_EQ(sums.operatorNumber, 1);
        EXPECT_EQ((std::array<std::uint64_t, 4>{sums.sum1, sums.sum2, sums.sum3, sums.sum4}),
                  state.fmSums[type]);
    }
    // The state has rows for types 0 and 1; 2 is the first type without one.
    EXPECT_EQ(printer.getFmRecordsSumm(2).error, 0x33);

    const auto last = printer.getLastFmRecordDate();
    ASSERT_EQ(last.error, 0);
    EXPECT_EQ(last.recordType, 1);
    EXPECT_EQ(last.date, (Date{13, 5, 24}));

    // Seven characters leave one zero byte of filling in the eight-byte field, and that byte must
    // not show up in the stored text.
    ASSERT_EQ(printer.setSerialNumber("7654321").error, 0);
    EXPECT_EQ(bench.device.state().serialNumberText, "7654321");
    ASSERT_EQ(printer.initFm().error, 0);
    EXPECT_TRUE(bench.device.state().fmInitialized);
}

TEST_P(ShiftEndToEnd, FiscalizationIsRecordedAndAnswered) {
    // The second number uses all five bytes of its field and the third is above 4294967295, so
    // either would change if it passed through 32 bits.
    const auto r = printer.fiscalization(123456, 0x12'3456789AULL, 7707083893ULL);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.code, 0x65);
    EXPECT_EQ(r.registrationNumber, 2);
    EXPECT_EQ(r.freeRegistrations, 14);
    // Fiscalization uses up a registration but does not open or close a session, so the number
    // stays 41.
    EXPECT_EQ(r.sessionNumber, 41);
    EXPECT_EQ(r.date, (Date{14, 5, 24}));
    const auto state = bench.device.state();
    // Fatal on a wrong count, because the record is indexed below.
    ASSERT_EQ(state.fiscalizations.size(), 1u);
    EXPECT_EQ(state.fiscalizations[0].taxInspectorPassword, 123456u);
    EXPECT_EQ(state.fiscalizations[0].rnm, 0x12'3456789AULL);
    EXPECT_EQ(state.fiscalizations[0].inn, 7707083893ULL);
}

TEST_P(ShiftEndToEnd, RangedFiscalReports) {
    // The asked period is wider than the stored one at both ends. The answer gives the sessions
    // found, 1 to 41, and the last one's date, 13 May, not the requested 31 May.
    const auto byDate =
        printer.fiscalReportOnDateRange(1, localTime(2023, 1, 1), localTime(2024, 5, 31));
    ASSERT_EQ(byDate.error, 0);
    EXPECT_EQ(byDate.code, 0x66);
    EXPECT_EQ(byDate.firstSessionNumber, 1);
    EXPECT_EQ(byDate.lastSessionNumber, 41);
    EXPECT_EQ(byDate.lastSessionDate, (Date{13, 5, 24}));

    // Both limits lie inside the stored sessions, so here the answer repeats the requested
    // numbers.
    const auto bySession = printer.fiscalReportOnSessionRange(0, 5, 40);
    ASSERT_EQ(bySession.error, 0);
    EXPECT_EQ(bySession.firstSessionNumber, 5);
    EXPECT_EQ(bySession.lastSessionNumber, 40);
    // The same two numbers in the wrong order are an error; they are not swapped into a valid
    // range.
    EXPECT_EQ(printer.fiscalReportOnSessionRange(0, 40, 5).error, 0x33);

    EXPECT_EQ(printer.interruptFullReport().error, 0);
    EXPECT_EQ(bench.device.state().fullReportsInterrupted, 1u);
}

// The new tax inspector's password is a secret of its own: the trace masks it with the
// operator password.
TEST(FiscalizationCommand, MasksBothPasswords) {
    // The two passwords have no byte in common, so if one stayed readable in the trace it could be
    // told from the other. The remaining arguments are just small valid numbers.
    expectBothPasswordsMasked(FiscalizationCommand(0x01020304, 0xA1B2C3D4, 1, 2));
}

// The three tables become separate suites: bytes sent, arguments refused, answers read. A new
// facade method normally needs a row in the first and the last, and one in kRefusals if it can
// reject its arguments.
VESTRA_FAMILY_REQUESTS(Shift, kRequests);
VESTRA_FAMILY_REFUSALS(Shift, kRefusals);
VESTRA_FAMILY_METHODS(Shift, kMethods);
// Gives the TEST_P cases of ShiftEndToEnd their protocols; the fixture brings the state from
// shiftState with it.
INSTANTIATE_TEST_SUITE_P(Tcp, ShiftEndToEnd, kProtocols, protocolName);

}  // namespace shift_commands_test
}  // namespace vestra

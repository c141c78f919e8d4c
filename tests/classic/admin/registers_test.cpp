// Registers, reports and the fiscal memory through the classic interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "tests/classic/admin/admin_bench.hpp"
#include "tests/support/local_time.hpp"

namespace vestra {
namespace registers_test {

using test::AdminBench;
using Bytes = std::vector<std::uint8_t>;

// Whole seconds since the epoch, the unit in which the interface takes and returns its dates.
std::int64_t seconds(std::chrono::system_clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

// The device reports days without a time, and the interface is expected to return them as local
// midnight.
std::int64_t midnight(int year, int month, int day) {
    return seconds(test::localTime(year, month, day, 0));
}

TEST(ClassicRegisters, CashAndOperationRegistersWithTheirNames) {
    sim::DeviceState state;
    // All 48 bits set, 2^48 - 1 = 281474976710655: the value must come back positive and uncut.
    state.cashRegisters[10] = 0xFFFF'FFFF'FFFFULL;
    state.cashRegisters[256] = 7;
    state.cashRegisters[241] = 12345;
    state.operationRegisters[3] = 65535;
    AdminBench bench(state);
    classic_interface& ci = bench.ci;

    ci.Set_RegisterNumber(10);
    ASSERT_EQ(ci.GetCashReg(), 0);
    EXPECT_EQ(ci.Get_ContentsOfCashRegister(), 281474976710655);
    EXPECT_EQ(ci.Get_NameCashReg(), cashRegisterName(10, kLanguageEnglish));
    EXPECT_FALSE(ci.Get_NameCashReg().empty());
    EXPECT_EQ(ci.Get_OperatorNumber(), 1);
    EXPECT_EQ(bench.lastData(0x1A), Bytes{10});

    // One byte cannot carry 256; the extended form sends two.
    ci.Set_RegisterNumber(256);
    // -9 is the interface's own refusal, made before sending: the count of 0x1A requests below
    // stays at the one from register 10.
    EXPECT_EQ(ci.GetCashReg(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property RegisterNumber");
    EXPECT_EQ(bench.sent(0x1A), 1u);
    ASSERT_EQ(ci.GetCashRegEx(), 0);
    // Low byte first: 256 is 0x0100, sent as 0x00, 0x01. The extended form uses the same command
    // code, and only the length of its data differs.
    EXPECT_EQ(bench.lastData(0x1A), (Bytes{0x00, 0x01}));
    EXPECT_EQ(ci.Get_ContentsOfCashRegister(), 7);
    EXPECT_EQ(ci.Get_NameCashRegEx(), "Unknown cash register number");
    // 65536 is the first number that two bytes cannot carry.
    ci.Set_RegisterNumber(65536);
    EXPECT_EQ(ci.GetCashRegEx(), -9);

    ci.Set_RegisterNumber(3);
    ASSERT_EQ(ci.GetOperationReg(), 0);
    EXPECT_EQ(ci.Get_ContentsOfOperationRegister(), 65535);
    EXPECT_EQ(ci.Get_NameOperationReg(), operationRegisterName(3, kLanguageEnglish));

    // The drawer's cash writes Summ1 and the operator, and nothing of the register reads.
    std::vector<std::string> written;
    // Installed after the reads above, so the list holds only what ReadCashDrawerSum writes.
    ci.setWrittenCallback([&](const std::string& name) { written.push_back(name); });
    ASSERT_EQ(ci.ReadCashDrawerSum(), 0);
    EXPECT_EQ(ci.Get_Summ1(), 12345);
    // Register 241 is chosen by the method itself; RegisterNumber is still 3 from the read before.
    EXPECT_EQ(bench.lastData(0x1A), Bytes{241});
    for (const char* name : {"OperatorNumber", "Summ1"}) {
        EXPECT_EQ(std::count(written.begin(), written.end(), name), 1) << name;
    }
    for (const char* name : {"ContentsOfCashRegister", "NameCashReg"}) {
        EXPECT_EQ(std::count(written.begin(), written.end(), name), 0) << name;
    }
    // Still the 7 read from register 256, not the drawer's 12345.
    EXPECT_EQ(ci.Get_ContentsOfCashRegister(), 7);
}

TEST(ClassicRegisters, ReportsSendTheirCommandAndReadTheOperator) {
    struct Case {
        int (classic_interface::*method)();
        std::uint16_t code;
    };
    const std::vector<Case> cases{
        {&classic_interface::PrintReportWithoutCleaning, 0x40},
        {&classic_interface::PrintDepartmentReport, 0x42},
        {&classic_interface::PrintTaxReport, 0x43},
        {&classic_interface::PrintCashierReport, 0x44},
        {&classic_interface::PrintOperationReg, 0x2C},
        {&classic_interface::PrintZReportInBuffer, 0xC6},
        {&classic_interface::PrintZReportFromBuffer, 0xC7},
        {&classic_interface::InterruptFullReport, 0x68},
    };
    AdminBench bench;
    // Password 7 makes the simulator answer as operator 7, which can be told from the operator 1
    // seen in the first test, where no password is set.
    bench.ci.Set_Password(7);
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison below proves that the method sent exactly one
        // request.
        bench.device.clearRequests();
        EXPECT_EQ((bench.ci.*c.method)(), 0) << c.code;
        EXPECT_EQ(bench.requestCodes(), std::vector<std::uint16_t>{c.code});
        // The interrupt command is left out of the operator check; its effect is checked on the
        // device's state after the loop.
        if (c.code != 0x68) {
            EXPECT_EQ(bench.ci.Get_OperatorNumber(), 7) << c.code;
        }
    }
    EXPECT_EQ(bench.device.state().fullReportsInterrupted, 1u);

    // A refusal is the device's code.
    bench.device.overrideAnswer(0x43, {sim::result::badParameters, {}});
    EXPECT_EQ(bench.ci.PrintTaxReport(), 0x33);
}

TEST(ClassicRegisters, FiscalMemorySumsAndDates) {
    sim::DeviceState state;
    // The sums differ in width: the first fills 64 bits and reads as -1 once signed, while the
    // fourth fills 48 and stays positive.
    state.fmSums[1] = {0xFFFF'FFFF'FFFF'FFFFULL, 2, 3, 0xFFFF'FFFF'FFFFULL};
    state.lastFmRecordType = 1;
    // Dates are day, month, year since 2000, so this is 5 June 2024. Day and month differ in these
    // dates, so swapping them would fail the test.
    state.lastFmRecordDate = {5, 6, 24};
    state.fmFirstSessionDate = {1, 2, 23};
    state.fmLastSessionDate = {3, 4, 25};
    state.fmFirstSession = 1;
    state.fmLastSession = 9;
    AdminBench bench(state);
    classic_interface& ci = bench.ci;

    ci.Set_TypeOfSumOfEntriesFM(true);
    ASSERT_EQ(ci.GetFMRecordsSum(), 0);
    EXPECT_EQ(bench.lastData(0x62), Bytes{1});
    EXPECT_EQ(ci.Get_Summ1(), -1);  // all 64 bits, as they are
    EXPECT_EQ(ci.Get_Summ2(), 2);
    EXPECT_EQ(ci.Get_Summ3(), 3);
    EXPECT_EQ(ci.Get_Summ4(), 281474976710655);

    ASSERT_EQ(ci.GetLastFMRecordDate(), 0);
    EXPECT_TRUE(ci.Get_TypeOfLastEntryFM());
    EXPECT_EQ(ci.Get_Date(), midnight(2024, 6, 5));

    ASSERT_EQ(ci.GetRangeDatesAndSessions(), 0);
    EXPECT_EQ(ci.Get_FirstSessionDate(), midnight(2023, 2, 1));
    EXPECT_EQ(ci.Get_LastSessionDate(), midnight(2025, 4, 3));
    EXPECT_EQ(ci.Get_FirstSessionNumber(), 1);
    EXPECT_EQ(ci.Get_LastSessionNumber(), 9);

    // The report replaces the inputs with the range the device printed.
    ci.Set_ReportType(true);
    ci.Set_FirstSessionNumber(2);
    ci.Set_LastSessionNumber(5);
    ASSERT_EQ(ci.FiscalReportForSessionRange(), 0);
    // The type flag, then each session number in two bytes, low byte first: 2 becomes 2, 0 and 5
    // becomes 5, 0.
    EXPECT_EQ(bench.lastData(0x67), (Bytes{1, 2, 0, 5, 0}));
    EXPECT_EQ(ci.Get_FirstSessionNumber(), 2);
    EXPECT_EQ(ci.Get_LastSessionNumber(), 5);

    ci.Set_ReportType(false);
    // Times close to midnight show that the local day is sent: in UTC, 23:30 can already be the
    // next day and 00:10 still the previous one. The expected bytes keep 31 January and 1
    // December.
    ci.Set_FirstSessionDate(seconds(test::localTime(2024, 1, 31, 23, 30)));
    ci.Set_LastSessionDate(seconds(test::localTime(2024, 12, 1, 0, 10)));
    ASSERT_EQ(ci.FiscalReportForDatesRange(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(bench.lastData(0x66), (Bytes{0, 31, 1, 24, 1, 12, 24}));
    // These are the device's first date and last session, not the inputs: January 2024 has given
    // way to 1 February 2023.
    EXPECT_EQ(ci.Get_FirstSessionDate(), midnight(2023, 2, 1));
    EXPECT_EQ(ci.Get_LastSessionNumber(), 9);

    // A refused report leaves the inputs as the caller set them.
    ci.Set_FirstSessionNumber(20);
    // Sessions 20 to 30 lie outside the device's 1 to 9, yet fit two bytes, so the request is sent
    // and the device refuses it with 0x33.
    ci.Set_LastSessionNumber(30);
    EXPECT_EQ(ci.FiscalReportForSessionRange(), 0x33);
    EXPECT_EQ(ci.Get_FirstSessionNumber(), 20);
}

TEST(ClassicRegisters, OutOfRangeInputsAreNamedAndNothingIsSent) {
    AdminBench bench;
    classic_interface& ci = bench.ci;
    struct Case {
        const char* name;
        std::function<void()> set;
        int (classic_interface::*method)();
        const char* description;
    };
    const std::int64_t ok = seconds(test::localTime(2024, 5, 1));
    // The year travels as one byte counted from 2000: 1999 would be -1 and 2256 would be 256, the
    // nearest years that do not fit.
    const std::int64_t y1999 = seconds(test::localTime(1999, 12, 31));
    const std::int64_t y2256 = seconds(test::localTime(2256, 1, 1));
    const std::vector<Case> cases{
        {"LastSessionNumber first",
         [&] {
             // Both numbers exceed 65535, and the error names the last one, which shows that it is
             // checked first.
             ci.Set_FirstSessionNumber(70000);
             ci.Set_LastSessionNumber(70000);
         },
         &classic_interface::FiscalReportForSessionRange, "Invalid property LastSessionNumber"},
        {"FirstSessionNumber -1",
         [&] {
             ci.Set_FirstSessionNumber(-1);
             ci.Set_LastSessionNumber(1);
         },
         &classic_interface::FiscalReportForSessionRange, "Invalid property FirstSessionNumber"},
        {"year 2256 last",
         [&] {
             // Both dates are out of range here too, and again the last one is named.
             ci.Set_FirstSessionDate(y1999);
             ci.Set_LastSessionDate(y2256);
         },
         &classic_interface::FiscalReportForDatesRange, "Invalid property LastSessionDate"},
        {"year 1999 first",
         [&] {
             ci.Set_FirstSessionDate(y1999);
             ci.Set_LastSessionDate(ok);
         },
         &classic_interface::FiscalReportForDatesRange, "Invalid property FirstSessionDate"},
        {"a date beyond the clock",
         [&] {
             ci.Set_FirstSessionDate(ok);
             // So many seconds overflow a system_clock that counts in finer ticks; the value has
             // to be refused before such a conversion.
             ci.Set_LastSessionDate(INT64_MAX);
         },
         &classic_interface::FiscalReportForDatesRange, "Invalid property LastSessionDate"},
        {"DeviceCode 0", [&] { ci.Set_DeviceCode(0); }, &classic_interface::DampRequest,
         "Invalid property DeviceCode"},
        {"DeviceCode 8", [&] { ci.Set_DeviceCode(8); }, &classic_interface::DampRequest,
         "Invalid property DeviceCode"},
    };
    // The cases share one interface, so each sets both ends of its range instead of relying on
    // what an earlier case left.
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ((ci.*c.method)(), -9) << c.name;
        EXPECT_EQ(ci.Get_ResultCodeDescription(), c.description) << c.name;
    }
    // The bench clears the log after connecting, so an empty log means that no case reached the
    // device.
    EXPECT_TRUE(bench.requestCodes().empty());
}

TEST(ClassicRegisters, DumpRequestAnnouncesItsBlocks) {
    sim::DeviceState state;
    // Three blocks of one byte each: the number announced is the count of blocks, 3, not the
    // device code 7.
    state.dumpBlocks[7] = {{1}, {2}, {3}};
    AdminBench bench(state);
    bench.ci.Set_DeviceCode(7);
    ASSERT_EQ(bench.ci.DampRequest(), 0);
    EXPECT_EQ(bench.ci.Get_DataBlockNumber(), 3);
    EXPECT_EQ(bench.lastData(0x01), Bytes{7});
    // Code 1 passes the interface's range check, but this state holds no blocks for it. The result
    // is therefore the device's 0x33, not -9.
    bench.ci.Set_DeviceCode(1);
    EXPECT_EQ(bench.ci.DampRequest(), 0x33);
}

}  // namespace registers_test
}  // namespace vestra

// The fiscal storage and report rows of the console against the simulator over TCP.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/deskrun_vestra/simulated_console.hpp"

namespace deskrun_test {
namespace console_fs_rows_test {

// Gives each test a new simulated device whose storage state is filled in before the console runs.
// The expected texts below are written from these values, so a changed value here needs the
// matching change there.
class ConsoleFsRows : public testing::TestWithParam<sim::Protocol> {
  protected:
    ConsoleFsRows() {
        console.device.updateState([](sim::DeviceState& s) {
            s.fs.lifeState = 0x03;
            s.fs.currentDocument = 0;
            s.fs.sessionState = 1;
            s.fs.warningFlags = 0x02;
            s.fs.dateTime = {25, 2, 1, 12, 30};
            s.fs.fsNumber = "9999078900001234";
            s.fs.lastDocumentNumber = 42;
            // Dates are year, month, day with a two-digit year: {23, 5, 18} is printed as
            // 18.05.2023.
            s.fs.endOfLife = {23, 5, 18};
            s.fs.registrationsLeft = 11;
            s.fs.version = "fs-sim 2.13";
            s.fs.isDebug = 0;
            s.fs.exchangeStatus = 0x05;
            s.fs.messageReadingState = 1;
            s.fs.messageCount = 3;
            s.fs.firstDocumentNumber = 40;
            s.fs.firstDocumentDateTime = {25, 1, 9, 8, 15};
            s.fs.unconfirmedCount = 3;
        });
    }

    SimulatedConsole console{GetParam()};
};

// Kept apart from the cases because two row names, fs-exchange-status and exchange-status, must
// print the same text.
const char* const kExchangeStatus =
    "Command\tExchange status\n"
    "Exchange status\t5\n"
    " 01. Connected\t1\n"
    " 02. Message Fs to Fdo\t0\n"
    " 03. Waiting for Fdo answer\t4\n"
    " 04. Message Fdo to Fs\t0\n"
    " 05. Settings changed\t0\n"
    " 06. Waiting for Fs answer\t0\n"
    "First document date and time\t09.01.2025 08:15\n"
    "First in order document number\t40\n"
    "Message quantity\t3\n"
    "Message reading state\t1\n";

TEST_P(ConsoleFsRows, EachRowPrintsItsAnswer) {
    struct Case {
        const char* row;
        std::string out;
    };
    const Case cases[] = {
        {"fs-status",
         "Command\tFN status\n"
         "Current document\t0\n"
         "Document data\t0\n"
         "FN date and time\t01.02.2025 12:30\n"
         "FN number\t9999078900001234\n"
         "Last fiscal document number\t42\n"
         "Life state stage\t3\n"
         " 01. FN adjustment completed\ttrue\n"
         " 02. Fiscal mode opened\ttrue\n"
         " 03. Fiscal mode closed\tfalse\n"
         " 04. Fiscal data transfer to OFD is finished\tfalse\n"
         "Session state \t1\n"
         "Warning flags\t2\n"
         " 01. Urgent replacement required(3 days left)\tfalse\n"
         " 02. Exhaustion of the resource COP(30 days left) \ttrue\n"
         " 03. Memory overflow (Archive is 90% full)\tfalse\n"
         " 04. OFD response timeout\tfalse\n"},
        {"fs-version", "Command\tFN version\nis_debug\t0\nversion\tfs-sim 2.13\n"},
        {"fs-get-eol",
         "Command\tFN EOL status\nEOL date\t18.05.2023\nregistrations count\t1\n"
         "registrations left\t11\n"},
        {"fs-exchange-status", kExchangeStatus},
        {"exchange-status", kExchangeStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const auto r = console.run({c.row});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_P(ConsoleFsRows, CalculationReportOfTheOpenReport) {
    // The report must be open for this row, so the fixture's 0 is replaced. The report then gets
    // number 43, one after the last document number 42 set by the fixture, and its date and count
    // come from the fixture's unconfirmed documents.
    console.device.updateState([](sim::DeviceState& s) { s.fs.currentDocument = 21; });
    const auto r = console.run({"fs-calculation-report"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out,
              "Command\tBuild calculation report\n"
              "Document number\t43\n"
              "First unconfirmed document date\t09.01.2025\n"
              "Fiscal mark\t1342177323\n"
              "Unconfirmed documents\t3\n");
}

TEST_P(ConsoleFsRows, ZReportPrintsNothingAndClosesTheDay) {
    // The day must be open for a closing report: mode 2 is an open day, and mode 4, checked below,
    // a closed one.
    console.device.updateState([](sim::DeviceState& s) { s.mode = 2; });
    const auto r = console.run({"z-report"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
    const auto state = console.device.state();
    EXPECT_EQ(state.mode, 4);
    // Exactly one report must be recorded, so a command sent twice would fail here even though the
    // final mode is right.
    EXPECT_EQ(std::count(state.printedReports.begin(), state.printedReports.end(), 0x41), 1);
}

// A refused command prints nothing on standard output and ends with its code.
TEST_P(ConsoleFsRows, RefusedRowsPrintNothing) {
    // Each row is paired with the code of the command to be refused. The overrides stay in place
    // through the loop, which does no harm as the codes differ from row to row.
    const std::pair<const char*, std::uint16_t> rows[] = {
        {"fs-status", 0xFF01},
        {"fs-version", 0xFF04},
        {"fs-get-eol", 0xFF03},
        {"exchange-status", 0xFF39},
        {"fs-calculation-report", 0xFF38},
        {"z-report", 0x41},
    };
    for (const auto& [row, code] : rows) {
        SCOPED_TRACE(row);
        // The device answers with code 2 and no data, and the console must pass that 2 on as its
        // exit status.
        console.device.overrideAnswer(code, sim::Answer{0x02, {}});
        const auto r = console.run({row});
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

// Runs the tests above once for each protocol version, so the expected texts must not depend on
// the protocol.
INSTANTIATE_TEST_SUITE_P(Protocols, ConsoleFsRows,
                         testing::Values(sim::Protocol::V1, sim::Protocol::V2));

}  // namespace console_fs_rows_test
}  // namespace deskrun_test

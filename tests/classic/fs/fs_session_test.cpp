// Opening and closing the day against the simulator over TCP, with the driver information each
// opening writes into table 25 first.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "tests/classic/classic_bench.hpp"
#include "tests/protocol/log_lines.hpp"

namespace vestra {
namespace fs_session_test {

using test::ClassicBench;
using Codes = std::vector<std::uint16_t>;

// Set in the simulator's default flags, which therefore describe a model of kind 1; kindZero
// clears it.
constexpr std::uint64_t kModelKindOneFlag = 1ULL << 23;
// The beginning of the warning; the reason follows it in the same log line.
constexpr const char* kDriverInfoWarning = "unable to write driver info to tables: ";

// A model of kind 0: the table write belongs to its day opening.
sim::DeviceState kindZero() {
    sim::DeviceState s;
    s.wide.flags &= ~kModelKindOneFlag;
    return s;
}

// Reads back what the driver stored in table 25 under the key {1, 1}, without the zeros that pad
// the field. If the value is all zeros, find_last_not_of returns npos, adding 1 gives 0, and the
// whole text is erased. The table must exist, because at() throws otherwise.
std::string driverInfo(const sim::DeviceState& s) {
    const auto& values = s.tables.at(25).values;
    const auto it = values.find({1, 1});
    if (it == values.end()) return {};
    std::string text(it->second.begin(), it->second.end());
    text.erase(text.find_last_not_of('\0') + 1);
    return text;
}

// timegm takes the fields as UTC, as the Z in the text demands; mktime would shift them by the
// local offset.
std::time_t parseUtc(const std::string& text) {
    std::tm fields{};
    strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &fields);
    return timegm(&fields);
}

// The bench is held by pointer because each test chooses the device's state first, and may connect
// again with another. The log belongs to the fixture and so gathers lines across all those
// connections.
class FsSession : public testing::Test {
  protected:
    void connect(sim::DeviceState state) {
        bench = std::make_unique<ClassicBench>(std::move(state));
        ASSERT_EQ(bench->ci.Connect(), 0) << bench->ci.Get_ResultCodeDescription();
        bench->device.clearRequests();
    }
    classic_interface& ci() { return bench->ci; }

    std::unique_ptr<ClassicBench> bench;
    vestra_test::LogLines log;
};

TEST_F(FsSession, OpeningOnAKindZeroModelWritesTheDriverInformationFirst) {
    connect(kindZero());
    // The opening is bracketed by two clock readings. The stored time has whole seconds, so it may
    // equal either of them.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(ci().OpenSession(), 0) << ci().Get_ResultCodeDescription();
    const std::time_t after = std::time(nullptr);

    // 2D and 2E come before the write 1E, and the day is opened by E0 last. The second opening
    // below sends 1E without them, so they are needed once per connection.
    EXPECT_EQ(bench->requestCodes(), (Codes{0x2D, 0x2E, 0x1E, 0xE0}));
    EXPECT_EQ(bench->device.state().mode, 2);
    EXPECT_EQ(ci().Get_OperatorNumber(), 1);
    // Kept in a variable because `match` points into this string and is read again below.
    const std::string info = driverInfo(bench->device.state());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        info, match, std::regex(R"(vestra 1\.6\.0\.410 (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ))")))
        << info;
    EXPECT_GE(parseUtc(match[1]), before);
    EXPECT_LE(parseUtc(match[1]), after);
    EXPECT_FALSE(log.containsPart(kDriverInfoWarning));

    // FNOpenSession is the same operation; the day is open now, so E0 is refused, after the
    // driver information went out again.
    bench->device.updateState([](sim::DeviceState& s) { s.tables.at(25).values.clear(); });
    // The table was emptied just before, so text found in it afterwards can only come from this
    // second call.
    bench->device.clearRequests();
    EXPECT_EQ(ci().FNOpenSession(), 0x33);
    EXPECT_EQ(bench->requestCodes(), (Codes{0x1E, 0xE0, 0x6B}));
    EXPECT_FALSE(driverInfo(bench->device.state()).empty());
}

TEST_F(FsSession, OpeningOnAKindOneModelWritesNoTable) {
    connect({});
    ASSERT_EQ(ci().FNOpenSession(), 0);
    EXPECT_EQ(bench->requestCodes(), (Codes{0xE0}));
    EXPECT_TRUE(driverInfo(bench->device.state()).empty());
    EXPECT_FALSE(log.containsPart(kDriverInfoWarning));
}

TEST_F(FsSession, ARefusedDriverInformationLeavesAWarningAndTheOpeningGoesOn) {
    struct Case {
        const char* name;
        void (*change)(sim::DeviceState&);
        const char* warning;
    };
    // The text is 37 characters long, 16 for name and version, a blank and 20 for the time, so a
    // field of 20 bytes is too short. A null `warning` means that only the number of warnings is
    // checked.
    const Case cases[] = {
        {"field too short", [](sim::DeviceState& s) { s.tables.at(25).fields[0].size = 20; },
         "does not fit 20 bytes"},
        {"no table 25", [](sim::DeviceState& s) { s.tables.erase(25); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceState state = kindZero();
        c.change(state);
        connect(state);
        // The log still holds the warnings of the previous case, so counting starts at the lines
        // added from here on.
        const std::size_t warningsBefore = log.texts().size();
        ASSERT_EQ(ci().OpenSession(), 0) << ci().Get_ResultCodeDescription();
        // Only the last request is fixed; what precedes it depends on how far the table write got.
        EXPECT_EQ(bench->requestCodes().back(), 0xE0);
        EXPECT_EQ(bench->device.state().mode, 2);
        const auto lines = log.texts();
        int warnings = 0;
        for (std::size_t n = warningsBefore; n < lines.size(); ++n) {
            if (lines[n].starts_with(kDriverInfoWarning)) {
                ++warnings;
                if (c.warning) {
                    EXPECT_NE(lines[n].find(c.warning), std::string::npos) << lines[n];
                }
            }
        }
        // Exactly one: the failure is reported, not repeated, and the day is open all the same.
        EXPECT_EQ(warnings, 1);
    }
}

TEST_F(FsSession, ABusyDeviceGetsTheTableWriteAgain) {
    connect(kindZero());
    // The first opening gets 2D and 2E out of the way, and the report closes the day so that it
    // can be opened again. The second opening then starts straight with the write.
    ASSERT_EQ(ci().OpenSession(), 0);
    ASSERT_EQ(ci().PrintReportWithCleaning(), 0);
    bench->device.clearRequests();
    bench->device.updateFaults([](sim::Faults& f) { f.busy = 2; });
    ASSERT_EQ(ci().OpenSession(), 0) << ci().Get_ResultCodeDescription();
    // Two busy answers cost two attempts and the third succeeds, so 1E appears three times before
    // E0. A write that succeeds in the end leaves no warning.
    EXPECT_EQ(bench->requestCodes(), (Codes{0x1E, 0x1E, 0x1E, 0xE0}));
    EXPECT_FALSE(log.containsPart(kDriverInfoWarning));
}

TEST_F(FsSession, ClosingTheDayPrintsTheReportWithClearing) {
    connect({});
    ASSERT_EQ(ci().OpenSession(), 0);
    bench->device.clearRequests();
    ASSERT_EQ(ci().FNCloseSession(), 0);
    ASSERT_EQ(ci().OpenSession(), 0);
    ASSERT_EQ(ci().PrintReportWithCleaning(), 0);
    // Both ways of closing send the same command 0x41. Two days were closed, which gives session
    // number 2, and mode 4 is the closed day, where an opening leaves 2.
    EXPECT_EQ(bench->requestCodes(), (Codes{0x41, 0xE0, 0x41}));
    EXPECT_EQ(bench->device.state().sessionNumber, 2);
    EXPECT_EQ(bench->device.state().mode, 4);
    EXPECT_EQ(ci().Get_OperatorNumber(), 1);
}

}  // namespace fs_session_test
}  // namespace vestra

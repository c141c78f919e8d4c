// WaitForPrinting against scripted device states: how many status requests it sends, what it
// does on the way, and that every wait ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/classic/printing/printing_bench.hpp"

namespace vestra {
namespace wait_for_printing_test {

using test::PrintingBench;
using Steps = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// The tests put the simulator into a mode and submode, optionally with a script of earlier
// answers, then call WaitForPrinting and compare its result with the status traffic. A wait ends
// with 0 when the device is ready, -34 when paper is missing, -50 when its time is up, or the code
// of a failed request. Scripted answers are used up first and the state's own follow, so a busy
// script in front of an idle state lets the wait finish. Benches connect before states are
// scripted or faults switched on.
constexpr std::uint8_t kModeSessionOpen = 2;
constexpr std::uint8_t kModeSessionClosed = 4;
// A device that never answers costs one link timeout per request.
constexpr const char* kShortLinkTimeout = "timeout=200";

struct Case {
    const char* name;
    sim::DeviceState state;
    Steps script;  // (mode, submode) answered before the state's own
    std::int64_t timeout;
    int result;
    std::vector<std::uint16_t> requests;  // 10, B0 and D1, in order
};

// Takes the state by value, so the base states shared between rows stay unchanged.
sim::DeviceState in(sim::DeviceState s, std::uint8_t mode, std::uint8_t submode) {
    s.mode = mode;
    s.submode = submode;
    return s;
}

// Keeps the order of the requests, which shows whether 0xB0 or 0xD1 came after the status it
// reacts to.
std::vector<std::uint16_t> waitRequests(const PrintingBench& bench) {
    std::vector<std::uint16_t> codes;
    for (auto code : bench.requestCodes()) {
        if (code == 0x10 || code == 0xB0 || code == 0xD1) codes.push_back(code);
    }
    return codes;
}

// For kind 1 the submode decides: 1 and 2 mean no paper, 3 makes the wait send 0xB0, and 4 and 5
// keep it polling. 0xB0 goes out once per wait: in the "busy" row the second answer has submode 3
// again but draws no second 0xB0. Other models are asked 0xD1 after each 0x10, yet a printer that
// is still printing ends the wait with 0 unless the mode is busy too. A timeout of zero or less
// still allows one request.
TEST(WaitForPrinting, FollowsTheDeviceStates) {
    const sim::DeviceState kind1;  // capability bit 23: a model of kind 1
    sim::DeviceState printing = test::plainDevice();
    printing.printerState = 0x00;  // bit 0 clear: still printing
    // Three busy answers and then the state's own make four status requests.
    const Steps busy3{{12, 6}, {12, 6}, {12, 6}};
    const std::vector<Case> cases{
        {"paper present, kind 1", in(kind1, kModeSessionClosed, 0), {}, 300000, 0, {0x10}},
        {"passive paper out", in(kind1, kModeSessionClosed, 1), {}, 300000, -34, {0x10}},
        {"active paper out", in(kind1, kModeSessionClosed, 2), {}, 300000, -34, {0x10}},
        {"after paper out", in(kind1, kModeSessionClosed, 3), {}, 300000, 0, {0x10, 0xB0}},
        {"after paper out, busy",
         in(kind1, kModeSessionClosed, 3),
         {{12, 3}},
         300000,
         0,
         {0x10, 0xB0, 0x10}},
        {"printing, timeout 0", in(kind1, kModeSessionClosed, 5), {}, 0, -50, {0x10}},
        {"long report, negative timeout", in(kind1, kModeSessionClosed, 4), {}, -5, -50, {0x10}},
        {"busy modes", in(kind1, kModeSessionOpen, 0), busy3, 300000, 0, {0x10, 0x10, 0x10, 0x10}},
        {"mode 13 is not busy", in(kind1, kModeSessionOpen, 0), {{13, 6}}, 300000, 0, {0x10}},
        {"mode 14 with a status nibble is not busy",
         in(kind1, kModeSessionOpen, 0),
         {{0x1E, 6}},
         300000,
         0,
         {0x10}},
        {"kind 2, printer idle",
         in(test::plainDevice(), kModeSessionClosed, 0),
         {},
         300000,
         0,
         {0x10, 0xD1}},
        {"kind 2, printer busy", in(printing, kModeSessionClosed, 0), {}, 300000, 0, {0x10, 0xD1}},
        {"kind 2, printer busy, busy mode",
         in(printing, kModeSessionClosed, 0),
         {{11, 0}},
         300000,
         0,
         {0x10, 0xD1, 0x10, 0xD1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintingBench bench(c.state);
        // Loaded after the bench has connected, so no status read during Connect can use up an
        // entry.
        bench.device.updateState(
            [&](sim::DeviceState& s) { s.statusScript.assign(c.script.begin(), c.script.end()); });
        bench.ci.Set_WaitForPrintingDelay(1);
        bench.ci.Set_WaitForPrintingTimeout(c.timeout);
        bench.ci.Set_Password(5);
        EXPECT_EQ(bench.ci.WaitForPrinting(), c.result) << bench.ci.Get_ResultCodeDescription();
        EXPECT_EQ(waitRequests(bench), c.requests);
        // Rows that continue printing also check that the operator number was taken over; the size
        // test guards the index.
        if (c.requests.size() > 1 && c.requests[1] == 0xB0) {
            EXPECT_EQ(bench.ci.Get_OperatorNumber(), 5);
        }
    }
}

// The capture is created before the bench and outlives it, so it sees the whole session. It looks
// for the complete line, so the log wording is fixed here as well.
TEST(WaitForPrinting, FailuresCarryTheirTexts) {
    test::LogCapture log;
    PrintingBench bench(in({}, kModeSessionClosed, 5));
    bench.ci.Set_WaitForPrintingDelay(1);
    bench.ci.Set_WaitForPrintingTimeout(0);
    EXPECT_EQ(bench.ci.WaitForPrinting(), -50);
    EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), "Operation timeout");
    EXPECT_TRUE(
        log.has("WaitForPrinting returned because of logical timeout, try to increase "
                "WaitForPrintingTimeout property"));

    // The timeout is still 0, so this shows that missing paper is reported from the first answer
    // ahead of the timeout.
    bench.device.updateState([](sim::DeviceState& s) { s.submode = 2; });
    EXPECT_EQ(bench.ci.WaitForPrinting(), -34);
    EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), "No paper");

    // A refused status request ends the wait with the device's own code, not with -50.
    bench.device.overrideAnswer(0x10, sim::Answer{sim::result::busyPrinting, {}});
    EXPECT_EQ(bench.ci.WaitForPrinting(), sim::result::busyPrinting);
}

TEST(WaitForPrinting, EndsWithinItsTimeoutWhileTheDeviceStaysBusy) {
    struct Busy {
        const char* name;
        std::function<void(sim::DeviceSimulator&)> make;
    };
    const std::vector<Busy> cases{
        {"printing", [](auto& d) { d.updateState([](auto& s) { s.submode = 5; }); }},
        {"busy mode", [](auto& d) { d.updateState([](auto& s) { s.mode = 12, s.submode = 7; }); }},
        {"no answers",
         [](auto& d) { d.updateFaults([](auto& f) { f.nak = sim::Faults::kAlways; }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link must be up before `make` runs; a device that is already silent couldn't be
        // connected to.
        PrintingBench bench({}, kShortLinkTimeout);
        c.make(bench.device);
        bench.ci.Set_WaitForPrintingDelay(1);
        bench.ci.Set_WaitForPrintingTimeout(30);
        EXPECT_EQ(bench.ci.WaitForPrinting(), -50);
        // How many polls fit into the timeout depends on the machine, so only the first one is
        // certain.
        EXPECT_GE(bench.count(0x10), 1u);
    }
}

// With ConnectionTimeout 0 the lost link ends the wait, not WaitForPrintingTimeout, which stays at
// its default. The result is only known to be negative and different from -50; the exact code
// isn't fixed.
TEST(WaitForPrinting, ASilentDeviceFailsWithItsOwnResultAfterTheConnectionTimeout) {
    PrintingBench bench({}, kShortLinkTimeout);
    bench.device.updateFaults([](auto& f) { f.nak = sim::Faults::kAlways; });
    bench.ci.Set_WaitForPrintingDelay(1);
    bench.ci.Set_ConnectionTimeout(0);
    const int result = bench.ci.WaitForPrinting();
    EXPECT_LT(result, 0);
    EXPECT_NE(result, -50);
}

// A delay of 0 must not turn the wait into a loop that floods the device.
TEST(WaitForPrinting, NoDelayStillPausesBetweenRequests) {
    PrintingBench bench(in({}, kModeSessionOpen, 0));
    bench.device.updateState([](sim::DeviceState& s) {
        s.statusScript.assign({{12, 6}, {12, 6}, {12, 6}});
    });
    bench.ci.Set_WaitForPrintingDelay(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(bench.ci.WaitForPrinting(), 0);
    // Three pauses of at least 10 ms: a lower bound only, which no slow machine breaks.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // Four requests mean three pauses between them, the number the time bound above relies on.
    EXPECT_EQ(bench.count(0x10), 4u);
}

}  // namespace wait_for_printing_test
}  // namespace vestra

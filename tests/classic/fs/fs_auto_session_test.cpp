// The day opened on the way into a fiscal-storage document, against the simulator over TCP:
// the requests in order for each state of the device, and which failures end the caller.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/classic/classic_bench.hpp"
#include "tests/protocol/log_lines.hpp"

namespace vestra {
namespace fs_auto_session_test {

using test::ClassicBench;
using Codes = std::vector<std::uint16_t>;

constexpr std::uint64_t kModelKindOneFlag = 1ULL << 23;

TEST(FsAutoSession, OpensTheDayOnlyWhenAskedAndClosed) {
    struct Case {
        const char* name;
        bool autoOpen;
        std::uint8_t mode;
        bool kindZero;
        std::optional<std::uint8_t> e0Result;
        int result;
        Codes codes;
        const char* logLine;
    };
    const Case cases[] = {
        {"off", false, 4, true, {}, 0, {0xFF35}, nullptr},
        {"day open", true, 2, true, {}, 0, {0x10, 0xFF35}, nullptr},
        // The status, the driver information, E0, then the printing wait: a status and, on a
        // model of kind 0, the printer's own status.
        {"closed, kind 0",
         true,
         4,
         true,
         {},
         0,
         {0x10, 0x2D, 0x2E, 0x1E, 0xE0, 0x10, 0xD1, 0xFF35},
         "OpenSession because of AutoOpenSession is true"},
        {"closed, kind 1", true, 4, false, {}, 0, {0x10, 0xE0, 0x10, 0xFF35}, nullptr},
        {"E0 not supported",
         true,
         4,
         false,
         0x37,
         0,
         {0x10, 0xE0, 0x6B, 0x10, 0xFF35},
         "OpenSession is not supported"},
        {"E0 refused", true, 4, false, 0x33, 0x33, {0x10, 0xE0, 0x6B}, "auto OpenSession failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceState state;
        state.mode = c.mode;
        if (c.kindZero) state.wide.flags &= ~kModelKindOneFlag;
        ClassicBench bench(state);
        ASSERT_EQ(bench.ci.Connect(), 0);
        if (c.e0Result) bench.device.overrideAnswer(0xE0, sim::Answer{*c.e0Result, {}});
        bench.ci.Set_AutoOpenSession(c.autoOpen);
        bench.device.clearRequests();
        vestra_test::LogLines log;

        EXPECT_EQ(bench.ci.FNBeginCorrectionReceipt(), c.result);
        EXPECT_EQ(bench.requestCodes(), c.codes);
        if (c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine));
        }
        // The short status gave the operator number whenever it was read.
        if (c.autoOpen) {
            EXPECT_EQ(bench.ci.Get_OperatorNumber(), 1);
        }
        EXPECT_EQ(bench.device.state().fs.currentDocument, c.result == 0 ? 31 : 0);
    }
}

TEST(FsAutoSession, AFailedStatusEndsTheCaller) {
    ClassicBench bench;
    ASSERT_EQ(bench.ci.Connect(), 0);
    bench.ci.Set_AutoOpenSession(true);
    bench.device.overrideAnswer(0x10, sim::Answer{0x4F, {}});
    bench.device.clearRequests();
    EXPECT_EQ(bench.ci.FNBeginCorrectionReceipt(), 0x4F);
    EXPECT_EQ(bench.requestCodes(), (Codes{0x10, 0x6B}));
}

}  // namespace fs_auto_session_test
}  // namespace vestra

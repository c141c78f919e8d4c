#include "device/busy_resend.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vestra {
namespace {

struct Answer {
    std::int32_t error = 0;
    std::size_t send = 0;  // which send gave it, from 1
};

// A device that answers 80 to the first `busySends` sends and `last` after them.
struct BusyDevice {
    std::size_t busySends = 0;
    std::int32_t last = 0;
    std::size_t sends = 0;

    Answer send() {
        ++sends;
        return {sends <= busySends ? result::kPrintingPreviousCommand : last, sends};
    }
};

struct GiveUp {
    std::size_t resends = 0;
    std::chrono::milliseconds elapsed{-1};
};

TEST(BusyResend, ResendsWhileBusyWithinTheCountAndReportsWhereItGaveUp) {
    const struct {
        std::size_t busySends;
        std::int32_t last;
        std::size_t resendLimit;
        std::size_t sends;
        std::int32_t error;
        std::optional<std::size_t> gaveUpAfter;
    } cases[] = {
        {0, 0, 3, 1, 0, std::nullopt},
        {0, 51, 3, 1, 51, std::nullopt},  // only 80 is resent
        {2, 0, 3, 3, 0, std::nullopt},
        {3, 51, 3, 4, 51, std::nullopt},  // the last resend the limit allows is answered
        {4, 0, 3, 4, 80, 3},
        {1000, 0, 0, 1, 80, 0},  // no resend at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.busySends << " busy, limit " << c.resendLimit);
        BusyDevice device{c.busySends, c.last};
        std::optional<GiveUp> gaveUp;
        const Answer answer = sendWhileBusy(
            BusyResendLimit{c.resendLimit, std::chrono::minutes(10)}, [&] { return device.send(); },
            [&](std::size_t resends, std::chrono::milliseconds elapsed) {
                gaveUp = GiveUp{resends, elapsed};
            });
        EXPECT_EQ(device.sends, c.sends);
        EXPECT_EQ(answer.error, c.error);
        EXPECT_EQ(answer.send, c.sends);
        ASSERT_EQ(gaveUp.has_value(), c.gaveUpAfter.has_value());
        if (gaveUp) {
            EXPECT_EQ(gaveUp->resends, *c.gaveUpAfter);
            EXPECT_GE(gaveUp->elapsed.count(), 0);
        }
    }
}

// A time limit that has passed at the first busy answer ends the loop there, whatever the count.
TEST(BusyResend, TimeLimitEndsTheLoop) {
    BusyDevice device{1000, 0};
    std::optional<GiveUp> gaveUp;
    const Answer answer = sendWhileBusy(
        BusyResendLimit{1000000, std::chrono::milliseconds(0)}, [&] { return device.send(); },
        [&](std::size_t resends, std::chrono::milliseconds elapsed) {
            gaveUp = GiveUp{resends, elapsed};
        });
    EXPECT_EQ(device.sends, 1u);
    EXPECT_EQ(answer.error, result::kPrintingPreviousCommand);
    ASSERT_TRUE(gaveUp);
    EXPECT_EQ(gaveUp->resends, 0u);
}

}  // namespace
}  // namespace vestra

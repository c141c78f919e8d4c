/*
 * Exercises the back-off used when accepting connections fails for want of resources, and the
 * raising of the process's open file limit. The back-off tests need no socket, since error codes
 * and failures are fed in directly. The limit test works on the real limit of the test process, so
 * it notes the old value before changing it.
 */
#include "quillon/accept_pause.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/error.hpp>
#include <cerrno>
#include <chrono>
#include <vector>

namespace {

using std::chrono::milliseconds;

TEST(AcceptPause, OnlyAShortageOfDescriptorsOrMemoryPauses) {
    // An error code is its number together with its category, so EMFILE in the generic category
    // does not count, while no_descriptors, in the system category, does.
    const struct {
        boost::system::error_code ec;
        bool pauses;
    } cases[] = {
        {boost::asio::error::no_descriptors, true},
        {{ENFILE, boost::system::system_category()}, true},
        {boost::asio::error::no_buffer_space, true},
        {boost::asio::error::no_memory, true},
        {boost::asio::error::connection_aborted, false},
        {boost::asio::error::operation_aborted, false},
        {{EMFILE, boost::system::generic_category()}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillon::accept_pause::is_exhaustion(c.ec), c.pauses) << c.ec.message();
    }
}

// 100 ms, doubling while the failures last, never above 1 s; an accept that goes through starts
// the count again.
TEST(AcceptPause, DelayGrowsToOneSecondAndStartsAgain) {
    quillon::accept_pause pause;
    std::vector<milliseconds> delays;
    for (int i = 0; i < 7; ++i) delays.push_back(pause.on_failure());
    EXPECT_EQ(delays,
              (std::vector<milliseconds>{milliseconds{100}, milliseconds{200}, milliseconds{400},
                                         milliseconds{800}, milliseconds{1000}, milliseconds{1000},
                                         milliseconds{1000}}));
    // The count goes on past the cap: the step from 800 would give 1600 and is cut to 1000, yet
    // all seven failures are counted.
    EXPECT_EQ(pause.failures(), 7u);
    pause.on_success();
    EXPECT_EQ(pause.failures(), 0u);
    EXPECT_EQ(pause.on_failure(), milliseconds{100});
}

TEST(AcceptPause, SoftOpenFileLimitRisesToTheHardOne) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max == RLIM_INFINITY) GTEST_SKIP() << "no hard limit to rise to";
    rlimit lowered = before;
    // Lowering the soft limit first leaves something to raise even where it already equals the
    // hard one. The minimum keeps it from passing a hard limit under 256, which setrlimit would
    // reject.
    lowered.rlim_cur = std::min<rlim_t>(before.rlim_max, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(quillon::raise_open_file_limit(), before.rlim_max);
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace

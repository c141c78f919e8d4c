// The worker pool of the JSON-RPC server: a strand's tasks run one at a time and in order, and a
// strand whose task waits (a device that stopped answering) holds one thread, never the others'.

#include "deskrun_vestra/context_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace context_pool_test {

using namespace std::chrono_literals;
using deskrun::context_pool;

// Waits for `done` a long while: a pool that never runs the task fails the test, not the suite.
bool arrives(std::future<void>& done) { return done.wait_for(60s) == std::future_status::ready; }

TEST(ContextPool, TasksOfAStrandRunInOrderAndNeverOverlap) {
    context_pool pool(2, 8);
    constexpr int kStrands = 4;
    constexpr int kTasks = 2000;
    struct strand_record {
        std::shared_ptr<context_pool::strand> strand;
        std::vector<int> order;
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
    };
    std::vector<strand_record> records(kStrands);
    for (auto& r : records) r.strand = pool.make_strand();
    // Two threads post to every strand at once; each strand's tasks carry their poster's count.
    std::vector<std::thread> posters;
    for (int poster = 0; poster < 2; ++poster) {
        posters.emplace_back([&, poster] {
            for (int i = 0; i < kTasks; ++i) {
                for (auto& r : records) {
                    r.strand->post([&r, value = poster * kTasks + i] {
                        if (r.inside.fetch_add(1) != 0) r.overlapped = true;
                        r.order.push_back(value);
                        r.inside.fetch_sub(1);
                    });
                }
            }
        });
    }
    for (auto& t : posters) t.join();
    pool.join();
    for (const auto& r : records) {
        EXPECT_FALSE(r.overlapped);
        ASSERT_EQ(r.order.size(), 2u * kTasks);
        // Each poster's tasks in the order posted.
        int last[2] = {-1, -1};
        for (const int value : r.order) {
            const int poster = value / kTasks;
            EXPECT_LT(last[poster], value);
            last[poster] = value;
        }
    }
}

// More strands wait than the pool keeps threads, and than it runs at once (one lane here): each
// gets a thread of its own once the one before it is found stuck, up to the bound; past it a
// strand waits for a thread to come free. Threads added for the waits end once idle.
TEST(ContextPool, WaitingStrandsHoldOnlyTheirOwnThreads) {
    constexpr std::size_t kReady = 2;
    constexpr std::size_t kMost = 6;
    context_pool pool(kReady, kMost, 50ms, 1);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<std::shared_ptr<context_pool::strand>> strands;
    std::vector<std::future<void>> waiting;
    for (std::size_t i = 0; i + 1 < kMost; ++i) {
        strands.push_back(pool.make_strand());
        auto started = std::make_shared<std::promise<void>>();
        waiting.push_back(started->get_future());
        strands.back()->post([started, released] {
            started->set_value();
            released.wait();
        });
    }
    for (auto& started : waiting) ASSERT_TRUE(arrives(started));

    // One thread is left below the bound: a strand with work is served at once.
    const auto served = pool.make_strand();
    std::promise<void> ran;
    auto ran_future = ran.get_future();
    served->post([&] { ran.set_value(); });
    EXPECT_TRUE(arrives(ran_future));

    // At the bound: every thread waits, and the next strand waits for one of them.
    const auto last = pool.make_strand();
    std::promise<void> holds;
    auto holds_started = holds.get_future();
    last->post([&, released] {
        holds.set_value();
        released.wait();
    });
    ASSERT_TRUE(arrives(holds_started));
    EXPECT_EQ(pool.threads(), kMost);
    const auto queued = pool.make_strand();
    std::atomic<bool> queued_ran{false};
    queued->post([&] { queued_ran = true; });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(queued_ran);

    release.set_value();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((!queued_ran || pool.threads() > kReady) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(queued_ran);
    EXPECT_EQ(pool.threads(), kReady);
}

// Joining runs every task already queued, on every strand, and the tasks they post.
TEST(ContextPool, JoinRunsWhatIsQueued) {
    context_pool pool(1, 1);
    const auto first = pool.make_strand();
    const auto second = pool.make_strand();
    std::atomic<int> ran{0};
    std::promise<void> release;
    auto released = release.get_future().share();
    first->post([released] { released.wait(); });
    for (int i = 0; i < 10; ++i) {
        first->post([&] { ++ran; });
        second->post([&] {
            ++ran;
            first->post([&] { ++ran; });
        });
    }
    std::thread joiner([&] { pool.join(); });
    release.set_value();
    joiner.join();
    EXPECT_EQ(ran, 30);
    EXPECT_EQ(pool.threads(), 0u);
}

}  // namespace context_pool_test

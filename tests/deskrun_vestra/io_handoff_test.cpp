// The hand-off between the JSON-RPC server's I/O thread and its workers: a task keeps what it
// carries until it runs or ends, whether it is kept in place or on the heap, and every reply a
// worker posts reaches the I/O thread, whether the thread is looking for it or asleep.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "deskrun_vestra/inline_task.hpp"
#include "deskrun_vestra/io_loop.hpp"

namespace io_handoff_test {

using deskrun::inline_task;
using namespace std::chrono_literals;

// A task that holds `held` (as a hand-off holds its session) and `padding` bytes more.
template <std::size_t padding>
inline_task holding(std::shared_ptr<int> held, int& runs) {
    std::array<char, padding> extra{};
    return [held = std::move(held), extra, &runs] { runs += 1 + extra[0] + *held * 0; };
}

TEST(IoHandoff, TaskRunsWhatItCarriesAndLetsItGoOnce) {
    // In place (the size of one pointer pair) and on the heap (beyond the room kept in place).
    const auto small = [](std::shared_ptr<int> h, int& r) { return holding<1>(std::move(h), r); };
    const auto large = [](std::shared_ptr<int> h, int& r) { return holding<256>(std::move(h), r); };
    for (const auto& make : {+small, +large}) {
        auto held = std::make_shared<int>(7);
        int runs = 0;
        inline_task task = make(held, runs);
        EXPECT_EQ(held.use_count(), 2);
        inline_task moved = std::move(task);
        EXPECT_FALSE(task);  // NOLINT(bugprone-use-after-move): a moved task is empty
        EXPECT_EQ(held.use_count(), 2);
        std::vector<inline_task> queue;
        queue.push_back(std::move(moved));
        for (int i = 0; i < 40; ++i) queue.emplace_back([] {});  // the queue grows and moves it
        queue.front()();
        EXPECT_EQ(runs, 1);
        queue.clear();
        EXPECT_EQ(held.use_count(), 1);
        inline_task reassigned = make(held, runs);
        reassigned = make(held, runs);
        EXPECT_EQ(held.use_count(), 2);
    }
}

TEST(IoHandoff, EveryPostReachesTheIoThread) {
    boost::asio::io_context ioc;
    auto work = boost::asio::make_work_guard(ioc);
    deskrun::io_loop loop(ioc);
    constexpr int kWorkers = 4;
    constexpr int kPosts = 3000;
    std::atomic<int> ran{0};
    std::thread io([&] { loop.run(std::chrono::microseconds(20)); });
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            std::minstd_rand pauses(static_cast<unsigned>(w));
            for (int i = 0; i < kPosts; ++i) {
                // Some posts come while the loop looks for them, others after it went to sleep.
                boost::asio::post(ioc, [&loop] { loop.expect_post(); });
                if (pauses() % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
                loop.post([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
            }
        });
    }
    for (auto& w : workers) w.join();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (ran.load() < kWorkers * kPosts && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(ran.load(), kWorkers * kPosts);
    work.reset();
    ioc.stop();
    io.join();
}

}  // namespace io_handoff_test

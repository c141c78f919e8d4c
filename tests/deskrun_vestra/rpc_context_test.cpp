#include "deskrun_vestra/rpc_context.hpp"

#include <gtest/gtest.h>

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <future>
#include <memory>
#include <thread>

namespace rpc_context_test {

using pool_strand = boost::asio::strand<boost::asio::thread_pool::executor_type>;

// A call may run on the caller's thread only while none of the context's queued calls is
// waiting or running, so the context's calls never overlap and keep their order.
TEST(ClassicRpcContext, RunsHereOnlyWhenIdle) {
    boost::asio::thread_pool pool(2);
    auto context = std::make_shared<deskrun::classic_rpc_context<pool_strand>>(
        boost::asio::make_strand(pool.get_executor()), "idle");
    int value = 0;
    const auto runs_here = [&](int v) { return context->run_if_idle([&] { value = v; }); };

    EXPECT_TRUE(runs_here(1));
    EXPECT_EQ(value, 1);

    std::promise<void> release;
    std::promise<void> started;
    std::promise<void> second_done;
    context->post([&] {
        started.set_value();
        release.get_future().wait();
        value = 2;
    });
    context->post([&] {
        value = 3;
        second_done.set_value();
    });
    started.get_future().wait();
    // Running, with another queued behind it.
    EXPECT_FALSE(runs_here(10));
    release.set_value();
    second_done.get_future().wait();
    // The last queued call may still be leaving; once it has, calls run here again and see its
    // result.
    while (!runs_here(4)) std::this_thread::yield();
    EXPECT_EQ(value, 4);
    pool.join();
}

}  // namespace rpc_context_test

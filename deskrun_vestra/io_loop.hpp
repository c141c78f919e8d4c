#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "deskrun_vestra/inline_task.hpp"

namespace deskrun {

// The I/O thread of the JSON-RPC server, and the way worker threads hand it work. It runs the I/O
// context as io_context::run does, but while a worker has a post due (the reply of a message
// handed to it) it keeps looking for it up to `spin` before it blocks: most replies come within
// that moment, and taking them then spares waking a sleeping thread, which costs more than the
// wait. Between looks, after the first few microseconds, it gives the processor up, which a worker
// sharing it needs for the reply. A reply taken so runs at once, before the sockets are asked
// again; the sockets are asked only every kPollEvery meanwhile, so the wait costs few system
// calls.
class io_loop {
  public:
    explicit io_loop(boost::asio::io_context& ioc) : ioc_(ioc) {}
    io_loop(const io_loop&) = delete;
    io_loop& operator=(const io_loop&) = delete;

    // On the I/O thread: a worker will post once (a reply): the loop keeps looking for it a
    // moment before it sleeps.
    void expect_post() { ++expected_; }
    // Queues `handler` for the I/O thread; from any thread. A loop that is looking for it runs it
    // from its queue; one that is not is woken through the I/O context.
    void post(inline_task handler);
    // Runs the I/O context on the calling thread until it is stopped or out of work.
    void run(std::chrono::microseconds spin);

    boost::asio::io_context& context() { return ioc_; }

  private:
    // On the I/O thread: runs the handlers posted so far.
    void run_due();
    // On the I/O thread: a worker has a post expected of it, or one is posted and not yet run.
    bool reply_owed() const {
        return expected_ != ran_ || posted_.load(std::memory_order_acquire) != ran_;
    }

    // How long the loop waits for a reply without giving the processor up, once it starts looking.
    static constexpr std::chrono::microseconds kRelaxFirst{5};
    // How often the sockets are asked while the loop waits for a worker.
    static constexpr std::chrono::microseconds kPollEvery{20};

    boost::asio::io_context& ioc_;
    std::mutex due_mutex_;
    std::vector<inline_task> due_;
    // The handlers being run, on the I/O thread.
    std::vector<inline_task> running_;
    // Handlers posted, counted by the workers; those run, and those expected, by the I/O thread.
    std::atomic<std::uint64_t> posted_{0};
    std::uint64_t ran_ = 0;
    std::uint64_t expected_ = 0;
    // The loop is looking for posts: a worker's post needs no wake.
    std::atomic<bool> watching_{false};
};

}  // namespace deskrun

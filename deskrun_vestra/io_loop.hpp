#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdint>
#include <utility>

namespace deskrun {

// The I/O thread of the JSON-RPC server, and the way worker threads hand it work. It runs the I/O
// context as io_context::run does, but while a worker has a post due (the reply of a message
// handed to it) it keeps looking for work up to `spin` before it blocks: most replies come within
// that moment, and taking them then spares waking a sleeping thread, which costs more than the
// wait. Meanwhile it watches a count of what the workers posted and asks the sockets only every
// kPollEvery, so the wait costs few system calls.
class io_loop {
  public:
    explicit io_loop(boost::asio::io_context& ioc) : ioc_(ioc) {}
    io_loop(const io_loop&) = delete;
    io_loop& operator=(const io_loop&) = delete;

    // On the I/O thread: a worker will post once (a reply): the loop keeps looking for it a
    // moment before it sleeps.
    void expect_post() { expected_.fetch_add(1, std::memory_order_relaxed); }
    // Queues `handler` for the I/O thread; from any thread.
    template <class Handler>
    void post(Handler&& handler) {
        boost::asio::post(ioc_, std::forward<Handler>(handler));
        posted_.fetch_add(1, std::memory_order_release);
    }
    // Runs the I/O context on the calling thread until it is stopped or out of work.
    void run(std::chrono::microseconds spin);

    boost::asio::io_context& context() { return ioc_; }

  private:
    // How often the sockets are asked while the loop waits for a worker.
    static constexpr std::chrono::microseconds kPollEvery{20};
    // How often it gives the processor up meanwhile, should the worker be waiting for it.
    static constexpr std::chrono::microseconds kYieldEvery{5};

    boost::asio::io_context& ioc_;
    std::atomic<std::uint64_t> posted_{0};
    std::atomic<std::uint64_t> expected_{0};
};

}  // namespace deskrun

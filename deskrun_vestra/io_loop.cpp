#include "deskrun_vestra/io_loop.hpp"

#include <thread>

namespace deskrun {

namespace {

// Tells the processor this thread is waiting on memory another thread writes: cheaper than a
// system call, and kinder to a sibling thread of the same core than a bare loop.
void relax() {
#if defined(__x86_64__) || defined(__i386__)
    for (int i = 0; i < 16; ++i) __builtin_ia32_pause();
#elif defined(__aarch64__)
    for (int i = 0; i < 16; ++i) asm volatile("yield");
#endif
}

}  // namespace

void io_loop::post(inline_task handler) {
    {
        const std::lock_guard lock(due_mutex_);
        due_.push_back(std::move(handler));
    }
    // Both sides write, then read the other's flag, in one order for all threads: either the
    // loop sees this post before it stops looking, or this sees that it stopped and wakes it.
    posted_.fetch_add(1, std::memory_order_seq_cst);
    if (!watching_.load(std::memory_order_seq_cst)) {
        boost::asio::post(ioc_, [this] { run_due(); });
    }
}

void io_loop::run_due() {
    {
        const std::lock_guard lock(due_mutex_);
        running_.swap(due_);
    }
    ran_ += running_.size();
    for (auto& handler : running_) handler();
    // Both lists keep their room: taking a reply allocates nothing.
    running_.clear();
}

void io_loop::run(std::chrono::microseconds spin) {
    using clock = std::chrono::steady_clock;
    while (ioc_.run_one() != 0) {
        // No worker owes a reply: nothing to look for.
        if (!reply_owed()) continue;
        watching_.store(true, std::memory_order_seq_cst);
        auto now = clock::now();
        auto until = now + spin;
        auto next_poll = now;
        // Most replies come within this moment; waiting for them without a system call takes
        // them sooner.
        const auto relax_until = now + kRelaxFirst;
        for (;;) {
            if (posted_.load(std::memory_order_acquire) != ran_) {
                // A reply goes out at once; its write completes at the next look at the
                // sockets, with those of the other replies taken meanwhile.
                run_due();
                until = now + spin;
            }
            if (now >= next_poll) {
                if (ioc_.poll() != 0) until = clock::now() + spin;
                if (ioc_.stopped()) {
                    watching_.store(false, std::memory_order_seq_cst);
                    return;
                }
                now = clock::now();
                next_poll = now + kPollEvery;
            }
            // Nothing is coming from a worker: the next message wakes the thread.
            if (!reply_owed()) break;
            if (now >= until) break;
            if (now < relax_until) {
                relax();
            } else {
                // A worker that shares this processor runs meanwhile: the reply needs it.
                std::this_thread::yield();
            }
            now = clock::now();
        }
        watching_.store(false, std::memory_order_seq_cst);
        // A post that came as the loop stopped looking, and did not wake it.
        if (posted_.load(std::memory_order_seq_cst) != ran_) run_due();
    }
}

}  // namespace deskrun

#include "deskrun_vestra/io_loop.hpp"

#include <thread>

namespace deskrun {

namespace {

// Tells the processor that this is a wait loop.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

void io_loop::run(std::chrono::microseconds spin) {
    using clock = std::chrono::steady_clock;
    while (ioc_.run_one() != 0) {
        auto now = clock::now();
        auto until = now + spin;
        auto next_poll = now;
        auto next_yield = now + kYieldEvery;
        std::uint64_t seen = posted_.load(std::memory_order_acquire);
        for (;;) {
            const std::uint64_t posted = posted_.load(std::memory_order_acquire);
            now = clock::now();
            if (posted != seen || now >= next_poll) {
                seen = posted;
                if (ioc_.poll() != 0) {
                    now = clock::now();
                    until = now + spin;
                }
                if (ioc_.stopped()) return;
                next_poll = now + kPollEvery;
            }
            // Nothing is coming from a worker: the next message wakes the thread.
            if (expected_.load(std::memory_order_relaxed) == seen &&
                posted_.load(std::memory_order_acquire) == seen) {
                break;
            }
            if (now >= until) break;
            // A worker that shares this processor gets it now and then.
            if (now >= next_yield) {
                std::this_thread::yield();
                next_yield = clock::now() + kYieldEvery;
            } else {
                spin_pause();
            }
        }
    }
}

}  // namespace deskrun

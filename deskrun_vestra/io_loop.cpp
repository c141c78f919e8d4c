#include "deskrun_vestra/io_loop.hpp"

namespace deskrun {

void io_loop::run(std::chrono::microseconds spin) {
    using clock = std::chrono::steady_clock;
    while (ioc_.run_one() != 0) {
        auto now = clock::now();
        auto until = now + spin;
        auto next_poll = now;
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
            __builtin_ia32_pause();
        }
    }
}

}  // namespace deskrun

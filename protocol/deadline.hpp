#pragma once

#include <chrono>
#include <cstdint>

namespace vestra {

// A command's time limit on the steady clock, so wall-clock adjustments never shorten or
// stretch it.
struct Deadline {
    using Clock = std::chrono::steady_clock;

    static std::int64_t nowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    }
    static Deadline startingNow(std::int64_t timeoutMs) { return Deadline{nowNs(), timeoutMs}; }

    // Whole milliseconds since the start.
    std::int64_t elapsed() const { return (nowNs() - startNs) / 1000000; }
    bool expired() const { return elapsed() >= timeoutMs; }
    // Negative once the deadline has passed.
    std::int64_t remaining() const { return timeoutMs - elapsed(); }

    std::int64_t startNs = 0;
    std::int64_t timeoutMs = 0;
};

}  // namespace vestra

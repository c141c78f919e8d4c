#pragma once

#include <chrono>
#include <cstdint>

namespace vestra {

// A command's time limit on the steady clock, so wall-clock adjustments never shorten or
// stretch it.
struct Deadline {
    using Clock = std::chrono::steady_clock;

    static Deadline startingNow(std::int64_t timeoutMs) {
        return Deadline{Clock::now(), timeoutMs};
    }

    // Whole milliseconds since the start, at `now` (a reading the caller already has) or now.
    std::int64_t elapsedAt(Clock::time_point now) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    }
    std::int64_t elapsed() const { return elapsedAt(Clock::now()); }
    bool expired() const { return elapsed() >= timeoutMs; }
    // Negative once the deadline has passed.
    std::int64_t remaining() const { return timeoutMs - elapsed(); }

    Clock::time_point start{};
    std::int64_t timeoutMs = 0;
};

}  // namespace vestra

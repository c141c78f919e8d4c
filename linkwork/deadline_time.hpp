#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace linkwork {

// A transport timeout in milliseconds as a duration on the steady clock. Negative counts as 0;
// absurdly large values are capped so that "now + timeout" cannot overflow.
inline std::chrono::nanoseconds timeoutDuration(std::int64_t milliseconds) {
    constexpr std::int64_t kMaxMs = INT64_MAX / 4 / 1000000;
    return std::chrono::nanoseconds(std::clamp<std::int64_t>(milliseconds, 0, kMaxMs) * 1000000);
}

}  // namespace linkwork

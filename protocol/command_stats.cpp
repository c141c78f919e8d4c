/*
 * The mean stays in floating point; only meanMs is rounded, so rounding errors never build up.
 */
#include "protocol/command_stats.hpp"

#include <cmath>

namespace vestra {

void CommandStats::updateAverage(std::int64_t sampleMs) {
    const double count = total == 0 ? 1.0 : static_cast<double>(total);
    mean += (static_cast<double>(sampleMs) - mean) / count;
    meanMs = static_cast<std::int64_t>(std::llround(mean));
}

}  // namespace vestra

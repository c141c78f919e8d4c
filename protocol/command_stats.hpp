#pragma once

#include <cstdint>

namespace vestra {

// Per-protocol command statistics, kept by the execute step under the protocol lock.
struct CommandStats {
    // Folds one duration into the running mean; `total` must already count this command.
    void updateAverage(std::int64_t sampleMs);

    double mean = 0;
    std::int64_t lastMs = 0;
    std::uint64_t total = 0;
    std::uint64_t succeeded = 0;
    std::uint64_t failed = 0;
    std::int64_t meanMs = 0;
};

}  // namespace vestra

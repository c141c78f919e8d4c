#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vestra_fuzz {

// Sends the driver's log output nowhere unless VESTRA_LOG_PATH already names a place: a fuzzer
// runs millions of exchanges. Call it before the first logger is made; it makes that logger.
void pinEnvironment();

// Ends the run as a crash, naming the broken promise, so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what);

inline void require(bool condition, const char* what) {
    if (!condition) {
        fail(what);
    }
}

// Whether `needle` occurs in `haystack` as one run of consecutive bytes.
bool containsRun(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> needle);

}  // namespace vestra_fuzz

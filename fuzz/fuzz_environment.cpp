#include "fuzz/fuzz_environment.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "linkwork/logger.hpp"

namespace vestra_fuzz {

void pinEnvironment() {
    setenv("VESTRA_LOG_PATH", "/dev/null", 0);
    // The process-wide log output is made with the first logger; made here, its cost does not
    // fall into the first input's millisecond deadline.
    linkwork::getLogger("fuzz");
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

bool containsRun(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

}  // namespace vestra_fuzz

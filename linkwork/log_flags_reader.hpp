#pragma once

#include <cstdint>

namespace linkwork {

// One read of VESTRA_LOG_FLAGS with its error report; each library that keeps a switch word
// calls it once and keeps the result.
std::uint64_t readLogFlagsFromEnv();

}  // namespace linkwork

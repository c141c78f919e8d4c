#pragma once

// Including this keeps the test program from writing a log file into the working directory: the
// log path is pinned to /dev/null before the first logger exists, once per program.

#include "tests/protocol/log_lines.hpp"

namespace vestra_test {

inline const bool kTestLogPinned = pinTestLogPath();

}  // namespace vestra_test

#pragma once

#include <cstdint>

namespace deskrun_test {

// A port on 127.0.0.1 that was free a moment ago.
std::uint16_t freePort();

}  // namespace deskrun_test

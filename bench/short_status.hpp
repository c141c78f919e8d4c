#pragma once

// The short status command (0x10) as the benchmarks send it, and the simulator's answer to it.

#include <cstdint>
#include <vector>

#include "tests/sim/device_simulator.hpp"

namespace vestra_bench {

// The command bytes with the operator password, as the command facade sends them.
std::vector<std::uint8_t> shortStatusRequest();

// The simulator's answer to shortStatusRequest(): echoed code, result and fields.
std::vector<std::uint8_t> shortStatusAnswer(sim::Protocol protocol);

}  // namespace vestra_bench

#pragma once

// A raw command's answer as one byte sequence, the form in which clients and the document engine
// take it: the command code (FF and the low byte for a two-byte code), the result byte (-1, no
// answer, becomes FF), then the data bytes when the result is 0.

#include <cstdint>
#include <vector>

#include "commands/service_commands.hpp"

namespace vestra {

std::vector<std::uint8_t> rawAnswerBytes(const ProtocolRiderFields& answer);

}  // namespace vestra

/*
 * Flattens an answer into one buffer, reserved once for the longest case.
 */
#include "classic/raw_answer.hpp"

namespace vestra {

std::vector<std::uint8_t> rawAnswerBytes(const ProtocolRiderFields& answer) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(3 + answer.data.size());
    // Code 0xFF45 gives FF 45; a code up to 0xFF gives one byte, with no leading zero.
    if (answer.code > 0xFF) bytes.push_back(static_cast<std::uint8_t>(answer.code >> 8));
    bytes.push_back(static_cast<std::uint8_t>(answer.code));
    bytes.push_back(static_cast<std::uint8_t>(answer.error));
    if (answer.error == 0) bytes.insert(bytes.end(), answer.data.begin(), answer.data.end());
    return bytes;
}

}  // namespace vestra

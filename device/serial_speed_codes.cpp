/*
 * Translates between baud rates and device speed codes by position in kSerialSpeeds: 115200 gives
 * code 6, and code 6 gives 115200.
 */
#include "device/serial_speed_codes.hpp"

#include <cstddef>

namespace vestra {

std::optional<std::uint8_t> serialSpeedCode(std::int32_t rate) {
    for (std::size_t code = 0; code < kSerialSpeeds.size(); ++code) {
        if (kSerialSpeeds[code] == rate) return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

std::optional<std::int32_t> serialSpeedOfCode(std::int32_t code) {
    // Checked before the cast, which would turn a negative code into a huge index.
    if (code < 0 || code > kHighestSerialSpeedCode) return std::nullopt;
    return kSerialSpeeds[static_cast<std::size_t>(code)];
}

}  // namespace vestra

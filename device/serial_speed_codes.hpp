#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The device's exchange speed codes: code n runs the serial line at kSerialSpeeds[n] baud. The
// device object's speed change, the classic interface's BaudRate index and its exchange
// parameters all read this one table.
namespace vestra {

inline constexpr std::array<std::int32_t, 10> kSerialSpeeds{2400,  4800,   9600,   19200,  38400,
                                                            57600, 115200, 230400, 460800, 921600};

inline constexpr std::int32_t kHighestSerialSpeedCode =
    static_cast<std::int32_t>(kSerialSpeeds.size()) - 1;

// The code of a line speed; none for a speed that has no code.
std::optional<std::uint8_t> serialSpeedCode(std::int32_t rate);

// The line speed of a code; none for a code outside the table.
std::optional<std::int32_t> serialSpeedOfCode(std::int32_t code);

}  // namespace vestra

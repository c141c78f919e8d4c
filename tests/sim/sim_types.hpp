#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace sim {

enum class Protocol { V1, V2 };

const char* protocolName(Protocol protocol);

// How GoogleTest prints a protocol parameter: by its name, not its bytes.
inline void PrintTo(Protocol protocol, std::ostream* os) { *os << protocolName(protocol); }

// Key of a command in the simulator's tables: the code as the driver writes it (0x10, 0xFF01),
// or 0xFE00 + sub-code for the service family, whose requests carry FE and a sub-code byte.
// No device code has FE as its high byte, so the keys never collide.
constexpr std::uint16_t serviceKey(std::uint8_t subcode) {
    return static_cast<std::uint16_t>(0xFE00 | subcode);
}

// Result bytes the simulated device answers with.
namespace result {
inline constexpr std::uint8_t ok = 0x00;
inline constexpr std::uint8_t badParameters = 0x33;
inline constexpr std::uint8_t notSupported = 0x37;
inline constexpr std::uint8_t badPassword = 0x4F;
inline constexpr std::uint8_t busyPrinting = 0x50;
inline constexpr std::uint8_t badLength = 0x7E;
}  // namespace result

// One request as the device received it, kept so that tests can check what the driver sent.
struct RecordedRequest {
    Protocol protocol = Protocol::V1;
    std::uint16_t code = 0;                 // 0x10, 0xFF01; 0xFE for the service family
    std::optional<std::uint8_t> subcode;    // service family only
    std::optional<std::uint32_t> password;  // commands that carry one (unknown commands: none)
    std::vector<std::uint8_t> data;         // after the code, the sub-code and the password
    std::vector<std::uint8_t> raw;          // the command bytes inside the frame, unchanged
};

// What a command handler answers: the result byte and, normally only when it is 0, the fields.
struct Answer {
    std::uint8_t result = result::ok;
    std::vector<std::uint8_t> data;
};

}  // namespace sim

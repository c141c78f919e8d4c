#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The device's side of the two framings, also handy for tests that write raw frames.
namespace sim::codec {

inline constexpr std::uint8_t kEnq = 0x05;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kV2Start = 0x8F;
inline constexpr std::uint8_t kV2Escape = 0x9F;

// XOR of the bytes.
std::uint8_t lrc(std::span<const std::uint8_t> bytes);

// STX, LEN, the command bytes, LRC over LEN and the command bytes. At most 255 command bytes.
std::vector<std::uint8_t> v1Frame(std::span<const std::uint8_t> command);

// LEN, then the command bytes: the plain transfer form. At most 255 command bytes.
std::vector<std::uint8_t> v1PlainFrame(std::span<const std::uint8_t> command);

// CRC-16 with polynomial 0x1021, no reflection, no final XOR.
std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t start = 0xFFFF);

// Appends b as it goes on the wire after a V2 start byte.
void stuffInto(std::vector<std::uint8_t>& out, std::uint8_t b);

// A whole V2 packet on the wire: start byte, stuffed LEN, id, command bytes and CRC. With
// corruptCrc the CRC's bits are inverted. At most 65533 command bytes.
std::vector<std::uint8_t> v2Packet(std::uint16_t id, std::span<const std::uint8_t> command,
                                   bool corruptCrc = false);

// The synchronisation packet 8F 00 00 0F 1D.
std::vector<std::uint8_t> v2Sync();

}  // namespace sim::codec

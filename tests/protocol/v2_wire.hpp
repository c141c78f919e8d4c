#pragma once

// Device-side helpers for scripting protocol V2 in tests, written independently of the code
// under test.

#include <cstdint>

#include "tests/protocol/scripted_io.hpp"

namespace vestra_test {

inline Bytes v2Stuffed(const Bytes& raw) {
    Bytes out;
    for (std::uint8_t b : raw) {
        if (b == 0x8F) {
            out.insert(out.end(), {0x9F, 0x81});
        } else if (b == 0x9F) {
            out.insert(out.end(), {0x9F, 0x83});
        } else {
            out.push_back(b);
        }
    }
    return out;
}

// CRC-16/CCITT-FALSE.
inline std::uint16_t v2CrcOf(const Bytes& data) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : data) {
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    }
    return crc;
}

// A whole packet on the wire; `lenOverride` forges the LEN field, `crcFlip` spoils the CRC.
inline Bytes v2Packet(std::uint16_t id, const Bytes& command, int lenOverride = -1,
                      bool crcFlip = false) {
    const std::size_t len =
        lenOverride >= 0 ? static_cast<std::size_t>(lenOverride) : command.size() + 2;
    Bytes body{static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
               static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
    body.insert(body.end(), command.begin(), command.end());
    std::uint16_t crc = v2CrcOf(body);
    if (crcFlip) crc ^= 1;
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    Bytes wire{0x8F};
    const Bytes s = v2Stuffed(body);
    wire.insert(wire.end(), s.begin(), s.end());
    return wire;
}

// A packet of LEN 0x64 cut off after 50 stuffed bytes by a start byte, whose packet has LEN 2
// and a broken escape in its body, then `filler` plain bytes (43 of them reach the cut-off
// packet's old length). A receive that kept the cut-off packet's count read past its buffer.
inline Bytes v2RestartWithBrokenEscape(std::size_t filler) {
    Bytes wire{0x8F, 0x64, 0x00, 0x01, 0x00};
    for (int i = 0; i < 50; ++i) wire.insert(wire.end(), {0x9F, 0x83});
    wire.insert(wire.end(), {0x8F, 0x02, 0x00, 0x01, 0x00, 0x9F, 0x00});
    wire.insert(wire.end(), 43 + filler, 0x00);
    return wire;
}

// More bytes than the V2 reply buffer holds, cheap to get through: some plain filler (hunted
// byte by byte), then a packet of the longest LEN whose every command byte is escaped, with a
// bad CRC so that it is never taken.
inline Bytes v2MoreThanTheReplyBuffer() {
    Bytes wire(1000, 0x00);
    Bytes escaped(0xFFFD, 0x8F);
    escaped[0] = 0x10;
    const Bytes longest = v2Packet(1, escaped, -1, /*crcFlip=*/true);
    wire.insert(wire.end(), longest.begin(), longest.end());
    return wire;
}

// The driver's synchronisation packet: LEN 0, no id.
inline const Bytes kV2Sync{0x8F, 0x00, 0x00, 0x0F, 0x1D};

}  // namespace vestra_test

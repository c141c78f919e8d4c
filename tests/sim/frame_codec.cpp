/*
 * Builds V1 and V2 wire bytes from command bytes, keeping no state between calls. V1 closes a
 * frame with an XOR byte, while V2 computes its CRC over the raw packet and only then escapes
 * everything after the start byte. A reader therefore has to undo the escapes before it checks the
 * length or the CRC.
 */
#include "tests/sim/frame_codec.hpp"

#include <stdexcept>

namespace sim::codec {

std::uint8_t lrc(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (auto b : bytes) x ^= b;
    return x;
}

std::vector<std::uint8_t> v1Frame(std::span<const std::uint8_t> command) {
    if (command.size() > 0xFF) throw std::length_error("V1 frame holds at most 255 bytes");
    std::vector<std::uint8_t> frame;
    frame.reserve(command.size() + 3);
    frame.push_back(kStx);
    frame.push_back(static_cast<std::uint8_t>(command.size()));
    frame.insert(frame.end(), command.begin(), command.end());
    // The subspan skips STX: command {0x10} gives 02 01 10 11, where 11 is 01 XOR 10.
    frame.push_back(lrc(std::span(frame).subspan(1)));
    return frame;
}

std::vector<std::uint8_t> v1PlainFrame(std::span<const std::uint8_t> command) {
    if (command.size() > 0xFF) throw std::length_error("V1 frame holds at most 255 bytes");
    std::vector<std::uint8_t> frame;
    frame.reserve(command.size() + 1);
    frame.push_back(static_cast<std::uint8_t>(command.size()));
    frame.insert(frame.end(), command.begin(), command.end());
    return frame;
}

// Empty input returns `start` unchanged, and passing an earlier result as `start` continues the
// CRC over further bytes.
std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t start) {
    std::uint16_t crc = start;
    for (auto b : bytes) {
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

// 8F becomes 9F 81 and 9F becomes 9F 83, so a bare 8F can only be a packet's start.
void stuffInto(std::vector<std::uint8_t>& out, std::uint8_t b) {
    if (b == kV2Start) {
        out.push_back(kV2Escape);
        out.push_back(0x81);
    } else if (b == kV2Escape) {
        out.push_back(kV2Escape);
        out.push_back(0x83);
    } else {
        out.push_back(b);
    }
}

std::vector<std::uint8_t> v2Packet(std::uint16_t id, std::span<const std::uint8_t> command,
                                   bool corruptCrc) {
    if (command.size() > 0xFFFD) throw std::length_error("V2 packet holds at most 65533 bytes");
    std::vector<std::uint8_t> packet;
    packet.reserve(command.size() + 4);
    // LEN counts the two id bytes but not itself or the CRC: three command bytes give 5, sent as
    // 05 00. The size limit above keeps the sum within 16 bits.
    const auto len = static_cast<std::uint16_t>(command.size() + 2);
    packet.push_back(static_cast<std::uint8_t>(len));
    packet.push_back(static_cast<std::uint8_t>(len >> 8));
    packet.push_back(static_cast<std::uint8_t>(id));
    packet.push_back(static_cast<std::uint8_t>(id >> 8));
    packet.insert(packet.end(), command.begin(), command.end());
    std::uint16_t crc = crc16(packet);
    if (corruptCrc) crc = static_cast<std::uint16_t>(~crc);

    std::vector<std::uint8_t> wire;
    wire.reserve(packet.size() + packet.size() / 8 + 5);
    wire.push_back(kV2Start);
    for (auto b : packet) stuffInto(wire, b);
    stuffInto(wire, static_cast<std::uint8_t>(crc));
    stuffInto(wire, static_cast<std::uint8_t>(crc >> 8));
    return wire;
}

std::vector<std::uint8_t> v2Sync() {
    const std::uint8_t len[2] = {0, 0};
    // Two zero bytes give 0x1D0F, sent low byte first. LEN 0 is unique to this packet, since
    // v2Packet's smallest LEN is 2.
    const std::uint16_t crc = crc16(len);
    std::vector<std::uint8_t> wire{kV2Start};
    stuffInto(wire, 0);
    stuffInto(wire, 0);
    stuffInto(wire, static_cast<std::uint8_t>(crc));
    stuffInto(wire, static_cast<std::uint8_t>(crc >> 8));
    return wire;
}

}  // namespace sim::codec

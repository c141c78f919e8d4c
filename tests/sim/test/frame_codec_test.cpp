/*
 * Checks the frame builders against fixed byte strings, so the simulator's wire format is pinned
 * without a device or a link. V1 frames, the CRC and V2 packets are each tested alone.
 */
#include "tests/sim/frame_codec.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/sim/test/wire.hpp"

namespace sim::test {
namespace frame_codec_test {

TEST(FrameCodec, V1Frames) {
    const struct {
        Bytes command;
        const char* frame;
    } cases[] = {
        {{0x10, 0x01, 0x02, 0x03, 0x04}, "02 05 10 01 02 03 04 11"},
        {{0xFF, 0x01}, "02 02 FF 01 FC"},
        {{}, "02 00 00"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(codec::v1Frame(c.command)), c.frame);
    EXPECT_EQ(hex(codec::v1PlainFrame(Bytes{0x10, 0x01, 0x02, 0x03, 0x04})), "05 10 01 02 03 04");
    // The length is a single byte, so 255 is the largest command that fits.
    EXPECT_THROW(codec::v1Frame(Bytes(256, 0)), std::length_error);
}

TEST(FrameCodec, Crc16) {
    const std::string text = "123456789";
    EXPECT_EQ(codec::crc16(Bytes(text.begin(), text.end())), 0x29B1);
    EXPECT_EQ(codec::crc16(Bytes{0x00, 0x00}), 0x1D0F);
}

TEST(FrameCodec, V2Packets) {
    const struct {
        std::uint16_t id;
        Bytes command;
        const char* wire;
    } cases[] = {
        {1, {0x10, 0x01, 0x02, 0x03, 0x04}, "8F 07 00 01 00 10 01 02 03 04 E1 18"},
        {1, {0xFE, 0x00, 0x00, 0x00, 0x9F, 0x8F}, "8F 08 00 01 00 FE 00 00 00 9F 83 9F 81 0C 95"},
        // An id byte of 0x8F is stuffed as well.
        {0x8F, {}, "8F 02 00 9F 81 00 0E 62"},
    };
    // Stuffing turns 8F into 9F 81 and 9F into 9F 83 after the leading 8F. The length counts bytes
    // before stuffing: 2 + 6 = 8.
    for (const auto& c : cases) EXPECT_EQ(hex(codec::v2Packet(c.id, c.command)), c.wire);
    EXPECT_EQ(hex(codec::v2Sync()), "8F 00 00 0F 1D");
    // The flag inverts the CRC: E1 18 becomes 1E E7.
    EXPECT_EQ(hex(codec::v2Packet(1, Bytes{0x10, 0x01, 0x02, 0x03, 0x04}, true)),
              "8F 07 00 01 00 10 01 02 03 04 1E E7");
}

}  // namespace frame_codec_test
}  // namespace sim::test

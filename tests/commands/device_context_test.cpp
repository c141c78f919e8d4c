#include "commands/device_context.hpp"

#include <gtest/gtest.h>

#include "protocol/byte_stream.hpp"

namespace vestra {
namespace {

class FixedDevice : public DeviceContext {
public:
    explicit FixedDevice(SerializerProperties properties) : properties_(properties) {}
    SerializerProperties getSerializerProperties() override { return properties_; }

private:
    SerializerProperties properties_;
};

TEST(DeviceContext, FreeFrameSpaceCountsFromTheLargerOfMaxLengthAnd254) {
    struct Case {
        std::uint16_t maxCmdLength;
        std::size_t written;
        std::int64_t free;
    } cases[] = {{256, 10, 246}, {255, 10, 244}, {0, 2, 252}, {1024, 4, 1020}, {200, 300, -46}};
    for (const Case& c : cases) {
        FixedDevice device({0, c.maxCmdLength, 0});
        ByteStream stream(std::size_t{0});
        stream.reset();
        const std::vector<std::uint8_t> bytes(c.written, 0x20);
        stream.write(bytes);
        EXPECT_EQ(device.getFreeFrameSpace(stream), c.free) << c.maxCmdLength << "/" << c.written;
    }
}

TEST(DeviceContext, CapabilityBitsAreReadFromTheFlagWord) {
    const SerializerProperties none{};
    const SerializerProperties both{(1ull << 23) | (1ull << 37), 0, 0};
    EXPECT_FALSE(none.flagBit23());
    EXPECT_FALSE(none.flagBit37());
    EXPECT_TRUE(both.flagBit23());
    EXPECT_TRUE(both.flagBit37());
    EXPECT_FALSE(SerializerProperties{1ull << 22, 0, 0}.flagBit23());
}

}  // namespace
}  // namespace vestra

/*
 * Checks that two capability queries on the device properties each follow their own bit, 23 or 37,
 * of a 64-bit flag word.
 */
#include "commands/device_context.hpp"

#include <gtest/gtest.h>

namespace vestra {
namespace device_context_test {

TEST(DeviceContext, CapabilityBitsAreReadFromTheFlagWord) {
    // Bit 22 alone catches a shift that is off by one. The last row sets every bit but 37, so
    // flagBit37 must ignore its neighbours.
    struct Case {
        std::uint64_t flags;
        bool bit23;
        bool bit37;
    } cases[] = {{0, false, false},
                 {(1ull << 23) | (1ull << 37), true, true},
                 {1ull << 22, false, false},
                 {~(1ull << 37), true, false}};
    for (const Case& c : cases) {
        SerializerProperties properties;
        properties.flags = c.flags;
        EXPECT_EQ(properties.flagBit23(), c.bit23) << c.flags;
        EXPECT_EQ(properties.flagBit37(), c.bit37) << c.flags;
    }
}

}  // namespace device_context_test
}  // namespace vestra

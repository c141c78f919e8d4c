/*
 * Runs the driver's I/O interface over an in-memory link to a simulated V1 device. The tests cover
 * a plain exchange, a link dropped by the device and opened again, and the purge of unread input.
 * Each opens the layer before writing, and the device answers through the same link.
 */
#include "tests/sim/memory_io_layer.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "tests/sim/test/wire.hpp"

namespace sim::test {
namespace memory_io_layer_test {

// A read may return fewer bytes than asked, so up to ten are joined. An error ends the loop, and a
// short result then fails the caller's comparison.
Bytes readFrom(linkwork::IoLayer& io, std::size_t n) {
    Bytes out(n);
    std::size_t got = 0;
    for (int i = 0; i < 10 && got < n; ++i) {
        const auto r = io.read(out.data() + got, n - got);
        if (r < 0) break;
        got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
}

TEST(MemoryIoLayer, CarriesTheDriversBytes) {
    DeviceSimulator device;
    MemoryLink link(device, Protocol::V1);
    MemoryIoLayer io(link);
    io.setTimeout(2000);
    EXPECT_TRUE(io.supportsPlainTransfer());
    ASSERT_TRUE(io.open());
    const Bytes enq{0x05};
    EXPECT_EQ(io.write(enq.data(), enq.size()), 1);
    EXPECT_EQ(hex(readFrom(io, 1)), "15");
}

TEST(MemoryIoLayer, ClosesWhenTheDeviceDropsAndOpensAgain) {
    DeviceSimulator device;
    MemoryLink link(device, Protocol::V1);
    MemoryIoLayer io(link);
    io.setTimeout(2000);
    ASSERT_TRUE(io.open());
    device.updateFaults([](Faults& f) { f.drop = 1; });
    const Bytes request{0x02, 0x06, 0xFE, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x14};
    ASSERT_EQ(io.write(request.data(), request.size()), 9);
    // ACK and half the answer still arrive; then the link is gone.
    EXPECT_EQ(hex(readFrom(io, 5)), "06 02 06 FE 00");
    std::uint8_t b = 0;
    // The error shows only once the five delivered bytes are used up.
    EXPECT_EQ(io.read(&b, 1), -1);
    EXPECT_FALSE(io.isOpen());

    ASSERT_TRUE(io.open());
    EXPECT_EQ(io.write(request.data(), request.size()), 9);
    // The drop count was spent, so the whole answer arrives.
    EXPECT_EQ(hex(readFrom(io, 10)), "06 02 06 FE 00 03 02 01 00 F8");
}

TEST(MemoryIoLayer, ClearReceiveBufferDropsUnreadBytes) {
    DeviceSimulator device;
    MemoryLink link(device, Protocol::V1);
    MemoryIoLayer io(link);
    // Kept short because the last read is meant to time out.
    io.setTimeout(200);
    ASSERT_TRUE(io.open());
    const Bytes enq{0x05};
    io.write(enq.data(), enq.size());
    // Wait, boundedly, for the NAK to be there before purging it.
    for (int i = 0; i < 3000 && link.deviceWriteCount() == 0; ++i) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_EQ(link.deviceWriteCount(), 1u);
    EXPECT_TRUE(io.clearReceiveBuffer());
    std::uint8_t b = 0;
    // Zero means that no byte came in time; a lost link would give -1.
    EXPECT_EQ(io.read(&b, 1), 0);
}

}  // namespace memory_io_layer_test
}  // namespace sim::test

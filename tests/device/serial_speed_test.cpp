// The device object's serial speed change over a pseudo-terminal whose simulated device only
// hears the line at the speed of its port settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/serial_speed_codes.hpp"
#include "linkwork/io_layer.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/printer_protocol.hpp"
#include "tests/sim/device_simulator.hpp"

namespace vestra {
namespace {

TEST(SerialSpeedCodes, EachSpeedHasOneCodeAndBack) {
    const struct {
        std::int32_t rate;
        std::optional<std::uint8_t> code;
    } cases[] = {{2400, 0}, {4800, 1},   {115200, 6}, {921600, 9},
                 {0, {}},   {12345, {}}, {-2400, {}}, {1000000, {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(serialSpeedCode(c.rate), c.code) << c.rate;
        if (c.code) EXPECT_EQ(serialSpeedOfCode(*c.code), c.rate) << c.rate;
    }
    EXPECT_EQ(serialSpeedOfCode(-1), std::nullopt);
    EXPECT_EQ(serialSpeedOfCode(kHighestSerialSpeedCode + 1), std::nullopt);
}

struct SerialBench {
    explicit SerialBench(sim::Protocol protocol) : pty(device, protocol) {
        device.updateState([](sim::DeviceState& s) { s.exchangeOptions[0] = {1, 150}; });
        pty.checkLineSpeed(true);
        printer = createDevice(pty.uri("baudrate=4800&timeout=1000"));
    }
    ~SerialBench() { printer.reset(); }

    linkwork::IoLayer& io() { return printer->getNative().getProtocol().ioLayer(); }

    sim::DeviceSimulator device;
    sim::PtyFrontEnd pty;
    std::unique_ptr<KorvelFiscalPrinter> printer;
};

TEST(SerialSpeed, DeviceAndPortChangeTogether) {
    for (const auto protocol : {sim::Protocol::V1, sim::Protocol::V2}) {
        SCOPED_TRACE(protocol == sim::Protocol::V1 ? "V1" : "V2");
        SerialBench bench(protocol);
        ASSERT_EQ(bench.printer->getNative().connect().error, 0);
        ASSERT_EQ(bench.printer->getNative().readShortStatus().error, 0);

        bench.printer->setBaudrate(115200, 100);
        const auto options = bench.device.state().exchangeOptions.at(0);
        EXPECT_EQ(options.first, 6);     // 115200
        EXPECT_EQ(options.second, 100);  // 100 ms in the device's timeout code
        EXPECT_EQ(bench.io().getOption("baudrate"), 115200);
        EXPECT_EQ(bench.io().getTimeout(), 100);
        // Already there: nothing is sent.
        bench.device.clearRequests();
        bench.printer->setBaudrate(115200, 100);
        EXPECT_TRUE(bench.device.requests().empty());
        // The device hears the port at its new speed.
        EXPECT_EQ(bench.printer->getNative().readShortStatus().error, 0);
        bench.device.clearRequests();

        // A speed the device has no code for is refused before anything is sent.
        try {
            bench.printer->setBaudrate(12345, 100);
            ADD_FAILURE() << "no exception";
        } catch (const BadCommandResultException& e) {
            EXPECT_EQ(e.code(), 51);
        }
        EXPECT_TRUE(bench.device.requests().empty());
        EXPECT_EQ(bench.io().getOption("baudrate"), 115200);
    }
}

// A refusal by the device leaves the port as it was.
TEST(SerialSpeed, RefusedByTheDevice) {
    SerialBench bench(sim::Protocol::V1);
    ASSERT_EQ(bench.printer->getNative().connect().error, 0);
    bench.device.overrideAnswer(0x14, sim::Answer{0x33, {}});
    try {
        bench.printer->setBaudrate(115200, 100);
        ADD_FAILURE() << "no exception";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 0x33);
    }
    EXPECT_EQ(bench.io().getOption("baudrate"), 4800);
    bench.device.clearOverrides();
    EXPECT_EQ(bench.printer->getNative().readShortStatus().error, 0);
}

}  // namespace
}  // namespace vestra

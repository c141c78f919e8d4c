// The README's example, step for step, against the simulator over TCP.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "classic/classic_interface.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/tcp_front_end.hpp"

namespace vestra {
namespace {

// Connects a client to a simulated device over a local TCP port, reads the status, beeps and
// disconnects. The front end is built on the device and supplies the port for the URI, so both
// must exist first. The status read has to come before the line is built from its properties.
TEST(ClassicReadmeExample, ConnectsReadsStatusBeepsAndDisconnects) {
    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp(device, sim::Protocol::V1);

    classic_interface ci("example");
    ci.Set_ConnectionURI(fmt::format("tcp://127.0.0.1:{}?timeout=3000&protocol=v1", tcp.port()));
    ASSERT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
    ASSERT_EQ(ci.GetECRStatus(), 0);
    const std::string line = fmt::format("mode {}: {}, serial {}", ci.Get_ECRMode(),
                                         ci.Get_ECRModeDescription(), ci.Get_SerialNumber());
    EXPECT_EQ(line, "mode 4: Day closed, serial 78187493530");
    EXPECT_EQ(ci.Beep(), 0);
    EXPECT_EQ(ci.Disconnect(), 0);
    // Asks the device itself, so a beep that returned 0 without arriving would be noticed.
    EXPECT_EQ(device.state().beepCount, 1u);
    EXPECT_FALSE(ci.Get_Connected());
}

}  // namespace
}  // namespace vestra

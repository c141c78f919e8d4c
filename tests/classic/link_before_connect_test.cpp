// Until Connect, a classic interface's device object sits on the built-in link, which nothing may
// open. Here that link names a simulated device on 127.0.0.1 that would answer everything and
// has a message for the OFD waiting: a connection to it, or to its OFD server, is the fault.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classic/classic_interface.hpp"
#include "commands/default_settings.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/ofd_server.hpp"
#include "tests/sim/ofd_table.hpp"
#include "tests/sim/tcp_front_end.hpp"
#include "tests/support/scoped_env.hpp"

namespace vestra {
namespace {

using std::chrono::milliseconds;

// A device with the exchange through the host, an OFD table naming `ofd` and a message waiting.
sim::DeviceState deviceWithOfdMessage(const sim::OfdServer& ofd) {
    sim::DeviceState s;
    sim::setOfdTable(s, "127.0.0.1", ofd.port(), 2);
    s.fs.outbox = sim::ofdMessage(std::vector<std::uint8_t>(40, 0x5A));
    return s;
}

// A device, its OFD server and its TCP front end.
struct OfdDevice {
    OfdDevice() : device(deviceWithOfdMessage(ofd)), tcp(device, sim::Protocol::V1) {}
    sim::OfdServer ofd{sim::OfdScript{sim::ofdMessage({0x01, 0x02})}};
    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp;
};

// The device the built-in link names while the object lives.
struct BuiltInLinkDevice : OfdDevice {
    test::ScopedEnv link{settings::kDefaultLinkUriVar, tcp.uri("timeout=500").c_str()};

    void expectUntouched() const {
        EXPECT_EQ(tcp.acceptedCount(), 0u);
        EXPECT_TRUE(device.requests().empty());
        EXPECT_EQ(ofd.connectionCount(), 0u);
    }
};

TEST(LinkBeforeConnect, NothingOpensTheBuiltInLink) {
    struct Case {
        const char* what;
        std::function<void(classic_interface&)> action;
    };
    const Case cases[] = {
        {"AutoEoD stores the value, starts nothing",
         [](classic_interface& ci) {
             ci.Set_AutoEoD(true);
             EXPECT_TRUE(ci.Get_AutoEoD());
         }},
        {"AutoOFDExchange likewise",
         [](classic_interface& ci) {
             ci.Set_AutoOFDExchange(true);
             EXPECT_TRUE(ci.Get_AutoOFDExchange());
         }},
        {"a method fails without a connection",
         [](classic_interface& ci) { EXPECT_EQ(ci.Beep(), -1); }},
        {"a failed method's connection check",
         [](classic_interface& ci) { EXPECT_EQ(ci.AboutBox(), -12); }},
        {"Disconnect, then AutoEoD on the new stand-in",
         [](classic_interface& ci) {
             EXPECT_EQ(ci.Disconnect(), 0);
             ci.Set_AutoEoD(true);
         }},
    };
    BuiltInLinkDevice builtIn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            classic_interface ci("stand-in");
            ci.Set_ReconnectPort(true);
            c.action(ci);
            EXPECT_FALSE(ci.Get_Connected());
        }
        // The interface is gone, so any exchange thread it had has ended too.
        builtIn.expectUntouched();
    }
}

// Connect starts the exchange when AutoEoD was set before it; set on a connected interface, the
// exchange starts at once.
TEST(LinkBeforeConnect, ConnectStartsTheExchange) {
    for (const bool setBeforeConnect : {true, false}) {
        SCOPED_TRACE(setBeforeConnect ? "set before Connect" : "set after Connect");
        BuiltInLinkDevice builtIn;
        OfdDevice named;
        classic_interface ci("connect");
        if (setBeforeConnect) ci.Set_AutoEoD(true);
        ci.Set_ConnectionURI(named.tcp.uri("timeout=3000"));
        ASSERT_EQ(ci.Connect(), 0);
        if (!setBeforeConnect) ci.Set_AutoEoD(true);
        EXPECT_TRUE(named.ofd.waitForMessages(1, milliseconds(10000)));
        builtIn.expectUntouched();
    }
}

}  // namespace
}  // namespace vestra

// ofd-exchange-once: the console program carries the simulated storage's message to a test OFD
// server on 127.0.0.1 and the server's reply back, in protocol V1 and V2.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/deskrun_vestra/simulated_console.hpp"
#include "tests/sim/ofd_server.hpp"
#include "tests/sim/ofd_table.hpp"

namespace deskrun_test {
namespace console_ofd_exchange_test {

using Bytes = std::vector<std::uint8_t>;

// Fills a body with bytes that rise by 3 and wrap at 256: seed 0x21 gives 0x21, 0x24, 0x27 and so
// on. The pattern repeats only after 256 bytes, so a lost or misplaced piece shows up in the
// comparison, and different seeds keep message and reply apart.
Bytes body(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 3);
    return b;
}

class ConsoleOfdExchange : public testing::TestWithParam<sim::Protocol> {
  protected:
    // Sets the device's OFD table to the local test server and replaces the message waiting in the
    // storage. An empty outbox means there is nothing to send.
    void pointAt(std::uint16_t port, Bytes outbox) {
        console.device.updateState([&](sim::DeviceState& s) {
            sim::setOfdTable(s, "127.0.0.1", port, 2);
            s.fs.outbox = outbox;
        });
    }

    SimulatedConsole console{GetParam()};
};

TEST_P(ConsoleOfdExchange, MovesTheMessageAndStoresTheReply) {
    const Bytes reply = sim::ofdMessage(body(180, 0x21));
    sim::OfdServer ofd({reply, 3});
    const Bytes message = sim::ofdMessage(body(300, 0x05));
    pointAt(ofd.port(), message);
    const ProcessResult r = console.run({"ofd-exchange-once"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // Ends the test unless exactly one message arrived, since the next line reads element 0.
    ASSERT_EQ(ofd.messages().size(), 1u);
    EXPECT_EQ(ofd.messages()[0], message);
    EXPECT_EQ(console.device.state().fs.inbox, reply);
}

TEST_P(ConsoleOfdExchange, NothingToSendSucceedsWithoutAConnection) {
    // The server is up and reachable, so a connection count of 0 shows that the console did not
    // try to connect.
    sim::OfdServer ofd({sim::ofdMessage(body(4, 1))});
    pointAt(ofd.port(), {});
    const ProcessResult r = console.run({"ofd-exchange-once"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ofd.connectionCount(), 0u);
}

TEST_P(ConsoleOfdExchange, FailuresExitNonZeroWithTheirReason) {
    struct Case {
        const char* name;
        bool serverUp;
        sim::OfdScript script;
        std::string reason;
    };
    // The short reply declares a body of 100 bytes but carries 50. With the 30 bytes of header
    // that makes 80 received against 130 declared, the two numbers in the expected text.
    const std::vector<Case> cases{
        {"serverDown", false, {}, "connection to 127.0.0.1:{port} failed"},
        {"shortReply",
         true,
         {sim::ofdMessageDeclaring(100, 50)},
         "the OFD sent less than its header declares: 80 < 130"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ofd = std::make_unique<sim::OfdServer>(c.script);
        const std::uint16_t port = ofd->port();
        // The port is read before the server goes away, so the console is sent to a port where
        // nothing listens any more.
        if (!c.serverUp) ofd.reset();
        pointAt(port, sim::ofdMessage(body(40, 9)));
        // The device is shared by the cases, so the inbox is emptied to make the last check speak
        // for this run alone.
        console.device.updateState([](sim::DeviceState& s) { s.fs.inbox.clear(); });
        const ProcessResult r = console.run({"ofd-exchange-once"});
        EXPECT_NE(r.exitStatus, 0);
        std::string reason = c.reason;
        if (const auto at = reason.find("{port}"); at != std::string::npos) {
            // 6 is the length of "{port}"; the real port is known only at run time.
            reason.replace(at, 6, std::to_string(port));
        }
        const auto lines = splitLines(r.err);
        ASSERT_FALSE(lines.empty());
        // Only the first line is compared, so further lines of error text are allowed.
        EXPECT_EQ(lines[0], "OFD exchange failed: " + reason);
        EXPECT_TRUE(console.device.state().fs.inbox.empty());
    }
}

// Without an OFD table there is no server to reach: the table's refusal is reported.
TEST_P(ConsoleOfdExchange, DeviceWithoutOfdSettings) {
    // The table is left unset on purpose, while a message is waiting, so "nothing to send" cannot
    // end the run early with success.
    console.device.updateState([](sim::DeviceState& s) { s.fs.outbox = sim::ofdMessage({1}); });
    const ProcessResult r = console.run({"ofd-exchange-once"});
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "Table is undefined\n");
}

INSTANTIATE_TEST_SUITE_P(Protocols, ConsoleOfdExchange,
                         testing::Values(sim::Protocol::V1, sim::Protocol::V2),
                         [](const auto& info) {
                             return info.param == sim::Protocol::V1 ? "V1" : "V2";
                         });

}  // namespace console_ofd_exchange_test
}  // namespace deskrun_test

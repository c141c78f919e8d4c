/*
 * Checks the connection handling and timeouts of the printer protocol through its first-version
 * class, on a scripted device instead of a real port, and the running mean of command times. The
 * test keeps the shared device, so it can change its behaviour or inspect its writes after the
 * protocol has taken over the transport. Logging is checked by collecting lines while a LogLines
 * object lives.
 */
#include "protocol/printer_protocol.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "linkwork/io_layer.hpp"
#include "protocol/command_stats.hpp"
#include "protocol/protocol_v1.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/protocol/pin_test_log.hpp"
#include "tests/protocol/scripted_io.hpp"
#include "tests/protocol/v1_wire.hpp"

namespace vestra {
namespace printer_protocol_test {

using vestra_test::Bytes;
using vestra_test::ScriptedDevice;
using vestra_test::ScriptedIo;

std::unique_ptr<ProtocolV1> makeV1(const std::shared_ptr<ScriptedDevice>& device) {
    return std::make_unique<ProtocolV1>(std::make_unique<ScriptedIo>(device));
}

TEST(PrinterProtocol, PerCommandTimeoutsComeFromTheEnvironmentAtConstruction) {
    // Has to come before the protocol is built, because the list is read at construction.
    setenv("VESTRA_CMD_TIMEOUTS", "0A:30000,0B:15000,FF45:333444", 1);
    auto device = std::make_shared<ScriptedDevice>();
    auto protocol = makeV1(device);
    // Removed at once: the checks below show that the protocol kept the values, and later tests
    // start without them.
    unsetenv("VESTRA_CMD_TIMEOUTS");
    protocol->setTimeout(700);
    EXPECT_EQ(protocol->commandTimeouts().size(), 3u);
    EXPECT_EQ(protocol->getCommandTimeout(0x0B), 15000);
    EXPECT_EQ(protocol->getCommandTimeout(0xFF45), 333444);
    // A command without an entry of its own uses the general timeout of 700.
    EXPECT_EQ(protocol->getCommandTimeout(0x11), 700);

    vestra_test::LogLines log;
    vestra_test::actAsV1Device(*device, vestra_test::echoOk);
    ASSERT_TRUE(protocol->connect());
    EXPECT_TRUE(log.contains("timeout: 700"));
    EXPECT_TRUE(log.contains("command FF45 specific timeout: 333444ms"));
    EXPECT_TRUE(log.contains("connect() true"));
}

TEST(PrinterProtocol, SetTimeoutLogsOnlyAChange) {
    auto protocol = makeV1(std::make_shared<ScriptedDevice>());
    vestra_test::LogLines log;
    // The value is already in force, so nothing is logged; likewise just the first of the two
    // calls with 5000 leaves a line.
    protocol->setTimeout(PrinterProtocol::kDefaultTimeoutMs);
    EXPECT_TRUE(log.texts().empty());
    protocol->setTimeout(5000);
    protocol->setTimeout(5000);
    EXPECT_EQ(log.count("setTimeout(5000ms)"), 1u);
    EXPECT_EQ(protocol->getTimeout(), 5000);
}

TEST(PrinterProtocol, ConnectAndDisconnectFollowTheTransport) {
    auto device = std::make_shared<ScriptedDevice>();
    auto protocol = makeV1(device);
    // Not connected: disconnect does nothing.
    protocol->disconnect();
    EXPECT_FALSE(protocol->isConnected());

    // A transport that is already open counts as connected without any traffic.
    ASSERT_TRUE(protocol->ioLayer().open());
    vestra_test::LogLines log;
    EXPECT_TRUE(protocol->connect());
    EXPECT_TRUE(device->writes.empty());
    // Without a real exchange the timeouts are not reported, which confirms the short way through
    // connect.
    EXPECT_FALSE(log.containsPart("timeout: "));

    protocol->disconnect();
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_FALSE(protocol->ioLayer().isOpen());
    EXPECT_TRUE(log.contains("disconnect()"));

    // A transport that cannot open leaves the protocol not connected.
    device->openResult = false;
    EXPECT_FALSE(protocol->connect());
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_TRUE(log.contains("connect() false"));
}

TEST(PrinterProtocol, AFailedConnectIsNotTurnedIntoSuccessByTheNextOne) {
    auto device = std::make_shared<ScriptedDevice>();
    auto protocol = makeV1(device);
    // The device has no script yet and stays silent, so a short timeout keeps the two failing
    // attempts brief.
    protocol->setTimeout(30);
    EXPECT_FALSE(protocol->connect());
    // The transport must be closed after a failure. Since an open one counts as connected, the
    // next connect would otherwise succeed without any answer from the device.
    EXPECT_FALSE(protocol->ioLayer().isOpen());
    EXPECT_FALSE(protocol->connect());
    EXPECT_FALSE(protocol->isConnected());
    vestra_test::actAsV1Device(*device, vestra_test::echoOk);
    EXPECT_TRUE(protocol->connect());
}

TEST(CommandStats, RunningMeanRoundsHalfAwayFromZero) {
    struct Case {
        std::vector<std::int64_t> samples;
        double mean;
        std::int64_t meanMs;
    } cases[] = {
        {{10, 20}, 15.0, 15}, {{10, 11}, 10.5, 11}, {{7}, 7.0, 7}, {{0, 1, 1, 1}, 0.75, 1}};
    for (const Case& c : cases) {
        CommandStats stats;
        for (std::int64_t s : c.samples) {
            // The sample is counted before it is averaged, so the mean is taken over a total that
            // includes it: after 10 and 20 the total is 2 and the mean 15.
            ++stats.total;
            stats.updateAverage(s);
        }
        EXPECT_DOUBLE_EQ(stats.mean, c.mean);
        // The whole-millisecond value is rounded from the exact mean: 10.5 gives 11 and 0.75 gives
        // 1.
        EXPECT_EQ(stats.meanMs, c.meanMs);
    }
}

}  // namespace printer_protocol_test
}  // namespace vestra

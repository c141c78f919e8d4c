/*
 * Runs typed commands through execute against a scripted device in memory and checks the response,
 * the bytes written, the log and the statistics. Link joins a ProtocolV1 to that device: its
 * connect installs an answering callback, performs the handshake and clears the recorded writes,
 * so what is recorded afterwards belongs to the command. Tests then swap or remove the callback to
 * make the device fall silent or close. Most failures come back as a response with an error and a
 * code; an answer too short for its type is thrown to the caller.
 */
#include "commands/execute.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"
#include "linkwork/driver_log_flags.hpp"
#include "linkwork/io_layer.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/protocol_v2.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/protocol/pin_test_log.hpp"
#include "tests/protocol/raw_command.hpp"
#include "tests/protocol/scripted_io.hpp"
#include "tests/protocol/scripted_protocol.hpp"
#include "tests/protocol/v1_wire.hpp"
#include "tests/protocol/v2_wire.hpp"

namespace vestra {
namespace execute_test {

using vestra_test::Bytes;
using vestra_test::ScriptedDevice;
using vestra_test::ScriptedIo;

// Bits of g_logFlags. The checks on counts and summary lines need both this one and the next, so
// they are skipped when either is off.
constexpr std::uint64_t kCommandLog = 0x04;
constexpr std::uint64_t kStatistics = 0x08;

using ShortStatus = TemplatePasswordCommand<0x10, BaseOperatorNumberResponse>;
using LongTimeoutCommand = TemplatePasswordCommand<0xFF45, BaseResponse>;
using OneByteField = TemplatePasswordFieldsCommand<0x26, BaseOperatorNumberResponse, 1>;

// A number given to the constructor becomes the protocol's timeout in milliseconds, as the 15000
// case below confirms.
struct Link : vestra_test::ScriptedProtocol<ProtocolV1, 300> {
    using ScriptedProtocol::ScriptedProtocol;

    // A device that answers every command with `answer(command)`.
    void connect(std::function<Bytes(const Bytes&)> answer) {
        // The callback has to be in place before connect, because the handshake already needs a
        // device that answers. The method returns void, as ASSERT_TRUE requires.
        vestra_test::actAsV1Device(*device, std::move(answer));
        ASSERT_TRUE(protocol->connect());
        // Drops the handshake's writes, so that front() is the first thing a command sends.
        device->writes.clear();
    }
};

TEST(Execute, ReadsTheTypedResponseOfTheBoundType) {
    Link link;
    // The answer is the echoed code, result 0 and 0x1E, which the typed response must return as
    // operator 30.
    link.connect([](const Bytes& c) { return Bytes{c[0], 0x00, 0x1E}; });
    const auto response = execute(*link.protocol, ShortStatus(30));
    // The response type follows from the command's template argument, so the caller names it
    // nowhere. A change in that deduction stops the build.
    static_assert(std::is_same_v<decltype(response), const BaseOperatorNumberResponse>);
    EXPECT_EQ(response.error, 0);
    EXPECT_EQ(response.code, 0x10);
    EXPECT_EQ(response.operatorNumber, 30);
    EXPECT_EQ(link.device->writes.front(), vestra_test::v1Frame({0x10, 30, 0, 0, 0}));
}

TEST(Execute, OutcomesWithoutAnAnswerKeepTheCommandCodeAndDefaults) {
    struct Case {
        const char* name;
        bool connect;
        // Null in a connected case means a device that says nothing after the handshake.
        std::function<Bytes(const Bytes&)> answer;
        std::function<std::int32_t(PrinterProtocol&)> run;
        std::int32_t error;
        // Normally the command's own code, even when nothing was sent. After a wrong echo it is
        // the code the device sent, hence 0x11 for a command 0x10.
        std::uint16_t code;
        bool sent;
    } cases[] = {
        {"not connected", false, nullptr,
         [](PrinterProtocol& p) { return execute(p, ShortStatus(30)).error; }, -1, 0x10, false},
        {"device result", true,
         [](const Bytes& c) {
             return Bytes{c[0], 0x37};
         },
         [](PrinterProtocol& p) { return execute(p, ShortStatus(30)).error; }, 0x37, 0x10, true},
        {"echo of another command", true,
         [](const Bytes&) {
             // Result 0 does not help here: the wrong echo is found first and gives -11.
             return Bytes{0x11, 0x00, 0x01};
         },
         [](PrinterProtocol& p) { return execute(p, ShortStatus(30)).error; }, -11, 0x11, true},
        {"field value that does not fit", true, vestra_test::echoOk,
         [](PrinterProtocol& p) { return execute(p, OneByteField(30, 300)).error; }, -9, 0x26,
         false},
        {"command refuses its own arguments", true, vestra_test::echoOk,
         [](PrinterProtocol& p) {
             // The false makes the command fail its own check before sending. The 51 therefore
             // comes from the driver's side, and no request is expected on the wire.
             return p.execute<BaseResponse>(vestra_test::RawCommand({0x10}, {}, false)).error;
         },
         51, 0x10, false},
        {"silence", true, nullptr,
         [](PrinterProtocol& p) { return execute(p, ShortStatus(30)).error; }, -1, 0x10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A short timeout keeps the silent case from slowing the whole table down.
        Link link(80);
        if (c.connect) {
            link.connect(c.answer ? c.answer : vestra_test::echoOk);
            // Silence can begin only after the handshake, so the case connects to an answering
            // device and then takes the callback away.
            if (!c.answer) link.device->onWrite = nullptr;
        }
        EXPECT_EQ(c.run(*link.protocol), c.error);
        bool requestSent = false;
        // Only writes that begin with STX are command frames. Single control bytes are also
        // recorded and must not count as a request.
        for (const Bytes& w : link.device->writes)
            requestSent = requestSent || w[0] == vestra_test::kStx;
        EXPECT_EQ(requestSent, c.sent);
    }
    // The table sees just the error, so this repeats the value that does not fit, 300 in one byte,
    // to check that the response keeps its code and default fields.
    Link link;
    link.connect(vestra_test::echoOk);
    const auto response = execute(*link.protocol, OneByteField(30, 300));
    EXPECT_EQ(response.code, 0x26);
    EXPECT_EQ(response.operatorNumber, 0);
}

TEST(Execute, ATransportThatClosedDropsTheConnectedFlag) {
    Link link(200);
    link.connect(vestra_test::echoOk);
    // Queues an empty read with its second member set, which plays a transport closing in place of
    // an answer.
    link.device->onWrite = [](ScriptedDevice& d, const Bytes&) { d.reads.push_back({{}, true}); };
    EXPECT_EQ(execute(*link.protocol, ShortStatus(30)).error, -1);
    EXPECT_FALSE(link.protocol->isConnected());
    // No traffic at all while not connected.
    link.device->writes.clear();
    // The callback is still installed, so an attempt to reconnect or send would show up in the
    // writes.
    EXPECT_EQ(execute(*link.protocol, ShortStatus(30)).error, -1);
    EXPECT_TRUE(link.device->writes.empty());
}

TEST(Execute, ShortAnswerReachesTheCallerAndCountsAsAFailure) {
    Link link;
    // The head reports success but the operator byte is missing, so the failure arises while the
    // fields are being read, after the exchange itself has worked.
    link.connect([](const Bytes& c) { return Bytes{c[0], 0x00}; });
    vestra_test::LogLines log;
    try {
        execute(*link.protocol, ShortStatus(30));
        FAIL() << "a short answer was read";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
    }
    // The exception has to pass through everywhere, but the counts and log lines exist only with
    // both switches on, so only this part depends on them.
    if ((g_logFlags & (kCommandLog | kStatistics)) == (kCommandLog | kStatistics)) {
        const CommandStats stats = link.protocol->getStats();
        EXPECT_EQ(stats.total, 1u);
        EXPECT_EQ(stats.succeeded, 0u);
        EXPECT_EQ(stats.failed, 1u);
        EXPECT_TRUE(log.containsPart("command 10 ("));
        EXPECT_TRUE(log.containsPart(") return code: -9 execution took "));
    }
    // The lock was released on the way out.
    std::thread other([&] { EXPECT_TRUE(link.protocol->lock().owns_lock()); });
    // The lock is tried from a second thread because this one could take it again if the mutex is
    // recursive, which would hide a lock left behind.
    other.join();
}

TEST(Execute, StatisticsCountSuccessesAndFailures) {
    if ((g_logFlags & (kCommandLog | kStatistics)) != (kCommandLog | kStatistics)) {
        GTEST_SKIP() << "statistics need the log switches 0x04 and 0x08";
    }
    Link link(80);
    // The first answer carries result 0 and the next 0x37. With the silent third command that
    // makes one success and two failures, so a device error and a missing answer count alike.
    int n = 0;
    link.connect([&n](const Bytes& c) {
        return Bytes{c[0], c[1], static_cast<std::uint8_t>(n++ == 0 ? 0 : 0x37)};
    });
    vestra_test::LogLines log;
    EXPECT_EQ(execute(*link.protocol, TemplatePasswordCommand<0xFF01, BaseResponse>(30)).error, 0);
    EXPECT_EQ(execute(*link.protocol, TemplatePasswordCommand<0xFF01, BaseResponse>(30)).error,
              0x37);
    link.device->onWrite = nullptr;
    EXPECT_EQ(execute(*link.protocol, TemplatePasswordCommand<0xFF01, BaseResponse>(30)).error, -1);
    const CommandStats stats = link.protocol->getStats();
    EXPECT_EQ(stats.total, 3u);
    EXPECT_EQ(stats.succeeded, 1u);
    EXPECT_EQ(stats.failed, 2u);
    EXPECT_TRUE(log.containsPart("command FF01 ("));
    EXPECT_TRUE(log.containsPart("commands total: 3, succeed: 1, failed: 2, avg. exec time: "));
}

TEST(Execute, APerCommandTimeoutGovernsOnlyItsOwnCommand) {
    // The table is read while the protocol is being made, so the variable can be removed straight
    // after and does not reach other tests.
    setenv("VESTRA_CMD_TIMEOUTS", "FF45:60000", 1);
    Link link(15000);
    unsetenv("VESTRA_CMD_TIMEOUTS");
    link.connect(vestra_test::echoOk);
    vestra_test::LogLines log;

    // Drops the timeouts recorded during the handshake, so that the maximum below comes from this
    // command alone.
    link.device->timeouts.clear();
    ASSERT_EQ(execute(*link.protocol, LongTimeoutCommand(30)).error, 0);
    std::int64_t longest = 0;
    for (std::int64_t t : link.device->timeouts) longest = std::max(longest, t);
    // Asks only for more than the general 15000, since a single wait may be shorter than the full
    // 60000 allowed to the command.
    EXPECT_GT(longest, 15000);

    link.device->timeouts.clear();
    // Runs on the same link right after the long command, so a timeout left raised would show
    // here.
    ASSERT_EQ(execute(*link.protocol, TemplatePasswordCommand<0x10, BaseResponse>(30)).error, 0);
    for (std::int64_t t : link.device->timeouts) EXPECT_LE(t, 15000);
    EXPECT_EQ(link.protocol->getTimeout(), 15000);
    // The longer wait must be applied without the logged setter; otherwise each such command would
    // add setTimeout lines to the log.
    EXPECT_FALSE(log.containsPart("setTimeout("));
}

TEST(Execute, PasswordsAreMaskedInTheTransportTrace) {
    // 0x8F and 0x9F are stuffed on the V2 wire, so the masked span must follow the escapes. The
    // check bytes are masked too: with the rest of the frame known they give the password away.
    const std::uint32_t password = 0x019F8F2A;
    for (bool v2 : {false, true}) {
        SCOPED_TRACE(v2 ? "v2" : "v1");
        auto device = std::make_shared<ScriptedDevice>();
        std::unique_ptr<PrinterProtocol> protocol;
        if (v2) {
            protocol = std::make_unique<ProtocolV2>(std::make_unique<ScriptedIo>(device));
            // Told apart by content: the connect sends the sync packet, and any other write is
            // taken as the request.
            device->onWrite = [](ScriptedDevice& d, const Bytes& w) {
                // The sync packet is answered with id 0, the request (id 1) with 10 00 05.
                d.queue(w == vestra_test::kV2Sync ? vestra_test::v2Packet(0, {})
                                                  : vestra_test::v2Packet(1, {0x10, 0x00, 0x05}));
            };
        } else {
            protocol = std::make_unique<ProtocolV1>(std::make_unique<ScriptedIo>(device));
            vestra_test::actAsV1Device(*device, [](const Bytes& c) { return Bytes{c[0], 0, 5}; });
        }
        protocol->setTimeout(300);
        ASSERT_TRUE(protocol->connect());
        ASSERT_EQ(execute(*protocol, ShortStatus(password)).error, 0);
        const std::string trace = device->trace.str();
        // V1 masks four password bytes and one check byte. On the V2 wire the password is 2A 8F 9F
        // 01, and escaping 8F and 9F adds a byte each, so six bytes plus two check bytes give
        // eight masks. The length stays 07 because it counts the bytes before escaping.
        EXPECT_NE(trace.find(v2 ? "-> 8F 07 00 01 00 10 ** ** ** ** ** ** ** **\n"
                                : "-> 02 05 10 ** ** ** ** **\n"),
                  std::string::npos)
            << trace;
        // 2A is the password's lowest byte and needs no escape, so finding it anywhere in the
        // trace would mean that part of the password got through.
        EXPECT_EQ(trace.find("2A"), std::string::npos) << trace;
    }
}

}  // namespace execute_test
}  // namespace vestra

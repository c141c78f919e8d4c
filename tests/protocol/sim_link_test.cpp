// The framing protocols end to end against the device simulator, over TCP on 127.0.0.1 and over
// a pseudo-terminal, with each fault the simulator injects.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "linkwork/io_layer.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/printer_protocol.hpp"
#include "protocol/protocol_uri.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/response_head.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/protocol/pin_test_log.hpp"
#include "tests/protocol/raw_command.hpp"
#include "tests/sim/device_simulator.hpp"

namespace vestra {
namespace sim_link_test {

// 0x10 with the operator password; the answer's first field is the operator's number.
class ShortStatusCommand : public BaseCommand {
  public:
    explicit ShortStatusCommand(std::uint32_t password) : BaseCommand(0x10), password_(password) {}
    void serialize(ByteStream& stream, const ProtocolInfo*) const override {
        writeCommandCode(stream, code);
        stream.writeUint(password_, 4);
    }
    // The password follows the one-byte code 0x10, so it fills bytes 1 to 4 of the request. The
    // span has to change together with the layout that serialize writes.
    void appendSecretSpans(std::vector<SecretSpan>& spans) const override {
        spans.push_back({1, 4});
    }

  private:
    std::uint32_t password_;
};

struct OperatorResponse : BaseResponse {
    // The base has to run first, as it takes the head of the answer off the stream: of {0x10,
    // 0x00, 0x1E} the byte left for this field is 0x1E, operator 30. When the base returns false
    // nothing more is read and operatorNumber keeps its 0.
    static bool fillFields(ByteStream& stream, std::uint16_t expected, OperatorResponse& r) {
        if (!BaseResponse::fillFields(stream, expected, r)) return false;
        r.operatorNumber = static_cast<std::uint8_t>(stream.readUint(1));
        return true;
    }
    std::uint8_t operatorNumber = 0;
};

// 0x10 that runs a short status of its own while it is being serialised, as a command does that
// needs the device's state to build its request.
class NestingStatusCommand : public ShortStatusCommand {
  public:
    // The outer command uses password 30. The inner one should differ from it, so that a mixed-up
    // request or answer shows in the operator numbers. The protocol is held by reference and must
    // outlive the command.
    NestingStatusCommand(PrinterProtocol& protocol, std::uint32_t innerPassword)
        : ShortStatusCommand(30), protocol_(protocol), innerPassword_(innerPassword) {}
    void serialize(ByteStream& stream, const ProtocolInfo* info) const override {
        // Enters execute again on the same protocol while the outer execute is still building its
        // request. The nested exchange is complete before the first outer byte goes into `stream`.
        inner = protocol_.execute<OperatorResponse>(ShortStatusCommand(innerPassword_));
        ShortStatusCommand::serialize(stream, info);
    }

    // Mutable because serialize is const, yet has to leave the nested answer where the test can
    // read it after the outer execute returns.
    mutable OperatorResponse inner;

  private:
    PrinterProtocol& protocol_;
    std::uint32_t innerPassword_;
};

// Takes the whole answer as it stands in the reply stream.
struct WholeAnswer : BaseResponse {
    // Copies before the base parses, because parsing moves the read position and the head would be
    // missing from `bytes`. The copy stops at the stream's end position, so anything the buffer
    // holds beyond it is not counted as part of the answer.
    static bool fillFields(ByteStream& stream, std::uint16_t expected, WholeAnswer& r) {
        const auto& buf = stream.buffer();
        r.bytes.assign(buf.begin() + static_cast<std::ptrdiff_t>(stream.readPosition()),
                       buf.begin() + static_cast<std::ptrdiff_t>(stream.endPosition()));
        return BaseResponse::fillFields(stream, expected, r);
    }
    std::vector<std::uint8_t> bytes;
};

enum class Front { Tcp, Pty };

struct Param {
    Front front;
    sim::Protocol protocol;
};

std::string paramLabel(const Param& param) {
    return std::string(param.front == Front::Tcp ? "Tcp" : "Pty") +
           (param.protocol == sim::Protocol::V1 ? "V1" : "V2");
}

// GoogleTest wants parameter names that are unique and made of letters, digits or underscores;
// labels such as "TcpV1" and "PtyV2" meet that.
std::string paramName(const testing::TestParamInfo<Param>& info) { return paramLabel(info.param); }
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Param.
// Failure messages then show the label instead of the raw bytes of the struct.
void PrintTo(const Param& param, std::ostream* os) { *os << paramLabel(param); }

// Holds one simulated device, one front end and the protocol under test. The device exists from
// the start, so a test can inject faults before it calls open; the front end and the protocol stay
// null until then.
class SimLink : public testing::TestWithParam<Param> {
  protected:
    // Builds the front end first, since the URI comes from it, and then makes both the transport
    // and the protocol from that URI. It does not connect: tests do that themselves and can check
    // the outcome.
    void open(std::int64_t timeoutMs) {
        const std::string query = "timeout=" + std::to_string(timeoutMs);
        std::string uri;
        if (GetParam().front == Front::Tcp) {
            tcp_ = std::make_unique<sim::TcpFrontEnd>(device_, GetParam().protocol);
            uri = tcp_->uri(query);
        } else {
            pty_ = std::make_unique<sim::PtyFrontEnd>(device_, GetParam().protocol);
            uri = pty_->uri(query);
        }
        protocol_ = getProtocolFromString(uri, getIoLayerFromString(uri));
    }
    // Takes things down in the reverse order of open: the driver lets go of its link before the
    // front end at the other end goes, and the device outlives both.
    void TearDown() override {
        protocol_.reset();
        tcp_.reset();
        pty_.reset();
    }

    OperatorResponse status(std::uint32_t password = 30) {
        return protocol_->execute<OperatorResponse>(ShortStatusCommand(password));
    }
    bool v1() const { return GetParam().protocol == sim::Protocol::V1; }

    sim::DeviceSimulator device_;
    std::unique_ptr<sim::TcpFrontEnd> tcp_;
    std::unique_ptr<sim::PtyFrontEnd> pty_;
    std::unique_ptr<PrinterProtocol> protocol_;
};

TEST_P(SimLink, ACommandAndItsTypedResponse) {
    open(2000);
    ASSERT_TRUE(protocol_->connect());
    const OperatorResponse ok = status(30);
    EXPECT_EQ(ok.error, 0);
    EXPECT_EQ(ok.code, 0x10);
    EXPECT_EQ(ok.operatorNumber, 30);
    const OperatorResponse refused = status(12345);
    EXPECT_EQ(refused.error, sim::result::badPassword);
    EXPECT_EQ(refused.operatorNumber, 0);
    const auto requests = device_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().code, 0x10);
    EXPECT_EQ(requests.back().password, 12345u);
}

// A result names who made it, and the protocol keeps the last one: the device for its result
// byte, the driver for a request refused before it went out, an answer to another command and
// no answer at all. Only what the device made can be described by the device.
TEST_P(SimLink, EachResultNamesWhoMadeIt) {
    // `requests` is how many requests the device must have recorded during the case; 0 shows that
    // a command never left the driver.
    struct Case {
        const char* name;
        std::function<CommandResult()> run;
        CommandResult expected;
        std::size_t requests;
    };
    const Case cases[] = {
        {"answered", [&] { return status(30).result(); }, {0, ResultMaker::device}, 1},
        {"refused by the device",
         [&] { return status(12345).result(); },
         {sim::result::badPassword, ResultMaker::device},
         1},
        {"refused before it went out",
         [&] {
             // These are the bytes of a short status with password 30 (0x1E), which the device
             // would accept. Only the false validity makes the driver refuse it.
             const vestra_test::RawCommand refused({0x10, 0x1E, 0, 0, 0}, {}, false);
             return protocol_->execute<BaseResponse>(refused).result();
         },
         {51, ResultMaker::driver},
         0},
        {"an answer to another command",
         [&] {
             // The answer is well formed and reports result 0, but it echoes 0x11 to a request for
             // 0x10, so the mismatch of codes alone has to produce the driver's -11.
             device_.overrideRawAnswer(0x10, {0x11, 0x00, 0x1E});
             return status().result();
         },
         {-11, ResultMaker::driver},
         1},
        {"no answer",
         [&] {
             device_.updateFaults([](sim::Faults& f) { f.silence = 1; });
             return status().result();
         },
         {-1, ResultMaker::driver},
         1},
    };
    open(400);
    ASSERT_TRUE(protocol_->connect());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(protocol_->connect());
        // Cleared after connecting, so whatever the connect made the device record does not count
        // towards the case.
        device_.clearRequests();
        const CommandResult result = c.run();
        device_.clearOverrides();
        EXPECT_EQ(result.code, c.expected.code);
        EXPECT_EQ(result.maker, c.expected.maker);
        EXPECT_EQ(protocol_->lastResult(), c.expected);
        EXPECT_EQ(device_.requests().size(), c.requests);
    }
}

TEST_P(SimLink, ACommandRunWhileAnotherIsSerialisedLeavesTheOuterOneIntact) {
    open(2000);
    ASSERT_TRUE(protocol_->connect());
    // The second round starts from whatever the first left in the protocol, so state left behind
    // by a nested run would show here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        NestingStatusCommand outer(*protocol_, 7);
        const OperatorResponse r = protocol_->execute<OperatorResponse>(outer);
        EXPECT_EQ(outer.inner.error, 0);
        EXPECT_EQ(outer.inner.operatorNumber, 7);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.operatorNumber, 30);
    }
    // The nested request goes out while the outer one is still being built, so the device must
    // have recorded password 7 just before password 30.
    const auto requests = device_.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].password, 7u);
    EXPECT_EQ(requests.back().password, 30u);
}

TEST_P(SimLink, EachCommandReadsOnlyItsOwnAnswer) {
    // A long answer, a short one, then the long one again: what a command reads must not
    // depend on what the commands before it left behind.
    const std::uint16_t codes[] = {0x11, 0x10, 0x11, 0x10};
    open(2000);
    ASSERT_TRUE(protocol_->connect());
    std::map<std::uint16_t, std::vector<std::uint8_t>> firstAnswer;
    for (const std::uint16_t code : codes) {
        SCOPED_TRACE(code);
        class Request : public BaseCommand {
          public:
            explicit Request(std::uint16_t code) : BaseCommand(code) {}
            void serialize(ByteStream& stream, const ProtocolInfo*) const override {
                writeCommandCode(stream, code);
                stream.writeUint(30, 4);
            }
        };
        const WholeAnswer r = protocol_->execute<WholeAnswer>(Request(code));
        ASSERT_EQ(r.error, 0);
        ASSERT_GE(r.bytes.size(), 3u);
        EXPECT_EQ(r.bytes[0], code);
        // emplace keeps the first answer for a code. The first two passes therefore only store,
        // and the last two compare with what was stored.
        const auto [first, inserted] = firstAnswer.emplace(code, r.bytes);
        if (!inserted) {
            EXPECT_EQ(r.bytes, first->second);
        }
    }
    // Guards the premise of the test: if the answer to 0x11 were not the longer one, bytes left
    // over from it could not show up behind the answer to 0x10.
    EXPECT_GT(firstAnswer[0x11].size(), firstAnswer[0x10].size());
}

TEST_P(SimLink, RecoversFromOrReportsEachFault) {
    struct Case {
        const char* name;
        std::function<void(sim::Faults&)> set;
        std::int32_t v1Result;
        std::int32_t v2Result;
    } cases[] = {
        {"split answer", [](sim::Faults& f) { f.split = sim::Faults::kAlways; }, 0, 0},
        {"garbage before the frame", [](sim::Faults& f) { f.garbage = 1; }, 0, 0},
        {"slow within the deadline",
         [](sim::Faults& f) {
             // A delay of 100 ms stays inside the 400 ms timeout, so both protocols must still
             // deliver the answer.
             f.slow = 1;
             f.slowDelay = std::chrono::milliseconds(100);
         },
         0, 0},
        {"busy", [](sim::Faults& f) { f.busy = 1; }, 0x50, 0x50},
        // V2 asks again with the same packet id and gets the answer repeated.
        {"bad checksum", [](sim::Faults& f) { f.badChecksum = 1; }, -1, 0},
        {"NAK", [](sim::Faults& f) { f.nak = 1; }, -1, 0},
        {"stale answer first", [](sim::Faults& f) { f.stale = 1; }, 0, 0},
        {"silence", [](sim::Faults& f) { f.silence = 1; }, -1, -1},
        {"slow beyond the deadline",
         [](sim::Faults& f) {
             // A delay of 700 ms exceeds the 400 ms timeout, so both protocols give -1. The answer
             // may still turn up later, and the next command must not take it for its own.
             f.slow = 1;
             f.slowDelay = std::chrono::milliseconds(700);
         },
         -1, -1},
    };
    open(400);
    ASSERT_TRUE(protocol_->connect());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the 3000 ms set at the end of the previous pass. With that timeout the answer
        // delayed by 700 ms would arrive in time and the expected -1 would not occur.
        protocol_->setTimeout(400);
        device_.updateFaults(c.set);
        const std::int32_t expected = v1() ? c.v1Result : c.v2Result;
        const OperatorResponse r = status();
        EXPECT_EQ(r.error, expected);
        // Replaces the whole fault set, so nothing of this case is left to disturb the connect and
        // the status that follow.
        device_.setFaults(sim::Faults{});
        // Whatever happened, the next command goes through.
        protocol_->setTimeout(3000);
        EXPECT_TRUE(protocol_->connect());
        const OperatorResponse next = status();
        EXPECT_EQ(next.error, 0);
        EXPECT_EQ(next.operatorNumber, 30);
    }
}

TEST_P(SimLink, DroppedLinkMidAnswerIsReportedAndReconnectWorks) {
    open(400);
    ASSERT_TRUE(protocol_->connect());
    device_.updateFaults([](sim::Faults& f) { f.drop = 1; });
    EXPECT_EQ(status().error, -1);
    // The state of the link right after the drop is checked over TCP only. For the pseudo-terminal
    // the test asks just for the -1 and a working reconnect.
    if (GetParam().front == Front::Tcp) {
        EXPECT_FALSE(protocol_->isConnected());
    }
    protocol_->setTimeout(3000);
    ASSERT_TRUE(protocol_->connect());
    EXPECT_EQ(status().error, 0);
}

TEST_P(SimLink, ConnectDrainsAStaleAnswerAndSyncs) {
    // Set before open, so the faults are already in place when connect exchanges its first bytes.
    device_.updateFaults([](sim::Faults& f) {
        f.stale = 1;
        f.split = 1;
    });
    open(2000);
    ASSERT_TRUE(protocol_->connect());
    EXPECT_EQ(status().error, 0);
}

TEST_P(SimLink, ASilentDeviceFailsConnectWithinItsTimeout) {
    device_.updateFaults([](sim::Faults& f) { f.silence = sim::Faults::kAlways; });
    // Created before connect runs, so that it can catch the line logged when the connect gives up.
    vestra_test::LogLines log;
    open(300);
    EXPECT_FALSE(protocol_->connect());
    EXPECT_FALSE(protocol_->isConnected());
    // The two protocols fail at different steps: V1 waits for a NAK, V2 for its packets to
    // synchronise. The expected text stops after "in ", so the test does not depend on what the
    // message says next.
    EXPECT_TRUE(log.containsPart(v1() ? "can't get NAK in " : "can't synchronize packets in "));
}

// Runs the tests above on all four pairs of front end and protocol, under names such as
// Links/SimLink.ConnectDrainsAStaleAnswerAndSyncs/PtyV2.
INSTANTIATE_TEST_SUITE_P(Links, SimLink,
                         testing::Values(Param{Front::Tcp, sim::Protocol::V1},
                                         Param{Front::Tcp, sim::Protocol::V2},
                                         Param{Front::Pty, sim::Protocol::V1},
                                         Param{Front::Pty, sim::Protocol::V2}),
                         paramName);

TEST(SimLinkPlainTransfer, SwitchedOnAtConnectOverTcp) {
    // The order of these locals does the work of TearDown: the protocol is destroyed first, then
    // the front end, then the device.
    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp(device, sim::Protocol::V1);
    const std::string uri = tcp.uri("timeout=2000&plain_transfer=auto");
    auto protocol = getProtocolFromString(uri, getIoLayerFromString(uri));
    ASSERT_TRUE(protocol->connect());
    // isPlainTransfer is reached through ProtocolV1, so the cast is needed, and it also proves
    // that the URI selected V1.
    auto* v1 = dynamic_cast<ProtocolV1*>(protocol.get());
    ASSERT_NE(v1, nullptr);
    EXPECT_TRUE(v1->isPlainTransfer());
    // Both ends must have switched. The status that follows shows that a command still gets its
    // typed answer in this mode.
    EXPECT_TRUE(device.state().plainTransfer);
    const OperatorResponse r = protocol->execute<OperatorResponse>(ShortStatusCommand(30));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.operatorNumber, 30);
}

}  // namespace sim_link_test
}  // namespace vestra

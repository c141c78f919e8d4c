/*
 * Drives ProtocolV1 against a scripted device and checks the bytes it writes, the answers it
 * accepts and the state it is left in. A test usually connects through the V1 fixture, installs an
 * onWrite handler that queues replies, runs one exchange and then looks at the result, the reply
 * stream and the recorded writes. Handlers have to be installed after the fixture's connect(),
 * which clears them. Tests of connecting itself call protocol->connect() directly with their own
 * handler.
 */
#include "protocol/protocol_v1.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "linkwork/io_layer.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/response_head.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/protocol/pin_test_log.hpp"
#include "tests/protocol/raw_command.hpp"
#include "tests/protocol/scripted_io.hpp"
#include "tests/protocol/scripted_protocol.hpp"
#include "tests/protocol/v1_wire.hpp"

namespace vestra {
namespace protocol_v1_test {

using vestra_test::Bytes;
using vestra_test::kAck;
using vestra_test::kEnq;
using vestra_test::kNak;
using vestra_test::kStx;
using vestra_test::RawCommand;
using vestra_test::ScriptedDevice;
using vestra_test::v1Frame;

// The constructor argument is the protocol's timeout in milliseconds. Tests that expect silence or
// a bad answer pass a small one, because such an exchange runs until its deadline.
struct V1 : vestra_test::ScriptedProtocol<ProtocolV1, 400> {
    using ScriptedProtocol::ScriptedProtocol;

    // Connects against a device that answers ENQ with NAK, then forgets the connect traffic.
    void connect() {
        device->onWrite = [](ScriptedDevice& d, const Bytes& w) {
            if (w == Bytes{kEnq}) d.queue({kNak});
        };
        // A fatal assertion leaves only this helper, not the calling test. On success the write
        // list is emptied, so tests can count writes from zero, and the device stays silent until
        // a new handler is set.
        ASSERT_TRUE(protocol->connect());
        device->writes.clear();
        device->onWrite = nullptr;
    }
};

// A normal frame is 0x02, the length, the data and an LRC that XORs length and data:
// 05^10^01^02^03^04 = 11, and 02^FF^01 = FC. In plain transfer only the length and the data go
// out.
TEST(ProtocolV1, FramesRequestsInBothModes) {
    struct Case {
        Bytes command;
        bool plain;
        Bytes frame;
    } cases[] = {
        {{0x10, 0x01, 0x02, 0x03, 0x04}, false, {0x02, 0x05, 0x10, 0x01, 0x02, 0x03, 0x04, 0x11}},
        {{0xFF, 0x01}, false, {0x02, 0x02, 0xFF, 0x01, 0xFC}},
        {{0x10, 0x01, 0x02, 0x03, 0x04}, true, {0x05, 0x10, 0x01, 0x02, 0x03, 0x04}},
    };
    for (const Case& c : cases) {
        V1 v1(50);
        v1.connect();
        v1.protocol->setPlainTransfer(c.plain);
        ByteStream stream(ProtocolV1::kReplyCapacity);
        // No handler is set, so nothing answers and the result is ignored; only the first write
        // matters.
        v1.exchange(RawCommand(c.command), stream, 50);
        ASSERT_FALSE(v1.device->writes.empty());
        EXPECT_EQ(v1.device->writes.front(), c.frame);
    }
}

// With at most 3 bytes taken per write, the 8-byte frame leaves as 3, 3 and 2 bytes. Joined
// together they must equal the frame, with nothing repeated or skipped.
TEST(ProtocolV1, SendsTheRestOfAFrameThatWentOutInPart) {
    V1 v1(200);
    v1.connect();
    v1.device->writeLimit = 3;
    ByteStream stream(ProtocolV1::kReplyCapacity);
    v1.exchange(RawCommand({0x10, 0x01, 0x02, 0x03, 0x04}), stream, 50);
    EXPECT_EQ(v1.device->writes.size(), 3u);
    EXPECT_EQ(v1.device->allWritten(), (Bytes{0x02, 0x05, 0x10, 0x01, 0x02, 0x03, 0x04, 0x11}));
}

TEST(ProtocolV1, AcceptsAnAnswerHoweverItIsSplit) {
    // A filler 0xFF, ACK, then the frame; its LRC is 03^11^00^5A = 48.
    const Bytes answer{0xFF, 0x06, 0x02, 0x03, 0x11, 0x00, 0x5A, 0x48};
    const auto chunkings = vestra_test::everySplit(answer);
    for (const auto& chunks : chunkings) {
        V1 v1;
        v1.connect();
        v1.device->onWrite = [&chunks](ScriptedDevice& d, const Bytes& w) {
            // Only the command frame is answered. The protocol's closing ACK is a write too, and
            // replying to it would leave stray bytes queued.
            if (w[0] == kStx) {
                for (const Bytes& c : chunks) d.queue(c);
            }
        };
        ByteStream stream(ProtocolV1::kReplyCapacity);
        ASSERT_EQ(v1.exchange(RawCommand(Bytes{0x11}), stream), 0);
        // In the eight answer bytes, index 4 is the first data byte and index 7 the LRC, so the
        // range covers exactly 11 00 5A.
        EXPECT_EQ(stream.readPosition(), 4u);
        EXPECT_EQ(stream.endPosition(), 7u);
        EXPECT_EQ(v1.device->writes.back(), Bytes{kAck});
        EXPECT_TRUE(v1.protocol->isReady());
    }
}

// One 0xFF before the ACK is accepted in the split test, but two make the answer fail. In these
// cases the exchange returns -1, sends no ACK and leaves the protocol not ready.
TEST(ProtocolV1, AnswersThatCannotCompleteEndAtTheDeadline) {
    const Bytes good = v1Frame({0x11, 0x00, 0x5A});
    Bytes badLrc = good;
    // Flipping one bit turns the LRC 0x48 into 0x49 and leaves the rest of the frame valid.
    badLrc.back() ^= 0x01;
    struct Case {
        const char* name;
        Bytes reply;
    } cases[] = {
        {"two fillers", Bytes{0xFF, 0xFF, kAck, 0x02, 0x03, 0x11, 0x00, 0x5A, 0x48}},
        {"wrong LRC",
         [&] {
             Bytes b{kAck};
             b.insert(b.end(), badLrc.begin(), badLrc.end());
             return b;
         }()},
        {"NAK only", Bytes{kNak}},
        {"no STX after ACK", Bytes{kAck, 0x03, 0x11, 0x00, 0x5A, 0x48}},
        {"silence", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V1 v1(100);
        v1.connect();
        v1.device->onWrite = [&c](ScriptedDevice& d, const Bytes& w) {
            if (w[0] == kStx && !c.reply.empty()) d.queue(c.reply);
        };
        ByteStream stream(ProtocolV1::kReplyCapacity);
        EXPECT_EQ(v1.exchange(RawCommand(Bytes{0x11}), stream, 100), -1);
        EXPECT_EQ(v1.device->writes.size(), 1u) << "no ACK for an answer that was not accepted";
        EXPECT_FALSE(v1.protocol->isReady());
    }
}

TEST(ProtocolV1, SkipsBytesBeforeTheAckThatFollowsThem) {
    vestra_test::LogLines log;
    V1 v1;
    v1.connect();
    // The NAK sits directly before the ACK, and it is the byte the log line reports as 15.
    Bytes reply{0x00, 0x41, kNak, kAck};
    const Bytes frame = v1Frame({0x11, 0x00, 0x5A});
    reply.insert(reply.end(), frame.begin(), frame.end());
    v1.device->onWrite = [&reply](ScriptedDevice& d, const Bytes& w) {
        if (w[0] == kStx) d.queue(reply);
    };
    ByteStream stream(ProtocolV1::kReplyCapacity);
    ASSERT_EQ(v1.exchange(RawCommand(Bytes{0x11}), stream), 0);
    EXPECT_EQ(stream.buffer()[stream.readPosition()], 0x11);
    EXPECT_TRUE(log.contains("only 06 or FF expected here, got 15"));
    // A stray byte means the link is in doubt: the next command asks first.
    EXPECT_FALSE(v1.protocol->isReady());
}

// The enforced type sends ENQ before the second command even after a success. The automatic type
// sends it only when the previous exchange failed.
TEST(ProtocolV1, AsksTheDeviceStateByCheckStateType) {
    struct Case {
        std::int32_t type;
        bool firstFails;
        std::size_t enqsBeforeSecond;
    } cases[] = {
        {ProtocolV1::kCheckStateEnforced, false, 1},
        {ProtocolV1::kCheckStateAuto, false, 0},
        {ProtocolV1::kCheckStateAuto, true, 1},
    };
    for (const Case& c : cases) {
        V1 v1(100);
        v1.connect();
        v1.protocol->setCheckStateType(c.type);
        bool silent = c.firstFails;
        // The handler holds silent by reference, so clearing the flag later makes the same device
        // answer again without a new handler.
        vestra_test::actAsV1Device(*v1.device, vestra_test::echoOk,
                                   [&silent](ScriptedDevice& d, const Bytes& out) {
                                       if (!silent) d.queue(out);
                                   });
        ByteStream stream(ProtocolV1::kReplyCapacity);
        EXPECT_EQ(v1.exchange(RawCommand(Bytes{0x11}), stream, 100), c.firstFails ? -1 : 0);
        silent = false;
        // Writes from the first exchange are left out of the ENQ count.
        const std::size_t before = v1.device->writes.size();
        ASSERT_EQ(v1.exchange(RawCommand(Bytes{0x11}), stream), 0);
        std::size_t enqs = 0;
        for (std::size_t i = before; i < v1.device->writes.size(); ++i) {
            if (v1.device->writes[i] == Bytes{kEnq}) ++enqs;
        }
        EXPECT_EQ(enqs, c.enqsBeforeSecond) << "type " << c.type << " fail " << c.firstFails;
    }
}

TEST(ProtocolV1, ConnectWaitsForNakAndDrainsAPendingAnswer) {
    // An answer left over from an earlier command: ACK, then 02 03 10 00 01 and the LRC 12. The
    // split case cuts it after the length byte.
    const Bytes pending = [] {
        Bytes b{kAck};
        const Bytes f = v1Frame({0x10, 0x00, 0x01});
        b.insert(b.end(), f.begin(), f.end());
        return b;
    }();
    // A filler before NAK costs no further ENQ, even when it arrives in its own read. Any other
    // byte, or a leftover answer, needs a second ENQ, and the leftover answer must be acknowledged
    // first.
    struct Case {
        const char* name;
        std::vector<std::vector<Bytes>> repliesPerEnq;  // chunks queued for the 1st, 2nd ... ENQ
        std::size_t enqs;
        bool ackSent;
    } cases[] = {
        {"NAK", {{{kNak}}}, 1, false},
        {"filler and NAK in one read", {{{0xFF, kNak}}}, 1, false},
        {"filler and NAK in two reads", {{{0xFF}, {kNak}}}, 1, false},
        {"unexpected byte, then NAK", {{{0x41}}, {{kNak}}}, 2, false},
        {"pending answer, then NAK", {{pending}, {{kNak}}}, 2, true},
        {"pending answer split",
         {{Bytes(pending.begin(), pending.begin() + 3), Bytes(pending.begin() + 3, pending.end())},
          {{kNak}}},
         2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V1 v1;
        std::size_t enq = 0;
        v1.device->onWrite = [&](ScriptedDevice& d, const Bytes& w) {
            // Once the scripted replies run out, further ENQs get no answer, and other writes such
            // as ACK never advance the script.
            if (w == Bytes{kEnq} && enq < c.repliesPerEnq.size()) {
                for (const Bytes& chunk : c.repliesPerEnq[enq]) d.queue(chunk);
                ++enq;
            }
        };
        ASSERT_TRUE(v1.protocol->connect());
        std::size_t enqs = 0;
        bool ack = false;
        for (const Bytes& w : v1.device->writes) {
            enqs += w == Bytes{kEnq};
            ack = ack || w == Bytes{kAck};
        }
        EXPECT_EQ(enqs, c.enqs);
        EXPECT_EQ(ack, c.ackSent);
    }
}

TEST(ProtocolV1, ConnectGivesUpWithoutNak) {
    vestra_test::LogLines log;
    V1 v1(60);
    EXPECT_FALSE(v1.protocol->connect());
    EXPECT_FALSE(v1.protocol->isConnected());
    EXPECT_TRUE(log.containsPart("can't get NAK in "));
}

// The reply is a length of 3 and three bytes, so the data range is 1 to 4. The single recorded
// write is the request itself, which shows that no ACK followed.
TEST(ProtocolV1, PlainTransferAnswerIsLengthAndBytesWithoutAck) {
    V1 v1;
    v1.connect();
    v1.protocol->setPlainTransfer(true);
    v1.device->onWrite = [](ScriptedDevice& d, const Bytes&) { d.queue({0x03, 0x10, 0x00, 0x00}); };
    ByteStream stream(ProtocolV1::kReplyCapacity);
    ASSERT_EQ(v1.exchange(RawCommand(Bytes{0x10, 0x01, 0x02, 0x03, 0x04}), stream), 0);
    EXPECT_EQ(stream.readPosition(), 1u);
    EXPECT_EQ(stream.endPosition(), 4u);
    EXPECT_EQ(v1.device->writes.size(), 1u);
}

// One length byte can describe at most 255 data bytes, so 256 is refused with 51 before anything
// is written. The cases share one connection, so the plain 255-byte request also shows that a
// refusal leaves the link usable.
TEST(ProtocolV1, RefusesARequestLongerThanItsLengthByte) {
    vestra_test::LogLines log;
    V1 v1;
    v1.connect();
    struct Case {
        bool plain;
        std::size_t size;
        std::int32_t rc;
    } cases[] = {{false, 255, 0}, {false, 256, 51}, {true, 255, 0}, {true, 256, 51}};
    for (const Case& c : cases) {
        v1.protocol->setPlainTransfer(c.plain);
        vestra_test::actAsV1Device(*v1.device, vestra_test::echoOk);
        if (c.plain) {
            // A plain request starts with its length, so the command byte to echo is w[1]. This
            // replaces the framed handler installed above.
            v1.device->onWrite = [](ScriptedDevice& d, const Bytes& w) {
                d.queue({0x02, w[1], 0x00});
            };
        }
        v1.device->writes.clear();
        Bytes command(c.size, 0x20);
        command[0] = 0x17;
        ByteStream stream(ProtocolV1::kReplyCapacity);
        EXPECT_EQ(v1.exchange(RawCommand(command), stream), c.rc);
        EXPECT_EQ(v1.device->writes.empty(), c.rc == 51);
    }
    EXPECT_TRUE(log.containsPart("protocol v1 carries at most 255"));
}

// The device stays silent. The exchange may take 5000 ms, but the 1 ms ACK limit ends it, and the
// log line tells this from an ordinary deadline.
TEST(ProtocolV1, AckTimeoutEndsTheWaitForAck) {
    vestra_test::LogLines log;
    V1 v1(5000);
    v1.connect();
    v1.protocol->setAckTimeout(1);
    ByteStream stream(ProtocolV1::kReplyCapacity);
    EXPECT_EQ(v1.exchange(RawCommand(Bytes{0x10}), stream, 5000), -1);
    EXPECT_TRUE(log.contains("ack timeout...stopping"));
}

// With a timeout of 15000, 500 is under a second and 20000 exceeds the timeout, while 3000
// triggers neither warning. The value is stored even when a warning is logged.
TEST(ProtocolV1, WarnsAboutUnusualAckTimeouts) {
    struct Case {
        std::int64_t ack;
        bool tooShort;
        bool aboveTimeout;
    } cases[] = {{500, true, false}, {20000, false, true}, {3000, false, false}};
    for (const Case& c : cases) {
        // A new capture for each case keeps the warnings of one from satisfying the next.
        vestra_test::LogLines log;
        V1 v1(15000);
        v1.protocol->setAckTimeout(c.ack);
        EXPECT_EQ(log.contains("ack_timeout too short <1 second"), c.tooShort) << c.ack;
        EXPECT_EQ(log.contains("ACK timeout > timeout"), c.aboveTimeout) << c.ack;
        EXPECT_EQ(v1.protocol->getAckTimeout(), c.ack);
    }
}

// The mode changes only if the transport supports it and the device answers with result 0. Without
// transport support the command is not even sent; a nonzero result such as 0x37 leaves framed mode
// on.
TEST(ProtocolV1, SwitchesToPlainTransferThroughTheServiceCommand) {
    struct Case {
        bool transportSupports;
        std::uint8_t result;
        bool switched;
    } cases[] = {{true, 0x00, true}, {true, 0x37, false}, {false, 0x00, false}};
    for (const Case& c : cases) {
        V1 v1;
        v1.device->plainTransfer = c.transportSupports;
        v1.connect();
        vestra_test::actAsV1Device(*v1.device, [&c](const Bytes& command) {
            return Bytes{command[0], c.result};
        });
        EXPECT_EQ(v1.protocol->switchToPlainTransfer(), c.switched);
        EXPECT_EQ(v1.protocol->isPlainTransfer(), c.switched);
        if (c.transportSupports) {
            ASSERT_FALSE(v1.device->writes.empty());
            // The request for plain transfer still travels in a normal frame, because the mode
            // changes only after the device agrees.
            EXPECT_EQ(v1.device->writes.front(), v1Frame({0xFE, 0x05, 0, 0, 0, 0}));
        } else {
            EXPECT_TRUE(v1.device->writes.empty());
        }
    }
}

TEST(ProtocolV1, AutomaticPlainTransferFollowsEveryConnectAndEndsWithDisconnect) {
    V1 v1;
    v1.protocol->setPlainTransferAuto(true);
    // One handler has to serve both the ENQ and the service command, since connect() sends them in
    // a single call.
    vestra_test::actAsV1Device(*v1.device, vestra_test::echoOk);
    ASSERT_TRUE(v1.protocol->connect());
    EXPECT_TRUE(v1.protocol->isPlainTransfer());
    v1.protocol->disconnect();
    EXPECT_FALSE(v1.protocol->isPlainTransfer());
    EXPECT_FALSE(v1.protocol->isConnected());
}

TEST(ProtocolV1, ConnectFailsWhenTheLinkDiesDuringTheAutomaticPlainTransferSwitch) {
    V1 v1;
    v1.protocol->setPlainTransferAuto(true);
    v1.device->onWrite = [](ScriptedDevice& d, const Bytes& w) {
        if (w == Bytes{kEnq}) {
            d.queue({kNak});
        } else if (w.size() > 2 && w[2] == 0xFE) {
            d.reads.push_back({{}, true});  // the link fails under the switch command
        }
    };
    // NAK had already been received, yet a link failure during the switch fails the whole connect
    // and leaves the protocol disconnected.
    EXPECT_FALSE(v1.protocol->connect());
    EXPECT_FALSE(v1.protocol->isConnected());
}

}  // namespace protocol_v1_test
}  // namespace vestra

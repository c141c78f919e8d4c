#include "protocol/protocol_v2.hpp"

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
#include "tests/protocol/v2_wire.hpp"

namespace vestra {
namespace protocol_v2_test {

using vestra_test::Bytes;
using vestra_test::kV2Sync;
using vestra_test::RawCommand;
using vestra_test::ScriptedDevice;
using vestra_test::v2CrcOf;
using vestra_test::v2Packet;

struct V2 : vestra_test::ScriptedProtocol<ProtocolV2, 300> {
    using ScriptedProtocol::ScriptedProtocol;

    // Connects; the device answers the sync packet with `syncId`, so the next id is syncId + 1.
    void connect(std::uint16_t syncId) {
        device->onWrite = [syncId](ScriptedDevice& d, const Bytes& w) {
            if (w == kV2Sync) d.queue(v2Packet(syncId, {}));
        };
        ASSERT_TRUE(protocol->connect());
        device->writes.clear();
        device->onWrite = nullptr;
    }
};

TEST(ProtocolV2, CrcIsCcittFalse) {
    const std::string check = "123456789";
    EXPECT_EQ(crc16Ccitt(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()),
              0x29B1);
    const std::uint8_t len[2] = {0, 0};
    EXPECT_EQ(crc16Ccitt(len, 2), 0x1D0F);
}

TEST(ProtocolV2, StuffingRoundTripsAndRefusesBrokenEscapes) {
    struct Case {
        Bytes raw;
        Bytes wire;
    } cases[] = {
        {{}, {}},
        {{0x8F}, {0x9F, 0x81}},
        {{0x9F}, {0x9F, 0x83}},
        {{0x01, 0x8F, 0x9F, 0x02}, {0x01, 0x9F, 0x81, 0x9F, 0x83, 0x02}},
    };
    for (const Case& c : cases) {
        Bytes out;
        ProtocolV2::stuff(c.raw.data(), c.raw.size(), out);
        EXPECT_EQ(out, c.wire);
        Bytes back = c.wire;
        ASSERT_EQ(ProtocolV2::unstuff(back.data(), back.size()),
                  static_cast<std::int64_t>(c.raw.size()));
        back.resize(c.raw.size());
        EXPECT_EQ(back, c.raw);
    }
    const Bytes broken[] = {{0x8F}, {0x01, 0x9F}, {0x9F, 0x00, 0x01}, {0x01, 0x8F, 0x02}};
    for (Bytes b : broken) {
        EXPECT_EQ(ProtocolV2::unstuff(b.data(), b.size()), -1);
    }
}

TEST(ProtocolV2, PacketsRequestsWithIdCrcAndStuffing) {
    V2 v2(50);
    v2.connect(0);
    ByteStream stream(ProtocolV2::kReplyCapacity);
    v2.exchange(RawCommand({0x10, 0x01, 0x02, 0x03, 0x04}), stream, 50);
    ASSERT_FALSE(v2.device->writes.empty());
    EXPECT_EQ(v2.device->writes.front(),
              (Bytes{0x8F, 0x07, 0x00, 0x01, 0x00, 0x10, 0x01, 0x02, 0x03, 0x04, 0xE1, 0x18}));

    // Data bytes and CRC bytes that look like framing are escaped: find a request whose CRC
    // holds 0x8F or 0x9F.
    bool crcEscaped = false;
    for (std::uint16_t x = 0; x < 0x100 && !crcEscaped; ++x) {
        const Bytes command{0x10, 0x8F, 0x9F, static_cast<std::uint8_t>(x)};
        Bytes body{0x06, 0x00, 0x02, 0x00};
        body.insert(body.end(), command.begin(), command.end());
        const std::uint16_t crc = v2CrcOf(body);
        const std::uint8_t lo = crc & 0xFF, hi = crc >> 8;
        if (lo != 0x8F && lo != 0x9F && hi != 0x8F && hi != 0x9F) continue;
        crcEscaped = true;
        V2 other(30);
        other.connect(1);
        other.exchange(RawCommand(command), stream, 30);
        EXPECT_EQ(other.device->writes.front(), v2Packet(2, command));
    }
    EXPECT_TRUE(crcEscaped);
}

TEST(ProtocolV2, AssemblesAnAnswerHoweverItIsSplit) {
    const Bytes answer = v2Packet(4, {0x10, 0x00, 0x8F, 0x9F, 0x01});
    Bytes withGarbage{0x00, 0x41, 0x7E};
    withGarbage.insert(withGarbage.end(), answer.begin(), answer.end());
    // A packet cut off midway: the start byte of the next one restarts the receive.
    Bytes afterCutOff(answer.begin(), answer.begin() + 6);
    afterCutOff.insert(afterCutOff.end(), answer.begin(), answer.end());
    auto chunkings = vestra_test::everySplit(answer);
    chunkings.push_back({withGarbage});
    chunkings.push_back({afterCutOff});
    for (const auto& chunks : chunkings) {
        V2 v2;
        v2.connect(3);
        v2.device->onWrite = [&chunks](ScriptedDevice& d, const Bytes&) {
            for (const Bytes& c : chunks) d.queue(c);
        };
        ByteStream stream(ProtocolV2::kReplyCapacity);
        ASSERT_EQ(v2.exchange(RawCommand({0x10}), stream), 0);
        EXPECT_EQ(stream.readPosition(), 5u);
        EXPECT_EQ(stream.endPosition(), 10u);
        EXPECT_EQ(Bytes(stream.buffer().begin() + 5, stream.buffer().begin() + 10),
                  (Bytes{0x10, 0x00, 0x8F, 0x9F, 0x01}));
        EXPECT_EQ(v2.protocol->nextPacketId(), 5);
        EXPECT_EQ(v2.device->writes.size(), 1u);
    }
}

TEST(ProtocolV2, AnAnswerWithAnotherIdMakesTheRequestGoOutAgain) {
    V2 v2;
    v2.connect(2);  // next id 3
    int answers = 0;
    v2.device->onWrite = [&answers](ScriptedDevice& d, const Bytes&) {
        d.queue(v2Packet(answers++ == 0 ? 5 : 6, {0x10, 0x00}));
    };
    ByteStream stream(ProtocolV2::kReplyCapacity);
    ASSERT_EQ(v2.exchange(RawCommand({0x10}), stream), 0);
    ASSERT_EQ(v2.device->writes.size(), 2u);
    EXPECT_EQ(v2.device->writes[0], v2.device->writes[1]);
    EXPECT_EQ(v2.device->writes[0], v2Packet(3, {0x10}));
    EXPECT_EQ(v2.protocol->nextPacketId(), 7);
}

// A packet cut off by the next start byte sizes a read that can run into the packets after it.
// The complete answer in that read is taken, and the bytes after it wait for the next receive.
TEST(ProtocolV2, PacketsAfterACutOffOneInTheSameReadAreNotLost) {
    V2 v2;
    v2.connect(9);  // next id 10
    int sends = 0;
    v2.device->onWrite = [&sends](ScriptedDevice& d, const Bytes&) {
        if (sends++ > 0) return;
        Bytes chunk = v2Packet(3, {0x10, 0x00, 1, 2, 3}, 40);
        chunk.resize(8);
        for (const Bytes& next : {v2Packet(10, {0x10, 0x00, 0x07}), v2Packet(11, {0x11, 0x00})}) {
            chunk.insert(chunk.end(), next.begin(), next.end());
        }
        d.queue(chunk);
    };
    ByteStream stream(ProtocolV2::kReplyCapacity);
    ASSERT_EQ(v2.exchange(RawCommand({0x10}), stream), 0);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(Bytes(stream.buffer().begin() + stream.readPosition(),
                    stream.buffer().begin() + stream.endPosition()),
              (Bytes{0x10, 0x00, 0x07}));
    // The packet that followed is read next, as if it had stayed in the transport.
    ASSERT_EQ(v2.exchange(RawCommand({0x11}), stream), 0);
    EXPECT_EQ(stream.buffer()[stream.readPosition()], 0x11);
    EXPECT_EQ(v2.protocol->nextPacketId(), 12);
}

TEST(ProtocolV2, PacketsThatMustNotBeAcceptedAreAskedForAgain) {
    const Bytes good = v2Packet(1, {0x10, 0x00});
    Bytes badEscapeInHeader{0x8F, 0x9F, 0x00, 0x00, 0x01, 0x00};
    struct Case {
        const char* name;
        Bytes first;
    } cases[] = {
        {"bad CRC", v2Packet(1, {0x10, 0x00}, -1, true)},
        {"LEN below 2", v2Packet(1, {}, 1)},
        {"LEN 0", v2Packet(1, {}, 0)},
        {"broken escape in the header", badEscapeInHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V2 v2;
        v2.connect(0);
        int sends = 0;
        v2.device->onWrite = [&](ScriptedDevice& d, const Bytes&) {
            d.queue(sends++ == 0 ? c.first : good);
        };
        ByteStream stream(ProtocolV2::kReplyCapacity);
        ASSERT_EQ(v2.exchange(RawCommand({0x10}), stream), 0);
        EXPECT_EQ(sends, 2);
        EXPECT_EQ(stream.buffer()[stream.readPosition()], 0x10);
    }
}

// Bytes a faulty or hostile peer sends before a good answer: each ends in a clean failure of
// that receive (or in nothing), never in a write past the reply buffer, and the good answer after
// them is taken. What follows is longer than the room in the reply buffer, so a read sized from
// a wrong count would overrun it (ASan). Plain filler is hunted through byte by byte, so the
// long tail is mostly one long packet, and a small buffer keeps the other cases short.
TEST(ProtocolV2, HostileBytesBeforeAnAnswerNeitherOverrunTheBufferNorHideTheAnswer) {
    const Bytes restart = vestra_test::v2RestartWithBrokenEscape(0);
    const Bytes filler(1000, 0x00);
    const Bytes longTail = vestra_test::v2MoreThanTheReplyBuffer();
    constexpr std::size_t kSmall = 512;
    const auto cutBefore = [&](std::size_t at) {
        return std::vector<Bytes>{Bytes(restart.begin(), restart.begin() + at),
                                  Bytes(restart.begin() + at, restart.end()), filler};
    };
    std::vector<Bytes> restartBytewise;
    for (std::uint8_t b : restart) restartBytewise.push_back({b});
    restartBytewise.push_back(filler);
    const Bytes brokenThenStart{0x8F, 0x10, 0x00, 0x01, 0x00, 0xAA, 0x9F, 0x00, 0xBB};
    const Bytes answer = v2Packet(1, {0x10, 0x00, 0x2A});
    // LEN 16 cut off by a packet of LEN 1, the answer right behind it, all in one body read.
    Bytes shortLenThenAnswer{0x8F, 0x10, 0x00, 0x01, 0x00, 0xAA, 0x8F, 0x01, 0x00, 0x01, 0x00};
    shortLenThenAnswer.insert(shortLenThenAnswer.end(), answer.begin(), answer.end());
    struct Case {
        const char* name;
        std::size_t capacity;
        std::vector<Bytes> chunks;  // then the answer, unless the chunks hold it
        int sends;
        bool answerInChunks = false;
    } cases[] = {
        // The receive that held the cut-off packet's count asked the transport for ~2^64 bytes.
        {"restart with a short LEN and a broken escape, then more than the buffer, in one read",
         ProtocolV2::kReplyCapacity,
         {restart, longTail},
         3},
        {"the same into a small buffer", kSmall, {restart, filler}, 2},
        {"the same, cut before the restart", kSmall, cutBefore(105), 2},
        {"the same, cut inside the broken escape", kSmall, cutBefore(111), 2},
        {"the same, byte by byte", kSmall, restartBytewise, 2},
        // The rest of a read with a broken escape is skipped, but a start byte in it still
        // begins the next packet.
        {"broken escape in a body, then a start byte in the same read",
         kSmall,
         {brokenThenStart},
         1},
        {"a start byte right after an escape byte",
         kSmall,
         {{0x8F, 0x10, 0x00, 0x01, 0x00, 0x9F}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V2 v2(8000);
        v2.connect(0);
        int sends = 0;
        v2.device->onWrite = [&](ScriptedDevice& d, const Bytes&) {
            if (sends++ > 0) return;
            for (const Bytes& chunk : c.chunks) d.queue(chunk);
            if (!c.answerInChunks) d.queue(answer);
        };
        std::vector<std::uint8_t> buffer(c.capacity);
        ByteStream stream(buffer);
        ASSERT_EQ(v2.exchange(RawCommand({0x10}), stream, 8000), 0);
        EXPECT_EQ(sends, c.sends);
        EXPECT_EQ(buffer.size(), c.capacity);
        EXPECT_EQ(
            Bytes(buffer.begin() + stream.readPosition(), buffer.begin() + stream.endPosition()),
            (Bytes{0x10, 0x00, 0x2A}));
        EXPECT_EQ(v2.protocol->nextPacketId(), 2);
    }
}

// The reply buffer bounds every read: a packet longer than it is refused, whatever its LEN
// claims, and the receive after it works.
TEST(ProtocolV2, APacketLongerThanTheReplyBufferIsRefused) {
    V2 v2;
    v2.connect(0);
    std::vector<std::uint8_t> small(24);
    ByteStream stream(small);
    Bytes tooLong(30, 0x8F);
    tooLong[0] = 0x10;
    for (const Bytes& answer : {v2Packet(1, tooLong), v2Packet(1, {0x10, 0x00, 0x01})}) {
        v2.device->queue(answer);
    }
    const RawCommand command({0x10});
    BaseResponse response;
    auto receive = [&] {
        ExchangeContext context{&command, v2.protocol.get(), &response, Deadline::startingNow(300),
                                &stream};
        return v2.protocol->receivePacket(std::nullopt, context);
    };
    EXPECT_EQ(receive(), -1);
    EXPECT_EQ(small.size(), 24u);
    ASSERT_EQ(receive(), 0);
    EXPECT_EQ(stream.endPosition(), 8u);
    EXPECT_EQ(small[7], 0x01);
}

TEST(ProtocolV2, SilenceEndsAtTheDeadlineAndNoTransportWaitOutlastsIt) {
    V2 v2(5000);
    v2.connect(0);
    v2.device->timeouts.clear();
    ByteStream stream(ProtocolV2::kReplyCapacity);
    EXPECT_EQ(v2.exchange(RawCommand({0x10}), stream, 80), -1);
    ASSERT_FALSE(v2.device->timeouts.empty());
    for (std::int64_t t : v2.device->timeouts) {
        EXPECT_LE(t, 80);
    }
}

TEST(ProtocolV2, SyncPacketAcceptsAnyIdAndSetsTheNextOne) {
    for (std::uint16_t id : {0, 7, 0xFFFF}) {
        V2 v2;
        v2.connect(id);
        EXPECT_EQ(v2.protocol->nextPacketId(), static_cast<std::uint16_t>(id + 1));
    }
    V2 v2;
    v2.device->onWrite = [](ScriptedDevice& d, const Bytes& w) {
        if (w == kV2Sync) d.queue(v2Packet(9, {}));
    };
    ASSERT_TRUE(v2.protocol->connect());
    EXPECT_EQ(v2.device->writes.front(), kV2Sync);
}

TEST(ProtocolV2, ConnectGivesUpWithoutAnAnswerToSync) {
    vestra_test::LogLines log;
    V2 v2(60);
    EXPECT_FALSE(v2.protocol->connect());
    EXPECT_TRUE(log.containsPart("can't synchronize packets in "));
}

TEST(ProtocolV2, RefusedCommandsSendNothing) {
    V2 v2;
    v2.connect(0);
    ByteStream stream(ProtocolV2::kReplyCapacity);
    EXPECT_EQ(v2.exchange(RawCommand({0x10}, {}, false), stream), 51);
    Bytes huge(65534, 0x20);
    huge[0] = 0x17;
    EXPECT_EQ(v2.exchange(RawCommand(huge), stream), 51);
    EXPECT_TRUE(v2.device->writes.empty());
}

}  // namespace protocol_v2_test
}  // namespace vestra

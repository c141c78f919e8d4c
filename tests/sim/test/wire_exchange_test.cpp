// Raw byte exchanges with the simulator in both protocols over every link kind. Frames are
// written out by hand, checksums included.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/sim/test/wire.hpp"

namespace sim::test {
namespace wire_exchange_test {

// An empty expect means the test reads nothing at this step, so an unwanted reply shows up in a
// later step's comparison or in the final drain.
struct Step {
    Bytes send;
    Bytes expect;  // read exactly this many bytes and compare
};

struct Exchange {
    const char* name;
    Protocol protocol;
    // Runs on the bench's device after the wire is connected and before the first step is sent.
    void (*prepare)(DeviceSimulator&);
    std::vector<Step> steps;
};

void nothing(DeviceSimulator&) {}
void awkwardBootloader(DeviceSimulator& d) {
    // 0x8F9F0000 puts both bytes that need stuffing into the answer.
    d.updateState([](DeviceState& s) { s.bootloaderVersion = 0x8F9F0000; });
}

// Bootloader version (FE EC): request and answer in V1 frames.
const Bytes kV1Bootloader{0x02, 0x06, 0xFE, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x14};
// ACK, STX, LEN 6, six answer bytes and the LRC, an XOR from LEN on: 06 ^ FE ^ 00 ^ 03 ^ 02 ^ 01 ^
// 00 = F8. The version follows the 00 result low byte first, so 03 02 01 00 is 0x00010203.
const Bytes kV1BootloaderAnswer{0x06, 0x02, 0x06, 0xFE, 0x00, 0x03, 0x02, 0x01, 0x00, 0xF8};
// LEN is 08 00, low byte first, and counts the two id bytes and six command bytes, but not the
// start byte, itself or the CRC.
const Bytes kV2Bootloader{0x8F, 0x08, 0x00, 0x01, 0x00, 0xFE, 0xEC,
                          0x00, 0x00, 0x00, 0x00, 0x99, 0x4D};
const Bytes kV2BootloaderAnswer{0x8F, 0x08, 0x00, 0x01, 0x00, 0xFE, 0x00,
                                0x03, 0x02, 0x01, 0x00, 0x33, 0x3B};

// Sending 06 05 in one step checks that the ACK dropped the kept answer, as ENQ then gets NAK (15)
// instead of a resend. In V2StuffedAnswer, 9F travels as 9F 83 and 8F as 9F 81, while LEN stays 8
// because it counts unstuffed bytes. In V2GarbageBeforeStartIsSkipped, the packet opened by 8F 03
// is abandoned when the next step's 8F arrives. V2BadCrcIsIgnored changes the last CRC byte from
// DA to DB; no answer comes, and the good request after it is still served.
const std::vector<Exchange> kExchanges{
    {"V1EnqWhenIdle", Protocol::V1, nothing, {{{0x05}, {0x15}}}},
    {"V1NoiseBetweenFrames", Protocol::V1, nothing, {{{0x41, 0xFF, 0x05}, {0x15}}}},
    {"V1AnswerAcknowledged",
     Protocol::V1,
     nothing,
     {{kV1Bootloader, kV1BootloaderAnswer}, {{0x06, 0x05}, {0x15}}}},
    {"V1PendingAnswerResentOnEnq",
     Protocol::V1,
     nothing,
     {{kV1Bootloader, kV1BootloaderAnswer}, {{0x05}, kV1BootloaderAnswer}, {{0x06, 0x05}, {0x15}}}},
    {"V1ShortStatus",
     Protocol::V1,
     nothing,
     {{{0x02, 0x05, 0x10, 0x1E, 0x00, 0x00, 0x00, 0x0B},
       {0x06, 0x02, 0x10, 0x10, 0x00, 0x1E, 0x00, 0x00, 0x04, 0x00,
        0x00, 0xFF, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3D}}}},
    {"V1WrongPassword",
     Protocol::V1,
     nothing,
     {{{0x02, 0x05, 0x10, 0x1F, 0x00, 0x00, 0x00, 0x0A}, {0x06, 0x02, 0x02, 0x10, 0x4F, 0x5D}}}},
    {"V1UnknownCommand",
     Protocol::V1,
     nothing,
     {{{0x02, 0x01, 0x99, 0x98}, {0x06, 0x02, 0x02, 0x99, 0x37, 0xAC}}}},
    {"V1BadLrcIsRefused",
     Protocol::V1,
     nothing,
     {{{0x02, 0x01, 0x99, 0x00}, {0x15}}, {{0x05}, {0x15}}}},
    {"V2Sync",
     Protocol::V2,
     nothing,
     {{{0x8F, 0x00, 0x00, 0x0F, 0x1D}, {0x8F, 0x02, 0x00, 0x00, 0x00, 0xA8, 0x69}}}},
    {"V2Request", Protocol::V2, nothing, {{kV2Bootloader, kV2BootloaderAnswer}}},
    {"V2SyncReportsLastId",
     Protocol::V2,
     nothing,
     {{kV2Bootloader, kV2BootloaderAnswer},
      {{0x8F, 0x00, 0x00, 0x0F, 0x1D}, {0x8F, 0x02, 0x00, 0x01, 0x00, 0x99, 0x5A}}}},
    {"V2StuffedAnswer",
     Protocol::V2,
     awkwardBootloader,
     {{kV2Bootloader,
       {0x8F, 0x08, 0x00, 0x01, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x9F, 0x83, 0x9F, 0x81, 0x0C,
        0x95}}}},
    {"V2GarbageBeforeStartIsSkipped",
     Protocol::V2,
     nothing,
     {{{0x41, 0x9F, 0x00, 0x8F, 0x03}, {}}, {kV2Bootloader, kV2BootloaderAnswer}}},
    {"V2UnknownCommand",
     Protocol::V2,
     nothing,
     {{{0x8F, 0x03, 0x00, 0x01, 0x00, 0x99, 0x7E, 0xDA},
       {0x8F, 0x04, 0x00, 0x01, 0x00, 0x99, 0x37, 0xC2, 0x9A}}}},
    {"V2BadCrcIsIgnored",
     Protocol::V2,
     nothing,
     {{{0x8F, 0x03, 0x00, 0x01, 0x00, 0x99, 0x7E, 0xDB}, {}},
      {kV2Bootloader, kV2BootloaderAnswer}}},
    {"V2PlainTransferNotSupported",
     Protocol::V2,
     nothing,
     {{{0x8F, 0x08, 0x00, 0x01, 0x00, 0xFE, 0x05, 0x00, 0x00, 0x00, 0x00, 0xE9, 0xDE},
       {0x8F, 0x04, 0x00, 0x01, 0x00, 0xFE, 0x37, 0x7F, 0x08}}}},
};

void PrintTo(const Exchange& e, std::ostream* os) { *os << e.name; }

class WireExchange : public testing::TestWithParam<std::tuple<Link, Exchange>> {};

TEST_P(WireExchange, DeviceAnswersByteForByte) {
    const auto& [link, exchange] = GetParam();
    Bench bench(link, exchange.protocol);
    exchange.prepare(bench.device);
    for (std::size_t i = 0; i < exchange.steps.size(); ++i) {
        const Step& step = exchange.steps[i];
        bench.wire->send(step.send);
        if (step.expect.empty()) continue;
        EXPECT_EQ(hex(bench.wire->read(step.expect.size())), hex(step.expect)) << "step " << i;
    }
    // Nothing beyond what the steps expect.
    EXPECT_EQ(hex(bench.wire->drain(milliseconds(50))), "");
}

INSTANTIATE_TEST_SUITE_P(AllLinks, WireExchange,
                         testing::Combine(testing::Values(Link::Tcp, Link::Pty, Link::Memory),
                                          testing::ValuesIn(kExchanges)),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, as in Tcp_V2Sync.
                             return std::string(linkName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The V1 plain transfer switch: on with a framed answer, framing off once the driver
// acknowledged it, off again with a plain answer.
TEST(PlainTransfer, SwitchesFramingBothWays) {
    for (Link link : {Link::Tcp, Link::Memory}) {
        SCOPED_TRACE(linkName(link));
        Bench bench(link, Protocol::V1);
        Wire& w = *bench.wire;
        w.send({0x02, 0x06, 0xFE, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFD});
        EXPECT_EQ(hex(w.read(6)), hex({0x06, 0x02, 0x02, 0xFE, 0x00, 0xFC}));
        // This ACK is what turns plain framing on; without it the 05 that starts the next message
        // would be read as ENQ, not as a length.
        w.send({0x06});
        // Plain: LEN and the command bytes, and no ACK.
        w.send({0x05, 0x10, 0x1E, 0x00, 0x00, 0x00});
        // LEN 0x10 and its 16 bytes make 17; the framed answer to the same command has 20, with
        // ACK, STX and LRC.
        const Bytes status = w.read(17);
        ASSERT_EQ(status.size(), 17u);
        EXPECT_EQ(hex(Bytes(status.begin(), status.begin() + 4)), "10 10 00 1E");
        EXPECT_TRUE(bench.device.state().plainTransfer);
        w.send({0x06, 0xFE, 0x06, 0x00, 0x00, 0x00, 0x00});
        EXPECT_EQ(hex(w.read(3)), "02 FE 00");
        // In plain framing 05 would be a length and get no reply, so the NAK shows that frames are
        // back.
        w.send({0x05});
        EXPECT_EQ(hex(w.read(1)), "15");
        EXPECT_FALSE(bench.device.state().plainTransfer);
    }
}

TEST(PlainTransfer, NewConnectionStartsFramed) {
    DeviceSimulator device;
    TcpFrontEnd tcp(device, Protocol::V1);
    {
        auto w = connectTcp(tcp.port());
        w->send({0x02, 0x06, 0xFE, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFD});
        EXPECT_EQ(w->read(6).size(), 6u);
        w->send({0x06});
        ASSERT_TRUE(device.waitForRequests(1, milliseconds(3000)));
    }
    auto w = connectTcp(tcp.port());
    // Framing and the kept answer belong to a session, so the new connection replies NAK whatever
    // state the first one ended in.
    w->send({0x05});
    EXPECT_EQ(hex(w->read(1)), "15");
    EXPECT_FALSE(device.state().plainTransfer);
}

}  // namespace wire_exchange_test
}  // namespace sim::test

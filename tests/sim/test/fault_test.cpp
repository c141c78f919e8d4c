// Faults injected by configuration, as the driver sees them on the wire.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sim/tcp_front_end.hpp"
#include "tests/sim/test/wire.hpp"

namespace sim::test {
namespace fault_test {

struct Step {
    Bytes send;
    Bytes expect;  // empty: the device must stay silent
};

// The faults are injected once, before the first step, and all steps run on one link. Later steps
// therefore show what a fault left behind, such as a spent count or an answer still pending.
struct FaultCase {
    const char* name;
    Link link;
    Protocol protocol;
    void (*inject)(Faults&);
    std::vector<Step> steps;
    std::size_t recorded;      // requests the device must have recorded
    bool closedAtEnd = false;  // the device dropped the link
};

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
// Asks for a pending answer: the device repeats ACK and the answer if it has one, as after a bad
// checksum, and otherwise sends NAK.
constexpr std::uint8_t kEnq = 0x05;

// Bootloader version (FE EC), version 0x00010203.
const Bytes kV1Request{0x02, 0x06, 0xFE, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x14};
// The length byte counts the command bytes, and the last byte is the XOR of length and command: 06
// ^ FE ^ 00 ^ 03 ^ 02 ^ 01 ^ 00 = F8.
const Bytes kV1Answer{0x02, 0x06, 0xFE, 0x00, 0x03, 0x02, 0x01, 0x00, 0xF8};
const Bytes kV1AckAnswer{0x06, 0x02, 0x06, 0xFE, 0x00, 0x03, 0x02, 0x01, 0x00, 0xF8};
// ACK, then a frame with just the code and the busy result: 02 ^ FE ^ 50 = AC.
const Bytes kV1Busy{0x06, 0x02, 0x02, 0xFE, 0x50, 0xAC};
// After 8F come a two-byte length and a two-byte packet id, both low byte first, then the command
// and the CRC. The length covers id and command: 2 + 6 = 8.
const Bytes kV2Request1{0x8F, 0x08, 0x00, 0x01, 0x00, 0xFE, 0xEC,
                        0x00, 0x00, 0x00, 0x00, 0x99, 0x4D};
const Bytes kV2Answer1{0x8F, 0x08, 0x00, 0x01, 0x00, 0xFE, 0x00,
                       0x03, 0x02, 0x01, 0x00, 0x33, 0x3B};
// The same command under packet id 2, so the device takes it as a new request and not as a repeat
// of the first.
const Bytes kV2Request2{0x8F, 0x08, 0x00, 0x02, 0x00, 0xFE, 0xEC,
                        0x00, 0x00, 0x00, 0x00, 0xEC, 0x85};
const Bytes kV2Answer2{0x8F, 0x08, 0x00, 0x02, 0x00, 0xFE, 0x00,
                       0x03, 0x02, 0x01, 0x00, 0x46, 0xF3};
// Length zero and no packet id; the CRC covers the two length bytes alone.
const Bytes kV2Sync{0x8F, 0x00, 0x00, 0x0F, 0x1D};

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bad checksums are the right ones inverted: F8 becomes 07, and 33 3B becomes CC C4. A drop cuts
// the frame at half, rounded down: 4 of 9 bytes in V1, after a whole ACK, and 6 of 13 in V2. ENQ,
// ACK and sync are not recorded as requests, but a V1 request answered by NAK or silence is. A V2
// repeat with the same id is answered again without being recorded twice, so those cases expect 1.
const std::vector<FaultCase> kCases{
    {"V1BusyOnce",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.busy = 1; },
     {{kV1Request, kV1Busy}, {{kAck}, {}}, {kV1Request, kV1AckAnswer}},
     2},
    {"V1BusyAlways",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.busy = Faults::kAlways; },
     {{kV1Request, kV1Busy}, {{kAck}, {}}, {kV1Request, kV1Busy}},
     2},
    {"V1NakLeavesNothingPending",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.nak = 1; },
     {{kV1Request, {kNak}}, {{kEnq}, {kNak}}},
     1},
    {"V1BadLrcThenGoodCopyOnEnq",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.badChecksum = 1; },
     {{kV1Request, {0x06, 0x02, 0x06, 0xFE, 0x00, 0x03, 0x02, 0x01, 0x00, 0x07}},
      {{kEnq}, kV1AckAnswer}},
     1},
    {"V1GarbageBeforeAck",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.garbage = 1; },
     {{kV1Request, cat({0x00, 0x41, 0x7E, 0xA5}, kV1AckAnswer)}},
     1},
    {"V1GarbageBeforeNak",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.garbage = 1; },
     {{{kEnq}, {0x00, 0x41, 0x7E, 0xA5, kNak}}},
     0},
    {"V1SilenceOnce",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.silence = 1; },
     {{kV1Request, {}}, {kV1Request, kV1AckAnswer}},
     2},
    {"V1SilenceAlwaysEvenToEnq",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.silence = Faults::kAlways; },
     {{{kEnq}, {}}, {kV1Request, {}}},
     1},
    {"V1StaleAnswerOnEnq",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.stale = 1; },
     {{{kEnq}, {0x06, 0x02, 0x02, 0xFC, 0x00, 0xFE}}, {{kAck, kEnq}, {kNak}}},
     0},
    {"V1DropMidFrame",
     Link::Tcp,
     Protocol::V1,
     [](Faults& f) { f.drop = 1; },
     {{kV1Request, {0x06, 0x02, 0x06, 0xFE, 0x00}}},
     1,
     true},
    {"V1DropOnMemoryLink",
     Link::Memory,
     Protocol::V1,
     [](Faults& f) { f.drop = 1; },
     {{kV1Request, {0x06, 0x02, 0x06, 0xFE, 0x00}}},
     1,
     true},
    {"V2BusyOnce",
     Link::Memory,
     Protocol::V2,
     [](Faults& f) { f.busy = 1; },
     {{kV2Request1, {0x8F, 0x04, 0x00, 0x01, 0x00, 0xFE, 0x50, 0x3E, 0x14}}},
     1},
    {"V2BadCrcThenRepeatAnsweredAgain",
     Link::Memory,
     Protocol::V2,
     [](Faults& f) { f.badChecksum = 1; },
     {{kV2Request1, {0x8F, 0x08, 0x00, 0x01, 0x00, 0xFE, 0x00, 0x03, 0x02, 0x01, 0x00, 0xCC, 0xC4}},
      {kV2Request1, kV2Answer1}},
     1},
    {"V2GarbageBeforePacket",
     Link::Memory,
     Protocol::V2,
     [](Faults& f) { f.garbage = 1; },
     {{kV2Request1, cat({0x00, 0x41, 0x7E, 0xA5}, kV2Answer1)}},
     1},
    {"V2StaleAnswerFirst",
     Link::Memory,
     Protocol::V2,
     [](Faults& f) { f.stale = 1; },
     {{kV2Request1, {0x8F, 0x04, 0x00, 0x00, 0x00, 0xFE, 0x00, 0x7F, 0x38}},
      {kV2Request1, kV2Answer1}},
     1},
    {"V2SilenceToSync",
     Link::Memory,
     Protocol::V2,
     [](Faults& f) { f.silence = 1; },
     {{kV2Sync, {}}, {kV2Sync, {0x8F, 0x02, 0x00, 0x00, 0x00, 0xA8, 0x69}}},
     0},
    {"V2DropMidPacket",
     Link::Tcp,
     Protocol::V2,
     [](Faults& f) { f.drop = 1; },
     {{kV2Request1, {0x8F, 0x08, 0x00, 0x01, 0x00, 0xFE}}},
     1,
     true},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultOnWire : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultOnWire, IsSeenOnTheWire) {
    const FaultCase& c = GetParam();
    Bench bench(c.link, c.protocol);
    bench.device.updateFaults(c.inject);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        bench.wire->send(step.send);
        // Silence can only be shown by waiting, so a silent step costs 100 ms.
        if (step.expect.empty()) {
            EXPECT_EQ(hex(bench.wire->drain(milliseconds(100))), "") << "step " << i;
        } else {
            // Reads just the expected count. Surplus bytes stay queued and fail the next step or
            // the final drain.
            EXPECT_EQ(hex(bench.wire->read(step.expect.size())), hex(step.expect)) << "step " << i;
        }
    }
    if (c.closedAtEnd) {
        EXPECT_TRUE(bench.wire->closed(milliseconds(3000)));
    } else {
        // Catches bytes sent beyond what the last step expected.
        EXPECT_EQ(hex(bench.wire->drain(milliseconds(50))), "");
    }
    EXPECT_EQ(bench.device.requests().size(), c.recorded);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultOnWire, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The stale V2 answer is the one to the request before, with its own packet id.
TEST(StaleFault, V2RepeatsThePreviousAnswerThenAnswersTheRepeat) {
    Bench bench(Link::Memory, Protocol::V2);
    Wire& w = *bench.wire;
    w.send(kV2Request1);
    EXPECT_EQ(hex(w.read(kV2Answer1.size())), hex(kV2Answer1));
    // Set only after a complete exchange, so that there is a previous answer to repeat.
    bench.device.updateFaults([](Faults& f) { f.stale = 1; });
    w.send(kV2Request2);
    EXPECT_EQ(hex(w.read(kV2Answer1.size())), hex(kV2Answer1));
    w.send(kV2Request2);
    EXPECT_EQ(hex(w.read(kV2Answer2.size())), hex(kV2Answer2));
    // Request 2 was sent twice but counts once, because its repeat carries the same packet id.
    EXPECT_EQ(bench.device.requests().size(), 2u);
}

TEST(SplitFault, AnswerGoesOutOneBytePerWrite) {
    DeviceSimulator device;
    MemoryLink link(device, Protocol::V1);
    auto w = overMemory(link);
    w->send(kV1Request);
    EXPECT_EQ(hex(w->read(kV1AckAnswer.size())), hex(kV1AckAnswer));
    // The write count runs on over the life of the link, so the split answer is measured as the
    // difference from this value.
    const std::size_t whole = link.deviceWriteCount();
    // Ends the first exchange, so the next request starts from an idle session.
    w->send({kAck});

    device.updateFaults([](Faults& f) { f.split = 1; });
    w->send(kV1Request);
    EXPECT_EQ(hex(w->read(kV1AckAnswer.size())), hex(kV1AckAnswer));
    EXPECT_EQ(whole, 2u);  // ACK, then the frame
    // One write for each byte: ten for the ACK and the nine-byte frame.
    EXPECT_EQ(link.deviceWriteCount() - whole, kV1AckAnswer.size());
}

TEST(SlowFault, AckComesBeforeTheDelayedAnswer) {
    DeviceSimulator device;
    MemoryLink link(device, Protocol::V1);
    auto w = overMemory(link);
    device.updateFaults([](Faults& f) {
        f.slow = 1;
        // Long enough for the zero-wait drain below to run before the answer is sent.
        f.slowDelay = milliseconds(500);
    });
    w->send(kV1Request);
    EXPECT_EQ(hex(w->read(1)), "06");
    // Takes only what has already arrived: nothing may follow the ACK yet.
    EXPECT_EQ(hex(w->drain(milliseconds(0))), "");
    EXPECT_EQ(hex(w->read(kV1Answer.size())), hex(kV1Answer));
}

TEST(DropFault, MemoryLinkComesBackWithAFreshSession) {
    DeviceSimulator device;
    MemoryLink link(device, Protocol::V1);
    auto w = overMemory(link);
    device.updateFaults([](Faults& f) { f.drop = 1; });
    w->send(kV1Request);
    EXPECT_TRUE(w->closed(milliseconds(3000)));
    EXPECT_FALSE(link.isConnected());
    link.reconnect();
    w->send({kEnq});
    // NAK shows that the half-sent answer did not survive into the new session.
    EXPECT_EQ(hex(w->read(1)), "15");
}

// takeFaults spends one count of each fault that fits the unit. The ENQ brings stale from 2 to 1;
// the sync and the V1 request leave it there, and the request spends the single NAK.
TEST(Faults, AreCountedOnlyOnUnitsTheyApplyTo) {
    DeviceSimulator device;
    device.updateFaults([](Faults& f) {
        f.nak = 1;
        f.stale = 2;
    });
    // An ENQ takes a stale count but leaves the NAK for the next request.
    EXPECT_TRUE(device.takeFaults(Unit::V1Enq).stale);
    EXPECT_FALSE(device.takeFaults(Unit::V2Sync).stale);
    const ActiveFaults request = device.takeFaults(Unit::V1Request);
    EXPECT_TRUE(request.nak);
    EXPECT_FALSE(request.stale);
    EXPECT_EQ(device.faults().nak, 0);
    EXPECT_EQ(device.faults().stale, 1);
}

// Front ends stop at once even while the device sits on a very slow answer.
TEST(FrontEnds, StopWhileAnAnswerIsDelayed) {
    for (Link link : {Link::Tcp, Link::Pty, Link::Memory}) {
        SCOPED_TRACE(linkName(link));
        auto bench = std::make_unique<Bench>(link, Protocol::V1);
        bench->device.updateFaults([](Faults& f) {
            f.slow = Faults::kAlways;
            f.slowDelay = std::chrono::minutes(10);
        });
        bench->wire->send(kV1Request);
        // The ACK shows that the request was taken and the device has reached its delay, so the
        // reset below happens in the middle of it.
        EXPECT_EQ(hex(bench->wire->read(1)), "06");
        // The check is that this returns: a front end that slept through the delay would hold the
        // test for ten minutes.
        bench.reset();
    }
}

// With one write, ACK and the answer reach the driver as one piece; a pause the device takes
// (the slow fault) still keeps the ACK apart.
TEST(OneWrite, AckAndAnswerArriveTogetherUnlessTheDevicePauses) {
    DeviceSimulator device;
    TcpFrontEnd tcp(device, Protocol::V1);
    // Has to come before connect, because a connection keeps the mode it was accepted with.
    tcp.setOneWrite(true);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(tcp.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Sends a request and returns what a single recv yields. Reading in a loop would join separate
    // pieces and hide the difference under test; 64 bytes is more than the ten-byte reply.
    const auto firstPiece = [fd](const Bytes& request) {
        EXPECT_EQ(::send(fd, request.data(), request.size(), 0),
                  static_cast<ssize_t>(request.size()));
        pollfd ready{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&ready, 1, 3000), 1);
        Bytes piece(64);
        const ssize_t n = ::recv(fd, piece.data(), piece.size(), 0);
        // A failed recv gives an empty piece, which then fails the caller's comparison.
        piece.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return piece;
    };
    EXPECT_EQ(hex(firstPiece(kV1Request)), hex(kV1AckAnswer));
    // Acknowledges the answer, so that the second request begins a new exchange.
    ASSERT_EQ(::send(fd, &kAck, 1, 0), 1);

    device.updateFaults([](Faults& f) {
        f.slow = 1;
        f.slowDelay = milliseconds(300);
    });
    // The answer follows 300 ms later, so the first piece holds the ACK alone.
    EXPECT_EQ(hex(firstPiece(kV1Request)), "06");
    ::close(fd);
}

}  // namespace fault_test
}  // namespace sim::test

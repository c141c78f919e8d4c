/*
 * Tests the TCP transport against a real loopback socket whose far end the test itself plays. Most
 * tests build a connected pair, set a timeout, act on one side and check the return value, the
 * open state and the log lines on the other. A read that reaches its deadline returns 0 and keeps
 * the connection, while a peer that ends or resets it gives -1 and closes the transport. The
 * remaining tests cover refused and stalled connects, reopening, name lookup and IPv6.
 */
#include "linkwork/tcp_socket_io.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/linkwork/log_capture.hpp"
#include "tests/linkwork/tcp_peer.hpp"

namespace {

using linkwork::TcpSocketIO;
using linkwork_test::LogCapture;
using linkwork_test::TcpListener;

// The timeout a connected pair is left with, so tests that expect no data end quickly.
constexpr std::int64_t kShortMs = 100;

// The second using declaration makes writeAll callable from the tests, which need its count of
// bytes sent.
struct ExposedTcp : TcpSocketIO {
    using TcpSocketIO::TcpSocketIO;
    using TcpSocketIO::writeAll;
};

// A transport connected to a listener on 127.0.0.1, with the peer's end in `peer`.
struct Connected {
    // The listener must stay declared before the transport: members are initialised in declaration
    // order, and io takes its port from the listener.
    TcpListener listener;
    ExposedTcp io{"127.0.0.1", listener.port()};
    int peer = -1;

    // The kernel completes the connection in the listen backlog, so open() can return before
    // accept() is called and one thread is enough. On any failure peer stays -1, which is why the
    // tests check it first.
    Connected() {
        io.setTimeout(2000);
        if (listener.ok() && io.open()) peer = listener.accept();
        io.setTimeout(kShortMs);
    }
    ~Connected() {
        if (peer >= 0) ::close(peer);
    }
};

// The logger name ends in the object's address, so a test can pick out the lines of its own
// transport.
std::string loggerOf(const TcpSocketIO& io) {
    return "TcpSocketIO_" + fmt::format("{}", static_cast<const void*>(&io));
}

TEST(TcpSocketIO, OpenLogsSocketOptionsAndSupportsPlainTransfer) {
    LogCapture capture;
    Connected c;
    ASSERT_GE(c.peer, 0);
    EXPECT_TRUE(c.io.isOpen());
    EXPECT_TRUE(c.io.supportsPlainTransfer());
    EXPECT_FALSE(c.io.hasOption("baudrate"));
    const auto lines = capture.linesOf(loggerOf(c.io));
    // The constructor of the pair sets the timeout twice, but only the value in force during
    // open() is logged; the later change to 100 ms adds no line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "IO timeout = 2000ms");
    EXPECT_EQ(lines[1].text, "set socket nodelay to true");
    EXPECT_EQ(lines[2].text, "set socket keepalive to true");
    EXPECT_EQ(lines[2].level, spdlog::level::info);
    EXPECT_EQ(lines[3].text, "open() true");
}

TEST(TcpSocketIO, ReadSomeReturnsWhatArrivedWithoutWaitingForTheRest) {
    Connected c;
    ASSERT_GE(c.peer, 0);
    c.io.setTimeout(5000);
    linkwork_test::sendAll(c.peer, {1, 2, 3});
    std::array<std::uint8_t, 10> buf{};
    // Ten bytes are asked for and three have been sent, so the read must return 3 and not hold out
    // for the other seven.
    EXPECT_EQ(c.io.read(buf.data(), buf.size()), 3);
    EXPECT_EQ(buf[2], 3);
}

TEST(TcpSocketIO, DeadlineIsNotAnError) {
    LogCapture capture;
    Connected c;
    ASSERT_GE(c.peer, 0);
    capture.clear();
    std::array<std::uint8_t, 10> buf{};
    // Zero means that the deadline passed with nothing received; -1 is kept for a failed
    // connection.
    EXPECT_EQ(c.io.read(buf.data(), buf.size()), 0);
    EXPECT_TRUE(c.io.isOpen());

    linkwork_test::sendAll(c.peer, {7, 8, 9});
    // Three of ten bytes arrive, so the exact read fails at its deadline. Those three are already
    // consumed and logged, and the next read starts with the byte sent afterwards.
    EXPECT_FALSE(c.io.readExactly(buf.data(), buf.size()));
    EXPECT_TRUE(c.io.isOpen());
    EXPECT_EQ(capture.textsOf(loggerOf(c.io)), (std::vector<std::string>{"<-", "<- 07 08 09"}));

    // Bytes that come after a deadline are read by the next read.
    linkwork_test::sendAll(c.peer, {10});
    EXPECT_EQ(c.io.read(buf.data(), 1), 1);
    EXPECT_EQ(buf[0], 10);
}

// A read waits out its whole timeout when nothing comes, however it waits (short timeouts poll,
// longer ones block in the receive first), and returns as soon as bytes arrive.
TEST(TcpSocketIO, ReadKeepsItsTimeout) {
    using Clock = std::chrono::steady_clock;
    Connected c;
    ASSERT_GE(c.peer, 0);
    std::array<std::uint8_t, 10> buf{};
    // Each timeout is checked from both sides: at 60 ms, for example, the read must take at least
    // 60 and less than 160 ms. The range of values reaches both ways of waiting.
    for (const std::int64_t ms : {0, 20, 60, 150, 400}) {
        SCOPED_TRACE(ms);
        c.io.setTimeout(ms);
        const auto start = Clock::now();
        EXPECT_EQ(c.io.read(buf.data(), buf.size()), 0);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        EXPECT_GE(took.count(), ms);
        EXPECT_LT(took.count(), ms + 100);
        EXPECT_TRUE(c.io.isOpen());
    }
    c.io.setTimeout(5000);
    // The bytes come about 50 ms into a 5 s timeout, so finishing in under 2 s shows that arriving
    // data ends the wait.
    std::thread late([&c] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        linkwork_test::sendAll(c.peer, {1, 2});
    });
    const auto start = Clock::now();
    EXPECT_EQ(c.io.read(buf.data(), buf.size()), 2);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    late.join();
}

TEST(TcpSocketIO, ZeroTimeoutTakesOnlyWhatIsAlreadyThere) {
    Connected c;
    ASSERT_GE(c.peer, 0);
    c.io.setTimeout(0);
    std::array<std::uint8_t, 4> buf{};
    EXPECT_EQ(c.io.read(buf.data(), buf.size()), 0);
    EXPECT_TRUE(c.io.isOpen());
}

TEST(TcpSocketIO, ExactTransfersBothWays) {
    Connected c;
    ASSERT_GE(c.peer, 0);
    c.io.setTimeout(5000);
    const std::vector<std::uint8_t> out = {0x02, 0x05, 0x10, 0x1E, 0x00, 0x00, 0x00, 0x0B};
    ASSERT_TRUE(c.io.writeExactly(out.data(), out.size()));
    EXPECT_EQ(linkwork_test::receive(c.peer, out.size()), out);

    linkwork_test::sendAll(c.peer, {0x06, 0x02, 0x03});
    std::array<std::uint8_t, 3> in{};
    ASSERT_TRUE(c.io.readExactly(in.data(), in.size()));
    EXPECT_EQ(in, (std::array<std::uint8_t, 3>{0x06, 0x02, 0x03}));
}

TEST(TcpSocketIO, PeerClosingOrResettingClosesTheTransport) {
    struct Case {
        const char* name;
        bool reset;
    };
    for (const Case& k : {Case{"end of stream", false}, Case{"reset", true}}) {
        SCOPED_TRACE(k.name);
        LogCapture capture;
        Connected c;
        ASSERT_GE(c.peer, 0);
        c.io.setTimeout(5000);
        if (k.reset) {
            linkwork_test::resetAndClose(c.peer);
        } else {
            ::close(c.peer);
        }
        // The descriptor is already closed; resetting it keeps the destructor from closing the
        // same number again, which might by then belong to another socket.
        c.peer = -1;
        // Dropping the lines from opening makes lines[0] the first line of the failing read.
        capture.clear();
        std::array<std::uint8_t, 4> buf{};
        // The read itself notices the end of the connection and closes the transport, so the
        // "close()" line appears without the test calling close().
        EXPECT_EQ(c.io.read(buf.data(), buf.size()), -1);
        EXPECT_FALSE(c.io.isOpen());
        const auto lines = capture.linesOf(loggerOf(c.io));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].text.rfind("read problem: ", 0), 0u) << lines[0].text;
        EXPECT_EQ(lines[0].level, spdlog::level::err);
        EXPECT_EQ(lines[1].text, "close()");
        // Later transfers are refused by the closed transport.
        EXPECT_EQ(c.io.write(buf.data(), buf.size()), -1);
        EXPECT_EQ(capture.textsOf(loggerOf(c.io)).back(), "write() called, but IO closed");
    }
}

// A peer that reads nothing: the write stops at its deadline and reports what did go out.
// A timeout given with the caller's clock reading counts from that reading; a plain timeout set
// afterwards counts from the wait again.
TEST(TcpSocketIO, TimeoutCountsFromTheCallersReading) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    Connected c;
    ASSERT_GE(c.peer, 0);
    std::array<std::uint8_t, 10> buf{};
    struct Case {
        const char* name;
        std::int64_t ms;
        int originAgoMs;  // -1: a plain setTimeout after the one with the origin
        std::int64_t atLeastMs;
        std::int64_t underMs;
    };
    // In the third case the timeout of 30 ms counts from 40 ms before the start, so the deadline
    // passed 10 ms ago and the read must return almost at once.
    const std::vector<Case> cases = {
        {"fresh reading, blocking receive", 150, 0, 150, 250},
        {"fresh reading, waiting read", 30, 0, 30, 130},
        {"earlier reading whose timeout has passed", 30, 40, 0, 20},
        {"plain timeout afterwards", 30, -1, 30, 130},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto start = Clock::now();
        if (k.originAgoMs < 0) {
            // This origin would leave only 10 of the 30 ms. The plain timeout set next must
            // discard it, so the read has to last the full 30 ms.
            c.io.setTimeoutFrom(k.ms, start - milliseconds(20));
            c.io.setTimeout(k.ms);
        } else {
            c.io.setTimeoutFrom(k.ms, start - milliseconds(k.originAgoMs));
        }
        EXPECT_EQ(c.io.read(buf.data(), buf.size()), 0);
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
        EXPECT_GE(took, k.atLeastMs);
        EXPECT_LT(took, k.underMs);
        EXPECT_TRUE(c.io.isOpen());
    }

    // A write that has to wait (the peer reads nothing) stops at the caller's origin + timeout.
    const std::vector<std::uint8_t> big(32u << 20, 0x5A);
    std::size_t sent = 0;
    const auto start = Clock::now();
    // The origin lies 250 ms back and the timeout is 300 ms, which leaves about 50 ms for the
    // write. The lower bound of 45 allows a little slack.
    c.io.setTimeoutFrom(300, start - milliseconds(250));
    EXPECT_FALSE(c.io.writeAll(big.data(), big.size(), sent));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    EXPECT_GE(took, 45);
    EXPECT_LT(took, 200);
    EXPECT_GT(sent, 0u);
}

TEST(TcpSocketIO, WriteCutByDeadlineReportsBytesThatWentOut) {
    Connected c;
    ASSERT_GE(c.peer, 0);
    const std::vector<std::uint8_t> big(32u << 20, 0x5A);
    std::size_t sent = 0;
    // The call reports failure, yet `sent` still holds how much the socket accepted before the
    // deadline.
    EXPECT_FALSE(c.io.writeAll(big.data(), big.size(), sent));
    EXPECT_TRUE(c.io.isOpen());
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, big.size());

    // An orderly close still delivers what was queued and then ends the stream. The peer can
    // therefore drain everything, and its total must equal the reported count exactly.
    c.io.close();
    EXPECT_EQ(linkwork_test::receive(c.peer, big.size()).size(), sent);
}

TEST(TcpSocketIO, ClearReceiveBuffer) {
    LogCapture capture;
    Connected c;
    ASSERT_GE(c.peer, 0);
    capture.clear();
    // With nothing waiting, the call succeeds and writes no log line.
    EXPECT_TRUE(c.io.clearReceiveBuffer());
    EXPECT_TRUE(capture.textsOf(loggerOf(c.io)).empty());

    linkwork_test::sendAll(c.peer, {1, 2, 3, 4, 5});
    EXPECT_TRUE(c.io.clearReceiveBuffer());
    EXPECT_EQ(capture.textsOf(loggerOf(c.io)),
              (std::vector<std::string>{"5 bytes in recv buffer, clearing now", "cleared ok"}));
    std::array<std::uint8_t, 1> buf{};
    // Reading nothing until the deadline shows that the five bytes are really gone.
    EXPECT_EQ(c.io.read(buf.data(), buf.size()), 0);

    c.io.close();
    capture.clear();
    // On a closed transport the same call fails with a single error line, unlike the empty buffer
    // above.
    EXPECT_FALSE(c.io.clearReceiveBuffer());
    const auto lines = capture.linesOf(loggerOf(c.io));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, spdlog::level::err);
}

TEST(TcpSocketIO, RefusedConnectFailsCleanlyAndCanBeRetried) {
    LogCapture capture;
    TcpSocketIO io("127.0.0.1", linkwork_test::closedPort());
    io.setTimeout(2000);
    EXPECT_FALSE(io.open());
    EXPECT_FALSE(io.isOpen());
    EXPECT_FALSE(io.open());
    const auto texts = capture.textsOf(loggerOf(io));
    // Each attempt logs its timeout and its result, so the second pair of lines shows that the
    // failed open left the object usable.
    EXPECT_EQ(texts, (std::vector<std::string>{"IO timeout = 2000ms", "open() false",
                                               "IO timeout = 2000ms", "open() false"}));
}

// A listener whose accept queue is full drops new connection requests, so the connect never
// finishes: the open gives up at the transport timeout.
TEST(TcpSocketIO, ConnectIsBoundedByTheTimeout) {
    // Linux still queues one finished connection at a backlog of 0, so several fillers are started
    // to make sure the queue is full before the transport tries.
    TcpListener listener("127.0.0.1", 0);
    ASSERT_TRUE(listener.ok());
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) fillers.push_back(linkwork_test::startConnect(listener.port()));
    TcpSocketIO io("127.0.0.1", listener.port());
    io.setTimeout(kShortMs);
    EXPECT_FALSE(io.open());
    EXPECT_FALSE(io.isOpen());
    // The fillers must stay open until the attempt is over, because they are what keeps the queue
    // full.
    for (int fd : fillers) ::close(fd);
}

TEST(TcpSocketIO, ReopensAfterCloseAndResolvesNames) {
    TcpListener listener;
    ASSERT_TRUE(listener.ok());
    // "localhost" comes from the hosts file and may give ::1 first; the connect tries the
    // addresses in turn and reaches the IPv4 listener.
    TcpSocketIO io("localhost", listener.port());
    io.setTimeout(2000);
    // The second round uses the same transport object and listener, so closing must leave nothing
    // behind that blocks a new open.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(io.open());
        const int peer = listener.accept();
        ASSERT_GE(peer, 0);
        io.close();
        // The half-close reaches the peer as the end of the stream.
        EXPECT_TRUE(linkwork_test::receive(peer, 1).empty());
        ::close(peer);
    }
}

TEST(TcpSocketIO, BracketedIpv6LiteralConnects) {
    // The listener takes the bare address, while the transport is given the bracketed form and has
    // to remove the brackets before connecting.
    TcpListener listener("::1");
    if (!listener.ok()) GTEST_SKIP() << "no IPv6 loopback here";
    TcpSocketIO io("[::1]", listener.port());
    io.setTimeout(2000);
    ASSERT_TRUE(io.open());
    const int peer = listener.accept();
    EXPECT_GE(peer, 0);
    if (peer >= 0) ::close(peer);
}

TEST(TcpSocketIO, ClosingAfterPeerResetDoesNotThrow) {
    Connected c;
    ASSERT_GE(c.peer, 0);
    const std::vector<std::uint8_t> out = {1, 2, 3};
    linkwork_test::resetAndClose(c.peer);
    c.peer = -1;
    // Writing into a reset connection makes the local socket notice the reset.
    c.io.write(out.data(), out.size());
    // Shutting down a socket that the peer has reset can report an error, which close() must
    // absorb instead of throwing.
    EXPECT_NO_THROW(c.io.close());
    EXPECT_FALSE(c.io.isOpen());
}

}  // namespace

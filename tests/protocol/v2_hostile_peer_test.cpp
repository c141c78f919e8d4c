// A V2 peer that sends a cut-off packet, a restart with a short LEN and a broken escape, and far
// more filler than the reply buffer holds: over TCP and over the simulator's in-memory link the
// receive fails cleanly (or finds the answer after the filler), and the next command on a new
// connection works.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/printer_protocol.hpp"
#include "protocol/protocol_uri.hpp"
#include "protocol/protocol_v2.hpp"
#include "protocol/response_head.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/protocol/pin_test_log.hpp"
#include "tests/protocol/raw_command.hpp"
#include "tests/protocol/v2_wire.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/memory_io_layer.hpp"
#include "tests/sim/memory_link.hpp"

namespace vestra {
namespace v2_hostile_peer_test {

using vestra_test::Bytes;
using vestra_test::RawCommand;
using vestra_test::v2Packet;

// Takes the whole answer as it stands in the reply stream.
struct WholeAnswer : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, WholeAnswer& r) {
        const auto& buf = stream.buffer();
        r.bytes.assign(buf.begin() + static_cast<std::ptrdiff_t>(stream.readPosition()),
                       buf.begin() + static_cast<std::ptrdiff_t>(stream.endPosition()));
        return BaseResponse::fillFields(stream, expected, r);
    }
    Bytes bytes;
};

// Short status with the operator password 30.
const RawCommand kStatus({0x10, 30, 0, 0, 0});

// A plain TCP peer on 127.0.0.1 that plays one script per connection from its own thread.
class ScriptedTcpPeer {
  public:
    using Script = std::function<void(int fd)>;

    explicit ScriptedTcpPeer(std::vector<Script> scripts) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(listenFd_, 4);
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, scripts = std::move(scripts)] {
            for (const Script& script : scripts) {
                pollfd p{listenFd_, POLLIN, 0};
                if (::poll(&p, 1, 30000) <= 0) return;
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) return;
                script(fd);
                ::close(fd);
            }
        });
    }
    ~ScriptedTcpPeer() {
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
    }

    std::string uri(std::int64_t timeoutMs) const {
        return "tcp://127.0.0.1:" + std::to_string(port_) +
               "?timeout=" + std::to_string(timeoutMs) + "&protocol=v2";
    }

    static void send(int fd, const Bytes& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    // Ends the stream and reads what the driver still sends until it closes (at most 20 s):
    // closing with unread bytes would reset the connection and drop what is still on the way.
    // The number of packets the driver sent meanwhile (raw start bytes).
    static int hangUp(int fd) {
        ::shutdown(fd, SHUT_WR);
        int packets = 0;
        std::uint8_t scratch[512];
        pollfd p{fd, POLLIN, 0};
        ssize_t n = 0;
        while (::poll(&p, 1, 20000) > 0 && (n = ::recv(fd, scratch, sizeof scratch, 0)) > 0) {
            packets += static_cast<int>(std::count(scratch, scratch + n, 0x8F));
        }
        return packets;
    }
    // The next packet the driver sends, unstuffed from its start byte on (at most 5 s).
    static Bytes receivePacket(int fd) {
        Bytes raw;
        std::uint8_t b = 0;
        while (true) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0 || ::recv(fd, &b, 1, 0) != 1) return {};
            if (b == 0x8F) raw.clear();
            raw.push_back(b);
            Bytes packet = unstuffed(raw);
            if (packet.size() >= 3) {
                const std::size_t len = packet[1] | packet[2] << 8;
                if (packet.size() == len + 5) return packet;
            }
        }
    }

  private:
    static Bytes unstuffed(const Bytes& raw) {
        Bytes out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == 0x9F) {
                if (i + 1 == raw.size()) break;
                out.push_back(raw[++i] == 0x81 ? 0x8F : 0x9F);
            } else {
                out.push_back(raw[i]);
            }
        }
        return out;
    }

    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

std::uint16_t packetId(const Bytes& packet) {
    return packet.size() >= 5 ? static_cast<std::uint16_t>(packet[3] | packet[4] << 8) : 0;
}

// Answers the synchronisation packet with id 0, so the first request carries id 1.
void answerSync(int fd) {
    if (ScriptedTcpPeer::receivePacket(fd).size() == 5) ScriptedTcpPeer::send(fd, v2Packet(0, {}));
}

// Long packets after the restart: about 2 MB in all.
constexpr int kLongTails = 16;

TEST(V2HostilePeer, OverTcpTheCommandFailsCleanlyAndTheNextConnectionWorks) {
    std::atomic<int> resends{0};
    ScriptedTcpPeer peer({
        [&resends](int fd) {
            answerSync(fd);
            ScriptedTcpPeer::receivePacket(fd);
            // Twelve whole packets of the longest LEN with ids the driver does not expect (each
            // moves the expected id to its own + 1, so they skip one), then the cut-off packet
            // and the restart, then about 2 MB more (plain filler is hunted through one byte
            // per read, so mostly long packets with bad CRCs); then the peer hangs up.
            Bytes longAnswer(0xFFFD, 0x00);
            longAnswer[0] = 0x10;
            for (std::uint16_t id = 0x4000; id < 0x4000 + 24; id += 2) {
                ScriptedTcpPeer::send(fd, v2Packet(id, longAnswer));
            }
            Bytes rest = vestra_test::v2RestartWithBrokenEscape(0);
            for (int i = 0; i < kLongTails; ++i) {
                const Bytes tail = vestra_test::v2MoreThanTheReplyBuffer();
                rest.insert(rest.end(), tail.begin(), tail.end());
            }
            ScriptedTcpPeer::send(fd, rest);
            resends = ScriptedTcpPeer::hangUp(fd);
        },
        [](int fd) {
            answerSync(fd);
            const Bytes request = ScriptedTcpPeer::receivePacket(fd);
            ScriptedTcpPeer::send(fd, v2Packet(packetId(request), {0x10, 0x00, 0x2A}));
            ScriptedTcpPeer::hangUp(fd);
        },
    });
    const std::string uri = peer.uri(20000);
    std::unique_ptr<PrinterProtocol> protocol =
        getProtocolFromString(uri, getIoLayerFromString(uri));
    ASSERT_TRUE(protocol->connect());
    const WholeAnswer failed = protocol->execute<WholeAnswer>(kStatus);
    EXPECT_EQ(failed.error, -1);
    EXPECT_TRUE(failed.bytes.empty());

    protocol->disconnect();
    ASSERT_TRUE(protocol->connect());
    // The peer took the new connection, so it has counted what came on the old one: a resend
    // after each wrong id, the broken packet and each long one. The receive got through them
    // all, and the end of the stream ended the command, long before its deadline.
    EXPECT_EQ(resends, 12 + 1 + kLongTails);
    const WholeAnswer ok = protocol->execute<WholeAnswer>(kStatus);
    EXPECT_EQ(ok.error, 0);
    EXPECT_EQ(ok.bytes, (Bytes{0x10, 0x00, 0x2A}));
}

TEST(V2HostilePeer, OverTheInMemoryLinkTheAnswerAfterTheFillerIsTaken) {
    sim::DeviceSimulator device;
    sim::MemoryLink link(device, sim::Protocol::V2);
    ProtocolV2 protocol(std::make_unique<sim::MemoryIoLayer>(link));
    protocol.setTimeout(20000);
    ASSERT_TRUE(protocol.connect());
    device.updateFaults([](sim::Faults& f) {
        f.garbage = 1;
        f.garbageBytes = vestra_test::v2RestartWithBrokenEscape(0);
        const Bytes tail = vestra_test::v2MoreThanTheReplyBuffer();
        f.garbageBytes.insert(f.garbageBytes.end(), tail.begin(), tail.end());
    });
    // The broken packet and the long one with its bad CRC cost a receive and a resend each; the
    // device's answer to the first send follows them and carries the id the driver still
    // expects.
    const WholeAnswer first = protocol.execute<WholeAnswer>(kStatus);
    EXPECT_EQ(first.error, 0);
    EXPECT_EQ(first.code, 0x10);

    protocol.disconnect();
    ASSERT_TRUE(protocol.connect());
    const WholeAnswer next = protocol.execute<WholeAnswer>(kStatus);
    EXPECT_EQ(next.error, 0);
    EXPECT_EQ(next.code, 0x10);
}

}  // namespace v2_hostile_peer_test
}  // namespace vestra

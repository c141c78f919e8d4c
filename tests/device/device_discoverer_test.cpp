// Discovery: announcements sent as real UDP datagrams to a receiver on 127.0.0.1, and the serial
// scan over pseudo-terminals, one served by the simulator at a fixed line speed, one silent.
#include "device/device_discoverer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device/udp_broadcast_receiver.hpp"
#include "tests/sim/device_simulator.hpp"

namespace vestra {
namespace {

using Clock = std::chrono::steady_clock;

// Sends datagrams to 127.0.0.1:port from a socket of its own.
class Announcer {
  public:
    // The port is taken in host byte order and converted below. The socket is not bound, so the
    // system picks the sending port.
    explicit Announcer(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        target_.sin_family = AF_INET;
        target_.sin_port = htons(port);
        target_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Announcer() { ::close(socket_); }

    // An empty text goes out as a datagram of length zero, which UDP allows and the tests use. A
    // failed assertion leaves only this method, not the test that called it.
    void send(const std::string& text) const {
        ASSERT_EQ(::sendto(socket_, text.data(), text.size(), 0,
                           reinterpret_cast<const sockaddr*>(&target_), sizeof target_),
                  static_cast<ssize_t>(text.size()));
    }

  private:
    int socket_;
    sockaddr_in target_{};
};

TEST(Announcement, ParsedFromAnywhereInTheDatagram) {
    using Kind = Announcement::Kind;
    // The serial number, address and port are compared only when `kind` is device; in the other
    // cases they are fillers.
    struct Case {
        const char* text;
        Kind kind;
        const char* serial;
        const char* address;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"KKT SN 0012345678; IP 192.168.1.20; port 7778", Kind::device, "0012345678",
         "192.168.1.20", 7778},
        {"hello\nKKT SN 1; IP 10.0.0.1; port 65535 and more", Kind::device, "1", "10.0.0.1", 65535},
        {"KKT SN 5; IP 10.0.0.1; port 0", Kind::badPort, "", "", 0},
        {"KKT SN 5; IP 10.0.0.1; port 70000", Kind::badPort, "", "", 0},
        {"KKT SN 5; IP 10.0.0.1; port 99999", Kind::badPort, "", "", 0},
        // Five digits at most: a sixth is simply not part of the port.
        {"KKT SN 5; IP 10.0.0.1; port 123456", Kind::device, "5", "10.0.0.1", 12345},
        {"KKT SN ; IP 10.0.0.1; port 7778", Kind::none, "", "", 0},
        {"KKT SN 5; IP host.local; port 7778", Kind::none, "", "", 0},
        {"kkt sn 5; ip 10.0.0.1; port 7778", Kind::none, "", "", 0},
        {"", Kind::none, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = parseAnnouncement(c.text);
        EXPECT_EQ(found.kind, c.kind);
        if (c.kind != Kind::device) continue;
        // The serial number is kept as text, so leading zeros survive: 0012345678 does not become
        // 12345678.
        EXPECT_EQ(found.device.serialNumber, c.serial);
        EXPECT_EQ(found.device.address, c.address);
        EXPECT_EQ(found.device.tcpPort, c.port);
    }
}

TEST(UdpReceiver, KeepsItsPortAndCutsLongDatagrams) {
    // Port 0 lets the system choose a free one; after open, getPort tells which, and the announcer
    // needs that number.
    UdpBroadcastRecevier receiver("127.0.0.1", 0);
    ASSERT_EQ(receiver.open(), 0);
    ASSERT_NE(receiver.getPort(), 0);
    Announcer announcer(receiver.getPort());
    // All three datagrams wait in the socket before the first receive, so each wait below takes
    // the next one in turn.
    announcer.send(std::string(1024, 'x'));
    announcer.send("");
    announcer.send("abc");
    // At most 1023 bytes of a datagram are kept. The last byte is dropped, not delivered by the
    // next wait, which gets the empty datagram.
    EXPECT_EQ(receiver.waitForMessage(1000), 1023);
    EXPECT_EQ(receiver.getBuffer().size(), 1023u);
    // A length of 0 is a received empty datagram; running out of time gives -1 instead.
    EXPECT_EQ(receiver.waitForMessage(1000), 0);
    EXPECT_EQ(receiver.waitForMessage(1000), 3);
    EXPECT_EQ(std::string(receiver.getBuffer().begin(), receiver.getBuffer().end()), "abc");
    EXPECT_EQ(receiver.getLastError(), 0);
    // Nothing more: -1 after the time-out, raised to 10 ms when smaller.
    const auto start = Clock::now();
    EXPECT_EQ(receiver.waitForMessage(1), -1);
    // The bound is one millisecond below the raised time-out, to leave room for rounding in the
    // timers.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(9));
    EXPECT_EQ(receiver.getLastError(), EAGAIN);
}

TEST(UdpReceiver, BindFailureIsReported) {
    // A documentation address that no interface of this machine has.
    UdpBroadcastRecevier bad("192.0.2.1", 0);
    // open is not called first, so the failure has to surface through waitForMessage, as -1 with
    // an error number kept for getLastError.
    EXPECT_EQ(bad.waitForMessage(10), -1);
    EXPECT_NE(bad.getLastError(), 0);
}

using Devices = std::vector<DiscoveredTcpDevice>;

// One line per device in the order found, so a comparison checks order and count as well, and a
// failure shows the whole list.
std::string listed(const Devices& devices) {
    std::string text;
    for (const auto& d : devices) text += formatTcpUri(d) + " SN " + d.serialNumber + "\n";
    return text;
}

// Every datagram is queued before the search starts: the receiver's one socket holds them.
TEST(NetworkDiscovery, ListsEachAnnouncedDeviceOnce) {
    // A repeat counts as the same device only if the address and the port agree too. Bad ports,
    // foreign text and the empty datagram stand before the last two announcements, so the search
    // must get past them to find those.
    const std::vector<std::string> datagrams{
        "KKT SN 0001; IP 127.0.0.1; port 7778",
        "KKT SN 0001; IP 127.0.0.1; port 7778",  // again
        "KKT SN 0002; IP 127.0.0.1; port 0",
        "KKT SN 0003; IP 127.0.0.1; port 70000",
        "nothing to see here",
        "",
        "KKT SN 0001; IP 127.0.0.1; port 7779",  // the same serial on another port
        "KKT SN 0001; IP 127.0.0.2; port 7778",  // and on another address
    };
    struct Case {
        bool stopAtFirst;
        std::string expected;
    };
    const Case cases[] = {
        {false,
         "tcp://127.0.0.1:7778?timeout=15000&protocol=v1 SN 0001\n"
         "tcp://127.0.0.1:7779?timeout=15000&protocol=v1 SN 0001\n"
         "tcp://127.0.0.2:7778?timeout=15000&protocol=v1 SN 0001\n"},
        {true, "tcp://127.0.0.1:7778?timeout=15000&protocol=v1 SN 0001\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAtFirst);
        // Each case has its own receiver, so datagrams left unread by a search that stops at the
        // first device cannot reach another case.
        UdpBroadcastRecevier receiver("127.0.0.1", 0);
        ASSERT_EQ(receiver.open(), 0);
        Announcer announcer(receiver.getPort());
        for (const auto& d : datagrams) announcer.send(d);
        const auto start = Clock::now();
        const Devices found = DeviceDiscoverer().listenNetwork(receiver, 400, c.stopAtFirst);
        EXPECT_EQ(listed(found), c.expected);
        // Nothing more arrives: the search ends at its time limit, plus one receive at most.
        if (!c.stopAtFirst) {
            // The limit is 400 ms; the rest up to 1500 ms is slack for the last receive and a slow
            // machine.
            EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
        }
    }
}

TEST(NetworkDiscovery, AnnouncementsDuringTheSearchAreHeard) {
    UdpBroadcastRecevier receiver("127.0.0.1", 0);
    ASSERT_EQ(receiver.open(), 0);
    Announcer announcer(receiver.getPort());
    std::thread later([&] {
        // The first device repeats itself every 50 ms and must still be listed once. The empty
        // datagrams in between return length 0 and must not end the search.
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            announcer.send("KKT SN 7; IP 10.1.2.3; port 7778");
            announcer.send("");
        }
        // Sent after about 150 ms, well inside the 600 ms of the search, so finding device 8 shows
        // that listening went on after the first hit.
        announcer.send("KKT SN 8; IP 10.1.2.4; port 7778");
    });
    const Devices found = DeviceDiscoverer().listenNetwork(receiver, 600, false);
    // The thread uses `announcer` by reference, so it must end before that object goes, and before
    // any check could leave the test.
    later.join();
    EXPECT_EQ(listed(found),
              "tcp://10.1.2.3:7778?timeout=15000&protocol=v1 SN 7\n"
              "tcp://10.1.2.4:7778?timeout=15000&protocol=v1 SN 8\n");
}

TEST(NetworkDiscovery, SettingsFromTheEnvironment) {
    ::setenv(DiscoverySettings::kUdpPortVar, "17001", 1);
    ::setenv(DiscoverySettings::kSerialPortsVar, "/dev/pts/90,,/dev/pts/91", 1);
    auto settings = DiscoverySettings::fromEnvironment();
    EXPECT_EQ(settings.udpPort, 17001);
    // The empty entry between the two commas is dropped. `serialPorts` is a function giving the
    // list, not the list itself.
    EXPECT_EQ(settings.serialPorts(), (std::vector<std::string>{"/dev/pts/90", "/dev/pts/91"}));
    // Zero, a number above 65535, a negative one, trailing letters and an empty value all fall
    // back to the default port, with no error raised.
    for (const char* bad : {"0", "65536", "-5", "12ab", ""}) {
        ::setenv(DiscoverySettings::kUdpPortVar, bad, 1);
        EXPECT_EQ(DiscoverySettings::fromEnvironment().udpPort, DiscoverySettings::kDefaultUdpPort)
            << bad;
    }
    ::unsetenv(DiscoverySettings::kUdpPortVar);
    ::unsetenv(DiscoverySettings::kSerialPortsVar);
    // The number is written out here, so a change of the default constant does not pass unnoticed.
    EXPECT_EQ(DiscoverySettings::fromEnvironment().udpPort, 16327);
    // Without the variable the function itself is unset, which differs from a function that
    // returns an empty list.
    EXPECT_FALSE(DiscoverySettings::fromEnvironment().serialPorts);
}

// A pseudo-terminal that nobody answers on.
struct SilentPty {
    SilentPty() {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        // The other end cannot be opened by its path until it has been granted and unlocked, so
        // both come before the name is handed out.
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0 ||
            ::ptsname_r(fd, name, sizeof name) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        path = name;
    }
    // The descriptor stays open as long as the object lives: closing it would hang up the
    // terminal, and the scan would meet an error in place of silence.
    ~SilentPty() { ::close(fd); }
    int fd = -1;
    std::string path;
};

// The serial counterpart of the list above; here a line is the URI alone, with no serial number.
std::string listed(const std::vector<DiscoveredSerialDevice>& devices) {
    std::string text;
    for (const auto& d : devices) text += formatSerialUri(d) + "\n";
    return text;
}

TEST(SerialDiscovery, FindsTheDeviceAtItsSpeedAndSkipsASilentPort) {
    struct Case {
        sim::Protocol protocol;
        // The code set in the simulator and the `rate` text describe the same speed: 5 goes with
        // 57600 and 2 with 9600.
        std::uint8_t speedCode;
        const char* rate;
    };
    const Case cases[] = {{sim::Protocol::V2, 5, "57600"}, {sim::Protocol::V1, 2, "9600"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        sim::DeviceSimulator device;
        device.updateState([&](sim::DeviceState& s) { s.exchangeOptions[0] = {c.speedCode, 150}; });
        sim::PtyFrontEnd pty(device, c.protocol);
        // Makes the simulator heed the speed set on the line. Without it a try at the wrong speed
        // could be answered, and the speed found would prove nothing.
        pty.checkLineSpeed(true);
        SilentPty silent;
        DiscoverySettings settings;
        // The silent port is listed first, so the scan has to give up on it before it reaches the
        // one that answers. Both are captured by reference and outlive the search.
        settings.serialPorts = [&] { return std::vector<std::string>{silent.path, pty.path()}; };
        const int kind = c.protocol == sim::Protocol::V2 ? 1 : 0;
        // `kind` selects the framing to try, 1 for V2 and 0 for V1, and comes back in the URI as
        // the protocol.
        const auto found = DeviceDiscoverer(settings).searchComPorts(kind, 150);
        EXPECT_EQ(listed(found), "serial://" + pty.path() + "?timeout=15000&baudrate=" + c.rate +
                                     "&protocol=" + (kind == 1 ? "v2" : "v1") + "\n");
        // The device heard one model request: the tries at other speeds never reached it.
        const auto requests = device.requests();
        // This must stop the test when it fails, since the next line reads the first request.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].code, 0xFC);
    }
}

TEST(SerialDiscovery, NoPortsNoDevices) {
    DiscoverySettings settings;
    settings.serialPorts = [] { return std::vector<std::string>{}; };
    EXPECT_TRUE(DeviceDiscoverer(settings).searchComPorts(0, 100).empty());
    // A path that cannot be opened is passed over like a silent one: the search returns an empty
    // list and does not throw.
    settings.serialPorts = [] { return std::vector<std::string>{"/nonexistent/tty"}; };
    EXPECT_TRUE(DeviceDiscoverer(settings).searchComPorts(0, 100).empty());
}

}  // namespace
}  // namespace vestra

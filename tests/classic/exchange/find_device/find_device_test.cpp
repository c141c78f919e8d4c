// FindDevice: a device announced over UDP on 127.0.0.1 or answering on a pseudo-terminal, and
// the connection it fills in used by Connect. Discovery takes its settings from the
// environment, so each test sets them before it searches.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>

#include "classic/classic_interface_impl.hpp"
#include "device/device_discoverer.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/pty_front_end.hpp"
#include "tests/sim/tcp_front_end.hpp"

namespace vestra {
namespace {

// A UDP port free a moment ago on this machine.
std::uint16_t freeUdpPort() {
    // `address` starts zeroed and its port is never set, so bind asks for port 0 and the kernel
    // picks one; getsockname then overwrites `address` with the port picked. Closing the socket
    // frees that port for the search to listen on.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ::close(fd);
    // The kernel hands the port back in network byte order.
    return ntohs(address.sin_port);
}

// Sends one datagram from a fresh socket to the loopback address. Nobody has to be listening: a
// datagram that comes too early is simply lost, which is why findWhile keeps repeating the call.
void sendDatagram(std::uint16_t port, const std::string& text) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address),
             sizeof address);
    ::close(fd);
}

// Runs FindDevice while `announce` is called every 20 ms (the listener binds only once the
// search has started); the method's result.
int findWhile(classic_interface& ci, const std::function<void()>& announce) {
    // The async policy forces a thread of its own. A deferred task would never become ready, and
    // the search would start only at get(), after the last announcement. `ci` is held by
    // reference, which is sound because get() ends the search before this function returns.
    auto search = std::async(std::launch::async, [&] { return ci.FindDevice(); });
    // At most 500 waits of 20 ms, about 10 s of announcing. Each wait comes before its
    // announcement, so nothing is sent once the result is there.
    for (int i = 0; i < 500; ++i) {
        if (search.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) break;
        announce();
    }
    // Blocks if the announcements ran out first, and rethrows whatever FindDevice threw.
    return search.get();
}

// Holds the two discovery variables for the life of a test scope. It must outlive the FindDevice
// call. The destructor removes the variables instead of putting former values back, so no setting
// leaks into the next test.
struct Settings {
    Settings(const std::string& udpPort, const std::string& serialPorts) {
        ::setenv(DiscoverySettings::kUdpPortVar, udpPort.c_str(), 1);
        ::setenv(DiscoverySettings::kSerialPortsVar, serialPorts.c_str(), 1);
    }
    ~Settings() {
        ::unsetenv(DiscoverySettings::kUdpPortVar);
        ::unsetenv(DiscoverySettings::kSerialPortsVar);
    }
};

TEST(FindDevice, AnnouncedDeviceIsConnected) {
    sim::DeviceSimulator device;
    // Declared after `device`, which it serves, so it is destroyed first.
    sim::TcpFrontEnd tcp(device, sim::Protocol::V1);
    const std::uint16_t udpPort = freeUdpPort();
    Settings settings(std::to_string(udpPort), "");
    classic_interface ci("find-tcp");
    // Set ahead of the search because the expected URI carries it as `timeout=3000`.
    ci.Set_Timeout(3000);
    ci.Set_ConnectionType(ConnectionType::Tcp);
    const std::string announcement = "KKT SN 123; IP 127.0.0.1; port " + std::to_string(tcp.port());
    // ASSERT, because the checks below read properties that only a successful search fills in.
    ASSERT_EQ(findWhile(ci, [&] { sendDatagram(udpPort, announcement); }), 0);
    EXPECT_EQ(ci.Get_IPAddress(), "127.0.0.1");
    EXPECT_EQ(ci.Get_ComputerName(), "127.0.0.1");
    EXPECT_EQ(ci.Get_TCPPort(), tcp.port());
    EXPECT_EQ(ci.Get_ConnectionURI(),
              "tcp://127.0.0.1:" + std::to_string(tcp.port()) + "?timeout=3000&protocol=v1");
    // No property is set between the search and this call, so what FindDevice filled in must be
    // enough to connect.
    EXPECT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Beep(), 0);
}

TEST(FindDevice, DeviceOnASerialPortIsConnected) {
    for (const auto protocol : {sim::Protocol::V1, sim::Protocol::V2}) {
        const bool v2 = protocol == sim::Protocol::V2;
        SCOPED_TRACE(v2 ? "V2" : "V1");
        sim::DeviceSimulator device;
        sim::PtyFrontEnd pty(device, protocol);
        // The list is separated by commas, and its first path does not exist: the search has to
        // pass over a port it cannot open and go on to the pseudo-terminal.
        Settings settings("1", "/dev/nonexistent-vestra-port," + pty.path());
        classic_interface ci("find-pty");
        ci.Set_Timeout(3000);
        // A number unlike the default 0, so the check below can tell that the search left it alone
        // and put the path found into ComPath.
        ci.Set_ComNumber(4);
        // The protocol is chosen before the search, 1 for V2 and 0 for V1, and comes back in the
        // URI as `v2` or `v1`.
        ci.Set_ProtocolType(v2 ? 1 : 0);
        ASSERT_EQ(ci.FindDevice(), 0) << ci.Get_ResultCodeDescription();
        // Index 6 is the 115200 seen in the URI below; an untouched object has index 1, as
        // NothingFoundChangesNothing shows.
        EXPECT_EQ(ci.Get_BaudRate(), 6);
        EXPECT_EQ(ci.Get_ComNumber(), 4);
        EXPECT_EQ(ci.impl().ComPath.get(), pty.path());
        EXPECT_EQ(ci.Get_ConnectionURI(), "serial://" + pty.path() + "?timeout=3000&protocol=" +
                                              (v2 ? "v2" : "v1") + "&baudrate=115200");
        EXPECT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
        EXPECT_EQ(ci.Beep(), 0);
    }
}

// Finding nothing is no failure, and nothing changes. The network case waits the whole listen.
TEST(FindDevice, NothingFoundChangesNothing) {
    const std::uint16_t udpPort = freeUdpPort();
    Settings settings(std::to_string(udpPort), "/dev/nonexistent-vestra-port");
    for (const auto type : {ConnectionType::Local, ConnectionType::Tcp}) {
        SCOPED_TRACE(static_cast<int>(type));
        classic_interface ci("find-none");
        ci.Set_ConnectionType(type);
        // Read after the connection type is set, so a difference later can come only from the
        // search.
        const std::string uri = ci.Get_ConnectionURI();
        // A datagram without an announcement is skipped.
        ASSERT_EQ(findWhile(ci, [&] { sendDatagram(udpPort, "KKT SN 1; IP 127.0.0.1; port 0"); }),
                  0);
        EXPECT_EQ(ci.Get_ConnectionURI(), uri);
        // These four are the values of a fresh object; a search that wrote even part of a result
        // would disturb them.
        EXPECT_EQ(ci.Get_BaudRate(), 1);
        EXPECT_EQ(ci.Get_ComNumber(), 0);
        EXPECT_EQ(ci.Get_TCPPort(), 7778);
        EXPECT_EQ(ci.impl().ComPath.get(), "COM0");
    }
}

}  // namespace
}  // namespace vestra

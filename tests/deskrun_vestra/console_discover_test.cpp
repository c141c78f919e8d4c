// `deskrun discover` as a user runs it: devices announced on loopback while it listens, and a
// simulator behind a pseudo-terminal found by the serial scan.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/sim/device_simulator.hpp"

namespace deskrun_test {
namespace console_discover_test {

// A UDP port free on 127.0.0.1 at the time of the call.
std::uint16_t freeUdpPort() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(s);
    return ntohs(a.sin_port);
}

TEST(ConsoleDiscover, PrintsNetworkAndSerialDevices) {
    sim::DeviceSimulator device;
    sim::PtyFrontEnd pty(device, sim::Protocol::V1);
    const std::uint16_t port = freeUdpPort();

    // Devices announce themselves again and again, as real ones do.
    std::atomic<bool> stop{false};
    std::thread announcer([&] {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::string texts[] = {"KKT SN 0042; IP 127.0.0.1; port 7778", "",
                                     "KKT SN 0043; IP 127.0.0.1; port 0"};
        while (!stop) {
            for (const auto& t : texts) {
                ::sendto(s, t.data(), t.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::close(s);
    });
    auto options = consoleOptions();
    options.env["VESTRA_DISCOVERY_UDP_PORT"] = std::to_string(port);
    options.env["VESTRA_DISCOVERY_SERIAL_PORTS"] = pty.path();
    const auto r = runProcess(deskrunPath(), {"discover"}, options);
    stop = true;
    announcer.join();
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    // The simulator answers at any line speed: the first one tried.
    EXPECT_EQ(r.out,
              "tcp://127.0.0.1:7778?timeout=15000&protocol=v1\n"
              "serial://" +
                  pty.path() + "?timeout=15000&baudrate=115200&protocol=v1\n");
}

TEST(ConsoleDiscover, NothingFoundIsNoFailure) {
    auto options = consoleOptions();
    options.env["VESTRA_DISCOVERY_UDP_PORT"] = std::to_string(freeUdpPort());
    options.env["VESTRA_DISCOVERY_SERIAL_PORTS"] = "";
    const auto start = std::chrono::steady_clock::now();
    const auto r = runProcess(deskrunPath(), {"discover"}, options);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3900));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
}

}  // namespace console_discover_test
}  // namespace deskrun_test

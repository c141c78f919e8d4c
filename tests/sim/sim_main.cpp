// vestra-sim: the device simulator as a program, for trying the driver by hand.
//   vestra-sim --tcp PORT [--one-write] | --pty [--protocol v1|v2]
// Prints the TCP port (PORT 0 picks a free one) or the pty path on the first line of standard
// output and serves until SIGINT or SIGTERM.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "tests/sim/device_simulator.hpp"

namespace {

int usage() {
    std::cerr << "usage: vestra-sim --tcp PORT [--one-write] | --pty [--protocol v1|v2]\n";
    return 1;
}

std::optional<std::uint16_t> parsePort(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v > 65535 || text[0] == '-') return {};
    return static_cast<std::uint16_t>(v);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::uint16_t> tcpPort;
    bool pty = false;
    bool oneWrite = false;
    sim::Protocol protocol = sim::Protocol::V1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tcp" && i + 1 < argc) {
            tcpPort = parsePort(argv[++i]);
            if (!tcpPort) {
                std::cerr << "bad port: " << argv[i] << "\n";
                return 1;
            }
        } else if (arg == "--one-write") {
            oneWrite = true;
        } else if (arg == "--pty") {
            pty = true;
        } else if (arg == "--protocol" && i + 1 < argc) {
            const std::string p = argv[++i];
            if (p == "v1") {
                protocol = sim::Protocol::V1;
            } else if (p == "v2") {
                protocol = sim::Protocol::V2;
            } else {
                std::cerr << "bad protocol: " << p << "\n";
                return 1;
            }
        } else {
            return usage();
        }
    }
    if (pty == tcpPort.has_value()) return usage();

    // Block the stop signals in every thread; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        sim::DeviceSimulator device;
        std::unique_ptr<sim::TcpFrontEnd> tcp;
        std::unique_ptr<sim::PtyFrontEnd> terminal;
        if (tcpPort) {
            tcp = std::make_unique<sim::TcpFrontEnd>(device, protocol, *tcpPort);
            tcp->setOneWrite(oneWrite);
            std::cout << tcp->port() << std::endl;
        } else {
            terminal = std::make_unique<sim::PtyFrontEnd>(device, protocol);
            std::cout << terminal->path() << std::endl;
        }
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::cerr << "vestra-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

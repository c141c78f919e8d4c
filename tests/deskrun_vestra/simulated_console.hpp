#pragma once

// The console program run against a simulated device over TCP in protocol V1 or V2.

#include <memory>
#include <string>
#include <vector>

#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/sim/device_simulator.hpp"

namespace deskrun_test {

struct SimulatedConsole {
    explicit SimulatedConsole(sim::Protocol protocol)
        : tcp(std::make_unique<sim::TcpFrontEnd>(device, protocol)),
          uri(tcp->uri("timeout=3000")) {}
    ~SimulatedConsole() { tcp.reset(); }

    // deskrun `words...` -a URI, with the standard input given.
    ProcessResult run(std::vector<std::string> words, const std::string& input = "") const {
        words.push_back("-a");
        words.push_back(uri);
        auto options = consoleOptions();
        options.input = input;
        return runProcess(deskrunPath(), words, options);
    }

    sim::DeviceSimulator device;
    std::unique_ptr<sim::TcpFrontEnd> tcp;
    std::string uri;
};

}  // namespace deskrun_test

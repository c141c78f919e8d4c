#pragma once

// A device object made by createDevice for the simulator over TCP on 127.0.0.1.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/korvel_fiscal_printer.hpp"
#include "tests/sim/device_simulator.hpp"

namespace vestra::test {

struct DeviceBench {
    explicit DeviceBench(sim::DeviceState state = {}, sim::Protocol protocol = sim::Protocol::V1)
        : device((setenv("VESTRA_LOG_PATH", "/dev/null", 0), std::move(state))),
          tcp(device, protocol),
          printer(createDevice(tcp.uri("timeout=3000"))) {}
    ~DeviceBench() { printer.reset(); }

    // Codes of the requests the device received, service commands as 0xFE00 + sub-code.
    std::vector<std::uint16_t> requestKeys() const {
        std::vector<std::uint16_t> keys;
        for (const auto& r : device.requests()) {
            keys.push_back(r.subcode ? sim::serviceKey(*r.subcode) : r.code);
        }
        return keys;
    }

    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp;
    std::unique_ptr<KorvelFiscalPrinter> printer;
};

// A classic model (kind 0) whose capability word has none of the special bits.
inline sim::DeviceState classicState() {
    sim::DeviceState s;
    s.deviceModel = 5;
    s.wide.flags = (1ULL << 36);
    return s;
}

}  // namespace vestra::test

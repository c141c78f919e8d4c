#pragma once

// A classic interface and the simulator it reaches over TCP on 127.0.0.1.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classic/classic_interface.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/tcp_front_end.hpp"

namespace vestra::test {

struct ClassicBench {
    explicit ClassicBench(sim::DeviceState state = {}, sim::Protocol protocol = sim::Protocol::V1)
        : device(std::move(state)), tcp(device, protocol), ci("bench") {
        ci.Set_ConnectionURI(tcp.uri("timeout=3000"));
    }

    // The data after the password of every request with `code`, in order.
    std::vector<std::vector<std::uint8_t>> sent(std::uint16_t code) const {
        std::vector<std::vector<std::uint8_t>> all;
        for (const auto& r : device.requests()) {
            if (r.code == code) all.push_back(r.data);
        }
        return all;
    }

    // Codes of the requests the device received since the last clear.
    std::vector<std::uint16_t> requestCodes() const {
        std::vector<std::uint16_t> codes;
        for (const auto& r : device.requests()) codes.push_back(r.code);
        return codes;
    }

    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp;
    classic_interface ci;
};

}  // namespace vestra::test

#pragma once

// The OFD table of a simulated device (the table the capability answer names, 19 by default):
// row 1 holds the OFD server's host, port and exchange timeout.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/device_state.hpp"

namespace sim {

inline constexpr std::size_t kOfdHostFieldSize = 64;

// Fills the OFD table with `host` (ASCII), `port` and `timeout` (seconds on models of kind 1,
// milliseconds on the others), and sets the capability bit of the exchange through the host
// when `exchangeSupported`.
inline void setOfdTable(DeviceState& s, const std::string& host, std::uint16_t port,
                        std::uint16_t timeout, bool exchangeSupported = true) {
    const std::uint8_t table = s.wide.optional[1];
    DeviceState::SettingsTable t{"OFD",
                                 1,
                                 {{"OFD server", 1, kOfdHostFieldSize, 0, 0},
                                  {"OFD port", 0, 2, 0, 65535},
                                  {"OFD timeout", 0, 2, 0, 65535}},
                                 {}};
    std::vector<std::uint8_t> hostBytes(host.begin(), host.end());
    hostBytes.resize(kOfdHostFieldSize, 0);
    t.values[{1, 1}] = hostBytes;
    t.values[{1, 2}] = {static_cast<std::uint8_t>(port & 0xFF),
                        static_cast<std::uint8_t>(port >> 8)};
    t.values[{1, 3}] = {static_cast<std::uint8_t>(timeout & 0xFF),
                        static_cast<std::uint8_t>(timeout >> 8)};
    s.tables[table] = t;
    if (exchangeSupported) {
        s.wide.flags |= (1ULL << 44);
    } else {
        s.wide.flags &= ~(1ULL << 44);
    }
}

}  // namespace sim

#pragma once

// A connected classic interface over TCP to the simulator, and the bytes receipt requests carry.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/code_page.hpp"
#include "tests/classic/classic_bench.hpp"
#include "tests/classic/request_bytes.hpp"

namespace vestra::test {

struct ReceiptBench : ClassicBench {
    explicit ReceiptBench(sim::DeviceState state = {}, sim::Protocol protocol = sim::Protocol::V1)
        : ClassicBench(std::move(state), protocol) {
        connected = ci.Connect() == 0;
        EXPECT_TRUE(connected) << ci.Get_ResultCodeDescription();
        device.clearRequests();
    }

    // The data (after the password) of the only request the device received since the last
    // clear, the device's error text (6B) that a refusal costs aside; nullopt when none came.
    std::optional<Bytes> onlyRequest(std::uint16_t code) const {
        std::vector<sim::RecordedRequest> sent;
        for (auto& r : device.requests()) {
            if (r.code != 0x6B) sent.push_back(std::move(r));
        }
        if (sent.empty()) return std::nullopt;
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.front().code, code);
        return sent.front().data;
    }

    bool connected = false;
};

// A text field: the cp1251 bytes of `utf8`, zero-padded to `width`.
inline Bytes textField(const std::string& utf8, std::size_t width) {
    const std::string cp = utf8ToCp1251(utf8).value_or(std::string());
    Bytes b(cp.begin(), cp.end());
    if (b.size() < width) b.resize(width, 0);
    return b;
}

}  // namespace vestra::test

#pragma once

// A classic interface connected over TCP to the simulator, and the byte helpers the TLV and
// fiscal-storage receipt tests share.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/classic/classic_bench.hpp"

namespace vestra::test {

using Bytes = std::vector<std::uint8_t>;

struct TlvBench : ClassicBench {
    explicit TlvBench(sim::DeviceState state = {}, sim::Protocol protocol = sim::Protocol::V1)
        : ClassicBench(std::move(state), protocol) {
        EXPECT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
        device.clearRequests();
    }

    // The data after the password of every request with `code`, in order.
    std::vector<Bytes> sent(std::uint16_t code) const {
        std::vector<Bytes> all;
        for (const auto& r : device.requests()) {
            if (r.code == code) all.push_back(r.data);
        }
        return all;
    }
};

// `value` as `width` little-endian bytes.
inline Bytes le(std::uint64_t value, int width) {
    Bytes b;
    for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return b;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A TLV's bytes: tag and length little-endian, then the value.
inline Bytes tlvBytes(std::uint16_t tag, const Bytes& value) {
    return concat({le(tag, 2), le(value.size(), 2), value});
}

inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace vestra::test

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
#include "tests/classic/request_bytes.hpp"

namespace vestra::test {

struct TlvBench : ClassicBench {
    explicit TlvBench(sim::DeviceState state = {}, sim::Protocol protocol = sim::Protocol::V1)
        : ClassicBench(std::move(state), protocol) {
        EXPECT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
        device.clearRequests();
    }
};

// A TLV's bytes: tag and length little-endian, then the value.
inline Bytes tlvBytes(std::uint16_t tag, const Bytes& value) {
    return concat({le(tag, 2), le(value.size(), 2), value});
}

}  // namespace vestra::test

#pragma once

// A classic interface connected over TCP to the simulator, for the fiscal-storage document,
// archive, marking and notification bodies, and the byte helpers their tests share.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/classic/classic_bench.hpp"
#include "tests/sim/sim_fs_documents.hpp"
#include "tests/support/local_time.hpp"

namespace vestra::test {

using Bytes = std::vector<std::uint8_t>;

struct FsDocumentsBench : ClassicBench {
    explicit FsDocumentsBench(sim::DeviceState state = {}) : ClassicBench(std::move(state)) {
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

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline Bytes le(std::uint64_t value, int width) {
    Bytes b;
    for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return b;
}

inline Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

inline std::int64_t localSeconds(int year, int month, int day, int hour = 0, int minute = 0) {
    return std::chrono::system_clock::to_time_t(localTime(year, month, day, hour, minute, 0));
}

}  // namespace vestra::test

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
#include "tests/classic/request_bytes.hpp"
#include "tests/sim/sim_fs_documents.hpp"
#include "tests/support/local_time.hpp"

namespace vestra::test {

struct FsDocumentsBench : ClassicBench {
    explicit FsDocumentsBench(sim::DeviceState state = {}) : ClassicBench(std::move(state)) {
        EXPECT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
        device.clearRequests();
    }
};

inline std::int64_t localSeconds(int year, int month, int day, int hour = 0, int minute = 0) {
    return std::chrono::system_clock::to_time_t(localTime(year, month, day, hour, minute, 0));
}

}  // namespace vestra::test

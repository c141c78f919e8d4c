#pragma once

// A classic interface connected to the simulator, with the request log cleared, and a folder
// of its own for table files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/classic/classic_bench.hpp"

namespace vestra::test {

struct AdminBench : ClassicBench {
    explicit AdminBench(sim::DeviceState state = {}, sim::Protocol protocol = sim::Protocol::V1)
        : ClassicBench(std::move(state), protocol) {
        if (ci.Connect() != 0) throw std::runtime_error(ci.Get_ResultCodeDescription());
        device.clearRequests();
    }

    std::size_t sent(std::uint16_t code) const {
        const auto codes = requestCodes();
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }

    // The data bytes of the last request with this code; empty when none was sent.
    std::vector<std::uint8_t> lastData(std::uint16_t code) const {
        const auto all = device.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->code == code) return it->data;
        }
        return {};
    }
};

struct TempDir {
    TempDir() {
        char pattern[] = "/tmp/classic-admin-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace vestra::test

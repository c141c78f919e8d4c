#pragma once

// A connected classic interface over the simulator, and what the printing bodies sent.

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "linkwork/log_sink.hpp"
#include "tests/classic/classic_bench.hpp"

namespace vestra::test {

using Bytes = std::vector<std::uint8_t>;

// A command as the device received it: its code (FE commands: FE and the sub-code as one
// number, 0xFE03) and its data after the password.
struct Sent {
    std::uint16_t code = 0;
    Bytes data;
    bool operator==(const Sent&) const = default;
};

inline void PrintTo(const Sent& s, std::ostream* out) {
    *out << std::hex << s.code << ":";
    for (auto b : s.data) *out << " " << static_cast<int>(b);
}

// The commands the printing, graphics and font bodies send; the status and property reads
// that the device object makes on its own are left out.
inline const std::set<std::uint16_t> kPrintingCodes{
    0x12, 0x17, 0x18, 0x25, 0x29, 0x2F, 0x4D, 0x4E, 0x52,   0x53,   0x54,   0x8C, 0xB0,
    0xC2, 0xC3, 0xC4, 0xC5, 0xDD, 0xDE, 0xE2, 0xE3, 0xFE03, 0xFE09, 0xFE0A, 0x26};

inline Bytes zeros(std::size_t n) { return Bytes(n, 0); }
inline Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

// The simulator's default device without capability bit 23: line texts are cut at 64 bytes,
// and the model is not of kind 1.
inline sim::DeviceState plainDevice() {
    sim::DeviceState s;
    s.wide.flags &= ~(1ULL << 23);
    return s;
}

inline sim::DeviceState withFlag(sim::DeviceState s, unsigned bit, bool on) {
    if (on) {
        s.wide.flags |= 1ULL << bit;
    } else {
        s.wide.flags &= ~(1ULL << bit);
    }
    return s;
}

struct PrintingBench : ClassicBench {
    explicit PrintingBench(sim::DeviceState state = {}, const char* uriOptions = "timeout=3000")
        : ClassicBench(std::move(state)) {
        ci.Set_ConnectionURI(tcp.uri(uriOptions));
        const int rc = ci.Connect();
        EXPECT_EQ(rc, 0) << ci.Get_ResultCodeDescription();
        device.clearRequests();
    }

    std::vector<Sent> sent() const {
        std::vector<Sent> out;
        for (const auto& r : device.requests()) {
            const std::uint16_t code =
                r.subcode ? static_cast<std::uint16_t>(r.code << 8 | *r.subcode) : r.code;
            if (kPrintingCodes.count(code) != 0) out.push_back({code, r.data});
        }
        return out;
    }

    std::size_t count(std::uint16_t code) const {
        std::size_t n = 0;
        for (const auto& r : device.requests()) n += r.code == code ? 1 : 0;
        return n;
    }

    std::vector<std::string> events() const { return device.state().printerEvents; }
};

// Every log line of the process while it lives.
class LogCapture {
  public:
    LogCapture() : sink_(std::make_shared<Sink>()) { linkwork::getDistSink()->add_sink(sink_); }
    ~LogCapture() { linkwork::getDistSink()->remove_sink(sink_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool has(const std::string& line) const {
        std::lock_guard lock(sink_->guard);
        return std::find(sink_->lines.begin(), sink_->lines.end(), line) != sink_->lines.end();
    }

  private:
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        std::mutex guard;
        std::vector<std::string> lines;
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard lock(guard);
            lines.emplace_back(msg.payload.begin(), msg.payload.end());
        }
        void flush_() override {}
    };
    std::shared_ptr<Sink> sink_;
};

inline std::string invalidProperty(const std::string& name) { return "Invalid property " + name; }

}  // namespace vestra::test

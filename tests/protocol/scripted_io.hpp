#pragma once

// A transport for protocol tests that plays a scripted device: every write is recorded and may
// queue reply chunks; reads hand out the queued chunks in order. Header-only, so the command
// tests can use it too.

#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "linkwork/io_layer.hpp"

namespace vestra_test {

using Bytes = std::vector<std::uint8_t>;

struct ScriptedDevice {
    // What reads hand out: bytes, or a failed read (-1) that also closes the transport.
    struct Chunk {
        Bytes bytes;
        bool fail = false;
    };

    std::mutex mutex;
    std::vector<Bytes> writes;
    std::deque<Chunk> reads;
    // Called after each recorded write with the bytes written; may queue replies.
    std::function<void(ScriptedDevice&, const Bytes&)> onWrite;
    std::vector<std::int64_t> timeouts;  // every transport timeout the holder set
    bool openResult = true;
    bool plainTransfer = true;
    std::size_t writeLimit = 0;  // at most this many bytes per write (0: all)
    int clears = 0;
    std::ostringstream trace;

    void queue(Bytes bytes) { reads.push_back({std::move(bytes), false}); }
    void queueBytewise(const Bytes& bytes) {
        for (std::uint8_t b : bytes) reads.push_back({Bytes{b}, false});
    }
    Bytes allWritten() const {
        Bytes all;
        for (const Bytes& w : writes) all.insert(all.end(), w.begin(), w.end());
        return all;
    }
};

// The ways a transport may hand over `bytes`: whole, byte by byte, and cut in two at every
// place; each way is the list of chunks in order.
inline std::vector<std::vector<Bytes>> everySplit(const Bytes& bytes) {
    std::vector<std::vector<Bytes>> splits{{bytes}, {}};
    for (std::uint8_t b : bytes) splits.back().push_back({b});
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(cut);
        splits.push_back({Bytes(bytes.begin(), at), Bytes(at, bytes.end())});
    }
    return splits;
}

class ScriptedIo : public linkwork::IoLayer {
  public:
    explicit ScriptedIo(std::shared_ptr<ScriptedDevice> device)
        : IoLayer(makeLogger(*device), /*merge=*/false, /*traceEnabled=*/true),
          device_(std::move(device)) {}
    ~ScriptedIo() override { close(); }

    void setTimeout(std::int64_t ms) override {
        {
            std::lock_guard<std::mutex> lock(device_->mutex);
            device_->timeouts.push_back(ms);
        }
        IoLayer::setTimeout(ms);
    }
    bool supportsPlainTransfer() const override { return device_->plainTransfer; }
    bool clearReceiveBuffer() override {
        std::lock_guard<std::mutex> lock(device_->mutex);
        ++device_->clears;
        device_->reads.clear();
        return true;
    }

  protected:
    bool doOpen() override { return device_->openResult; }
    void doClose() override {}

    std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override {
        std::lock_guard<std::mutex> lock(device_->mutex);
        const std::size_t n =
            device_->writeLimit != 0 ? std::min(length, device_->writeLimit) : length;
        Bytes written(data, data + n);
        device_->writes.push_back(written);
        if (device_->onWrite) device_->onWrite(*device_, written);
        return static_cast<std::int64_t>(n);
    }

    std::int64_t readSome(std::uint8_t* data, std::size_t length) override {
        std::unique_lock<std::mutex> lock(device_->mutex);
        if (device_->reads.empty()) {
            lock.unlock();
            // Nothing queued: a short wait stands in for the transport's timeout.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        }
        ScriptedDevice::Chunk& chunk = device_->reads.front();
        if (chunk.fail) {
            device_->reads.pop_front();
            lock.unlock();
            close();
            return -1;
        }
        const std::size_t n = std::min(length, chunk.bytes.size());
        std::copy(chunk.bytes.begin(), chunk.bytes.begin() + static_cast<std::ptrdiff_t>(n), data);
        chunk.bytes.erase(chunk.bytes.begin(),
                          chunk.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        if (chunk.bytes.empty()) device_->reads.pop_front();
        return static_cast<std::int64_t>(n);
    }

  private:
    static std::shared_ptr<spdlog::logger> makeLogger(ScriptedDevice& device) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(device.trace);
        sink->set_pattern("%v");
        return std::make_shared<spdlog::logger>("ScriptedIo", std::move(sink));
    }

    std::shared_ptr<ScriptedDevice> device_;
};

}  // namespace vestra_test

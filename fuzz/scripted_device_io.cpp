#include "fuzz/scripted_device_io.hpp"

#include <algorithm>
#include <cstring>

#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

namespace vestra_fuzz {

namespace {

// One quiet logger for every run: the transport's own lines are not what is being fuzzed.
std::shared_ptr<spdlog::logger> quietLogger() {
    static const auto logger = std::make_shared<spdlog::logger>(
        "ScriptedDeviceIo", std::make_shared<spdlog::sinks::null_sink_mt>());
    return logger;
}

}  // namespace

ScriptedDeviceIo::ScriptedDeviceIo(const std::uint8_t* script, std::size_t size, std::size_t chunk)
    : IoLayer(quietLogger(), /*merge=*/true, /*traceEnabled=*/false),
      script_(script),
      size_(size),
      chunk_(chunk) {
    setLogLevel(spdlog::level::off);
}

ScriptedDeviceIo::~ScriptedDeviceIo() { close(); }

std::int64_t ScriptedDeviceIo::writeSome(const std::uint8_t* data, std::size_t length) {
    lastWrite_.assign(data, data + length);
    ++writeCount_;
    return static_cast<std::int64_t>(length);
}

std::int64_t ScriptedDeviceIo::readSome(std::uint8_t* data, std::size_t length) {
    if (next_ == size_) {
        if (silentReads_ < kSilentReads) {
            ++silentReads_;
            return 0;
        }
        close();
        return -1;
    }
    std::size_t n = std::min(length, size_ - next_);
    if (chunk_ != 0) {
        n = std::min(n, chunk_);
    }
    if (n > 0) {
        std::memcpy(data, script_ + next_, n);
    }
    next_ += n;
    return static_cast<std::int64_t>(n);
}

}  // namespace vestra_fuzz

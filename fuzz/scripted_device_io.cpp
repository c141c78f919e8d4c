/*
 * Plays a fixed byte script as the device's side of an exchange; writes are only recorded and do
 * not affect what reads return.
 */
#include "fuzz/scripted_device_io.hpp"

#include <algorithm>
#include <span>

namespace vestra_fuzz {

namespace {

// One quiet logger for every run: the transport's own lines are not what is being fuzzed.
std::shared_ptr<spdlog::logger> sharedQuietLogger() {
    static const auto logger = vestra_test::InProcessIo::quietLogger("ScriptedDeviceIo");
    return logger;
}

}  // namespace

// Keeps the script pointer without copying, so the caller's bytes must outlive this object.
ScriptedDeviceIo::ScriptedDeviceIo(const std::uint8_t* script, std::size_t size, std::size_t chunk)
    : InProcessIo(sharedQuietLogger(), /*merge=*/true, /*traceEnabled=*/false),
      script_(script),
      size_(size),
      chunk_(chunk) {
    setLogLevel(spdlog::level::off);
}

std::int64_t ScriptedDeviceIo::writeSome(const std::uint8_t* data, std::size_t length) {
    lastWrite_.assign(data, data + length);
    ++writeCount_;
    return static_cast<std::int64_t>(length);
}

std::int64_t ScriptedDeviceIo::readSome(std::uint8_t* data, std::size_t length) {
    if (next_ == size_) {
        // With kSilentReads at 4, the first four reads past the end return 0 and the fifth closes
        // the link; an empty script starts here at once.
        if (silentReads_ < kSilentReads) {
            ++silentReads_;
            return 0;
        }
        close();
        return -1;
    }
    // With chunk_ 3, a read of 10 bytes is limited to 3; with chunk_ 0, to 10.
    const std::size_t limit = chunk_ != 0 ? std::min(length, chunk_) : length;
    return static_cast<std::int64_t>(handOut(std::span(script_, size_), next_, data, limit));
}

}  // namespace vestra_fuzz

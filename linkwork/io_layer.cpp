/*
 * Turns the public transfer calls into the single steps a transport implements, and reports the
 * bytes moved to the trace. read and write make one step; readExactly and writeExactly go through
 * readAll and writeAll to transferAll, which repeats steps until the length is reached, a step
 * fails or the timeout passes. The buffer-sequence forms copy through one contiguous block, so a
 * transport with only single-block steps can serve them.
 */
#include "linkwork/io_layer.hpp"

#include <spdlog/logger.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "linkwork/deadline_time.hpp"
#include "linkwork/hot_path.hpp"
#include "linkwork/log_flags.hpp"

namespace linkwork {
namespace {

// The steady clock, so that setting the system time neither shortens nor stretches a timeout.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool ioTraceEnabled() { return (logFlags() & kLogIoTrace) != 0; }
bool ioTraceMerged() { return (logFlags() & kLogIoPerTransfer) == 0; }

IoLayer::IoLayer(std::shared_ptr<spdlog::logger> logger, bool merge, bool traceEnabled)
    : logger_(std::move(logger)), trace_(this, merge, traceEnabled) {
    logger_->set_level(spdlog::level::debug);
}

// Cannot close the channel, since the derived part is already gone; a transport must release its
// channel in its own destructor.
IoLayer::~IoLayer() = default;

VESTRA_HOT std::int64_t IoLayer::getTimeout() const { return timeoutMs_; }

void IoLayer::setTimeout(std::int64_t milliseconds) {
    timeoutMs_ = std::max<std::int64_t>(0, milliseconds);
    timeoutOrigin_ = {};
}

VESTRA_HOT void IoLayer::setTimeoutFrom(std::int64_t milliseconds,
                                        std::chrono::steady_clock::time_point origin) {
    // First, because setTimeout clears the origin; the other way round the reading would be lost.
    setTimeout(milliseconds);
    timeoutOrigin_ = origin;
}

bool IoLayer::isOpen() const { return open_; }

// These defaults describe a transport without options: every name is unknown, reads as 0 and is
// ignored when set.
bool IoLayer::hasOption(const std::string&) const { return false; }

std::int32_t IoLayer::getOption(const std::string&) const { return 0; }

void IoLayer::setOption(const std::string&, std::int32_t) {}

bool IoLayer::supportsPlainTransfer() const { return false; }

bool IoLayer::clearReceiveBuffer() { return false; }

bool IoLayer::open() {
    if (open_) return true;
    logger_->info("IO timeout = {}ms", getTimeout());
    const bool opened = doOpen();
    if (opened) {
        logger_->info("open() {}", opened);
    } else {
        logger_->warn("open() {}", opened);
    }
    open_ = opened;
    return open_;
}

void IoLayer::close() {
    if (!open_) return;
    logger_->info("close()");
    doClose();
    open_ = false;
}

VESTRA_HOT std::int64_t IoLayer::read(std::uint8_t* data, std::size_t length) {
    if (!open_) {
        logger_->warn("read() called, but IO closed");
        return -1;
    }
    const std::int64_t n = readSome(data, length);
    trace_.report(IoTrace::Read, n, length, data);
    return n;
}

VESTRA_HOT std::int64_t IoLayer::write(const std::uint8_t* data, std::size_t length) {
    if (!open_) {
        logger_->warn("write() called, but IO closed");
        return -1;
    }
    const std::int64_t n = writeSome(data, length);
    trace_.report(IoTrace::Write, n, length, data);
    return n;
}

// One report covers the whole transfer, however many steps it took. False means `data` may be
// filled only in part, and the caller is not told how far.
bool IoLayer::readExactly(std::uint8_t* data, std::size_t length) {
    std::size_t count = 0;
    bool ok = false;
    try {
        ok = readAll(data, length, count);
    } catch (...) {
        trace_.report(IoTrace::Read, static_cast<std::int64_t>(count), length, data);
        throw;
    }
    trace_.report(IoTrace::Read, static_cast<std::int64_t>(count), length, data);
    return ok;
}

bool IoLayer::writeExactly(const std::uint8_t* data, std::size_t length) {
    std::size_t count = 0;
    bool ok = false;
    try {
        ok = writeAll(data, length, count);
    } catch (...) {
        trace_.report(IoTrace::Write, static_cast<std::int64_t>(count), length, data);
        throw;
    }
    trace_.report(IoTrace::Write, static_cast<std::int64_t>(count), length, data);
    return ok;
}

void IoLayer::setLogLevel(spdlog::level::level_enum level) { logger_->set_level(level); }

void IoLayer::setWriteSecrets(std::vector<SecretRange> ranges) {
    trace_.setWriteSecrets(std::move(ranges));
}

void IoLayer::clearWriteSecrets() { trace_.clearWriteSecrets(); }

void IoLayer::addWriteSecret(SecretRange range) { trace_.addWriteSecret(range); }

void IoLayer::setReadSecretMarks(ReadSecretMarks* marks) { trace_.setReadSecretMarks(marks); }

ReadSecretMarks* IoLayer::readSecretMarks() const { return trace_.readSecretMarks(); }

// The loop ends on completion, on a failed step, or once the timeout (read anew after every
// step) has passed since the start. Completion is tested first, so a transfer whose last bytes
// came just after the deadline still counts as done.
template <typename Transfer>
bool IoLayer::transferAll(std::size_t length, std::size_t& count, Transfer&& partial) {
    const std::int64_t start = nowNs();
    std::size_t done = 0;
    // Copies the progress into `count` on return and on an exception from `partial` alike, so the
    // trace can still report the bytes moved.
    struct Out {
        std::size_t& count;
        const std::size_t& done;
        ~Out() { count = done; }
    } out{count, done};
    while (done < length) {
        const std::int64_t rc = partial(done);
        if (rc < 0) return false;
        // A step that moves 0 bytes is no failure; the loop tries again until the timeout.
        done += static_cast<std::size_t>(rc);
        if (done >= length) break;
        // For 10 bytes with a timeout of 100 ms: 4 bytes at 60 ms go on to another step; 7 bytes
        // at 101 ms return false with `count` 7. A timeout of 0 still allows the first step.
        if (nowNs() - start > timeoutDuration(getTimeout()).count()) return false;
    }
    return true;
}

bool IoLayer::readAll(std::uint8_t* data, std::size_t length, std::size_t& count) {
    return transferAll(length, count,
                       [&](std::size_t done) { return readSome(data + done, length - done); });
}

bool IoLayer::writeAll(const std::uint8_t* data, std::size_t length, std::size_t& count) {
    return transferAll(length, count,
                       [&](std::size_t done) { return writeSome(data + done, length - done); });
}

// The result counts across the joined blocks: 7 for blocks of 4 and 6 bytes means the first and 3
// bytes of the second.
std::int64_t IoLayer::writeSomeBuffers(ConstBufferSequence buffers) {
    std::vector<std::uint8_t> block;
    block.reserve(totalSize(buffers));
    for (const auto& b : buffers) block.insert(block.end(), b.data, b.data + b.size);
    return writeSome(block.data(), block.size());
}

namespace {

// Spreads the first `n` bytes over the buffers: 7 bytes into blocks of 4 and 6 give 4 and 3, and
// the last 3 bytes stay as they were.
void scatter(const std::vector<std::uint8_t>& block, std::size_t n, MutableBufferSequence buffers) {
    std::size_t offset = 0;
    for (const auto& b : buffers) {
        if (offset >= n) break;
        const std::size_t chunk = std::min(b.size, n - offset);
        // An empty buffer may carry a null pointer, which memcpy must not be given.
        if (chunk > 0) std::memcpy(b.data, block.data() + offset, chunk);
        offset += chunk;
    }
}

}  // namespace

std::int64_t IoLayer::readSomeBuffers(MutableBufferSequence buffers) {
    std::vector<std::uint8_t> block(totalSize(buffers));
    const std::int64_t rc = readSome(block.data(), block.size());
    if (rc > 0) scatter(block, static_cast<std::size_t>(rc), buffers);
    return rc;
}

bool IoLayer::readAllBuffers(MutableBufferSequence buffers, std::size_t& count) {
    std::vector<std::uint8_t> block(totalSize(buffers));
    const bool ok = transferAll(block.size(), count, [&](std::size_t done) {
        return readSome(block.data() + done, block.size() - done);
    });
    // Filled only once everything has arrived. After a failure the caller's buffers are unchanged,
    // even if `count` is above 0.
    if (ok) scatter(block, block.size(), buffers);
    return ok;
}

bool IoLayer::writeAllBuffers(ConstBufferSequence buffers, std::size_t& count) {
    std::vector<std::uint8_t> block;
    block.reserve(totalSize(buffers));
    // Joined once before the loop, so a step can resume at any offset, even inside one of the
    // caller's blocks.
    for (const auto& b : buffers) block.insert(block.end(), b.data, b.data + b.size);
    return transferAll(block.size(), count, [&](std::size_t done) {
        return write(block.data() + done, block.size() - done);
    });
}

}  // namespace linkwork

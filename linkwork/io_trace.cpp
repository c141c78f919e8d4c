/*
 * Writes a transport's transfers as hex lines to its owner's debug log, with secret bytes shown as
 * stars. Transfers enter through report, which finds the secret bytes of a read, logs, and last
 * moves the write marks on. With merging on, partial and failed transfers gather as text per
 * direction until traffic turns the other way. Positions and pending text last between calls and
 * have no lock.
 */
#include "linkwork/io_trace.hpp"

#include <spdlog/logger.h>

#include <algorithm>
#include <string_view>

#include "linkwork/hot_path.hpp"
#include "linkwork/io_layer.hpp"

namespace linkwork {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

bool isSecret(const std::vector<SecretRange>& secrets, std::size_t offset) {
    for (const auto& r : secrets) {
        // The first test keeps the unsigned subtraction from wrapping, and comparing the
        // difference avoids overflow in offset + length. Range {4, 3} covers offsets 4, 5 and 6; a
        // zero length covers none.
        if (offset >= r.offset && offset - r.offset < r.length) return true;
    }
    return false;
}

}  // namespace

void appendTraceHex(spdlog::memory_buf_t& out, const std::uint8_t* data, std::size_t n,
                    const std::vector<SecretRange>& secrets, std::size_t firstOffset) {
    if (n == 0) return;
    out.reserve(out.size() + 3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i != 0) out.push_back(' ');
        if (!secrets.empty() && isSecret(secrets, firstOffset + i)) {
            out.push_back('*');
            out.push_back('*');
        } else {
            out.push_back(kDigits[data[i] >> 4]);
            out.push_back(kDigits[data[i] & 0x0F]);
        }
    }
}

std::string traceHex(const std::uint8_t* data, std::size_t n,
                     const std::vector<SecretRange>& secrets, std::size_t firstOffset) {
    spdlog::memory_buf_t text;
    appendTraceHex(text, data, n, secrets, firstOffset);
    return fmt::to_string(text);
}

IoTrace::IoTrace(IoLayer* owner, bool merge, bool enabled)
    : owner_(owner), merge_(merge), enabled_(enabled) {}

void IoTrace::setWriteSecrets(std::vector<SecretRange> ranges) {
    writeSecrets_ = std::move(ranges);
    writePosition_ = 0;
}

void IoTrace::clearWriteSecrets() {
    writeSecrets_.clear();
    writePosition_ = 0;
}

VESTRA_HOT void IoTrace::consumeWritten(std::int64_t n) {
    if (writeSecrets_.empty() || n <= 0) return;
    writePosition_ += static_cast<std::size_t>(n);
    // Marks already passed stay until the last one is, since all offsets count from the same
    // start. With {4, 3}, a write of 5 bytes moves the position to 5, and 2 more reach 7 and clear
    // it.
    const bool allGone =
        std::all_of(writeSecrets_.begin(), writeSecrets_.end(),
                    [this](const SecretRange& r) { return writePosition_ >= r.offset + r.length; });
    if (allGone) clearWriteSecrets();
}

void IoTrace::appendText(spdlog::memory_buf_t& out, Direction direction, std::int64_t n,
                         const std::uint8_t* data) const {
    if (n < 0) {
        // The closing blank parts this from text gathered after it; send trims it at the line's
        // end.
        out.append(std::string_view("FAIL "));
        return;
    }
    const auto count = static_cast<std::size_t>(n);
    if (direction == Write) {
        appendTraceHex(out, data, count, writeSecrets_, writePosition_);
    } else {
        appendTraceHex(out, data, count, readRanges_, 0);
    }
}

// The line is built on the stack and handed over as it stands: no string of its own.
void IoTrace::logLine(Direction direction, std::string_view text) {
    spdlog::memory_buf_t line;
    line.append(std::string_view(direction == Read ? "<- " : "-> "));
    line.append(text);
    send(line);
}

void IoTrace::logTransfer(Direction direction, std::int64_t n, const std::uint8_t* data) {
    spdlog::memory_buf_t line;
    line.append(std::string_view(direction == Read ? "<- " : "-> "));
    appendText(line, direction, n, data);
    send(line);
}

void IoTrace::send(spdlog::memory_buf_t& line) {
    std::size_t end = line.size();
    while (end > 0 && std::string_view(" \t\r\n").find(line[end - 1]) != std::string_view::npos) {
        --end;
    }
    owner_->logger().log(spdlog::level::debug, spdlog::string_view_t(line.data(), end));
}

void IoTrace::markRead(const std::uint8_t* data, std::size_t n) {
    readRanges_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (!readMarks_->isSecret(data[i])) continue;
        // Neighbouring secret bytes grow one range: marks at 2, 3, 4 and 7 give {2, 3} and {7, 1}.
        if (!readRanges_.empty() && readRanges_.back().offset + readRanges_.back().length == i) {
            ++readRanges_.back().length;
        } else {
            readRanges_.push_back({i, 1});
        }
    }
}

VESTRA_HOT void IoTrace::report(Direction direction, std::int64_t n, std::size_t requested,
                                const std::uint8_t* data) {
    // The destructor runs on every way out, also when tracing is off or logging throws. Logging
    // thus still sees the previous transfer's direction and the old write position.
    struct Finish {
        IoTrace& trace;
        Direction direction;
        std::int64_t n;
        ~Finish() {
            trace.lastDirection_ = direction;
            if (direction == Write) trace.consumeWritten(n);
        }
    } finish{*this, direction, n};

    if (!enabled_) return;
    if (direction == Read) {
        readRanges_.clear();
        // Done before the level check: the marks may keep state from byte to byte and would lose
        // their place if a read were skipped while debug is off.
        if (readMarks_ != nullptr && n > 0) markRead(data, static_cast<std::size_t>(n));
    }
    if (owner_->logger().should_log(spdlog::level::debug)) {
        logReport(direction, n, requested, data);
    }
}

void IoTrace::logReport(Direction direction, std::int64_t n, std::size_t requested,
                        const std::uint8_t* data) {
    if (!merge_) {
        logTransfer(direction, n, data);
        return;
    }
    const Direction other = direction == Read ? Write : Read;
    std::string& otherPending = other == Read ? pendingRead_ : pendingWrite_;
    if (lastDirection_ == other && !otherPending.empty()) {
        std::string pending;
        pending.swap(otherPending);
        logLine(other, pending);
    }
    if (n > 0 && static_cast<std::size_t>(n) == requested) {
        logTransfer(direction, n, data);
        return;
    }
    // A read of 64 that yields 01 02, then another that yields 03, gathers "01 02 03"; the next
    // write first sends it as "<- 01 02 03".
    spdlog::memory_buf_t text;
    appendText(text, direction, n, data);
    std::string& ownPending = direction == Read ? pendingRead_ : pendingWrite_;
    if (!ownPending.empty() && text.size() != 0 && ownPending.back() != ' ') {
        ownPending.push_back(' ');
    }
    ownPending.append(text.data(), text.size());
}

}  // namespace linkwork

#include "linkwork/io_trace.hpp"

#include <algorithm>

#include <spdlog/logger.h>

#include "linkwork/io_layer.hpp"

namespace linkwork {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

bool isSecret(const std::vector<SecretRange>& secrets, std::size_t offset) {
    for (const auto& r : secrets) {
        if (offset >= r.offset && offset - r.offset < r.length) return true;
    }
    return false;
}

void trimRight(std::string& text) {
    const auto end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::string traceHex(const std::uint8_t* data, std::size_t n,
                     const std::vector<SecretRange>& secrets, std::size_t firstOffset) {
    std::string text;
    if (n == 0) return text;
    text.reserve(3 * n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (i != 0) text.push_back(' ');
        if (!secrets.empty() && isSecret(secrets, firstOffset + i)) {
            text += "**";
        } else {
            text.push_back(kDigits[data[i] >> 4]);
            text.push_back(kDigits[data[i] & 0x0F]);
        }
    }
    return text;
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

void IoTrace::consumeWritten(std::int64_t n) {
    if (writeSecrets_.empty() || n <= 0) return;
    writePosition_ += static_cast<std::size_t>(n);
    const bool allGone = std::all_of(writeSecrets_.begin(), writeSecrets_.end(),
                                     [this](const SecretRange& r) {
                                         return writePosition_ >= r.offset + r.length;
                                     });
    if (allGone) clearWriteSecrets();
}

std::string IoTrace::textFor(Direction direction, std::int64_t n, const std::uint8_t* data) const {
    if (n < 0) return "FAIL ";
    if (n == 0) return {};
    if (direction == Write) {
        return traceHex(data, static_cast<std::size_t>(n), writeSecrets_, writePosition_);
    }
    if (readSecret_) {
        return traceHex(data, static_cast<std::size_t>(n),
                        {SecretRange{0, static_cast<std::size_t>(n)}});
    }
    return traceHex(data, static_cast<std::size_t>(n));
}

void IoTrace::logLine(Direction direction, const std::string& text) {
    std::string line = direction == Read ? "<- " : "-> ";
    line += text;
    trimRight(line);
    owner_->logger().debug(line);
}

void IoTrace::report(Direction direction, std::int64_t n, std::size_t requested,
                     const std::uint8_t* data) {
    struct Finish {
        IoTrace& trace;
        Direction direction;
        std::int64_t n;
        ~Finish() {
            trace.lastDirection_ = direction;
            if (direction == Write) trace.consumeWritten(n);
        }
    } finish{*this, direction, n};

    if (!enabled_ || !owner_->logger().should_log(spdlog::level::debug)) return;
    const std::string text = textFor(direction, n, data);
    if (!merge_) {
        logLine(direction, text);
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
        logLine(direction, text);
        return;
    }
    std::string& ownPending = direction == Read ? pendingRead_ : pendingWrite_;
    if (!ownPending.empty() && !text.empty() && ownPending.back() != ' ') ownPending.push_back(' ');
    ownPending += text;
}

}  // namespace linkwork

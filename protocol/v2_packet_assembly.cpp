#include "protocol/v2_packet_assembly.hpp"

#include <spdlog/logger.h>

#include "protocol/protocol_v2.hpp"

namespace vestra {

namespace {

constexpr std::size_t kHeaderSize = 5;  // start byte, LEN, packet id
constexpr std::uint8_t kStart = ProtocolV2::kStart;
constexpr std::uint8_t kEscape = ProtocolV2::kEscape;
constexpr std::uint8_t kEscapedStart = 0x81;
constexpr std::uint8_t kEscapedEscape = 0x83;

}  // namespace

V2PacketAssembly::V2PacketAssembly(std::vector<std::uint8_t>& buffer, spdlog::logger& log)
    : buffer_(buffer), log_(log) {}

std::size_t V2PacketAssembly::wanted() const {
    const std::size_t whole = phase_ == Phase::Hunt     ? 1
                              : phase_ == Phase::Header ? kHeaderSize
                                                        : len_ + kHeaderSize;
    if (whole > buffer_.size() || held_ >= whole) {
        return 0;
    }
    return whole - held_;
}

void V2PacketAssembly::restart() {
    buffer_[0] = kStart;
    held_ = 1;
    len_ = 0;
    escape_ = false;
    phase_ = Phase::Header;
}

V2PacketAssembly::Step V2PacketAssembly::endAt(std::size_t last, std::size_t end, Step step) {
    rest_ = std::span<const std::uint8_t>(buffer_.data() + last + 1, end - last - 1);
    return step;
}

V2PacketAssembly::Step V2PacketAssembly::take(std::size_t n) {
    const std::size_t end = held_ + n;
    // What a stuffing error in the body drops back to: the bytes held before this read, or the
    // header when it completed within it.
    std::size_t keep = held_;
    bool dropping = false;  // the rest of this read is skipped, up to a start byte
    for (std::size_t i = held_; i < end; ++i) {
        std::uint8_t b = buffer_[i];
        if (b == kStart) {
            // A raw start byte: the packet held so far was cut off and a new one begins.
            restart();
            keep = held_;
            dropping = false;
            continue;
        }
        if (phase_ == Phase::Hunt || dropping) {
            continue;
        }
        if (b == kEscape && !escape_) {
            escape_ = true;
            continue;
        }
        if (escape_) {
            escape_ = false;
            if (b == kEscapedStart) {
                b = kStart;
            } else if (b == kEscapedEscape) {
                b = kEscape;
            } else if (phase_ == Phase::Header) {
                log_.debug("stuffing error in a packet header");
                return endAt(i, end, Step::Broken);
            } else {
                log_.debug("stuffing error in a packet body, {} bytes dropped", held_ - keep);
                held_ = keep;
                dropping = true;
                continue;
            }
        }
        buffer_[held_++] = b;
        if (phase_ == Phase::Header && held_ == kHeaderSize) {
            len_ = static_cast<std::size_t>(buffer_[1] | buffer_[2] << 8);
            if (len_ < 2) {
                // No room for a packet id: nothing to match an answer against.
                log_.debug("packet with LEN {} ignored", len_);
                return endAt(i, end, Step::Broken);
            }
            phase_ = Phase::Body;
            keep = held_;
        } else if (phase_ == Phase::Body && held_ == len_ + kHeaderSize) {
            return endAt(i, end, Step::Complete);
        }
    }
    return Step::More;
}

}  // namespace vestra

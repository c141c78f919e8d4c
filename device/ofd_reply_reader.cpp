/*
 * Gathers a reply in one buffer by alternating room() and received(): once the header is in, the
 * buffer is resized to the declared total, and take() hands it over when exactly that many bytes
 * have arrived.
 */
#include "device/ofd_reply_reader.hpp"

namespace vestra {

OfdReplyReader::OfdReplyReader() : buffer_(kFirstBufferSize) {}

std::span<std::uint8_t> OfdReplyReader::room() {
    if (complete() || overlong()) return {};
    return std::span(buffer_).subspan(received_);
}

bool OfdReplyReader::received(std::size_t count) {
    // The overlong test must come first: the buffer is then shorter than the received count, and
    // the unsigned subtraction would wrap.
    if (overlong() || count > buffer_.size() - received_) return false;
    received_ += count;
    if (!expected_ && received_ >= kHeaderSize) {
        expected_ = kHeaderSize + (static_cast<std::size_t>(buffer_[kLengthOffset]) |
                                   (static_cast<std::size_t>(buffer_[kLengthOffset + 1]) << 8));
        // The extra bytes stay counted (the reply is overlong) but are never kept.
        buffer_.resize(*expected_);
    }
    return true;
}

std::vector<std::uint8_t> OfdReplyReader::take() {
    if (!complete()) return {};
    return std::move(buffer_);
}

}  // namespace vestra

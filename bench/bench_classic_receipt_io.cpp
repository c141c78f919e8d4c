/*
 * Answers V1 requests from a table of 256 ready frames that the constructor builds, one per
 * command code. A write only selects what comes next by pointing pending_ at the NAK or at a table
 * entry, and reads then take it out piece by piece, with next_ as the position. The table must not
 * change after construction, since pending_ points into it.
 */
#include "bench/bench_classic_receipt_io.hpp"

#include "linkwork/logger.hpp"
#include "protocol/protocol_v1.hpp"

namespace vestra_bench {

namespace {

using vestra::ProtocolV1;

constexpr std::size_t kCodes = 256;
constexpr std::uint8_t kNotSupported = 0x37;

// The length byte counts code, result and fields, so fields may hold at most 253 bytes. Code 0x80,
// result 0 and the field 1 give length 3 and checksum 3 ^ 0x80 ^ 0 ^ 1 = 0x82.
std::vector<std::uint8_t> v1Reply(std::uint8_t code, std::uint8_t result,
                                  const std::vector<std::uint8_t>& fields) {
    const auto len = static_cast<std::uint8_t>(fields.size() + 2);
    std::vector<std::uint8_t> reply{ProtocolV1::ACK, ProtocolV1::STX, len, code, result};
    reply.insert(reply.end(), fields.begin(), fields.end());
    std::uint8_t lrc = 0;
    // Starts at the length byte: ACK and STX stay outside the checksum.
    for (std::size_t i = 2; i < reply.size(); ++i) lrc ^= reply[i];
    reply.push_back(lrc);
    return reply;
}

}  // namespace

ReceiptAnswerIo::ReceiptAnswerIo(const std::map<std::uint8_t, std::vector<std::uint8_t>>& answers)
    : InProcessIo(linkwork::getLogger(linkwork::objectLoggerName("ReceiptAnswerIo", this)),
                  linkwork::ioTraceMerged(), linkwork::ioTraceEnabled()),
      nak_{ProtocolV1::NAK} {
    // The transport's hex trace is part of the driver's cost and goes to the log output as a
    // real transport's does.
    replies_.reserve(kCodes);
    for (std::size_t code = 0; code < kCodes; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const auto it = answers.find(c);
        replies_.push_back(it != answers.end() ? v1Reply(c, 0, it->second)
                                               : v1Reply(c, kNotSupported, {}));
    }
}

bool ReceiptAnswerIo::clearReceiveBuffer() {
    pending_ = nullptr;
    next_ = 0;
    return true;
}

std::int64_t ReceiptAnswerIo::writeSome(const std::uint8_t* data, std::size_t length) {
    next_ = 0;
    pending_ = nullptr;
    if (length > 0 && data[0] == ProtocolV1::ENQ) {
        pending_ = &nak_;
    } else if (length > 2 && data[0] == ProtocolV1::STX) {
        // The code follows STX and the length; being one byte, it cannot index past the 256
        // entries.
        pending_ = &replies_[data[2]];
    }
    // The driver's ACK of an answer needs no reply.
    return static_cast<std::int64_t>(length);
}

std::int64_t ReceiptAnswerIo::readSome(std::uint8_t* data, std::size_t length) {
    if (pending_ == nullptr) return 0;
    return static_cast<std::int64_t>(handOut(*pending_, next_, data, length));
}

}  // namespace vestra_bench

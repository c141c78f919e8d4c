/*
 * Plays the device end of either framing inside the driver's own write call: the write works out
 * the answer and leaves it in pending_, and later reads drain it from next_ onwards. V1 answers
 * are copied from a table of finished frames, picked by command code. V2 answers are framed anew
 * for each request, because the packet id they carry enters the CRC. A request is recognised only
 * if a single write holds it from its first byte.
 */
#include "bench/canned_answer_io.hpp"

#include "linkwork/logger.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/protocol_v2.hpp"

namespace vestra_bench {

namespace {

using vestra::ProtocolV1;
using vestra::ProtocolV2;

constexpr std::size_t kCodes = 256;
constexpr std::uint8_t kNotSupported = 0x37;

// ACK and the frame of an answer's command bytes.
std::vector<std::uint8_t> v1Reply(const std::vector<std::uint8_t>& command) {
    // One byte of length, so a command may have at most 255 bytes. The command 8D 00 01 gives
    // length 3 and checksum 3 ^ 0x8D ^ 0 ^ 1 = 0x8F.
    const auto len = static_cast<std::uint8_t>(command.size());
    std::vector<std::uint8_t> reply{ProtocolV1::ACK, ProtocolV1::STX, len};
    reply.reserve(command.size() + 4);
    std::uint8_t lrc = len;
    for (const std::uint8_t b : command) {
        reply.push_back(b);
        lrc ^= b;
    }
    reply.push_back(lrc);
    return reply;
}

}  // namespace

// The transport's hex trace belongs to the driver's cost and goes to the log output like a real
// transport's: with a log file, the trace lines are written there too.
CannedAnswerIo::CannedAnswerIo(Framing framing, std::vector<std::uint8_t> answer)
    : InProcessIo(linkwork::getLogger(linkwork::objectLoggerName("CannedAnswerIo", this)),
                  linkwork::ioTraceMerged(), linkwork::ioTraceEnabled()),
      framing_(framing),
      answer_(std::move(answer)),
      v1Replies_(kCodes, v1Reply(answer_)) {}

CannedAnswerIo::CannedAnswerIo(const std::map<std::uint8_t, std::vector<std::uint8_t>>& answers)
    : InProcessIo(linkwork::getLogger(linkwork::objectLoggerName("CannedAnswerIo", this)),
                  linkwork::ioTraceMerged(), linkwork::ioTraceEnabled()),
      framing_(Framing::V1) {
    v1Replies_.reserve(kCodes);
    // The counter is wider than a byte: a std::uint8_t would wrap from 255 to 0 and the loop would
    // not end.
    for (std::size_t code = 0; code < kCodes; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const auto it = answers.find(c);
        std::vector<std::uint8_t> command{c, it != answers.end() ? std::uint8_t{0} : kNotSupported};
        if (it != answers.end())
            command.insert(command.end(), it->second.begin(), it->second.end());
        v1Replies_.push_back(v1Reply(command));
    }
}

bool CannedAnswerIo::clearReceiveBuffer() {
    pending_.clear();
    next_ = 0;
    return true;
}

std::int64_t CannedAnswerIo::writeSome(const std::uint8_t* data, std::size_t length) {
    if (length > 0) {
        if (framing_ == Framing::V1) {
            answerV1(data, length);
        } else {
            answerV2(data, length);
        }
    }
    // The whole write counts as taken, even when it calls for no answer.
    return static_cast<std::int64_t>(length);
}

std::int64_t CannedAnswerIo::readSome(std::uint8_t* data, std::size_t length) {
    return static_cast<std::int64_t>(handOut(pending_, next_, data, length));
}

void CannedAnswerIo::answerV1(const std::uint8_t* data, std::size_t length) {
    pending_.clear();
    next_ = 0;
    if (data[0] == ProtocolV1::ENQ) {
        pending_.push_back(ProtocolV1::NAK);
    } else if (data[0] == ProtocolV1::STX && length > 2) {
        pending_ = v1Replies_[data[2]];
    }
    // The driver's ACK of an answer needs no reply.
}

// A write without the start byte returns early and leaves pending_ and next_ as they were, unlike
// in V1, where every non-empty write drops the unread rest.
void CannedAnswerIo::answerV2(const std::uint8_t* data, std::size_t length) {
    if (data[0] != ProtocolV2::kStart) {
        return;
    }
    scratch_.assign(data + 1, data + length);
    const std::int64_t n = ProtocolV2::unstuff(scratch_.data(), scratch_.size());
    // Checks use n, the length after unstuffing, as scratch_ keeps its stuffed size.
    if (n < 2) {
        return;
    }
    const std::size_t len = scratch_[0] | scratch_[1] << 8;
    if (len == 0) {
        // Synchronisation: any id will do.
        queueV2Packet(0, {});
    } else if (n >= 4) {
        // The id is passed by value, which matters because queueV2Packet overwrites scratch_. It
        // is low byte first: 34 12 reads as 0x1234.
        queueV2Packet(static_cast<std::uint16_t>(scratch_[2] | scratch_[3] << 8), answer_);
    }
}

void CannedAnswerIo::queueV2Packet(std::uint16_t id, const std::vector<std::uint8_t>& command) {
    // The length covers the two id bytes as well, so the empty synchronisation answer has length
    // 2.
    const std::size_t len = command.size() + 2;
    scratch_ = {static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
    scratch_.insert(scratch_.end(), command.begin(), command.end());
    // Taken over length, id and command before stuffing; the start byte belongs to neither step.
    const std::uint16_t crc = vestra::crc16Ccitt(scratch_.data(), scratch_.size());
    scratch_.push_back(static_cast<std::uint8_t>(crc));
    scratch_.push_back(static_cast<std::uint8_t>(crc >> 8));
    pending_.assign(1, ProtocolV2::kStart);
    next_ = 0;
    ProtocolV2::stuff(scratch_.data(), scratch_.size(), pending_);
}

}  // namespace vestra_bench

/*
 * Carries commands in numbered, CRC-checked, byte-stuffed packets and resends one until its answer
 * arrives or the deadline passes. exchange() builds the packet unstuffed, adds the CRC, stuffs it
 * all into a wire image and sends that; receivePacket() lets V2PacketAssembly unstuff the reply in
 * place, then checks CRC and id. nextPacketId_ joins the two directions: a request takes it and a
 * received packet sets it. Raw bytes read past a packet wait in carry_, which readRaw() drains
 * before it turns to the transport. Connecting repeats sendSyncPacket() until an answer arrives,
 * which adopts the device's numbering.
 */
#include "protocol/protocol_v2.hpp"

#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "linkwork/io_layer.hpp"
#include "linkwork/logger.hpp"
#include "messages/result_code.hpp"
#include "protocol/answer_secret_marks.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/response_head.hpp"
#include "protocol/v2_packet_assembly.hpp"

namespace vestra {

namespace {

constexpr std::size_t kHeaderSize = 5;  // start byte, LEN, packet id
// LEN counts the two packet id bytes too, so the longest command is 65533 bytes.
constexpr std::size_t kMaxLen = 0xFFFF;
// 8F travels as 9F 81 and 9F as 9F 83. V2PacketAssembly has its own copies of these two values, so
// both places must change together.
constexpr std::uint8_t kEscapedStart = 0x81;
constexpr std::uint8_t kEscapedEscape = 0x83;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

namespace {

// The CRC of each byte value on its own, so the CRC takes one table step per byte.
constexpr std::array<std::uint16_t, 256> kCrcTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        // The byte starts in the top half, where its bits meet the polynomial; value 1 reaches
        // 0x8000 after seven shifts and ends as 0x1021.
        auto crc = static_cast<std::uint16_t>(value << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                      : static_cast<std::uint16_t>(crc << 1);
        }
        table[value] = crc;
    }
    return table;
}();

}  // namespace

// Passing an earlier result as `start` continues that CRC over more bytes, and an empty input
// returns `start` unchanged. Two 00 bytes from 0xFFFF give 0xE1F0, then 0x1D0F.
std::uint16_t crc16Ccitt(const std::uint8_t* data, std::size_t n, std::uint16_t start) {
    std::uint16_t crc = start;
    for (std::size_t i = 0; i < n; ++i) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ data[i]]);
    }
    return crc;
}

ProtocolV2::ProtocolV2(std::unique_ptr<linkwork::IoLayer> io)
    : PrinterProtocol(std::move(io),
                      linkwork::getLogger(linkwork::objectLoggerName("ProtocolV2", this)),
                      kReplyCapacity, ProtocolInfo::kV2) {}

// Disconnects here because virtual calls from the base destructor would no longer reach this
// class, and its members would be gone.
ProtocolV2::~ProtocolV2() { disconnect(); }

const AnswerFraming* ProtocolV2::answerFraming() const {
    // The start byte, LEN, then LEN bytes (the packet id and the answer), then the CRC; every
    // byte after the start byte stuffed.
    static constexpr AnswerFraming kPacket{.start = kStart,
                                           .startAnywhere = true,
                                           .escape = kEscape,
                                           .escapedStart = kEscapedStart,
                                           .escapedEscape = kEscapedEscape,
                                           .lengthSize = 2,
                                           .bodyLead = 2,
                                           .checkSize = 2};
    return &kPacket;
}

std::int64_t ProtocolV2::unstuff(std::uint8_t* data, std::size_t n) {
    if (n == 0) {
        return 0;
    }
    // An escape in last place has no second byte; rejecting it up front keeps data[++i] below
    // inside the buffer.
    if (data[n - 1] == kStart || data[n - 1] == kEscape) {
        return -1;
    }
    // The write index never overtakes the read index, so 41 9F 81 becomes 41 8F in place, with
    // length 2. A failure further on leaves the front already rewritten.
    std::size_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = data[i];
        if (b == kStart) {
            return -1;
        }
        if (b == kEscape) {
            const std::uint8_t next = data[++i];
            if (next == kEscapedStart) {
                data[w++] = kStart;
            } else if (next == kEscapedEscape) {
                data[w++] = kEscape;
            } else {
                return -1;
            }
            continue;
        }
        data[w++] = b;
    }
    return static_cast<std::int64_t>(w);
}

void ProtocolV2::stuff(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out,
                       std::vector<std::size_t>* positions) {
    for (std::size_t i = 0; i < n; ++i) {
        // Offsets count from the start of `out`, including what it held before. After a lone start
        // byte, input 05 8F 00 records 1, 2 and 4.
        if (positions != nullptr) {
            positions->push_back(out.size());
        }
        const std::uint8_t b = data[i];
        if (b == kStart) {
            out.push_back(kEscape);
            out.push_back(kEscapedStart);
        } else if (b == kEscape) {
            out.push_back(kEscape);
            out.push_back(kEscapedEscape);
        } else {
            out.push_back(b);
        }
    }
}

bool ProtocolV2::sendAll(const std::vector<std::uint8_t>& wire, const Deadline& deadline) {
    std::size_t sent = 0;
    while (sent < wire.size()) {
        if (!refresh(deadline)) {
            return false;
        }
        // A write may take part of the data or none of it: the loop goes on from `sent`, and a
        // write of 0 is retried until refresh() refuses.
        const std::int64_t n = io().write(wire.data() + sent, wire.size() - sent);
        if (n < 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::int32_t ProtocolV2::exchange(const BaseCommand& command, ExchangeContext& context) {
    const Deadline& deadline = context.deadline;
    if (!command.validate(info())) {
        return result::kIncorrectParameters;
    }
    std::optional<RequestBuffers> own;
    // The kept buffers belong to the outermost call. A command exchanged from within serialize()
    // would overwrite the half-built packet, so it gets a local set and leaves the flag for the
    // outermost call to clear.
    RequestBuffers& buffers = requestInUse_ ? own.emplace() : request_;
    const bool outermost = !requestInUse_;
    requestInUse_ = true;
    struct Release {
        bool& inUse;
        bool outermost;
        ~Release() {
            if (outermost) inUse = false;
        }
    } release{requestInUse_, outermost};
    ByteStream& packet = buffers.packet;
    packet.reset();
    // Holds the place of LEN and id, which are filled in once serialize() has fixed the length.
    const std::uint8_t head[4] = {0, 0, 0, 0};
    packet.write(head, sizeof head);
    command.serialize(packet, info());
    // A 3-byte command ends at 7 and gives LEN 5: the id and the command, without LEN itself.
    const std::size_t len = packet.endPosition() - 2;
    if (len > kMaxLen) {
        // The 16-bit LEN cannot describe it; a cut LEN would send the device another packet.
        log().error("command {:02X} is {} bytes long, protocol v2 carries at most {}", command.code,
                    len - 2, kMaxLen - 2);
        return result::kIncorrectParameters;
    }
    // Read after serialize(), because a command exchanged during it moves nextPacketId_ on and an
    // id taken earlier would be out of date.
    const std::uint16_t id = nextPacketId_;
    std::vector<std::uint8_t>& bytes = packet.buffer();
    bytes[0] = static_cast<std::uint8_t>(len);
    bytes[1] = static_cast<std::uint8_t>(len >> 8);
    bytes[2] = static_cast<std::uint8_t>(id);
    bytes[3] = static_cast<std::uint8_t>(id >> 8);
    // Taken over LEN, id and command before stuffing, the same range receivePacket() checks in an
    // answer.
    const std::uint16_t crc = crc16Ccitt(bytes.data(), packet.endPosition());
    const std::uint8_t crcBytes[2] = {static_cast<std::uint8_t>(crc),
                                      static_cast<std::uint8_t>(crc >> 8)};

    std::vector<std::uint8_t>& wire = buffers.wire;
    std::vector<std::size_t>& positions = buffers.positions;
    wire.assign(1, kStart);
    positions.clear();
    stuff(bytes.data(), packet.endPosition(), wire, &positions);
    // One extra entry marks where the command ends on the wire, so a secret that runs up to the
    // last byte has an end offset too.
    positions.push_back(wire.size());
    stuff(crcBytes, sizeof crcBytes, wire);

    std::vector<SecretSpan>& secrets = buffers.secrets;
    secrets.clear();
    command.appendSecretSpans(secrets);
    for (SecretSpan& span : secrets) {
        // Spans count from the command's first byte, four bytes into the packet. Offset 2 with
        // length 2 covers packet bytes 6 and 7 and runs from positions[6] to positions[8], three
        // wire bytes if one of them was escaped. Clamping keeps a span that overshoots inside the
        // table.
        const std::size_t first = std::min(span.offset + 4, positions.size() - 1);
        const std::size_t last = std::min(span.offset + 4 + span.length, positions.size() - 1);
        span = SecretSpan{positions[first], positions[last] - positions[first]};
    }
    if (!secrets.empty()) {
        // The CRC is computed over the secret: with the other bytes known it gives it away.
        secrets.push_back({positions.back(), wire.size() - positions.back()});
    }

    while (true) {
        if (deadline.expired()) {
            return -1;
        }
        // Every send of the block, resends included, carries the same id and the same marks.
        markSecrets(secrets);
        if (!sendAll(wire, deadline)) {
            markSecrets({});
            return -1;
        }
        if (deadline.expired()) {
            return -1;
        }
        // nextPacketId_ is read anew on each turn, since a packet with another id has changed it.
        if (receivePacket(nextPacketId_, context) == 0) {
            return 0;
        }
    }
}

std::int32_t ProtocolV2::receivePacket(std::optional<std::uint16_t> expectedId,
                                       ExchangeContext& context) {
    const Deadline& deadline = context.deadline;
    ByteStream& stream = *context.stream;
    stream.reset();
    std::vector<std::uint8_t>& buf = stream.buffer();
    V2PacketAssembly packet(buf, log());
    while (true) {
        if (!io().isOpen() || !refresh(deadline)) {
            return -1;
        }
        const std::size_t wanted = packet.wanted();
        if (wanted == 0) {
            log().debug("packet with LEN {} does not fit the {}-byte reply buffer", packet.len(),
                        buf.size());
            return -1;
        }
        // A read of 0 bytes makes take() ask for more, so an idle wait ends through the deadline
        // or a closed link.
        const std::int64_t n = readRaw(packet.readPosition(), wanted);
        if (n < 0 || static_cast<std::uint64_t>(n) > wanted) {
            return -1;
        }
        const V2PacketAssembly::Step step = packet.take(static_cast<std::size_t>(n));
        if (step != V2PacketAssembly::Step::More) {
            // A read sized for a packet that was cut off can run into the packets after it:
            // those bytes belong to the next receive, in front of anything kept before.
            carry_.insert(carry_.begin(), packet.rest().begin(), packet.rest().end());
        }
        if (step == V2PacketAssembly::Step::Broken) {
            return -1;
        }
        if (step == V2PacketAssembly::Step::Complete) {
            break;
        }
    }
    const std::size_t len = packet.len();
    // With LEN 5 the id lies at 3, the command at 5 to 7 and the CRC at 8; the check covers the 7
    // bytes from LEN on.
    const std::uint16_t crc = le16(buf.data() + len + 3);
    if (crc16Ccitt(buf.data() + 1, len + 2) != crc) {
        log().debug("packet CRC mismatch");
        return -1;
    }
    // Cuts off the CRC and starts reading behind the header, so the caller sees the command bytes
    // alone.
    stream.setEndPosition(len + 3);
    stream.setReadPosition(kHeaderSize);
    const std::uint16_t receivedId = le16(buf.data() + 3);
    // Set even when the id is not the expected one: if 5 is expected and a late answer 4 arrives,
    // the next id is 5 again and the resent packet 5 can still match. A packet with a bad CRC
    // never gets this far.
    nextPacketId_ = static_cast<std::uint16_t>(receivedId + 1);
    return !expectedId || *expectedId == receivedId ? 0 : -1;
}

bool ProtocolV2::sendSyncPacket() {
    const BaseCommand sync(0);
    BaseResponse response;
    response.code = 0;
    ReplyStream reply(*this);
    ExchangeContext context{&sync, this, &response, Deadline::startingNow(getCommandTimeout(0)),
                            &reply.get()};
    markSecrets({});
    // Sent without stuffing, as neither 8F nor 9F occurs after its start byte.
    const std::vector<std::uint8_t> wire(std::begin(kSyncPacket), std::end(kSyncPacket));
    response.error = sendAll(wire, context.deadline) ? receivePacket(std::nullopt, context) : -1;
    logCommand(context);
    return response.error == 0;
}

std::int64_t ProtocolV2::readRaw(std::uint8_t* data, std::size_t length) {
    // Kept bytes and transport bytes are not mixed in one call, so the result may be shorter than
    // asked and the caller reads again.
    if (carry_.empty()) {
        return io().read(data, length);
    }
    const std::size_t n = std::min(length, carry_.size());
    std::copy_n(carry_.begin(), n, data);
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<std::int64_t>(n);
}

bool ProtocolV2::doConnect() {
    // Bytes kept from the previous link mean nothing on a new one.
    carry_.clear();
    const Deadline deadline = Deadline::startingNow(getTimeout());
    io().setTimeout(getTimeout());
    if (!io().open()) {
        return false;
    }
    // If open() used up the whole timeout, no sync is attempted.
    for (int attempt = 0; !deadline.expired(); ++attempt) {
        // What is left of an answer to the previous attempt could otherwise be taken for the
        // answer to this one.
        if (attempt > 0) {
            io().clearReceiveBuffer();
            carry_.clear();
        }
        if (!io().isOpen()) {
            return false;
        }
        if (sendSyncPacket()) {
            return true;
        }
        // A sync that failed at once (a refused write) must not turn into a busy loop.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::clamp<std::int64_t>(deadline.remaining(), 0, 10)));
    }
    log().error("can't synchronize packets in {}ms. stopping...", deadline.elapsed());
    return false;
}

}  // namespace vestra

// The V2 receive path with the fuzz input as everything the device sends.
//
// Input: one option byte, then the device's bytes.
//   bits 0-1 0: receive a packet with any id; 1: receive the packet with id 1;
//            2: a whole exchange (request, then receive and resend on a bad answer);
//            3: connect (synchronisation packet) first, then the exchange
//   bits 4-6 at most this many bytes per read (0: no limit)
//   bit 7    the two-byte command code FF 01 instead of 0x10

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "fuzz/fuzz_environment.hpp"
#include "fuzz/request_command.hpp"
#include "fuzz/scripted_device_io.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/protocol_v2.hpp"
#include "protocol/response_head.hpp"

using vestra_fuzz::require;

namespace {

constexpr std::int64_t kDeadlineMs = 1;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Whatever a receive returned: the reply buffer kept its size (it is exactly that large, so a
// write past it is a heap overflow for ASan) and the stream's positions lie inside it.
void checkAnyOutcome(std::int32_t rc, const vestra::ByteStream& stream) {
    require(rc == 0 || rc == -1, "result other than 0 or -1");
    require(stream.buffer().size() == vestra::ProtocolV2::kReplyCapacity,
            "reply buffer changed its size");
    require(stream.readPosition() <= stream.endPosition() &&
                stream.endPosition() <= stream.buffer().size(),
            "stream positions out of order");
}

// The driver accepted a packet: it must be whole, carry an id, pass its CRC, and the stream
// must point at its command bytes.
void checkAccepted(const vestra::ByteStream& stream, std::optional<std::uint16_t> expected,
                   const vestra::ProtocolV2& protocol) {
    const auto& buf = stream.buffer();
    require(stream.readPosition() <= stream.endPosition() && stream.endPosition() <= buf.size(),
            "stream positions out of order");
    require(buf[0] == vestra::ProtocolV2::kStart, "accepted packet without its start byte");
    const std::size_t len = le16(buf.data() + 1);
    require(len >= 2, "accepted packet without a packet id");
    require(stream.readPosition() == 5 && stream.endPosition() == len + 3,
            "accepted packet positions");
    require(len + 5 <= buf.size(), "accepted packet beyond the buffer");
    require(vestra::crc16Ccitt(buf.data() + 1, len + 2) == le16(buf.data() + len + 3),
            "accepted packet with a wrong CRC");
    const std::uint16_t id = le16(buf.data() + 3);
    require(!expected || *expected == id, "accepted packet with another id");
    require(protocol.nextPacketId() == static_cast<std::uint16_t>(id + 1),
            "next packet id does not follow the accepted packet");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t options = data[0];
    const int mode = options & 0x03;

    auto io = vestra_fuzz::ScriptedDeviceIo::forInput(data, size);
    vestra::ProtocolV2 protocol(std::move(io));
    protocol.setTimeout(kDeadlineMs);
    if (mode == 3) {
        protocol.connect();
    } else {
        protocol.ioLayer().open();
    }

    const vestra_fuzz::RequestCommand command((options & 0x80) != 0);
    vestra::BaseResponse response;
    // One stream for every run, zeroed each time: mapping a fresh 128 KiB buffer per input would
    // cost more than the whole exchange.
    static vestra::ByteStream stream(vestra::ProtocolV2::kReplyCapacity);
    stream.reset(/*clear=*/true);
    vestra::ExchangeContext context{&command, &protocol, &response,
                                    vestra::Deadline::startingNow(kDeadlineMs), &stream};

    std::optional<std::uint16_t> expected;
    if (mode == 1) {
        expected = 1;
    }
    // The receives run twice, so bytes kept after a packet that was cut off reach the next one.
    for (int round = 0; round < 2; ++round) {
        std::int32_t rc = -1;
        if (mode < 2) {
            rc = protocol.receivePacket(expected, context);
        } else {
            // The exchange expects the id that is current when each answer is awaited; a
            // rejected answer moves it, so it can only be checked against the packet itself
            // afterwards.
            rc = protocol.exchange(command, context);
        }
        checkAnyOutcome(rc, stream);
        if (rc == 0) {
            checkAccepted(stream, mode < 2 ? expected : std::nullopt, protocol);
            vestra_fuzz::readAnswerHead(command, stream, response);
        }
        if (!protocol.ioLayer().isOpen()) {
            break;
        }
        stream.reset();
        context.deadline = vestra::Deadline::startingNow(kDeadlineMs);
    }
    return 0;
}

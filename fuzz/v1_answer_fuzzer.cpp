// The V1 exchange with the fuzz input as everything the device sends.
//
// Input: one option byte, then the device's bytes.
//   bit 0    plain transfer mode
//   bit 1    check-state type "enforced": the readiness wait (ENQ) runs before the command
//   bit 2    connect first (the readiness wait of the connect)
//   bit 3    an ack timeout apart from the protocol timeout
//   bits 4-6 at most this many bytes per read (0: no limit)
//   bit 7    the two-byte command code FF 01 instead of 0x10

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz/fuzz_environment.hpp"
#include "fuzz/request_command.hpp"
#include "fuzz/scripted_device_io.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/response_head.hpp"

using vestra_fuzz::require;

namespace {

// Short enough that the protocol's waits for answers that can never complete (it sleeps out the
// deadline there) cost at most a millisecond per input.
constexpr std::int64_t kDeadlineMs = 1;

// The driver accepted an answer: it must be a whole frame the device sent, with its check byte,
// and the stream must point at its command bytes.
void checkAccepted(vestra::ByteStream& stream, bool plain, std::span<const std::uint8_t> script,
                   const vestra_fuzz::ScriptedDeviceIo& device) {
    const auto& buf = stream.buffer();
    const std::size_t read = stream.readPosition();
    const std::size_t end = stream.endPosition();
    require(read <= end && end <= buf.size(), "stream positions out of order");
    if (plain) {
        require(read == 1 && end == std::size_t{buf[0]} + 1, "plain answer positions");
        require(vestra_fuzz::containsRun(script, std::span(buf.data(), end)),
                "plain answer is not what the device sent");
        // Plain transfer has no link control: the request is the only thing the driver writes.
        require(device.writeCount() == 1, "plain answer acknowledged");
        return;
    }
    require(read >= 3 && end < buf.size(), "framed answer positions");
    const std::size_t len = buf[read - 1];
    require(buf[read - 2] == vestra::ProtocolV1::STX && end - read == len,
            "framed answer does not start with STX and LEN");
    std::uint8_t lrc = 0;
    for (std::size_t i = read - 1; i <= end; ++i) {
        lrc ^= buf[i];
    }
    require(lrc == 0, "framed answer accepted with a wrong LRC");
    require(vestra_fuzz::containsRun(script, std::span(buf.data() + read - 2, end - read + 3)),
            "framed answer is not what the device sent");
    require(device.lastWrite().size() == 1 && device.lastWrite()[0] == vestra::ProtocolV1::ACK,
            "framed answer accepted without an ACK");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t options = data[0];
    const bool plain = (options & 0x01) != 0;
    const std::span<const std::uint8_t> script(data + 1, size - 1);

    auto io = vestra_fuzz::ScriptedDeviceIo::forInput(data, size);
    const vestra_fuzz::ScriptedDeviceIo& device = *io;
    vestra::ProtocolV1 protocol(std::move(io));
    protocol.setTimeout(kDeadlineMs);
    protocol.setAckTimeout((options & 0x08) != 0 ? 1000 : kDeadlineMs);
    protocol.setPlainTransfer(plain);
    protocol.setCheckStateType((options & 0x02) != 0 ? vestra::ProtocolV1::kCheckStateEnforced
                                                     : vestra::ProtocolV1::kCheckStateAuto);
    if ((options & 0x04) != 0) {
        protocol.connect();
    } else {
        protocol.ioLayer().open();
    }

    const vestra_fuzz::RequestCommand command((options & 0x80) != 0);
    vestra::BaseResponse response;
    vestra::ByteStream stream(protocol.replyCapacity());
    vestra::ExchangeContext context{&command, &protocol, &response,
                                    vestra::Deadline::startingNow(kDeadlineMs), &stream};
    stream.reset();
    const std::int32_t rc = protocol.exchange(command, context);
    require(rc == 0 || rc == -1, "exchange result other than 0 or -1");
    if (rc != 0) {
        require(!protocol.isReady(), "a failed exchange left the device marked ready");
        return 0;
    }
    checkAccepted(stream, plain, script, device);
    vestra_fuzz::readAnswerHead(command, stream, response);
    return 0;
}

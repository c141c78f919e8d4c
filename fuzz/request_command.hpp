#pragma once

#include <cstdint>

#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/protocol_command.hpp"
#include "protocol/response_head.hpp"

namespace vestra_fuzz {

// The request the fuzzed answers reply to: the short status (0x10 and a password) or, for the
// two-byte echo, a fiscal-storage code (FF 01) without data.
class RequestCommand : public vestra::BaseCommand {
  public:
    explicit RequestCommand(bool twoByteCode) : BaseCommand(twoByteCode ? 0xFF01 : 0x10) {}

    void serialize(vestra::ByteStream& stream, const vestra::ProtocolInfo*) const override {
        vestra::writeCommandCode(stream, code);
        if (code == 0x10) {
            const std::uint8_t password[4] = {30, 0, 0, 0};
            stream.write(password, sizeof password);
        }
    }
};

// Reads the head of an answer the protocol accepted, as the execute step does.
inline void readAnswerHead(const RequestCommand& command, vestra::ByteStream& stream,
                           vestra::BaseResponse& response) {
    try {
        vestra::BaseResponse::fillFields(stream, command.code, response);
    } catch (const vestra::Exception&) {
        // A short answer is refused with the driver's own error: that is the contract.
    }
}

}  // namespace vestra_fuzz

#pragma once

#include <cstdint>

#include "protocol/byte_stream.hpp"
#include "protocol/protocol_command.hpp"
#include "protocol/response_head.hpp"

namespace vestra {

inline constexpr std::uint16_t kServiceCommandCode = 0xFE;

// A service command without an argument: FE, the sub-code and a 32-bit field that is always 0.
// The answer head echoes FE only, so R's reader never sees the sub-code.
template <std::uint8_t SubCode, class R = BaseResponse>
class TemplateServiceCommand : public BaseCommand {
  public:
    using Response = R;
    static constexpr std::uint8_t kSubCode = SubCode;

    TemplateServiceCommand() : BaseCommand(kServiceCommandCode) {}

    void serialize(ByteStream& stream, const ProtocolInfo*) const override {
        writeCommandCode(stream, code);
        const std::uint8_t body[5] = {SubCode, 0, 0, 0, 0};
        stream.write(body, sizeof body);
    }
};

using PlainTransferModeOnCommand = TemplateServiceCommand<0x05>;
using PlainTransferModeOffCommand = TemplateServiceCommand<0x06>;

}  // namespace vestra

#pragma once

#include <cstdint>

#include "protocol/byte_stream.hpp"
#include "protocol/protocol_command.hpp"
#include "protocol/response_head.hpp"

namespace vestra {

inline constexpr std::uint16_t kServiceCommandCode = 0xFE;

// A service command: FE and the sub-code, then what the command adds after them. The answer
// head echoes FE only, so an answer's reader never sees the sub-code.
class ServiceCommand : public BaseCommand {
  public:
    explicit ServiceCommand(std::uint8_t subCode)
        : BaseCommand(kServiceCommandCode), subCode(subCode) {}

    // FE and the sub-code.
    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint8_t subCode;
};

// A service command with one 32-bit argument, 0 where the command takes none.
template <std::uint8_t SubCode, class R = BaseResponse>
class TemplateServiceCommand : public ServiceCommand {
  public:
    using Response = R;
    using Fields = R;
    static constexpr std::uint8_t kSubCode = SubCode;

    explicit TemplateServiceCommand(std::uint32_t argument = 0)
        : ServiceCommand(SubCode), argument(argument) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override {
        ServiceCommand::serialize(stream, info);
        stream.writeUint(argument, 4);
    }

    const std::uint32_t argument;
};

using PlainTransferModeOnCommand = TemplateServiceCommand<0x05>;
using PlainTransferModeOffCommand = TemplateServiceCommand<0x06>;

}  // namespace vestra

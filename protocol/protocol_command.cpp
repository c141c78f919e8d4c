/*
 * Gives commands their default behaviour: arguments pass, the request is just the code, and no
 * bytes are secret, so a derived class overrides only what differs.
 */
#include "protocol/protocol_command.hpp"

#include "linkwork/hot_path.hpp"
#include "protocol/byte_stream.hpp"

namespace vestra {

VESTRA_HOT bool BaseCommand::validate(const ProtocolInfo*) const { return true; }

void BaseCommand::serialize(ByteStream& stream, const ProtocolInfo*) const {
    writeCommandCode(stream, code);
}

VESTRA_HOT BaseCommand::~BaseCommand() = default;

void BaseCommand::appendSecretSpans(std::vector<SecretSpan>&) const {}

void BaseCommand::appendAnswerSecretSpans(std::vector<SecretSpan>&) const {}

std::vector<SecretSpan> BaseCommand::secretSpans() const {
    std::vector<SecretSpan> spans;
    appendSecretSpans(spans);
    return spans;
}

// Must split codes the same way as writeCommandCode: 0x10 takes one byte, 0xFF01 takes two and
// goes out as FF 01.
VESTRA_HOT std::size_t commandCodeSize(std::uint16_t code) { return (code >> 8) != 0 ? 2 : 1; }

VESTRA_HOT void writeCommandCode(ByteStream& stream, std::uint16_t code) {
    const std::uint8_t high = static_cast<std::uint8_t>(code >> 8);
    const std::uint8_t low = static_cast<std::uint8_t>(code & 0xFF);
    if (high != 0) {
        stream.write(&high, 1);
    }
    stream.write(&low, 1);
}

}  // namespace vestra

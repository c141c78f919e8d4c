/*
 * Implements the commands that are not plain templates: the password head that other commands
 * extend, the checked integer field writer and the raw byte command. Serialising writes the code
 * first and the fields after it, and the secret spans are offsets into those same bytes, so a
 * change of layout must be made in both places.
 */
#include "commands/base_command.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "commands/secret_fields.hpp"
#include "linkwork/hot_path.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

// A first byte of 0xFF announces a two-byte code: FF 0A gives 0xFF00 + 0x0A = 0xFF0A, while 1A
// alone gives 0x1A.
std::uint16_t rawCommandCode(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0 || (bytes[0] == 0xFF && count < 2)) {
        throw BadCommandResultException(result::kInvalidCommandLength);
    }
    return bytes[0] == 0xFF ? static_cast<std::uint16_t>(0xFF00 + bytes[1]) : bytes[0];
}

}  // namespace

VESTRA_HOT PasswordCommand::PasswordCommand(std::uint16_t code, std::uint32_t password)
    : BaseCommand(code), password(password) {}

VESTRA_HOT void PasswordCommand::serialize(ByteStream& stream, const ProtocolInfo*) const {
    writeCommandCode(stream, code);
    stream.writeUint(password, 4);
}

void PasswordCommand::appendSecretSpans(std::vector<SecretSpan>& spans) const {
    // The password starts where the code ends, so the offset follows the size of the code.
    spans.push_back(SecretSpan{commandCodeSize(code), 4});
}

void writeFixedField(ByteStream& stream, std::uint64_t value, std::size_t width) {
    // With width 2, 65536 >> 16 is 1 and the value is refused, while 65535 passes. Width 8 skips
    // the test because shifting a 64-bit value by 64 bits is undefined.
    if (width < 8 && (value >> (8 * width)) != 0) {
        throw OutOfRangeException(
            fmt::format("value {} does not fit a {}-byte field", value, width));
    }
    stream.writeUint(value, width);
}

// The base is initialised first, so an unusable code throws before the bytes are copied.
ProtocolRiderCommand::ProtocolRiderCommand(const std::uint8_t* bytes, std::size_t count)
    : BaseCommand(rawCommandCode(bytes, count)), data(bytes, bytes + count) {}

ProtocolRiderCommand::ProtocolRiderCommand(const std::vector<std::uint8_t>& bytes)
    : ProtocolRiderCommand(bytes.data(), bytes.size()) {}

void ProtocolRiderCommand::serialize(ByteStream& stream, const ProtocolInfo*) const {
    stream.write(data);
}

void ProtocolRiderCommand::appendSecretSpans(std::vector<SecretSpan>& spans) const {
    const std::size_t codeSize = commandCodeSize(code);
    if (data.size() <= codeSize) return;
    // The span is cut to the bytes present: a 3-byte request with a 1-byte code gives offset 1,
    // length 2.
    spans.push_back(SecretSpan{codeSize, std::min<std::size_t>(4, data.size() - codeSize)});
    appendRawRequestSecrets(data, spans);
}

void ProtocolRiderCommand::appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const {
    appendRawAnswerSecrets(data, spans);
}

}  // namespace vestra

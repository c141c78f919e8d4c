#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vestra {

class ByteStream;
class DeviceContext;

// What a protocol tells a command about the link it is about to travel on. A null
// ProtocolInfo, or a null device, means no device properties are known: serialisers then use
// their defaults.
struct ProtocolInfo {
    static constexpr std::int32_t kV1 = 0;
    static constexpr std::int32_t kV2 = 1;

    std::int32_t protocolType = kV1;
    // Non-owning; the device owns the facade that owns the protocol, so it outlives both.
    DeviceContext* device = nullptr;
};

// Bytes of a request or an answer that must never reach a log in clear (passwords, keys), as an
// offset from its first code byte and a length.
struct SecretSpan {
    // A length that reaches to the end of an answer (answers only: a request's spans end
    // within it).
    static constexpr std::size_t kToEnd = static_cast<std::size_t>(-1);

    // Every field of the answer to a command of `code`: all bytes after the result byte.
    static constexpr SecretSpan answerFieldsOf(std::uint16_t code) {
        return {(code >> 8) != 0 ? std::size_t{3} : std::size_t{2}, kToEnd};
    }

    std::size_t offset = 0;
    std::size_t length = 0;

    bool operator==(const SecretSpan&) const = default;
};

// A device command as the framing protocols see it: a code, a check of its own arguments and
// the request bytes. Everything else of the command model builds on this.
class BaseCommand {
  public:
    explicit BaseCommand(std::uint16_t code) : code(code) {}
    BaseCommand(const BaseCommand&) = default;

    // Whether the arguments may be sent at all; false makes the exchange answer 51 unsent.
    virtual bool validate(const ProtocolInfo* info) const;
    // Appends the request (code and data, no framing) at the stream's end position.
    virtual void serialize(ByteStream& stream, const ProtocolInfo* info) const;
    virtual ~BaseCommand();

    // Appends the secret bytes of what serialize writes to `spans`; none unless a command says
    // otherwise. The exchange keeps one list for all its commands, so marking them allocates
    // nothing.
    virtual void appendSecretSpans(std::vector<SecretSpan>& spans) const;
    // The same, as a list of their own.
    std::vector<SecretSpan> secretSpans() const;
    // Appends the secret bytes of the answer to `spans`, as offsets from the answer's first code
    // byte (the echoed code, the result byte, then the fields); none unless a command says
    // otherwise. The trace masks them in every frame read while the command runs.
    virtual void appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const;

    // One byte up to 0xFF; fiscal-storage codes travel as FF and their low byte.
    const std::uint16_t code;
};

// Number of bytes a command code takes on the wire.
std::size_t commandCodeSize(std::uint16_t code);
// Writes a command code: the high byte first when there is one, then the low byte.
void writeCommandCode(ByteStream& stream, std::uint16_t code);

}  // namespace vestra

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/protocol_command.hpp"
#include "protocol/service_command.hpp"

namespace vestra {

// A command that sends the operator password, 4 bytes little-endian, right after its code.
class PasswordCommand : public BaseCommand {
  public:
    PasswordCommand(std::uint16_t code, std::uint32_t password);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    void appendSecretSpans(std::vector<SecretSpan>& spans) const override;

    const std::uint32_t password;
};

// Binds a code to its response type for commands without fields and without the password.
template <std::uint16_t Code, class R>
class TemplateBaseCommand : public BaseCommand {
  public:
    using Response = R;
    using Fields = R;
    static constexpr std::uint16_t kCode = Code;

    TemplateBaseCommand() : BaseCommand(Code) {}
};

// The same binding for commands that send only the operator password.
template <std::uint16_t Code, class R>
class TemplatePasswordCommand : public PasswordCommand {
  public:
    using Response = R;
    using Fields = R;
    static constexpr std::uint16_t kCode = Code;

    explicit TemplatePasswordCommand(std::uint32_t password) : PasswordCommand(Code, password) {}
};

// Writes `value` as a little-endian field of `width` bytes. A value that does not fit is
// refused with OutOfRangeException (-9) rather than cut: a cut amount or number would reach
// the device as another value.
void writeFixedField(ByteStream& stream, std::uint64_t value, std::size_t width);

// Commands whose request is the code (and the password) followed by fixed-width integer
// fields, in request order; each field's width in bytes is one of `Widths`.
template <std::uint16_t Code, class R, std::size_t... Widths>
class TemplateFieldsCommand : public BaseCommand {
  public:
    using Response = R;
    using Fields = R;
    static constexpr std::uint16_t kCode = Code;

    template <class... Args>
    requires(sizeof...(Args) == sizeof...(Widths)) explicit TemplateFieldsCommand(Args... args)
        : BaseCommand(Code), fields{static_cast<std::uint64_t>(args)...} {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override {
        BaseCommand::serialize(stream, info);
        writeFields(stream);
    }

    const std::array<std::uint64_t, sizeof...(Widths)> fields;

  private:
    void writeFields(ByteStream& stream) const {
        constexpr std::array<std::size_t, sizeof...(Widths)> widths{Widths...};
        for (std::size_t i = 0; i < widths.size(); ++i) {
            writeFixedField(stream, fields[i], widths[i]);
        }
    }
};

template <std::uint16_t Code, class R, std::size_t... Widths>
class TemplatePasswordFieldsCommand : public PasswordCommand {
  public:
    using Response = R;
    using Fields = R;
    static constexpr std::uint16_t kCode = Code;

    template <class... Args>
    requires(sizeof...(Args) ==
             sizeof...(Widths)) explicit TemplatePasswordFieldsCommand(std::uint32_t password,
                                                                       Args... args)
        : PasswordCommand(Code, password), fields{static_cast<std::uint64_t>(args)...} {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override {
        PasswordCommand::serialize(stream, info);
        constexpr std::array<std::size_t, sizeof...(Widths)> widths{Widths...};
        for (std::size_t i = 0; i < widths.size(); ++i) {
            writeFixedField(stream, fields[i], widths[i]);
        }
    }

    const std::array<std::uint64_t, sizeof...(Widths)> fields;
};

// A raw command given as bytes, code bytes included; it writes them unchanged.
class ProtocolRiderCommand : public BaseCommand {
  public:
    // Throws BadCommandResultException (126) for no bytes or a lone 0xFF.
    ProtocolRiderCommand(const std::uint8_t* bytes, std::size_t count);
    explicit ProtocolRiderCommand(const std::vector<std::uint8_t>& bytes);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    // The four bytes after the code: where a raw command carries the operator password, so
    // they are masked in every trace (as far as the request reaches).
    void appendSecretSpans(std::vector<SecretSpan>& spans) const override;

    const std::vector<std::uint8_t> data;
};

}  // namespace vestra

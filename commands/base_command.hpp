#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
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

// Writes `value` as a little-endian field of `width` bytes. A value that does not fit is
// refused with OutOfRangeException (-9) rather than cut: a cut amount or number would reach
// the device as another value.
void writeFixedField(ByteStream& stream, std::uint64_t value, std::size_t width);

// Writes `values` in order, each as a field of its width in `Widths`.
template <std::size_t... Widths>
void writeFixedFields(ByteStream& stream,
                      const std::array<std::uint64_t, sizeof...(Widths)>& values) {
    constexpr std::array<std::size_t, sizeof...(Widths)> widths{Widths...};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        writeFixedField(stream, values[i], widths[i]);
    }
}

// Commands whose request is the head (the code, or the code and the password: `Head` is
// BaseCommand or PasswordCommand) followed by fixed-width integer fields, in request order; each
// field's width in bytes is one of `Widths`.
template <class Head, std::uint16_t Code, class R, std::size_t... Widths>
class FieldsCommand : public Head {
  public:
    using Response = R;
    using Fields = R;
    static constexpr std::uint16_t kCode = Code;
    static constexpr bool kSendsPassword = std::is_same_v<Head, PasswordCommand>;

    template <class... Args>
    requires(!kSendsPassword &&
             sizeof...(Args) == sizeof...(Widths)) explicit FieldsCommand(Args... args)
        : Head(Code), fields{static_cast<std::uint64_t>(args)...} {}

    template <class... Args>
    requires(kSendsPassword &&
             sizeof...(Args) == sizeof...(Widths)) explicit FieldsCommand(std::uint32_t password,
                                                                          Args... args)
        : Head(Code, password), fields{static_cast<std::uint64_t>(args)...} {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override {
        Head::serialize(stream, info);
        writeFixedFields<Widths...>(stream, fields);
    }

    const std::array<std::uint64_t, sizeof...(Widths)> fields;
};

template <std::uint16_t Code, class R, std::size_t... Widths>
using TemplateFieldsCommand = FieldsCommand<BaseCommand, Code, R, Widths...>;
template <std::uint16_t Code, class R, std::size_t... Widths>
using TemplatePasswordFieldsCommand = FieldsCommand<PasswordCommand, Code, R, Widths...>;

// Commands without fields, which send the code alone or the code and the operator password.
// Classes rather than aliases, so that a command built on one names it as its base.
template <std::uint16_t Code, class R>
class TemplateBaseCommand : public TemplateFieldsCommand<Code, R> {
  public:
    using FieldsCommand<BaseCommand, Code, R>::FieldsCommand;
};
template <std::uint16_t Code, class R>
class TemplatePasswordCommand : public TemplatePasswordFieldsCommand<Code, R> {
  public:
    using FieldsCommand<PasswordCommand, Code, R>::FieldsCommand;
};

// Password commands whose first field is a new password (4 bytes), masked in every trace like
// the operator password before it; then fields of the widths `Widths`.
template <std::uint16_t Code, class R, std::size_t... Widths>
class TemplateNewPasswordCommand : public TemplatePasswordFieldsCommand<Code, R, 4, Widths...> {
  public:
    using FieldsCommand<PasswordCommand, Code, R, 4, Widths...>::FieldsCommand;

    void appendSecretSpans(std::vector<SecretSpan>& spans) const override {
        PasswordCommand::appendSecretSpans(spans);
        spans.push_back(SecretSpan{commandCodeSize(this->code) + 4, 4});
    }
};

// A raw command given as bytes, code bytes included; it writes them unchanged.
class ProtocolRiderCommand : public BaseCommand {
  public:
    // Throws BadCommandResultException (126) for no bytes or a lone 0xFF.
    ProtocolRiderCommand(const std::uint8_t* bytes, std::size_t count);
    explicit ProtocolRiderCommand(const std::vector<std::uint8_t>& bytes);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    // The four bytes after the code: where a raw command carries the operator password, so
    // they are masked in every trace (as far as the request reaches); and the passwords that
    // the typed command of the same code carries, in the request and in the answer.
    void appendSecretSpans(std::vector<SecretSpan>& spans) const override;
    void appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const override;

    const std::vector<std::uint8_t> data;
};

}  // namespace vestra

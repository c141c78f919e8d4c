#pragma once

// Printing: commands that drive the device's printer, cutter, drawer and beeper outside a
// receipt's content. Each answers with the operator number, the document header also with the
// number the device gave the document.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

using BeepCommand = TemplatePasswordCommand<0x13, BaseOperatorNumberResponse>;
using InterruptTestCommand = TemplatePasswordCommand<0x2B, BaseOperatorNumberResponse>;
using PrintClicheCommand = TemplatePasswordCommand<0x52, BaseOperatorNumberResponse>;
using PrintTrailerCommand = TemplatePasswordCommand<0x54, BaseOperatorNumberResponse>;
using RepeatDocumentCommand = TemplatePasswordCommand<0x8C, BaseOperatorNumberResponse>;
using ContinuePrintCommand = TemplatePasswordCommand<0xB0, BaseOperatorNumberResponse>;
using BeginDocumentCommand = TemplatePasswordCommand<0xE2, BaseOperatorNumberResponse>;
using EndDocumentCommand = TemplatePasswordCommand<0xE3, BaseOperatorNumberResponse>;

// Running period.
using TestCommand = TemplatePasswordFieldsCommand<0x19, BaseOperatorNumberResponse, 1>;
// Cut type.
using CutCheckCommand = TemplatePasswordFieldsCommand<0x25, BaseOperatorNumberResponse, 1>;
// Drawer number.
using OpenCashDrawerCommand = TemplatePasswordFieldsCommand<0x28, BaseOperatorNumberResponse, 1>;
// Print flags, number of lines.
using FeedDocumentCommand = TemplatePasswordFieldsCommand<0x29, BaseOperatorNumberResponse, 1, 1>;
// Finish mode.
using FinishDocumentCommand = TemplatePasswordFieldsCommand<0x53, BaseOperatorNumberResponse, 1>;

// The text limit of a line command when the device is not known, or cannot take more.
inline constexpr std::size_t kDefaultLineTextMax = 64;

// Room for the text of a line command whose code, password and leading fields are already in
// `stream`: the free frame space on a device with capability bit 23, else 64 bytes.
std::size_t lineTextMax(const ByteStream& stream, const ProtocolInfo* info);

// Writes `text` as a line command's text field of at least `minWidth` bytes, cut at lineTextMax
// as a printer cuts a long line. A frame without room for `minWidth` bytes is refused with
// OutOfRangeException (-9).
void writeLineText(ByteStream& stream, const ProtocolInfo* info, const std::string& text,
                   std::size_t minWidth);

// 0x12, 0x17: print flags and a text of at least `MinWidth` bytes.
template <std::uint16_t Code, std::size_t MinWidth>
class TemplateLineCommand : public PasswordCommand {
  public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint16_t kCode = Code;

    TemplateLineCommand(std::uint32_t password, std::uint8_t flags, std::string text)
        : PasswordCommand(Code, password), flags(flags), text(std::move(text)) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override {
        PasswordCommand::serialize(stream, info);
        stream.writeUint(flags, 1);
        writeLineText(stream, info, text, MinWidth);
    }

    const std::uint8_t flags;
    // In the device code page.
    const std::string text;
};

using PrintBoldLineCommand = TemplateLineCommand<0x12, 20>;
using PrintBasicLineCommand = TemplateLineCommand<0x17, 40>;

// 0x2F: print flags, font number and a text of at least 40 bytes.
class PrintBasicLineWithFontCommand : public PasswordCommand {
  public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint16_t kCode = 0x2F;

    PrintBasicLineWithFontCommand(std::uint32_t password, std::uint8_t flags,
                                  std::uint8_t fontNumber, std::string text);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint8_t flags;
    const std::uint8_t fontNumber;
    const std::string text;
};

// 0x18: a 30-byte document name and the document number.
class PrintDocumentHeaderCommand
    : public TemplatePasswordCommand<0x18, BaseOperatorDocumentNumberResponse> {
  public:
    static constexpr std::size_t kNameWidth = 30;

    PrintDocumentHeaderCommand(std::uint32_t password, std::string documentName,
                               std::uint16_t documentNumber);

    // The name goes out as a field of exactly 30 bytes: cut at 30, zero-filled to 30.
    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::string documentName;
    const std::uint16_t documentNumber;
};

}  // namespace vestra

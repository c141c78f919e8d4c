/*
 * Builds the bytes of the line and document header commands. PasswordCommand writes its part
 * first, then the command adds its own fields. For lines the text comes last, because lineTextMax
 * measures the room left in the stream as it stands at that moment. writeLineText turns that room
 * into the upper limit of the text field, while the header's name has a fixed width and needs no
 * measuring.
 */
#include "commands/printing_commands.hpp"

#include <algorithm>
#include <utility>

#include "commands/device_context.hpp"

namespace vestra {

std::size_t lineTextMax(const ByteStream& stream, const ProtocolInfo* info) {
    if (info == nullptr || info->device == nullptr) return kDefaultLineTextMax;
    if (!info->device->getSerializerProperties().flagBit23()) return kDefaultLineTextMax;
    // The free space is a signed number. Without the clamp, a value of -3 would become a huge
    // limit after the cast; as 0 it falls below the minimum width of 20 or 40 and the text is
    // refused.
    return static_cast<std::size_t>(
        std::max<std::int64_t>(0, info->device->getFreeFrameSpace(stream)));
}

void writeLineText(ByteStream& stream, const ProtocolInfo* info, const std::string& text,
                   std::size_t minWidth) {
    const std::size_t max = lineTextMax(stream, info);
    // A longer text prints its first `max` bytes, as callers of a printer expect. A frame too
    // full for even the padded field is refused (-9) by StringSize.
    stream.setStringSize(StringSize(minWidth, max));
    stream.writeString(text);
}

PrintBasicLineWithFontCommand::PrintBasicLineWithFontCommand(std::uint32_t password,
                                                             std::uint8_t flags,
                                                             std::uint8_t fontNumber,
                                                             std::string text)
    : PasswordCommand(kCode, password),
      flags(flags),
      fontNumber(fontNumber),
      text(std::move(text)) {}

void PrintBasicLineWithFontCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    stream.writeUint(flags, 1);
    stream.writeUint(fontNumber, 1);
    // Must follow the flags and the font number: bytes written after the text would not be counted
    // in its limit.
    writeLineText(stream, info, text, 40);
}

PrintDocumentHeaderCommand::PrintDocumentHeaderCommand(std::uint32_t password,
                                                       std::string documentName,
                                                       std::uint16_t documentNumber)
    : TemplatePasswordCommand(password),
      documentName(std::move(documentName)),
      documentNumber(documentNumber) {}

void PrintDocumentHeaderCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    // Cut at 30 bytes, zero-filled to 30.
    stream.setStringSize(StringSize(kNameWidth));
    stream.writeString(documentName);
    // The fixed width of the name keeps these two bytes at the same offset for a short, long or
    // empty name.
    stream.writeUint(documentNumber, 2);
}

}  // namespace vestra

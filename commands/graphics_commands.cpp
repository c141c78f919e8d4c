/*
 * Fits graphics requests to the connected device and reads the optional end of the two-dimensional
 * barcode answer. Both print commands here ask sendsGraphicsPrintFlags whether to include their
 * flags byte, and the line command also pads to the device's width. The same command object can
 * therefore give requests of different lengths on different devices. Without a known device the
 * flags are sent and nothing is padded.
 */
#include "commands/graphics_commands.hpp"

#include "commands/device_context.hpp"

namespace vestra {

bool Print2DBarcodeFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                      Print2DBarcodeFields& r) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    // A tail too short for all seven values is a short answer: the reads fail with -9.
    if (stream.available() == 0) return true;
    // The list order is the wire order. With the two words below, the tail is 5 + 2 + 2 = 9 bytes.
    for (std::uint8_t* b : {&r.byte1, &r.byte2, &r.byte3, &r.byte4, &r.byte5}) {
        readField(stream, *b);
    }
    readField(stream, r.word1);
    readField(stream, r.word2);
    return true;
}

bool UploadDataCommand::validate(const ProtocolInfo*) const {
    // fields[1] is the block number, second in the list the constructor passes. 64 bytes for block
    // 127 pass; 65 bytes, or block 128, do not. Empty data passes.
    return data.size() <= kMaxBlockSize && fields[1] <= kMaxBlockNumber;
}

bool sendsGraphicsPrintFlags(const ProtocolInfo* info) {
    // info is tested first, so its device member is never read through a null pointer.
    if (info == nullptr || info->device == nullptr) return true;
    return info->device->getSerializerProperties().flagBit37();
}

PrintGraphicsExCommand::PrintGraphicsExCommand(std::uint32_t password, std::uint16_t firstLine,
                                               std::uint16_t lastLine, std::uint8_t flags)
    : PasswordCommand(kCode, password), firstLine(firstLine), lastLine(lastLine), flags(flags) {}

void PrintGraphicsExCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    stream.writeUint(firstLine, 2);
    stream.writeUint(lastLine, 2);
    if (sendsGraphicsPrintFlags(info)) stream.writeUint(flags, 1);
}

PrintBarcodeLineCommand::PrintBarcodeLineCommand(std::uint32_t password, std::uint16_t repeatCount,
                                                 std::uint8_t flags, std::vector<std::uint8_t> data)
    : TemplatePasswordCommand(password),
      repeatCount(repeatCount),
      flags(flags),
      data(std::move(data)) {}

void PrintBarcodeLineCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    stream.writeUint(repeatCount, 2);
    // The flags stand before the line data, so a device that does not expect them would take this
    // byte as the first dots of the line.
    if (sendsGraphicsPrintFlags(info)) stream.writeUint(flags, 1);
    stream.write(data);
    if (info == nullptr || info->device == nullptr) return;
    // The device prints whole lines only; a shorter line is completed with blank dots.
    const std::size_t width = info->device->getSerializerProperties().maxDrawLineWidth;
    // The test also protects the unsigned subtraction, which would wrap for a longer line. With a
    // width of 48, 40 bytes of data get 8 zeros, while 50 bytes go out uncut.
    if (data.size() < width) {
        const std::vector<std::uint8_t> fill(width - data.size(), 0);
        stream.write(fill);
    }
}

}  // namespace vestra

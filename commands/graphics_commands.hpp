#pragma once

// Graphics and barcodes: pictures loaded line by line into the device's graphics buffers and
// printed from a range of lines, one-dimensional barcodes from a number or a ready graphic line,
// and two-dimensional barcodes printed from data uploaded in blocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

// ---- Answers -------------------------------------------------------------------------------

// 0xDE. The values after the operator number come only from devices that send them.
struct Print2DBarcodeFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           Print2DBarcodeFields& response);

    std::uint8_t byte1 = 0;
    std::uint8_t byte2 = 0;
    std::uint8_t byte3 = 0;
    std::uint8_t byte4 = 0;
    std::uint8_t byte5 = 0;
    std::uint16_t word1 = 0;
    std::uint16_t word2 = 0;
};

// ---- Commands ------------------------------------------------------------------------------

// First line, last line, vertical scale, horizontal scale, print flags.
using PrintGraphics512Command =
    TemplatePasswordFieldsCommand<0x4D, BaseOperatorNumberResponse, 2, 2, 1, 1, 1>;
// The barcode number, 5 bytes.
using PrintBarcodeCommand = TemplatePasswordFieldsCommand<0xC2, BaseOperatorNumberResponse, 5>;

// Barcode type, data length, first block, parameters 1 to 5, alignment.
using Print2DBarcodeCommand =
    TemplatePasswordFieldsCommand<0xDE, Print2DBarcodeFields, 1, 2, 1, 1, 1, 1, 1, 1, 1>;

// Fixed fields of the given widths after the password, then the data bytes as they are, with no
// length in front.
template <std::uint16_t Code, std::size_t... Widths>
class TemplateFieldsDataCommand : public PasswordCommand {
  public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint16_t kCode = Code;

    TemplateFieldsDataCommand(std::uint32_t password,
                              std::array<std::uint64_t, sizeof...(Widths)> fields,
                              std::vector<std::uint8_t> data)
        : PasswordCommand(Code, password), fields(fields), data(std::move(data)) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override {
        PasswordCommand::serialize(stream, info);
        writeFixedFields<Widths...>(stream, fields);
        stream.write(data);
    }

    const std::array<std::uint64_t, sizeof...(Widths)> fields;
    const std::vector<std::uint8_t> data;
};

// 0x4E: line length, first line, number of lines, buffer type, then the lines.
class LoadGraphics512Command : public TemplateFieldsDataCommand<0x4E, 1, 2, 2, 1> {
  public:
    LoadGraphics512Command(std::uint32_t password, std::uint8_t lineLength, std::uint16_t firstLine,
                           std::uint16_t lineCount, std::uint8_t bufferType,
                           std::vector<std::uint8_t> data)
        : TemplateFieldsDataCommand(password, {lineLength, firstLine, lineCount, bufferType},
                                    std::move(data)) {}
};

// 0xC4: first line, then the lines.
class LoadGraphicsExCommand : public TemplateFieldsDataCommand<0xC4, 2> {
  public:
    LoadGraphicsExCommand(std::uint32_t password, std::uint16_t firstLine,
                          std::vector<std::uint8_t> data)
        : TemplateFieldsDataCommand(password, {firstLine}, std::move(data)) {}
};

// 0xDD: data type, block number, then at most 64 bytes of the block.
class UploadDataCommand : public TemplateFieldsDataCommand<0xDD, 1, 1> {
  public:
    static constexpr std::size_t kMaxBlockSize = 64;
    static constexpr std::uint8_t kMaxBlockNumber = 127;

    UploadDataCommand(std::uint32_t password, std::uint8_t dataType, std::uint8_t blockNumber,
                      std::vector<std::uint8_t> data)
        : TemplateFieldsDataCommand(password, {dataType, blockNumber}, std::move(data)) {}

    // More than 64 bytes or a block number above 127 is not sent (51).
    bool validate(const ProtocolInfo* info) const override;
};

// Whether 0xC3 and 0xC5 carry their print-flags byte: always, unless the device is known and
// its capability bit 37 is clear.
bool sendsGraphicsPrintFlags(const ProtocolInfo* info);

// 0xC3: first line, last line, and the print flags where the device takes them.
class PrintGraphicsExCommand : public PasswordCommand {
  public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint16_t kCode = 0xC3;

    PrintGraphicsExCommand(std::uint32_t password, std::uint16_t firstLine, std::uint16_t lastLine,
                           std::uint8_t flags);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint16_t firstLine;
    const std::uint16_t lastLine;
    const std::uint8_t flags;
};

// 0xC5: repetitions, the print flags where the device takes them, and the graphic line,
// zero-filled to the device's line width when the device is known.
class PrintBarcodeLineCommand : public TemplatePasswordCommand<0xC5, BaseOperatorNumberResponse> {
  public:
    PrintBarcodeLineCommand(std::uint32_t password, std::uint16_t repeatCount, std::uint8_t flags,
                            std::vector<std::uint8_t> data);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint16_t repeatCount;
    const std::uint8_t flags;
    const std::vector<std::uint8_t> data;
};

}  // namespace vestra

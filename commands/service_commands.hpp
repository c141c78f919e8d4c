#pragma once

// Service: commands that control the device and its link rather than fiscal work: the print
// buffer, custom font glyphs, blocking mode, reboots, the factory serial number, memory dumps,
// the exchange options of a port, money and operation registers, the technological reset and
// raw commands.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"
#include "protocol/service_command.hpp"

namespace vestra {

// ---- Answers -------------------------------------------------------------------------------

// FE 02.
struct ReadPrintBufferFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           ReadPrintBufferFields& response);

    struct Line {
        // Kept as received; its meaning is the device's.
        std::uint8_t marker = 0;
        // In the device code page.
        std::string text;
    };

    // Bytes per record: the marker and a text field of lineLength - 1 bytes. With 0 no record
    // can be cut from the answer, and the list stays empty.
    std::uint8_t lineLength = 0;
    std::vector<Line> lines;
};

// 0x01.
struct DumpRequestFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, DumpRequestFields& response);

    // How many data blocks the device will send.
    std::uint16_t blockCount = 0;
};

// 0x02.
struct DumpNextDataCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           DumpNextDataCommandFields& response);

    std::uint8_t deviceCode = 0;
    std::uint16_t blockNumber = 0;
    std::vector<std::uint8_t> data;
};

// 0x15.
struct GetExchangeOptionsFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetExchangeOptionsFields& response);

    std::uint8_t baudRate = 0;
    // In the code of exchangeTimeoutCode.
    std::uint8_t timeoutCode = 0;
};

// 0x1A.
struct CashRegisterFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           CashRegisterFields& response);

    // 6 bytes, in hundredths.
    std::uint64_t value = 0;
};

// 0x1B.
struct OperationRegisterFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           OperationRegisterFields& response);

    std::uint16_t value = 0;
};

// A raw command: every answer byte after the result byte.
struct ProtocolRiderFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           ProtocolRiderFields& response);

    std::vector<std::uint8_t> data;
};

// ---- Commands ------------------------------------------------------------------------------

using StartBlockingModeCommand = TemplateServiceCommand<0x07>;
using StopBlockingModeCommand = TemplateServiceCommand<0x08>;
using RebootToDfuModeCommand = TemplateServiceCommand<0xED>;
using RebootCommand = TemplateServiceCommand<0xF3>;

using DumpNextDataCommand = TemplatePasswordCommand<0x02, DumpNextDataCommandFields>;
using InterruptDataStreamCommand = TemplatePasswordCommand<0x03, BaseResponse>;
using TechResetCommand = TemplateBaseCommand<0x16, BaseResponse>;

// FE 02 and the first line, 4 bytes; no password.
using ReadPrintBufferCommand = TemplateServiceCommand<0x02, ReadPrintBufferFields>;

// FE 03: one glyph of the custom font; built by the font services, which run it themselves.
class PutCustomFontGlyphCommand : public ServiceCommand {
  public:
    using Response = BaseResponse;
    static constexpr std::uint8_t kSubCode = 0x03;

    PutCustomFontGlyphCommand(std::uint8_t glyphCode, std::uint16_t width, std::uint16_t height,
                              std::vector<std::uint8_t> bitmap);

    // The bitmap must hold exactly height rows of ceil(width / 8) bytes.
    bool validate(const ProtocolInfo* info) const override;
    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint8_t glyphCode;
    const std::uint16_t width;
    const std::uint16_t height;
    const std::vector<std::uint8_t> bitmap;
};

// FE F5 and the serial as 16 ASCII digits, right-aligned and filled with '0'.
class ProgramFactorySerial : public ServiceCommand {
  public:
    using Response = BaseResponse;
    static constexpr std::uint8_t kSubCode = 0xF5;
    static constexpr std::size_t kDigits = 16;

    explicit ProgramFactorySerial(std::string serial);

    // 1 to 16 decimal digits and nothing else.
    bool validate(const ProtocolInfo* info) const override;
    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::string serial;
};

// Device code.
using DumpRequestCommand = TemplatePasswordFieldsCommand<0x01, DumpRequestFields, 1>;
// Port, baud rate code, timeout code.
using SetExchangeOptionsCommand = TemplatePasswordFieldsCommand<0x14, BaseResponse, 1, 1, 1>;
// Port.
using GetExchangeOptionsCommand = TemplatePasswordFieldsCommand<0x15, GetExchangeOptionsFields, 1>;

// 0x1A: a register number up to 255 as one byte, a larger one as two.
class CashRegisterRequestCommand : public PasswordCommand {
  public:
    using Fields = CashRegisterFields;
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0x1A;

    CashRegisterRequestCommand(std::uint32_t password, std::uint16_t registerNumber);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint16_t registerNumber;
};

// Register number.
using OperationRegisterRequestCommand =
    TemplatePasswordFieldsCommand<0x1B, OperationRegisterFields, 1>;

// The one-byte timeout code of the exchange options for a timeout in milliseconds, the inverse
// of the device's scale: 1 ms steps up to 150, 150 ms steps from 300 ms (codes 151 to 248),
// 15 s steps from 15 s (code 249); 105 s and more give 255.
std::uint8_t exchangeTimeoutCode(std::uint64_t milliseconds);

}  // namespace vestra

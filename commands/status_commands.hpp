#pragma once

// Status and identification: what the device is and in which state it is. None of these
// commands changes the device. Each command is one template instance or one small class; the
// answers are plain values read only when the device's result is 0.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"
#include "protocol/service_command.hpp"

namespace vestra {

// ---- Answers -------------------------------------------------------------------------------

// 0x10. The operation count travels as two bytes apart (low at offset 5, high at offset 10).
struct ReadShortStatusCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           ReadShortStatusCommandFields& response);

    std::uint16_t flags = 0;
    // Mode number in the low four bits, its status in the high four.
    std::uint8_t mode = 0;
    std::uint8_t submode = 0;
    std::uint16_t operationCount = 0;
    // Volts: the answer's byte x 5.0 / 255.0 and x 24.0 / 216.0, in single precision.
    float batteryVoltage = 0.0f;
    float powerVoltage = 0.0f;
    std::uint8_t fmResultCode = 0;
    std::uint8_t eklzResultCode = 0;
    std::array<std::uint8_t, 3> reserved{};
    // Present only when exactly one byte follows the fixed part.
    std::uint8_t tailByte = 0;
};

// 0x11.
struct ReadLongStatusCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           ReadLongStatusCommandFields& response);

    // The two answer bytes as characters joined by '.' (bytes 31 35 give "1.5").
    std::string firmwareVersion;
    std::uint16_t firmwareBuild = 0;
    // Day, month, year minus 2000.
    std::array<std::uint8_t, 3> firmwareDate{};
    std::uint8_t logicalNumber = 0;
    std::uint16_t documentNumber = 0;
    std::uint16_t flags = 0;
    std::uint8_t mode = 0;
    std::uint8_t submode = 0;
    std::uint8_t portNumber = 0;
    std::string fmFirmwareVersion;
    std::uint16_t fmFirmwareBuild = 0;
    std::array<std::uint8_t, 3> fmFirmwareDate{};
    std::array<std::uint8_t, 3> date{};
    // Hour, minute, second.
    std::array<std::uint8_t, 3> time{};
    std::uint8_t fmFlags = 0;
    // 32 bits, or 48 when the answer carries the two high bytes in its tail.
    std::uint64_t serialNumber = 0;
    std::uint16_t sessionNumber = 0;
    std::uint16_t freeRecordInFm = 0;
    std::uint8_t registrationNumber = 0;
    std::uint8_t freeRegistrations = 0;
    // 48 bits; all set means no taxpayer number is assigned.
    std::uint64_t inn = 0;
    std::uint8_t extraByte1 = 0;
    std::uint8_t extraByte2 = 0;

    static constexpr std::uint64_t kInnNotAssigned = 0xFFFFFFFFFFFFULL;
    bool isInnAssigned() const { return inn != kInnNotAssigned; }
};

// 0xD1.
struct ReadShortIBMPrinterStatusCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           ReadShortIBMPrinterStatusCommandFields& response);

    // The printer's eight status bytes as received, first byte least significant.
    std::uint64_t printerStatus = 0;
    // Bit 0 clear while the printer is busy printing.
    std::uint8_t printerState = 0;
};

// 0xFC.
struct GetDeviceModelCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetDeviceModelCommandFields& response);

    std::uint8_t deviceType = 0;
    std::uint8_t deviceSubtype = 0;
    std::uint8_t protocolVersion = 0;
    std::uint8_t protocolSubversion = 0;
    std::uint8_t deviceModel = 0;
    std::uint8_t codePage = 0;
    // The device's description of itself, in the device code page.
    std::string name;
};

// 0xF7: the capability word and the device's limits.
struct GetDeviceModelWideCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetDeviceModelWideCommandFields& response);

    std::uint64_t flags = 0;
    std::uint8_t font1Width = 0;
    std::uint8_t font2Width = 0;
    std::uint8_t firstDrawLine = 0;
    std::uint8_t innDigitCount = 0;
    std::uint8_t rnmDigitCount = 0;
    std::uint8_t longRnmDigitCount = 0;
    std::uint8_t longSerialDigitCount = 0;
    std::uint32_t defaultTaxPassword = 0;
    std::uint32_t defaultAdminPassword = 0;
    std::uint8_t bluetoothTableNumber = 0;
    std::uint8_t taxFieldNumber = 0;
    std::uint16_t maxCmdLength = 0;
    std::uint8_t maxDrawLineWidth = 0;
    std::uint8_t maxDrawLineWidth512 = 0;
    std::uint16_t maxDrawLineCount512 = 0;
    // Optional: 0 when the answer ends before them.
    std::uint8_t FsTableNmb = 0;
    std::uint8_t OfdTableNmb = 0;
    std::uint8_t embeddedTableNmb = 0;
    std::uint8_t FFDVersionTableNumber = 0;
    std::uint8_t FFDVersionFieldNumber = 0;
};

// 0x6B, both forms.
struct ErrorDescriptionFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           ErrorDescriptionFields& response);

    // In the device code page.
    std::string text;
};

// FE EC.
struct BootloaderVersionFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           BootloaderVersionFields& response);

    std::uint32_t version = 0;
};

// FE F2.
struct PingFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, PingFields& response);

    // How long the device's ping took, in milliseconds.
    std::uint32_t time = 0;
};

// FE F4.
struct NonResettableAmountsFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           NonResettableAmountsFields& response);

    std::array<std::uint64_t, 4> amounts{};
};

// 0x26.
struct FontParametrsFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FontParametrsFields& response);

    // Print area width in dots.
    std::uint16_t printWidth = 0;
    std::uint8_t symbolWidth = 0;
    std::uint8_t symbolHeight = 0;
    // Number of fonts of the device.
    std::uint8_t fontCount = 0;
};

// 0x69: the parameters of one past registration.
struct FiscalizationParametrsFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FiscalizationParametrsFields& response);

    std::uint32_t taxInspectorPassword = 0;
    // 40 bits.
    std::uint64_t rnm = 0;
    // 48 bits.
    std::uint64_t inn = 0;
    std::uint16_t sessionNumber = 0;
    // Day, month, year minus 2000.
    std::array<std::uint8_t, 3> date{};
};

// ---- Commands ------------------------------------------------------------------------------

using ReadShortStatusCommand = TemplatePasswordCommand<0x10, ReadShortStatusCommandFields>;
using ReadLongStatusCommand = TemplatePasswordCommand<0x11, ReadLongStatusCommandFields>;
using ReadShortIBMPrinterStatusCommand =
    TemplatePasswordCommand<0xD1, ReadShortIBMPrinterStatusCommandFields>;
using GetDeviceModelCommand = TemplateBaseCommand<0xFC, GetDeviceModelCommandFields>;

// F7 and one byte that is always 1.
class GetDeviceModelWideCommand
    : public TemplateFieldsCommand<0xF7, GetDeviceModelWideCommandFields, 1> {
  public:
    GetDeviceModelWideCommand() : FieldsCommand(1) {}
    // The two default passwords of the answer are masked in the traces.
    void appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const override;
};

// 6B and the result code to describe; no password.
using GetErrorDescriptionCommand = TemplateFieldsCommand<0x6B, ErrorDescriptionFields, 1>;

// 6B alone: the description of the device's last error.
using GetLastErrorDescriptionCommand =
    TemplateBaseCommand<0x6B, GetErrorDescriptionCommand::Fields>;

using ReadBootloaderVersionCommand = TemplateServiceCommand<0xEC, BootloaderVersionFields>;
using ReadNonResettableAmountsCommand = TemplateServiceCommand<0xF4, NonResettableAmountsFields>;

// FE F2, the host text in the device code page (all its bytes) and one zero byte; no password.
class PingCommand : public ServiceCommand {
  public:
    using Fields = PingFields;
    using Response = Fields;
    static constexpr std::uint8_t kSubCode = 0xF2;

    explicit PingCommand(std::string host);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::string host;
};

// Font number.
using ReadFontParametrsCommand = TemplatePasswordFieldsCommand<0x26, FontParametrsFields, 1>;

class ReadFiscalizationParametrsCommand
    : public TemplatePasswordFieldsCommand<0x69, FiscalizationParametrsFields, 1> {
  public:
    using Fields = FiscalizationParametrsFields;
    ReadFiscalizationParametrsCommand(std::uint32_t password, std::uint8_t registrationNumber)
        : FieldsCommand(password, registrationNumber) {}
    // The tax inspector's password of the answer is masked in the traces.
    void appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const override;
};

}  // namespace vestra

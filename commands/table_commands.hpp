#pragma once

// Tables and settings: one field of one row of the device's settings tables read or written,
// the description of a table and of a field, and the settings with commands of their own
// (decimal point, clock and date, service-centre password).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

// ---- Answers -------------------------------------------------------------------------------

// 0x1F. The answer holds only the field's bytes; how they were read comes from the request.
struct ReadTableFields : BaseResponse {
    // In the device code page, up to the first zero byte.
    std::string text;
    std::uint32_t number = 0;
    // Whether the field was asked for as text; false when no answer was read.
    bool isString = false;
    std::uint32_t size = 1;
};

// 0x2D.
struct TableStructureFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, TableStructureFields& r);

    // In the device code page.
    std::string name;
    std::uint16_t rowCount = 0;
    std::uint8_t fieldCount = 0;
};

// 0x2E.
struct TableFieldStructureFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           TableFieldStructureFields& r);

    static constexpr std::uint8_t kTextType = 1;

    // In the device code page.
    std::string name;
    // 1 text, 0 number.
    std::uint8_t type = 0;
    // Bytes.
    std::uint8_t size = 0;
    // The range of a number field of 1, 2 or 4 bytes; 0 for any other field.
    std::uint64_t minValue = 0;
    std::uint64_t maxValue = 0;
};

// ---- Commands ------------------------------------------------------------------------------

// 0x1E: table, row, field, then the value in exactly `size` bytes: a number least significant
// byte first (bytes beyond the fourth 0), or a text zero-padded to `size`. A value that does not
// fit `size` bytes is refused (-9), not cut: the device would store another value.
class WriteTableCommand : public PasswordCommand {
  public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0x1E;
    // No frame carries a longer request.
    static constexpr std::uint32_t kMaxValueSize = 0xFFFF;

    WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row,
                      std::uint8_t field, std::string text, std::uint32_t size);
    WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row,
                      std::uint8_t field, std::uint32_t number, std::uint32_t size);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    // The value of a password field is masked in every trace like the operator password.
    void appendSecretSpans(std::vector<SecretSpan>& spans) const override;

    const bool isNumber;
    const std::uint8_t table;
    const std::uint16_t row;
    const std::uint8_t field;
    const std::string text;
    const std::uint32_t number;
    const std::uint32_t size;

  private:
    struct TableAddress {
        std::uint8_t table;
        std::uint16_t row;
        std::uint8_t field;
    };

    WriteTableCommand(std::uint32_t password, const TableAddress& address, bool isNumber,
                      std::string text, std::uint32_t number, std::uint32_t size);
};

// 0x1F: table, row, field; `size` and `isNumber` stay with the driver and tell how to read the
// answer.
class ReadTableCommand : public PasswordCommand {
  public:
    using Fields = ReadTableFields;
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0x1F;

    ReadTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row,
                     std::uint8_t field, bool isNumber, std::uint32_t size);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    // What a password field answers never reaches a trace in clear.
    void appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const override;

    // The answer to this command. A number field wider than 4 bytes gives its low four bytes
    // (`number` holds 32 bits); the bytes above them are read and passed over.
    Fields readResponse(ByteStream& stream) const;

    const std::uint8_t table;
    const std::uint16_t row;
    const std::uint8_t field;
    const std::uint32_t size;
    const bool isNumber;
};

// Table.
using TableStructureCommand = TemplatePasswordFieldsCommand<0x2D, TableStructureFields, 1>;
// Table, field.
using TableFieldStructureCommand =
    TemplatePasswordFieldsCommand<0x2E, TableFieldStructureFields, 1, 1>;

using InitTablesCommand = TemplatePasswordCommand<0x24, BaseResponse>;
using ResetSummaryCommand = TemplatePasswordCommand<0x27, BaseResponse>;
// Position of the decimal point.
using SetPointPositionCommand = TemplatePasswordFieldsCommand<0x20, BaseResponse, 1>;

// A clock or calendar setting: its three bytes, as localDeviceTime and localDeviceDate give them.
template <std::uint16_t Code>
class TemplateClockCommand : public TemplatePasswordFieldsCommand<Code, BaseResponse, 1, 1, 1> {
  public:
    TemplateClockCommand(std::uint32_t password, const std::array<std::uint8_t, 3>& bytes)
        : TemplatePasswordFieldsCommand<Code, BaseResponse, 1, 1, 1>(password, bytes[0], bytes[1],
                                                                     bytes[2]) {}
};

// 0x21: hour, minute, second.
using TimeProgrammCommand = TemplateClockCommand<0x21>;
// 0x22: day, month, year minus 2000.
using DateProgrammCommand = TemplateClockCommand<0x22>;
// 0x23: the date of 0x22 again, which makes the device take it.
using DateConfirmationCommand = TemplateClockCommand<0x23>;

// 0xF3: the new service-centre password, masked in traces.
using SetNewSCPasswordCommand = TemplateNewPasswordCommand<0xF3, BaseResponse>;

// ---- Time points as device dates and times -------------------------------------------------

// The local calendar date of `when` (whole seconds) as {day, month 1-12, year - 2000}, and its
// local time of day as {hour, minute, second}. Throw OutOfRangeException (-9) when the time
// has no local form or the year lies outside 2000 to 2255, which one byte cannot carry.
std::array<std::uint8_t, 3> localDeviceDate(std::chrono::system_clock::time_point when);
std::array<std::uint8_t, 3> localDeviceTime(std::chrono::system_clock::time_point when);

}  // namespace vestra

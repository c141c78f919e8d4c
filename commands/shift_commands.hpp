#pragma once

// Shifts, reports and the fiscal memory: opening a session, the daily and summary reports, the
// buffer of daily reports, and the fiscal-memory group (serial number, initialisation, record
// sums and dates, registration, ranged fiscal reports).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

// ---- Answers -------------------------------------------------------------------------------

// 0x62: four sums of fiscal-memory records, as the device counts them.
struct FmRecordsSumFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FmRecordsSumFields& r);

    std::uint64_t sum1 = 0;
    // 48 bits each.
    std::uint64_t sum2 = 0;
    std::uint64_t sum3 = 0;
    std::uint64_t sum4 = 0;
};

// 0x63.
struct GetLastFmRecordDateCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetLastFmRecordDateCommandFields& r);

    std::uint8_t recordType = 0;
    // Day, month, year minus 2000.
    std::array<std::uint8_t, 3> date{};
};

// ---- Commands ------------------------------------------------------------------------------

using OpenSessionCommand = TemplatePasswordCommand<0xE0, BaseOperatorNumberResponse>;
using PrintReportWithoutCleaningCommand = TemplatePasswordCommand<0x40, BaseOperatorNumberResponse>;
using PrintReportWithCleaningCommand = TemplatePasswordCommand<0x41, BaseOperatorNumberResponse>;
using PrintDepartmentReportCommand = TemplatePasswordCommand<0x42, BaseOperatorNumberResponse>;
using PrintTaxReportCommand = TemplatePasswordCommand<0x43, BaseOperatorNumberResponse>;
using PrintCashierReportCommand = TemplatePasswordCommand<0x44, BaseOperatorNumberResponse>;
using PrintOperationRegCommand = TemplatePasswordCommand<0x2C, BaseOperatorNumberResponse>;
using PrintZReportInBufferCommand = TemplatePasswordCommand<0xC6, BaseOperatorNumberResponse>;
using PrintZReportFromBufferCommand = TemplatePasswordCommand<0xC7, BaseOperatorNumberResponse>;
// The device initialises its fiscal memory without asking for a password.
using InitFmCommand = TemplateBaseCommand<0x61, BaseResponse>;
using GetLastFmRecordDateCommand = TemplatePasswordCommand<0x63, GetLastFmRecordDateCommandFields>;
using GetRangeDatesAndSessionsCommand = TemplatePasswordCommand<0x64, RangedFiscalReportResponse>;
using InterruptFullReportCommand = TemplatePasswordCommand<0x68, BaseResponse>;

// 0x60: the serial number in the device code page as one 8-byte field, zero-padded. A longer
// text is refused (-9) when the request is built: a cut serial number would be written to the
// device as another device's number.
class SetSerialNumberCommand : public PasswordCommand {
  public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0x60;
    static constexpr std::size_t kSerialNumberSize = 8;

    SetSerialNumberCommand(std::uint32_t password, std::string serialNumber);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::string serialNumber;
};

// Sum type.
using GetFmRecordsSummCommand = TemplatePasswordFieldsCommand<0x62, FmRecordsSumFields, 1>;

// 0x65: the tax inspector's new password (4 bytes), the registration number (5) and the
// taxpayer number (6). Numbers wider than their field are refused (-9), not cut. The new
// password is masked in traces.
using FiscalizationCommand = TemplateNewPasswordCommand<0x65, FiscalizationResponse, 5, 6>;

// 0x66: report type, then the first and last day, each as {day, month, year - 2000}.
class FiscalReportOnDateRangeCommand
    : public TemplatePasswordFieldsCommand<0x66, RangedFiscalReportResponse, 1, 1, 1, 1, 1, 1, 1> {
  public:
    FiscalReportOnDateRangeCommand(std::uint32_t password, std::uint8_t reportType,
                                   const std::array<std::uint8_t, 3>& firstDate,
                                   const std::array<std::uint8_t, 3>& lastDate)
        : FieldsCommand(password, reportType, firstDate[0], firstDate[1], firstDate[2], lastDate[0],
                        lastDate[1], lastDate[2]) {}
};

// 0x67: report type, first session, last session.
using FiscalReportOnSessionRangeCommand =
    TemplatePasswordFieldsCommand<0x67, RangedFiscalReportResponse, 1, 2, 2>;

}  // namespace vestra

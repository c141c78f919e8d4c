#pragma once

// Fiscal storage documents: the begin and build steps of the documents the FS forms
// (registration reports, correction receipts, the calculation state report, closing the fiscal
// mode, session steps), cancelling and resetting, and looking documents and tickets up. The
// driver keeps no state between a begin and its build: the FS enforces the order.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

// ---- Answers -------------------------------------------------------------------------------

// FF 36 and FF 4A. The operator number is not part of this answer and stays 0.
struct FsCorrectionReceiptFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FsCorrectionReceiptFields& response);

    std::uint16_t receiptNumber = 0;
    std::uint32_t fdNumber = 0;
    std::uint32_t fiscalMark = 0;
};

// FF 38.
struct FsCalculationReportFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FsCalculationReportFields& response);

    std::uint32_t fdNumber = 0;
    std::uint32_t fiscalMark = 0;
    // Documents without an OFD ticket, and the date of the first of them.
    std::uint32_t unconfirmedCount = 0;
    // Year minus 2000, month, day.
    std::array<std::uint8_t, 3> firstUnconfirmedDate{};
};

// FF 3E: the operator number is the answer's first byte.
struct CloseFsFiscalModeCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           CloseFsFiscalModeCommandFields& response);

    std::uint32_t fdNumber = 0;
    std::uint32_t fiscalMark = 0;
};

// FF 3C.
struct FsTicketFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FsTicketFields& response);

    // Year minus 2000, month, day, hour, minute.
    std::array<std::uint8_t, 5> ticketDateTime{};
    // As received.
    std::array<std::uint8_t, 18> ofdFiscalSign{};
    std::uint32_t fdNumber = 0;
};

// FF 0A: a 15-byte head for every document, then a tail chosen by the document type. Fields
// the type does not carry stay at their defaults. Texts are not trimmed.
struct FoundFiscalDocFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           FoundFiscalDocFields& response);

    // 1 registration, 2 open session, 3 receipt, 4 strict reporting form, 5 close session,
    // 6 close fiscal mode, 7 OFD ticket, 11 re-registration, 21 calculation state report,
    // 31 receipt correction, 41 strict reporting form correction.
    std::uint8_t documentType = 0;
    std::uint8_t ticketReceived = 0;
    // Year minus 2000, month, day, hour, minute.
    std::array<std::uint8_t, 5> dateTime{};
    std::uint32_t fdNumber = 0;
    std::uint32_t fiscalMark = 0;
    std::string inn;
    std::string rnm;
    std::uint8_t taxCode = 0;
    std::uint8_t workMode = 0;
    std::uint16_t sessionNumber = 0;
    // 1 sale, 2 return of sale, 3 buy, 4 return of buy.
    std::uint8_t operationType = 0;
    // Hundredths.
    std::uint64_t operationAmount = 0;
    std::uint8_t reasonCode = 0;
    std::uint32_t unconfirmedCount = 0;
    // Hour and minute 0 when the FS sent the date alone.
    std::array<std::uint8_t, 5> firstUnconfirmedDateTime{};
    std::uint8_t workModeExt = 0;
    std::string innOfd;
    std::uint32_t extendedReasonCode = 0;
};

// ---- Commands ------------------------------------------------------------------------------

using CancelFsDocumentCommand = TemplatePasswordCommand<0xFF08, BaseResponse>;
using BeginFsCorrectionReceiptCommand = TemplatePasswordCommand<0xFF35, BaseResponse>;
using BeginFsCalculationStateReportCommand = TemplatePasswordCommand<0xFF37, BaseResponse>;
using BeginFsCloseFiscalModeCommand = TemplatePasswordCommand<0xFF3D, BaseResponse>;
using CloseFsFiscalModeCommand = TemplatePasswordCommand<0xFF3E, CloseFsFiscalModeCommandFields>;
using BeginFsOpenSessionCommand = TemplatePasswordCommand<0xFF41, BaseResponse>;
using BeginFsCloseSessionCommand = TemplatePasswordCommand<0xFF42, BaseResponse>;

// FF 05: begins a registration or re-registration report of the given type.
using StartKktReportCommand = TemplatePasswordFieldsCommand<0xFF05, BaseResponse, 1>;
// FF 07: request type.
using ResetFsStateCommand = TemplatePasswordFieldsCommand<0xFF07, BaseResponse, 1>;

// FF 06: builds the registration report. `inn` (12 bytes) and `rnm` (20 bytes) are device
// code page texts, filled up with blanks; a longer text is refused with -9 before anything is
// sent, since a cut taxpayer or registration number would register another one.
class GenerateKktReportCommand : public PasswordCommand {
  public:
    using Response = FdNumberFiscalMarkResponse;

    GenerateKktReportCommand(std::uint32_t password, std::string inn, std::string rnm,
                             std::uint8_t taxCode, std::uint8_t workMode)
        : GenerateKktReportCommand(0xFF06, password, std::move(inn), std::move(rnm), taxCode,
                                   workMode) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::string inn;
    const std::string rnm;
    const std::uint8_t taxCode;
    const std::uint8_t workMode;

  protected:
    GenerateKktReportCommand(std::uint16_t code, std::uint32_t password, std::string inn,
                             std::string rnm, std::uint8_t taxCode, std::uint8_t workMode)
        : PasswordCommand(code, password),
          inn(std::move(inn)),
          rnm(std::move(rnm)),
          taxCode(taxCode),
          workMode(workMode) {}
};

// FF 34: the re-registration report, FF 06's request and the reason code.
class GenerateNewKktReportCommand : public GenerateKktReportCommand {
  public:
    GenerateNewKktReportCommand(std::uint32_t password, std::string inn, std::string rnm,
                                std::uint8_t taxCode, std::uint8_t workMode,
                                std::uint8_t reasonCode)
        : GenerateKktReportCommand(0xFF34, password, std::move(inn), std::move(rnm), taxCode,
                                   workMode),
          reasonCode(reasonCode) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint8_t reasonCode;
};

// FF 36: the amount in 5 bytes of hundredths, then the calculation type.
using GenerateFsCorrectionReceiptCommand =
    TemplatePasswordFieldsCommand<0xFF36, FsCorrectionReceiptFields, 5, 1>;

// FF 4A: correction type, calculation sign, twelve 5-byte amounts in the caller's order, and
// the tax systems.
class GenerateFsCorrectionReceipt2Command : public PasswordCommand {
  public:
    using Fields = FsCorrectionReceiptFields;
    using Response = Fields;
    using Sums = std::array<std::uint64_t, 12>;
    static constexpr std::uint16_t kCode = 0xFF4A;

    GenerateFsCorrectionReceipt2Command(std::uint32_t password, std::uint8_t correctionType,
                                        std::uint8_t calculationSign, const Sums& sums,
                                        std::uint8_t taxCode)
        : PasswordCommand(kCode, password),
          correctionType(correctionType),
          calculationSign(calculationSign),
          sums(sums),
          taxCode(taxCode) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint8_t correctionType;
    const std::uint8_t calculationSign;
    const Sums sums;
    const std::uint8_t taxCode;
};

using GenerateFsCalculationReportCommand =
    TemplatePasswordCommand<0xFF38, FsCalculationReportFields>;
// FF 0A and FF 3C: the fiscal document number.
using FindFiscalDocOnNumberCommand = TemplatePasswordFieldsCommand<0xFF0A, FoundFiscalDocFields, 4>;
using FsTicketRequestCommand = TemplatePasswordFieldsCommand<0xFF3C, FsTicketFields, 4>;

}  // namespace vestra

// Fiscal storage outside a receipt: its status, the registration and closing reports, opening
// and closing the day (by hand and on the way into a receipt), cancelling a document, and the
// older fiscalisation of the device with its read-back.
#include <fmt/format.h>

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>

#include "classic/classic_interface_impl.hpp"
#include "classic/decimal_text.hpp"
#include "classic/range_checks.hpp"
#include "commands/fs_document_commands.hpp"
#include "commands/fs_status_commands.hpp"
#include "commands/marking_commands.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/status_commands.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/device_date.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

// Fiscal storage: its status, the registration and closing reports, and the older fiscalisation
// of the device with its read-back.

namespace {

using Impl = classic_interface::Impl;

// The widths of the fiscalisation command's fields.
constexpr std::uint64_t kRnmLimit = 1ULL << 40;
// Six bytes: 2^48 is 281474976710656, the first value that no longer fits. Fiscalization passes
// the limit minus one, 281474976710655, as the maximum, and treats the five-byte limit above in
// the same way.
constexpr std::uint64_t kInnLimit = 1ULL << 48;

// Runs a facade command without arguments and checks its result.
template <class Response>
Response run(Impl& impl, Response (NativeFiscalPrinter::*command)()) {
    // Response is deduced from the method pointer, so the caller gets the command's own answer
    // type with its fields. A refused command throws in checkResult, which means that a returned
    // answer has been accepted.
    Response answer = (impl.device->getNative().*command)();
    impl.checkResult(answer);
    return answer;
}

// Common end of the report methods. The text form is made from the stored sign, so both sign
// properties show the same number.
void writeFiscalDocument(Impl& impl, std::uint32_t fdNumber, std::uint32_t fiscalSign) {
    impl.DocumentNumber.set(fdNumber);
    impl.FiscalSign.set(fiscalSign);
    impl.FiscalSignAsString.set(std::to_string(impl.FiscalSign.get()));
}

// One five-byte date and time fills both properties.
void writeDateTime(Impl& impl, std::int64_t value) {
    impl.Time.set(value);
    impl.Date.set(impl.Time.get());
}

}  // namespace

// ---- status queries ----

void classic_interface::Impl::FNGetStatus() {
    // run throws before the first set, so a refused query leaves the values of the previous one
    // untouched.
    const auto s = run(*this, &NativeFiscalPrinter::getFsStatus);
    FNLifeState.set(s.lifeState);
    FNCurrentDocument.set(s.currentDocument);
    FNDocumentData.set(s.documentData);
    FNSessionState.set(s.sessionState);
    FNWarningFlags.set(s.warningFlags);
    writeDateTime(*this, ymdhmToTime(s.dateTime));
    SerialNumber.set(cp1251ToUtf8(s.fsNumber));
    DocumentNumber.set(s.lastDocumentNumber);
}

void classic_interface::Impl::FNGetSerial() {
    // Overwrites the same SerialNumber property that FNGetStatus fills, again with the storage's
    // number.
    SerialNumber.set(cp1251ToUtf8(run(*this, &NativeFiscalPrinter::getFsNumber).fsNumber));
}

void classic_interface::Impl::FNGetVersion() {
    const auto v = run(*this, &NativeFiscalPrinter::getFsVersionInfo);
    FNSoftVersion.set(cp1251ToUtf8(v.version));
    FNSoftType.set(v.isDebug);
}

// RegistrationNumber receives the count of registrations here, while GetFiscalizationParameters
// reads it as an input; a client that calls both must set it again in between. Only Date is
// written, and Time keeps its old value.
void classic_interface::Impl::FNGetExpirationTime() {
    const auto d = run(*this, &NativeFiscalPrinter::getFsDuration);
    Date.set(ymdToTime(d.endOfLife));
    FreeRegistration.set(d.registrationsLeft);
    RegistrationNumber.set(d.registrationsCount);
}

void classic_interface::Impl::FNGetCurrentSessionParams() {
    const auto p = run(*this, &NativeFiscalPrinter::getSessionParametrs);
    FNSessionState.set(p.sessionState);
    SessionNumber.set(p.sessionNumber);
    ReceiptNumber.set(p.receiptNumber);
}

void classic_interface::Impl::FNGetInfoExchangeStatus() {
    const auto e = run(*this, &NativeFiscalPrinter::getInfoExchangeStatus);
    InfoExchangeStatus.set(e.exchangeStatus);
    MessageState.set(e.messageReadingState);
    MessageCount.set(e.messageCount);
    // The number and the moment below belong to the first document named in the answer, not to the
    // last one made, which is what FNGetStatus puts into DocumentNumber.
    DocumentNumber.set(e.firstDocumentNumber);
    writeDateTime(*this, ymdhmToTime(e.firstDocumentDateTime));
}

void classic_interface::Impl::FNGetUnconfirmedDocCount() {
    // The count is delivered in DocumentNumber, not in DocumentCount, so it replaces a document
    // number that the client may have set for FNFindDocument or a similar call.
    DocumentNumber.set(run(*this, &NativeFiscalPrinter::getFdWithoutTicketCount).unconfirmedCount);
}

void classic_interface::Impl::FNGetNonClearableSumm() {
    const auto a = run(*this, &NativeFiscalPrinter::readNonResettableAmounts).amounts;
    Summ1.set(static_cast<std::int64_t>(a[0]));
    Summ2.set(static_cast<std::int64_t>(a[1]));
    Summ3.set(static_cast<std::int64_t>(a[2]));
    Summ4.set(static_cast<std::int64_t>(a[3]));
}

void classic_interface::Impl::FNGetFreeMemoryResource() {
    run(*this, &NativeFiscalPrinter::getFNFreeMemory);
}

// ---- reports and state commands ----

void classic_interface::Impl::FNBeginRegistrationReport() {
    const std::uint8_t reportType = asUint8(ReportTypeInt);
    checkResult(device->getNative().startKktReport(reportType));
}

void classic_interface::Impl::FNBuildRegistrationReport() {
    const std::uint8_t workMode = asUint8(WorkMode);
    const std::uint8_t taxType = asUint8(TaxType);
    // The tax type goes before the work mode, although they are read in the other order above.
    // Both are single bytes, so swapping them would still compile and would register the wrong
    // values.
    const auto r = device->getNative().generateKktReport(INN.get(), KKTRegistrationNumber.get(),
                                                         taxType, workMode);
    checkResult(r);
    writeFiscalDocument(*this, r.fdNumber, r.fiscalMark);
}

void classic_interface::Impl::FNBuildReregistrationReport() {
    const std::uint8_t reason = asUint8(RegistrationReasonCode);
    const std::uint8_t workMode = asUint8(WorkMode);
    const std::uint8_t taxType = asUint8(TaxType);
    // Same order as in the first registration, with the reason code added last; the compiler
    // cannot catch a mix-up among these three bytes.
    const auto r = device->getNative().generateNewKktReport(INN.get(), KKTRegistrationNumber.get(),
                                                            taxType, workMode, reason);
    checkResult(r);
    writeFiscalDocument(*this, r.fdNumber, r.fiscalMark);
}

void classic_interface::Impl::FNBeginCalculationStateReport() {
    // Only starts the report, so the result check is all that matters here. The document number
    // and fiscal sign come from FNBuildCalculationStateReport.
    run(*this, &NativeFiscalPrinter::beginFsCalculationStateReport);
}

void classic_interface::Impl::FNBuildCalculationStateReport() {
    const auto r = run(*this, &NativeFiscalPrinter::generateFsCalculationReport);
    writeFiscalDocument(*this, r.fdNumber, r.fiscalMark);
    DocumentCount.set(static_cast<std::int32_t>(r.unconfirmedCount));
    // The answer gives a date without a time, so Time is left as it was.
    Date.set(ymdToTime(r.firstUnconfirmedDate));
}

void classic_interface::Impl::FNBeginCloseFiscalMode() {
    run(*this, &NativeFiscalPrinter::beginFsCloseFiscalMode);
}

void classic_interface::Impl::FNCloseFiscalMode() {
    OperatorNumber.set(run(*this, &NativeFiscalPrinter::closeFsFiscalMode).operatorNumber);
}

void classic_interface::Impl::FNBeginOpenSession() {
    run(*this, &NativeFiscalPrinter::beginFsOpenSession);
}

void classic_interface::Impl::FNBeginCloseSession() {
    run(*this, &NativeFiscalPrinter::beginFsCloseSession);
}

void classic_interface::Impl::FNCancelDocument() {
    run(*this, &NativeFiscalPrinter::cancelFsDocument);
}

void classic_interface::Impl::FNResetState() {
    const std::uint8_t requestType = asUint8(RequestType);
    checkResult(device->getNative().resetFsState(requestType));
}

// ---- fiscalisation ----

void classic_interface::Impl::Fiscalization() {
    // Both numbers are parsed before the command is sent, so a text that cannot be parsed fails
    // without touching the device, and the property name handed over tells which one it was.
    const std::uint64_t inn = parseDecimalUint64(INN.get(), kInnLimit - 1, INN.name());
    const std::uint64_t rnm = parseDecimalUint64(RNM.get(), kRnmLimit - 1, RNM.name());
    const std::uint32_t newPassword = NewPasswordTI.get();
    // The registration number precedes the INN. Both are 64-bit integers, so the compiler would
    // accept them in the wrong order.
    const auto r = device->getNative().fiscalization(newPassword, rnm, inn);
    checkResult(r);
    RegistrationNumber.set(r.registrationNumber);
    FreeRegistration.set(r.freeRegistrations);
    SessionNumber.set(r.sessionNumber);
    // This older command answers with the day first, hence dmyToTime, where the storage commands
    // need the ymd conversions.
    Date.set(dmyToTime(r.date));
}

void classic_interface::Impl::GetFiscalizationParameters() {
    const std::uint8_t number = asUint8(RegistrationNumber);
    const auto r = device->getNative().readFiscalizationParametrs(number);
    checkResult(r);
    NewPasswordTI.set(r.taxInspectorPassword);
    RNM.set(std::to_string(r.rnm));
    // The number comes back without padding: an INN entered as 001234567890 is read back as
    // 1234567890.
    INN.set(std::to_string(r.inn));
    SessionNumber.set(r.sessionNumber);
    Date.set(dmyToTime(r.date));
}

// Opening and closing the day, and the driver information written at every opening.

namespace {

// Where the device keeps the name and version of the driver that last opened the day.
constexpr TableCell kDriverInfoCell{25, 1, 1};
// Devices of this kind have no such table.
constexpr int kModelKindWithoutDriverInfo = 1;

std::string utcNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    // The _r form fills a local structure, so other threads converting times at the same moment
    // cannot disturb it.
    gmtime_r(&now, &fields);
    char text[32];
    // The pattern yields YYYY-MM-DDThh:mm:ssZ, 20 characters plus the terminator, which fits the
    // 32 bytes. Were it not to fit, strftime would return 0 and the text would be empty.
    const std::size_t length = std::strftime(text, sizeof text, "%FT%TZ", &fields);
    return std::string(text, length);
}

}  // namespace

// Best effort: whatever is thrown, from reading the model kind to writing the cell, ends as a
// warning, so a failure here never stops the day from being opened.
void classic_interface::Impl::writeDriverInfo() {
    try {
        if (device->getDeviceProperties().getModelKind() == kModelKindWithoutDriverInfo) return;
        const std::string text = fmt::format("vestra {} {}", kDriverVersion, utcNowText());
        device->getTables().writeTableString(kDriverInfoCell.table, kDriverInfoCell.row,
                                             kDriverInfoCell.field, text, DeviceContext::kSysAdmin);
    } catch (const std::exception& error) {
        logger->warn("unable to write driver info to tables: {}", error.what());
    } catch (...) {
        logger->warn("unable to write driver info to tables: {}", "unknown reason");
    }
}

void classic_interface::Impl::OpenSession() {
    // Written before the open command is sent, so the cell names this driver even when the device
    // then refuses to open the day.
    writeDriverInfo();
    const BaseOperatorNumberResponse answer = device->getNative().openSession();
    checkResult(answer);
    OperatorNumber.set(answer.operatorNumber);
}

void classic_interface::Impl::FNCloseSession() {
    // The day is closed by the report with cleaning, in a single command; it does not depend on
    // FNBeginCloseSession having been called.
    const BaseOperatorNumberResponse answer = device->getNative().printReportWithCleaning();
    checkResult(answer);
    OperatorNumber.set(answer.operatorNumber);
}

// Opening the day on the way into a receipt, and the one fiscal-storage command that needs it.

namespace {

// Only the low four bits hold the mode number. A mode byte of 0x14 gives 4 and counts as a closed
// day, while 0x12 gives 2 and does not.
constexpr std::uint8_t kModeMask = 0x0F;
constexpr std::uint8_t kModeDayClosed = 4;

}  // namespace

// Does nothing unless the client switched AutoOpenSession on. Otherwise it costs one status query
// per call and opens the day only in mode 4; in the other modes it returns with just
// OperatorNumber refreshed.
void classic_interface::Impl::autoOpenSession() {
    if (!AutoOpenSession.get()) return;
    const ReadShortStatusCommandFields status = device->getNative().readShortStatus();
    checkResult(status);
    OperatorNumber.set(status.operatorNumber);
    if ((status.mode & kModeMask) != kModeDayClosed) return;

    logger->debug("OpenSession because of AutoOpenSession is true");
    try {
        OpenSession();
    } catch (const Exception& error) {
        // Devices that open the day by themselves with the first receipt refuse E0 with 55.
        if (error.code() != result::kCommandNotSupported) {
            logger->error("auto OpenSession failed");
            // Rethrows the same exception object with its full type, so runMethod picks the same
            // handler as it would for a direct OpenSession call, and the receipt is not begun.
            throw;
        }
        logger->warn("OpenSession is not supported");
    }
    // Runs after a successful opening and also after the tolerated refusal, so the caller's next
    // command is sent only once this wait has returned.
    WaitForPrinting();
}

void classic_interface::Impl::FNBeginCorrectionReceipt() {
    // Must come first: if the day cannot be opened this throws, and the correction command is
    // never sent.
    autoOpenSession();
    checkResult(device->getNative().beginFsCorrectionReceipt());
}

}  // namespace vestra

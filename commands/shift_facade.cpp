// The facade's shift and report methods: the commands of shift_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

BaseOperatorNumberResponse NativeFiscalPrinter::openSession() {
    return runWithPassword<OpenSessionCommand>();
}

// Differs from printReportWithCleaning only in the command code, 0x40 against 0x41, so a mix-up of
// the two would still compile and decode.
BaseOperatorNumberResponse NativeFiscalPrinter::printReportWithoutCleaning() {
    return runWithPassword<PrintReportWithoutCleaningCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::printReportWithCleaning() {
    return runWithPassword<PrintReportWithCleaningCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::printDepartmentReport() {
    return runWithPassword<PrintDepartmentReportCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::printTaxReport() {
    return runWithPassword<PrintTaxReportCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::printCashierReport() {
    return runWithPassword<PrintCashierReportCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::printOperationReg() {
    return runWithPassword<PrintOperationRegCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::printZReportInBuffer() {
    return runWithPassword<PrintZReportInBufferCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::printZReportFromBuffer() {
    return runWithPassword<PrintZReportFromBufferCommand>();
}

BaseResponse NativeFiscalPrinter::setSerialNumber(const std::string& serialNumber) {
    // Held until the return, so the text conversion in deviceText and the exchange that sends its
    // result run under one lock.
    auto guard = getProtocol().lock();
    return runWithPassword<SetSerialNumberCommand>(deviceText(serialNumber, "serialNumber"));
}

// Goes through run, since InitFmCommand is built on the command template that takes no password.
BaseResponse NativeFiscalPrinter::initFm() { return run<InitFmCommand>(); }

// The sum type travels as one byte after the password. In the answer the first sum takes eight
// bytes and the other three take six.
GetFmRecordsSummCommand::Fields NativeFiscalPrinter::getFmRecordsSumm(std::uint8_t sumType) {
    return runWithPassword<GetFmRecordsSummCommand>(sumType);
}

GetLastFmRecordDateCommandFields NativeFiscalPrinter::getLastFmRecordDate() {
    return runWithPassword<GetLastFmRecordDateCommand>();
}

RangedFiscalReportResponse NativeFiscalPrinter::getRangeDatesAndSessions() {
    return runWithPassword<GetRangeDatesAndSessionsCommand>();
}

// The request carries two passwords: the one runWithPassword supplies and newPassword. The field
// widths of 5 and 6 bytes cap rnm at 1099511627775 and inn at 281474976710655.
FiscalizationResponse NativeFiscalPrinter::fiscalization(std::uint32_t newPassword,
                                                         std::uint64_t rnm, std::uint64_t inn) {
    return runWithPassword<FiscalizationCommand>(newPassword, rnm, inn);
}

RangedFiscalReportResponse NativeFiscalPrinter::fiscalReportOnDateRange(
    std::uint8_t reportType, std::chrono::system_clock::time_point firstDay,
    std::chrono::system_clock::time_point lastDay) {
    // Both conversions come before the request, so a year outside 2000 to 2255 throws with nothing
    // sent. The day is taken in the host's local time zone: 5 March 2024 becomes {5, 3, 24}.
    const auto firstDate = localDeviceDate(firstDay);
    const auto lastDate = localDeviceDate(lastDay);
    return runWithPassword<FiscalReportOnDateRangeCommand>(reportType, firstDate, lastDate);
}

// Each session number fills a two-byte field, which matches the 16-bit parameters, so no value can
// be too wide.
RangedFiscalReportResponse NativeFiscalPrinter::fiscalReportOnSessionRange(
    std::uint8_t reportType, std::uint16_t firstSession, std::uint16_t lastSession) {
    return runWithPassword<FiscalReportOnSessionRangeCommand>(reportType, firstSession,
                                                              lastSession);
}

// The answer is a plain BaseResponse, without the operator number that the print commands above
// return.
BaseResponse NativeFiscalPrinter::interruptFullReport() {
    return runWithPassword<InterruptFullReportCommand>();
}

}  // namespace vestra

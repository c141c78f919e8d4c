// Registers, the device's own reports, the fiscal memory's queries and memory dumps.
#include <cstdint>

#include "classic/classic_interface_impl.hpp"
#include "classic/device_date_property.hpp"
#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/message_catalogue.hpp"
#include "protocol/device_date.hpp"

namespace vestra {
namespace {

// The cash total of the device.
constexpr std::uint8_t kCashDrawerRegister = 241;
// Both limits are inclusive and bound DeviceCode in DampRequest.
constexpr std::int32_t kFirstDeviceCode = 1;
constexpr std::int32_t kLastDeviceCode = 7;

}  // namespace

// Common ending of the three methods that answer with a range. It overwrites all four range
// properties, two of which are also the inputs of each fiscal report below.
void classic_interface::Impl::writeSessionRange(const RangedFiscalReportResponse& range) {
    FirstSessionDate.set(dmyToTime(range.firstSessionDate));
    LastSessionDate.set(dmyToTime(range.lastSessionDate));
    FirstSessionNumber.set(range.firstSessionNumber);
    LastSessionNumber.set(range.lastSessionNumber);
}

// ---- registers ----

void classic_interface::Impl::GetCashReg() {
    const auto answer = device->getNative().cashRegisterRequest(asUint8(RegisterNumber));
    checkOperatorResult(answer);
    ContentsOfCashRegister.set(static_cast<std::int64_t>(answer.value));
    // The name is looked up from RegisterNumber and the current language, not taken from the
    // answer. It is set after the check, so value and name change together.
    NameCashReg.set(cashRegisterName(RegisterNumber.get(), getLanguage()));
}

// Differs from GetCashReg in the width of the number, so a register such as 300 can be asked for
// here. The value lands in the same ContentsOfCashRegister, but the name goes to NameCashRegEx and
// leaves NameCashReg as it was.
void classic_interface::Impl::GetCashRegEx() {
    const auto answer = device->getNative().cashRegisterRequest(asUint16(RegisterNumber));
    checkOperatorResult(answer);
    ContentsOfCashRegister.set(static_cast<std::int64_t>(answer.value));
    NameCashRegEx.set(extendedCashRegisterName(RegisterNumber.get(), getLanguage()));
}

void classic_interface::Impl::GetOperationReg() {
    const auto answer = device->getNative().operationRegisterRequest(asUint8(RegisterNumber));
    checkOperatorResult(answer);
    ContentsOfOperationRegister.set(answer.value);
    NameOperationReg.set(operationRegisterName(RegisterNumber.get(), getLanguage()));
}

// Asks for a fixed register, so RegisterNumber is neither read nor changed. The result goes to
// Summ1 and not to ContentsOfCashRegister, replacing any sum a client had prepared there.
void classic_interface::Impl::ReadCashDrawerSum() {
    const auto answer = device->getNative().cashRegisterRequest(kCashDrawerRegister);
    checkOperatorResult(answer);
    Summ1.set(static_cast<std::int64_t>(answer.value));
}

// ---- reports the device prints; the body does not wait for the printing ----

void classic_interface::Impl::PrintReportWithoutCleaning() {
    runOperatorCommand(&NativeFiscalPrinter::printReportWithoutCleaning);
}

void classic_interface::Impl::PrintDepartmentReport() {
    runOperatorCommand(&NativeFiscalPrinter::printDepartmentReport);
}

void classic_interface::Impl::PrintTaxReport() {
    runOperatorCommand(&NativeFiscalPrinter::printTaxReport);
}

void classic_interface::Impl::PrintCashierReport() {
    runOperatorCommand(&NativeFiscalPrinter::printCashierReport);
}

void classic_interface::Impl::PrintOperationReg() {
    runOperatorCommand(&NativeFiscalPrinter::printOperationReg);
}

void classic_interface::Impl::PrintZReportInBuffer() {
    runOperatorCommand(&NativeFiscalPrinter::printZReportInBuffer);
}

void classic_interface::Impl::PrintZReportFromBuffer() {
    runOperatorCommand(&NativeFiscalPrinter::printZReportFromBuffer);
}

// ---- the fiscal memory ----

void classic_interface::Impl::GetFMRecordsSum() {
    // The boolean property is sent as the request's type byte, 1 for true and 0 for false. The
    // answer then replaces Summ1 to Summ4, which other methods use as inputs.
    const auto answer = device->getNative().getFmRecordsSumm(TypeOfSumOfEntriesFM.get() ? 1 : 0);
    checkOperatorResult(answer);
    Summ1.set(static_cast<std::int64_t>(answer.sum1));
    Summ2.set(static_cast<std::int64_t>(answer.sum2));
    Summ3.set(static_cast<std::int64_t>(answer.sum3));
    Summ4.set(static_cast<std::int64_t>(answer.sum4));
}

void classic_interface::Impl::GetLastFMRecordDate() {
    const auto answer = device->getNative().getLastFmRecordDate();
    checkOperatorResult(answer);
    // A record type other than 0 reads as true, so the property tells two kinds of entry apart and
    // no more.
    TypeOfLastEntryFM.set(answer.recordType != 0);
    Date.set(dmyToTime(answer.date));
}

void classic_interface::Impl::GetRangeDatesAndSessions() {
    const auto answer = device->getNative().getRangeDatesAndSessions();
    checkResult(answer);
    writeSessionRange(answer);
}

// The dates serve as input and output. Both limits are read before the request, then replaced by
// the range the device answers with, along with the session numbers. To repeat a report over the
// same limits, a client must set them again.
void classic_interface::Impl::FiscalReportForDatesRange() {
    const auto last = deviceDate(LastSessionDate);
    const auto first = deviceDate(FirstSessionDate);
    const std::uint8_t type = ReportType.get() ? 1 : 0;
    const auto answer = device->getNative().fiscalReportOnDateRange(type, first, last);
    checkResult(answer);
    writeSessionRange(answer);
}

// Works as the report by dates does, with session numbers as the limits. Here too the answer
// rewrites all four properties, so the dates change although they were not part of the request.
void classic_interface::Impl::FiscalReportForSessionRange() {
    const std::uint16_t last = asUint16(LastSessionNumber);
    const std::uint16_t first = asUint16(FirstSessionNumber);
    const std::uint8_t type = ReportType.get() ? 1 : 0;
    const auto answer = device->getNative().fiscalReportOnSessionRange(type, first, last);
    checkResult(answer);
    writeSessionRange(answer);
}

void classic_interface::Impl::InterruptFullReport() {
    runCommand(&NativeFiscalPrinter::interruptFullReport);
}

void classic_interface::Impl::DampRequest() {
    const std::int32_t code = DeviceCode.get();
    // Compared at full width before the cast to a byte below. Without this, a code of 257 would
    // wrap to 1 and dump another device's memory.
    if (code < kFirstDeviceCode || code > kLastDeviceCode) throwOutOfRange(DeviceCode.name());
    const auto answer = device->getNative().dumpRequest(static_cast<std::uint8_t>(code));
    checkResult(answer);
    // Only the number of blocks is stored here. The request does not return the dumped data
    // itself.
    DataBlockNumber.set(answer.blockCount);
}

}  // namespace vestra

// The facade's status and identification methods: the commands of status_commands.hpp.
#include "commands/native_fiscal_printer.hpp"
#include "linkwork/hot_path.hpp"

namespace vestra {

VESTRA_HOT ReadShortStatusCommandFields NativeFiscalPrinter::readShortStatus() {
    return runWithPassword<ReadShortStatusCommand>();
}

ReadLongStatusCommandFields NativeFiscalPrinter::readLongStatus() {
    return runWithPassword<ReadLongStatusCommand>();
}

ReadShortIBMPrinterStatusCommandFields NativeFiscalPrinter::readShortIBMPrinterStatus() {
    return runWithPassword<ReadShortIBMPrinterStatusCommand>();
}

// No password is involved, so the model can be asked for without one being right.
GetDeviceModelCommandFields NativeFiscalPrinter::getDeviceModel() {
    return run<GetDeviceModelCommand>();
}

GetDeviceModelWideCommandFields NativeFiscalPrinter::getDeviceModelWide() {
    return run<GetDeviceModelWideCommand>();
}

// Shares code 0x6B with getLastErrorDescription; the extra byte holding resultCode is what tells
// the two requests apart. Both decode into the same struct.
GetErrorDescriptionCommand::Fields NativeFiscalPrinter::getErrorDescription(
    std::uint8_t resultCode) {
    return run<GetErrorDescriptionCommand>(resultCode);
}

GetErrorDescriptionCommand::Fields NativeFiscalPrinter::getLastErrorDescription() {
    return run<GetLastErrorDescriptionCommand>();
}

ReadBootloaderVersionCommand::Fields NativeFiscalPrinter::readBootloaderVersion() {
    return run<ReadBootloaderVersionCommand>();
}

PingCommand::Fields NativeFiscalPrinter::ping(const std::string& host) {
    // Keeps the conversion of the host text and the exchange under one lock, as setSerialNumber
    // does.
    auto guard = getProtocol().lock();
    return run<PingCommand>(deviceText(host, "host"));
}

// A service command sent through run, so like readBootloaderVersion and ping it is given no
// password.
ReadNonResettableAmountsCommand::Fields NativeFiscalPrinter::readNonResettableAmounts() {
    return run<ReadNonResettableAmountsCommand>();
}

ReadFontParametrsCommand::Fields NativeFiscalPrinter::readFontParametrs(std::uint8_t fontNumber) {
    return runWithPassword<ReadFontParametrsCommand>(fontNumber);
}

// The returned struct holds the tax inspector's password as received, since masking applies to
// traces only. Callers that log the struct must hide it themselves.
ReadFiscalizationParametrsCommand::Fields NativeFiscalPrinter::readFiscalizationParametrs(
    std::uint8_t registrationNumber) {
    return runWithPassword<ReadFiscalizationParametrsCommand>(registrationNumber);
}

}  // namespace vestra

// The facade's service methods: the commands of service_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

// Sent without a password; firstLine fills the request's 4-byte line number.
ReadPrintBufferCommand::Fields NativeFiscalPrinter::readPrintBuffer(std::uint32_t firstLine) {
    return run<ReadPrintBufferCommand>(firstLine);
}

BaseResponse NativeFiscalPrinter::plainTransferModeOn() {
    return run<PlainTransferModeOnCommand>();
}

BaseResponse NativeFiscalPrinter::plainTransferModeOff() {
    return run<PlainTransferModeOffCommand>();
}

BaseResponse NativeFiscalPrinter::startBlockingMode() { return run<StartBlockingModeCommand>(); }

BaseResponse NativeFiscalPrinter::stopBlockingMode() { return run<StopBlockingModeCommand>(); }

BaseResponse NativeFiscalPrinter::rebootToDfuMode() { return run<RebootToDfuModeCommand>(); }

BaseResponse NativeFiscalPrinter::reboot() { return run<RebootCommand>(); }

// The lock is taken before the text is converted and held until the command has run. It is
// recursive, so the command may take it again inside.
BaseResponse NativeFiscalPrinter::programFactorySerial(const std::string& serial) {
    auto guard = getProtocol().lock();
    return run<ProgramFactorySerial>(deviceText(serial, "serial"));
}

// Starts a dump: the answer's blockCount says how many blocks to expect, which dumpNextData then
// fetches one per call and interruptDataStream breaks off.
DumpRequestCommand::Fields NativeFiscalPrinter::dumpRequest(std::uint8_t deviceCode) {
    return runWithPassword<DumpRequestCommand>(deviceCode);
}

DumpNextDataCommandFields NativeFiscalPrinter::dumpNextData() {
    return runWithPassword<DumpNextDataCommand>();
}

BaseResponse NativeFiscalPrinter::interruptDataStream() {
    return runWithPassword<InterruptDataStreamCommand>();
}

// The timeout is given in milliseconds but sent as a code, rounded down to the scale: 400 goes out
// as 151, which stands for 300 ms.
BaseResponse NativeFiscalPrinter::setExchangeOptions(std::uint8_t port, std::uint8_t baudRate,
                                                     std::uint64_t timeoutMs) {
    return runWithPassword<SetExchangeOptionsCommand>(port, baudRate,
                                                      exchangeTimeoutCode(timeoutMs));
}

// The answer's timeoutCode is that same code, not milliseconds, so it must not be passed back to
// setExchangeOptions as it stands.
GetExchangeOptionsCommand::Fields NativeFiscalPrinter::getExchangeOptions(std::uint8_t port) {
    return runWithPassword<GetExchangeOptionsCommand>(port);
}

CashRegisterRequestCommand::Fields NativeFiscalPrinter::cashRegisterRequest(
    std::uint8_t registerNumber) {
    // Widening the number changes nothing on the wire, since the command still writes values up to
    // 255 as one byte.
    return runWithPassword<CashRegisterRequestCommand>(std::uint16_t{registerNumber});
}

CashRegisterRequestCommand::Fields NativeFiscalPrinter::cashRegisterRequest(
    std::uint16_t registerNumber) {
    return runWithPassword<CashRegisterRequestCommand>(registerNumber);
}

OperationRegisterRequestCommand::Fields NativeFiscalPrinter::operationRegisterRequest(
    std::uint8_t registerNumber) {
    return runWithPassword<OperationRegisterRequestCommand>(registerNumber);
}

// Goes through run, not runWithPassword: this request has no password field.
BaseResponse NativeFiscalPrinter::techReset() { return run<TechResetCommand>(); }

ProtocolRiderFields NativeFiscalPrinter::protocolRider(const std::vector<std::uint8_t>& bytes) {
    return protocolRider(bytes.data(), bytes.size());
}

// The command is built from the caller's bytes alone, so a password the device expects must
// already be among them. The answer comes back undecoded, as the bytes after the result byte.
ProtocolRiderFields NativeFiscalPrinter::protocolRider(const std::uint8_t* bytes,
                                                       std::size_t count) {
    auto guard = getProtocol().lock();
    const ProtocolRiderCommand command(bytes, count);
    return executeAs<ProtocolRiderFields>(getProtocol(), command);
}

}  // namespace vestra

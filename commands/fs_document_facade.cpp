// The facade's fiscal storage document methods: the commands of fs_document_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

// Sends only the report type; the registration data follows in generateKktReport or
// generateNewKktReport.
BaseResponse NativeFiscalPrinter::startKktReport(std::uint8_t reportType) {
    return runWithPassword<StartKktReportCommand>(reportType);
}

FdNumberFiscalMarkResponse NativeFiscalPrinter::generateKktReport(const std::string& inn,
                                                                  const std::string& rnm,
                                                                  std::uint8_t taxCode,
                                                                  std::uint8_t workMode) {
    // Held until the method returns, so preparing both texts and running the command happen under
    // one hold of the protocol lock.
    auto guard = getProtocol().lock();
    // Named locals fix the order, rnm before inn; calls placed in the argument list would run in
    // an unspecified order. The command measures these prepared texts, so its limits of 20 and 12
    // bytes apply to what deviceText returns and not to the caller's strings.
    std::string deviceRnm = deviceText(rnm, "rnm");
    std::string deviceInn = deviceText(inn, "inn");
    // inn goes first here, the reverse of the two lines above. Both are plain strings, so a swap
    // would still compile.
    return runWithPassword<GenerateKktReportCommand>(std::move(deviceInn), std::move(deviceRnm),
                                                     taxCode, workMode);
}

FdNumberFiscalMarkResponse NativeFiscalPrinter::generateNewKktReport(const std::string& inn,
                                                                     const std::string& rnm,
                                                                     std::uint8_t taxCode,
                                                                     std::uint8_t workMode,
                                                                     std::uint8_t reasonCode) {
    // Taken before the first deviceText call and kept through the command, as in
    // generateKktReport.
    auto guard = getProtocol().lock();
    std::string deviceRnm = deviceText(rnm, "rnm");
    std::string deviceInn = deviceText(inn, "inn");
    // The arguments are those of the registration report with reasonCode last, matching its place
    // at the end of the request.
    return runWithPassword<GenerateNewKktReportCommand>(std::move(deviceInn), std::move(deviceRnm),
                                                        taxCode, workMode, reasonCode);
}

BaseResponse NativeFiscalPrinter::resetFsState(std::uint8_t requestType) {
    return runWithPassword<ResetFsStateCommand>(requestType);
}

BaseResponse NativeFiscalPrinter::cancelFsDocument() {
    return runWithPassword<CancelFsDocumentCommand>();
}

BaseResponse NativeFiscalPrinter::beginFsCorrectionReceipt() {
    return runWithPassword<BeginFsCorrectionReceiptCommand>();
}

// The amount is in hundredths, so 150.00 is passed as 15000.
GenerateFsCorrectionReceiptCommand::Fields NativeFiscalPrinter::generateFsCorrectionReceipt(
    std::uint64_t amount, std::uint8_t checkType) {
    return runWithPassword<GenerateFsCorrectionReceiptCommand>(amount, checkType);
}

// The Sums type fixes the count at twelve: a shorter initializer list leaves the remaining sums at
// 0, and a longer one does not compile.
GenerateFsCorrectionReceipt2Command::Fields NativeFiscalPrinter::generateFsCorrectionReceipt2(
    std::uint8_t correctionType, std::uint8_t calculationSign,
    const GenerateFsCorrectionReceipt2Command::Sums& sums, std::uint8_t taxCode) {
    return runWithPassword<GenerateFsCorrectionReceipt2Command>(correctionType, calculationSign,
                                                                sums, taxCode);
}

BaseResponse NativeFiscalPrinter::beginFsCalculationStateReport() {
    return runWithPassword<BeginFsCalculationStateReportCommand>();
}

// The build step for beginFsCalculationStateReport. Nothing here remembers whether that call was
// made, so a wrong order is left to the storage to refuse.
GenerateFsCalculationReportCommand::Fields NativeFiscalPrinter::generateFsCalculationReport() {
    return runWithPassword<GenerateFsCalculationReportCommand>();
}

BaseResponse NativeFiscalPrinter::beginFsCloseFiscalMode() {
    return runWithPassword<BeginFsCloseFiscalModeCommand>();
}

// The closing step after beginFsCloseFiscalMode. Unlike the correction receipts' results, this one
// has its operator number filled from the answer.
CloseFsFiscalModeCommandFields NativeFiscalPrinter::closeFsFiscalMode() {
    return runWithPassword<CloseFsFiscalModeCommand>();
}

BaseResponse NativeFiscalPrinter::beginFsOpenSession() {
    return runWithPassword<BeginFsOpenSessionCommand>();
}

BaseResponse NativeFiscalPrinter::beginFsCloseSession() {
    return runWithPassword<BeginFsCloseSessionCommand>();
}

// Callers should look at documentType in the result first, since a field that the type does not
// carry reads as 0 or empty. For type 2, for example, sessionNumber is filled and operationAmount
// stays 0.
FindFiscalDocOnNumberCommand::Fields NativeFiscalPrinter::findFiscalDocOnNumber(
    std::uint32_t fdNumber) {
    return runWithPassword<FindFiscalDocOnNumberCommand>(fdNumber);
}

// Looks up the OFD ticket by the same document number that findFiscalDocOnNumber takes; its fiscal
// sign comes back as 18 raw bytes.
FsTicketRequestCommand::Fields NativeFiscalPrinter::fsTicketRequest(std::uint32_t fdNumber) {
    return runWithPassword<FsTicketRequestCommand>(fdNumber);
}

}  // namespace vestra

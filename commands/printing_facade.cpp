// The facade's printing methods: the commands of printing_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

// Methods without arguments name only the command type: runWithPassword supplies the password, so
// callers never pass it.
BaseOperatorNumberResponse NativeFiscalPrinter::beep() { return runWithPassword<BeepCommand>(); }

BaseOperatorNumberResponse NativeFiscalPrinter::beginDocument() {
    return runWithPassword<BeginDocumentCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::continuePrint() {
    return runWithPassword<ContinuePrintCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::cutCheck(std::uint8_t cutType) {
    return runWithPassword<CutCheckCommand>(cutType);
}

BaseOperatorNumberResponse NativeFiscalPrinter::endDocument() {
    return runWithPassword<EndDocumentCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::feedDocument(std::uint8_t flags,
                                                             std::uint8_t lineCount) {
    // The arguments follow the order of the command's fields. Both are one byte wide, so swapping
    // them would still compile and would send the line count as flags.
    return runWithPassword<FeedDocumentCommand>(flags, lineCount);
}

BaseOperatorNumberResponse NativeFiscalPrinter::finishDocument(std::uint8_t finishMode) {
    // The mode goes out as given, in one byte; no narrower range than 0 to 255 is checked here.
    return runWithPassword<FinishDocumentCommand>(finishMode);
}

BaseOperatorNumberResponse NativeFiscalPrinter::interruptTest() {
    return runWithPassword<InterruptTestCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::openCashDrawer(std::uint8_t drawerNumber) {
    return runWithPassword<OpenCashDrawerCommand>(drawerNumber);
}

BaseOperatorNumberResponse NativeFiscalPrinter::printBasicLine(std::uint8_t flags,
                                                               const std::string& text) {
    // The lock is taken before the text is converted and is held until the answer has been
    // returned, so the conversion and the exchange happen under a single hold of the protocol.
    // Taking it after deviceText would let another holder of the lock come in between the two.
    auto guard = getProtocol().lock();
    return runWithPassword<PrintBasicLineCommand>(flags, deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::printBasicLineWithFont(std::uint8_t flags,
                                                                       std::uint8_t fontNumber,
                                                                       const std::string& text) {
    auto guard = getProtocol().lock();
    // Flags and font number are both single bytes, so their order here has to match the
    // constructor's. A text over the limit is cut during serialization, not here, and the caller
    // gets no sign of it.
    return runWithPassword<PrintBasicLineWithFontCommand>(flags, fontNumber,
                                                          deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::printBoldLine(std::uint8_t flags,
                                                              const std::string& text) {
    auto guard = getProtocol().lock();
    // Differs from the basic line in its code and its minimum width: a 5-byte text is padded to 20
    // bytes here and to 40 there.
    return runWithPassword<PrintBoldLineCommand>(flags, deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::printCliche() {
    return runWithPassword<PrintClicheCommand>();
}

PrintDocumentHeaderCommand::Fields NativeFiscalPrinter::printDocumentHeader(
    const std::string& documentName, std::uint16_t documentNumber) {
    auto guard = getProtocol().lock();
    // The name is converted first, so the 30-byte cut counts bytes of the device text, not of the
    // caller's string: a converted name of 35 bytes loses its last 5.
    return runWithPassword<PrintDocumentHeaderCommand>(deviceText(documentName, "documentName"),
                                                       documentNumber);
}

BaseOperatorNumberResponse NativeFiscalPrinter::printTrailer() {
    return runWithPassword<PrintTrailerCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::repeatDocument() {
    return runWithPassword<RepeatDocumentCommand>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::test(std::uint8_t runningPeriod) {
    return runWithPassword<TestCommand>(runningPeriod);
}

}  // namespace vestra

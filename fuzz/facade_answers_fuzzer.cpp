// The answer readers behind the command facade, every family, with the fuzz input as the device's
// answers past the framing.
//
// Input: one byte choosing the facade call (modulo the table), then the answer script of
// AnswerScriptProtocol. The call's response may carry any result; what must not happen is a
// crash, a read outside the answer or an exception other than the driver's own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "fuzz/answer_script_protocol.hpp"
#include "protocol/exceptions.hpp"

namespace {

using vestra::NativeFiscalPrinter;
using Call = std::function<void(NativeFiscalPrinter&)>;

template <class Method>
Call call(Method method) {
    return [method](NativeFiscalPrinter& native) { (void)std::invoke(method, native); };
}

const std::vector<Call>& calls() {
    using N = NativeFiscalPrinter;
    static const std::vector<Call> table{
        // Status and model
        call(&N::readShortStatus),
        call(&N::readLongStatus),
        call(&N::readShortIBMPrinterStatus),
        call(&N::getDeviceModel),
        call(&N::getDeviceModelWide),
        [](N& n) { n.getErrorDescription(0x33); },
        call(&N::getLastErrorDescription),
        call(&N::readBootloaderVersion),
        [](N& n) { n.ping("127.0.0.1"); },
        call(&N::readNonResettableAmounts),
        [](N& n) { n.readFontParametrs(1); },
        [](N& n) { n.readFiscalizationParametrs(1); },
        // Printing and graphics
        call(&N::beep),
        [](N& n) { n.printBasicLine(2, "line"); },
        [](N& n) { n.printDocumentHeader("doc", 1); },
        [](N& n) { n.print2DBarcode(0, 10, 0, 0, 0, 0, 0, 0, 0); },
        [](N& n) { n.readPrintBuffer(0); },
        // Service
        [](N& n) { n.dumpRequest(0x0A); },
        call(&N::dumpNextData),
        [](N& n) { n.getExchangeOptions(0); },
        [](N& n) { n.cashRegisterRequest(std::uint8_t{1}); },
        [](N& n) { n.cashRegisterRequest(std::uint16_t{300}); },
        [](N& n) { n.operationRegisterRequest(1); },
        [](N& n) {
            n.protocolRider(std::vector<std::uint8_t>{0x10, 30, 0, 0, 0});
        },
        // Fiscal storage status and exchange
        call(&N::getFsStatus),
        call(&N::getFsNumber),
        call(&N::getFsDuration),
        call(&N::getFsVersionInfo),
        call(&N::getFsFiscalResults),
        [](N& n) { n.getFsFiscalResults2(1); },
        call(&N::getInfoExchangeStatus),
        call(&N::getFdWithoutTicketCount),
        call(&N::getSessionParametrs),
        call(&N::getFsBufferData),
        [](N& n) { n.getFsBufferBlock(0, 32); },
        [](N& n) { n.startWriteFsData(16); },
        // Fiscal storage documents
        [](N& n) { n.fsDocTLVRequest(1); },
        call(&N::fsDocTLVRead),
        [](N& n) { n.fsGetRegTag(1, 1018); },
        [](N& n) { n.generateKktReport("7707083893", "0000000001000000", 1, 0); },
        [](N& n) { n.generateFsCorrectionReceipt(100, 1); },
        call(&N::generateFsCalculationReport),
        call(&N::closeFsFiscalMode),
        [](N& n) { n.findFiscalDocOnNumber(1); },
        [](N& n) { n.fsTicketRequest(1); },
        // Receipts
        [](N& n) { n.closeCheck(100, 0, 0, 0, 0, 0, 0, 0, 0, ""); },
        call(&N::subTotal),
        [](N& n) { n.cashIn(100); },
        // Shift and fiscal memory
        [](N& n) { n.getFmRecordsSumm(0); },
        call(&N::getLastFmRecordDate),
        call(&N::getRangeDatesAndSessions),
        [](N& n) { n.fiscalReportOnSessionRange(0, 1, 2); },
        // Tables
        [](N& n) { n.readTable(1, 1, 1, true, 4); },
        [](N& n) { n.readTable(1, 1, 1, false, 40); },
        [](N& n) { n.tableStructure(1); },
        [](N& n) { n.tableFieldStructure(1, 1); },
        // Marking
        [](N& n) {
            n.checkMarkingItem(1, 0, {'0', '1'}, {});
        },
        call(&N::getFNFreeMemory),
        call(&N::getFNRandomSequence),
        [](N& n) { n.assignMark("0104600439931256", true); },
        call(&N::getMarkingItemsNotificationsExchangeState),
        [](N& n) { n.acceptOrDeclineMarkingCode(1); },
        call(&N::getMarkingCheckState),
        call(&N::beginMarkingCodeNotificationLoading),
        call(&N::readNotificationBlock),
        // Online payment
        call(&N::onlinePaymentState),
        [](N& n) { n.onlinePaymentProperties(1); },
        call(&N::kivoGenerateToken),
    };
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& table = calls();
    NativeFiscalPrinter native(vestra_fuzz::answerScript(data + 1, size - 1), false);
    try {
        table[data[0] % table.size()](native);
    } catch (const vestra::Exception&) {
        // A short or malformed answer is refused with the driver's own error: the contract.
    }
    return 0;
}

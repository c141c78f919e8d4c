// Text printing, paper handling, the framing of printed documents, and waiting until the device
// has printed what it was given.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "classic/cell_restore.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

// Text printing, paper handling and the framing of printed documents.

namespace {

// The text of a line property. One the device code page cannot show whole is refused naming
// the property, so that no blank line is reported as printed.
std::string printableText(const PropertyCell<std::string>& cell) {
    std::string text = cell.get();
    // Called for its refusal alone: the result is dropped and the cell's text is passed on
    // unchanged.
    NativeFiscalPrinter::deviceText(text, cell.name());
    return text;
}

}  // namespace

// Builds the flag byte shared by the printing and feeding commands, adding one mask for each cell
// that is set. UseReceiptRibbon with DelayedPrint gives 0x02 | 0x80 = 0x82. Bits 0x10 and 0x20 are
// never set here.
std::uint8_t classic_interface::Impl::printFlags() const {
    struct Bit {
        const PropertyCell<bool>& cell;
        std::uint8_t mask;
    };
    const Bit bits[] = {{UseJournalRibbon, 0x01}, {UseReceiptRibbon, 0x02}, {UseSlipDocument, 0x04},
                        {UseSlipCheck, 0x08},     {CarryStrings, 0x40},     {DelayedPrint, 0x80}};
    std::uint8_t flags = 0;
    for (const Bit& bit : bits) {
        if (bit.cell.get()) flags |= bit.mask;
    }
    return flags;
}

// Tells PrintLine whether to reverse the bits inside each byte; the order of the bytes themselves
// stays as given. Modes 0 and 1 are fixed answers, 2 leaves the choice to the client's
// LineSwapBytes, 3 to the device's properties, and another value is refused.
bool classic_interface::Impl::swapBytes() const {
    switch (SwapBytesMode.get()) {
        case 0:
            return true;
        case 1:
            return false;
        case 2:
            return LineSwapBytes.get();
        case 3:
            return device->getDeviceProperties().getSwapBytesMode();
        default:
            throwOutOfRange(SwapBytesMode.name());
    }
}

// The text comes from the StringForPrinting cell, so a method that prints through here, as
// sendEmailTag does for each piece of a long contact, has to fill that cell first and put the
// client's value back afterwards.
void classic_interface::Impl::PrintString() {
    const std::uint8_t flags = printFlags();
    auto& native = device->getNative();
    checkOperatorResult(native.printBasicLine(flags, printableText(StringForPrinting)));
}

void classic_interface::Impl::PrintStringWithFont() {
    const std::uint8_t flags = printFlags();
    auto& native = device->getNative();
    const std::string text = printableText(StringForPrinting);
    checkOperatorResult(native.printBasicLineWithFont(flags, asUint8(FontType), text));
}

void classic_interface::Impl::PrintWideString() {
    const std::uint8_t flags = printFlags();
    auto& native = device->getNative();
    checkOperatorResult(native.printBoldLine(flags, printableText(StringForPrinting)));
}

void classic_interface::Impl::PrintLine() {
    const std::uint8_t flags = printFlags();
    const std::string data = LineData.get();
    std::vector<std::uint8_t> line(data.begin(), data.end());
    if (swapBytes()) {
        // Works on the copy, so LineData keeps the client's bytes and a repeated call starts from
        // the same picture.
        for (auto& b : line) b = reverseBits(b);
    }
    auto& native = device->getNative();
    // LineNumber is used as the number of times the line is repeated, not as a position on the
    // paper.
    const std::uint16_t repeatCount = asUint16(LineNumber);
    // The command would send a wider line whole, and the device would print it cut or refuse it.
    if (line.size() > device->getDeviceProperties().getMaxDrawLineWidth()) {
        // The width is compared in bytes, and a line exactly as long as the limit passes.
        throwOutOfRange(LineData.name());
    }
    checkOperatorResult(native.printBarcodeLine(repeatCount, flags, line));
}

void classic_interface::Impl::FeedDocument() {
    const std::uint8_t flags = printFlags();
    auto& native = device->getNative();
    checkOperatorResult(native.feedDocument(flags, asUint8(StringQuantity)));
}

void classic_interface::Impl::CutCheck() {
    // The cut is sent and its answer checked before a feed is considered, since the feed is a
    // separate command.
    checkOperatorResult(device->getNative().cutCheck(CutType.get() ? 1 : 0));
    if (!FeedAfterCut.get()) return;
    // StringQuantity is borrowed to carry the feed length; the guard gives the client's value back
    // on leaving, also when the feed throws.
    const CellRestore<std::int32_t> restore(StringQuantity);
    StringQuantity.set(FeedLineCount.current());
    const std::uint8_t flags = printFlags();
    auto& native = device->getNative();
    checkOperatorResult(native.feedDocument(flags, asUint8(StringQuantity)));
}

void classic_interface::Impl::ContinuePrint() {
    checkOperatorResult(device->getNative().continuePrint());
}

void classic_interface::Impl::PrintDocumentTitle() {
    auto& native = device->getNative();
    const std::uint32_t number = DocumentNumber.get();
    // The command takes 16 bits. Without this check 65537 would be cast to 1 and the title would
    // carry another number.
    if (number > 0xFFFF) throwOutOfRange(DocumentNumber.name());
    const auto answer =
        native.printDocumentHeader(printableText(DocumentName), static_cast<std::uint16_t>(number));
    checkOperatorResult(answer);
    OpenDocumentNumber.set(answer.documentNumber);
}

void classic_interface::Impl::PrintCliche() {
    checkOperatorResult(device->getNative().printCliche());
}

void classic_interface::Impl::PrintTrailer() {
    checkOperatorResult(device->getNative().printTrailer());
}

void classic_interface::Impl::BeginDocument() {
    checkOperatorResult(device->getNative().beginDocument());
}

void classic_interface::Impl::EndDocument() {
    checkOperatorResult(device->getNative().endDocument());
}

void classic_interface::Impl::FinishDocument() {
    auto& native = device->getNative();
    const auto mode = static_cast<std::int32_t>(FinishDocumentMode.get());
    // Checked before narrowing, as 256 would otherwise be sent as mode 0.
    if (mode < 0 || mode > 0xFF) throwOutOfRange(FinishDocumentMode.name());
    checkOperatorResult(native.finishDocument(static_cast<std::uint8_t>(mode)));
}

void classic_interface::Impl::RepeatDocument() {
    checkOperatorResult(device->getNative().repeatDocument());
}

// Waiting until the device has printed what it was given.

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// "No delay" would poll the device as fast as it answers: a burst of status requests that
// keeps the link and the device busy for the whole wait.
constexpr Milliseconds kNoDelayPause{10};
constexpr int kModelWithoutPrinterStatus = 1;

// The submodes of the short status, in the device's order from 0.
enum class Submode : std::uint8_t {
    paperPresent,
    passivePaperOut,
    activePaperOut,
    afterPaperOut,
    longReportPrinting,
    operationPrinting,
};

// Modes in which the device is still busy with a document.
bool busyMode(std::uint8_t mode) { return mode == 11 || mode == 12 || mode == 14; }

}  // namespace

// Polls the short status until the device is idle. Missing paper, an error reported by the device
// and an expired timeout end the wait with an exception; a normal return means that the submode or
// mode no longer asks for waiting.
void classic_interface::Impl::WaitForPrinting() {
    const Milliseconds silenceLimit{ConnectionTimeout.get()};
    const std::int32_t delay = WaitForPrintingDelay.get();
    const Milliseconds pause = delay > 0 ? Milliseconds{delay} : kNoDelayPause;
    // A negative timeout counts as 0, which still allows one status request: an idle device
    // returns normally, a busy one times out after the first pause.
    const Milliseconds timeout{std::max<std::int64_t>(WaitForPrintingTimeout.get(), 0)};
    const int modelKind = device->getDeviceProperties().getModelKind();
    // Taken from a steady clock, so setting the system time during the wait does not move either
    // limit.
    const auto start = Clock::now();
    const auto elapsed = [start] { return Clock::now() - start; };

    while (true) {
        const ReadShortStatusCommandFields status = device->getNative().readShortStatus();
        bool modeTest = false;
        if (status.error < 0) {
            // A negative error is tolerated until silenceLimit has passed since the start of the
            // wait; before that the loop pauses and asks again.
            if (elapsed() > silenceLimit) checkResult(status);
        } else if (status.error > 0) {
            checkResult(status);
        } else {
            // The enum has a fixed underlying type, so an unlisted submode such as 6 is still a
            // valid value and reaches the default branch, where the mode decides.
            switch (static_cast<Submode>(status.submode)) {
                case Submode::paperPresent:
                    // For model kind 1 this submode alone ends the wait, and isPrinting is not
                    // asked.
                    if (modelKind == kModelWithoutPrinterStatus || !device->isPrinting()) return;
                    std::this_thread::sleep_for(pause);
                    modeTest = true;
                    break;
                case Submode::passivePaperOut:
                case Submode::activePaperOut:
                    throw BadCommandResultException(result::kNoPaper);
                case Submode::afterPaperOut:
                    // Printing is resumed from here, so the client need not call ContinuePrint
                    // after loading paper.
                    checkOperatorResult(device->getNative().continuePrint());
                    modeTest = true;
                    break;
                case Submode::longReportPrinting:
                case Submode::operationPrinting:
                    // modeTest stays false, so these two submodes keep the loop polling whatever
                    // the mode is.
                    break;
                default:
                    modeTest = true;
                    break;
            }
        }
        // The mode is the one read at the top of this round; it is not asked again after
        // continuePrint or a pause.
        if (modeTest && !busyMode(status.mode)) return;

        std::this_thread::sleep_for(pause);
        // Tested only after the pause, so the wait can overrun. With a timeout of 100 ms, a pause
        // of 30 ms and quick answers, the tests fall near 30, 60, 90 and 120 ms, and the last one
        // throws.
        if (elapsed() >= timeout) {
            logger->warn(
                "WaitForPrinting returned because of logical timeout, try to increase "
                "WaitForPrintingTimeout property");
            throw BadCommandResultException(result::kOperationTimeout);
        }
    }
}

}  // namespace vestra

// Device operations of the device object that run several commands or touch the link.
#include <chrono>
#include <optional>
#include <thread>

#include "commands/execute.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/serial_speed_codes.hpp"
#include "linkwork/io_layer.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/service_command.hpp"

namespace vestra {

namespace {

constexpr std::uint8_t kModeShiftClosed = 4;
constexpr std::uint8_t kSubmodePrinting = 5;
constexpr auto kPrintPollInterval = std::chrono::milliseconds(100);

}  // namespace

bool KorvelFiscalPrinter::recoverFromError(std::int32_t code) {
    return recoverWithin(code, kPrintWaitLimit);
}

bool KorvelFiscalPrinter::recoverWithin(std::int32_t code, std::chrono::milliseconds printWait) {
    switch (code) {
        case result::kIncorrectFsState: {
            // The fiscal storage refuses documents outside a shift: open one when none is open.
            const auto fs = getNative().getFsStatus();
            // A failed status read also ends the attempt: without a known state nothing is changed
            // on the device.
            if (fs.error != 0 || fs.sessionState != 0) return false;
            break;
        }
        case result::kSessionOver24Hours: {
            const auto status = getNative().readShortStatus();
            if (status.error != 0 || status.mode == kModeShiftClosed) return false;
            break;
        }
        // Other codes return false before any command is sent.
        default:
            return false;
    }
    if (getNative().openSession().error != 0) return false;
    // A failed status read or a print still running at the limit counts as not recovered.
    return waitPrintDone(printWait) == 0;
}

// The lock is held across both the command and the local flag, so no other exchange sees the
// device and the protocol object in different modes.
void KorvelFiscalPrinter::setPlainTransferMode(bool on) {
    PrinterProtocol& protocol = native_->getProtocol();
    auto* v1 = dynamic_cast<ProtocolV1*>(&protocol);
    if (v1 == nullptr)
        throw Exception(result::kIncorrectParameters,
                        "switch to plain transfer only allowed for protocol v1");
    auto guard = protocol.lock();
    const BaseResponse r = on ? execute(protocol, PlainTransferModeOnCommand{})
                              : execute(protocol, PlainTransferModeOffCommand{});
    r.throwOnError();
    // Set only after the device has accepted the command; a refusal throws above and leaves the
    // flag as it was.
    v1->setPlainTransfer(on);
}

void KorvelFiscalPrinter::setBaudrate(std::int32_t rate, std::int64_t timeoutMs) {
    PrinterProtocol& protocol = native_->getProtocol();
    // The device and the port change speed together: no other command may run in between.
    auto guard = protocol.lock();
    linkwork::IoLayer& io = protocol.ioLayer();
    if (!io.hasOption("baudrate"))
        throw Exception(result::kIncorrectParameters, "only valid with serial io");
    // When both values already match, no command is sent.
    if (io.getOption("baudrate") == rate && io.getTimeout() == timeoutMs) return;
    const std::optional<std::uint8_t> speed = serialSpeedCode(rate);
    if (!speed) throw BadCommandResultException(result::kIncorrectParameters);
    if (timeoutMs < 0) throw BadCommandResultException(result::kIncorrectParameters);
    // The device is told first, while the port still runs at the old speed. If it refuses, the
    // exception leaves the port's speed and timeout unchanged.
    getNative().setExchangeOptions(0, *speed, static_cast<std::uint64_t>(timeoutMs)).throwOnError();
    io.setOption("baudrate", rate);
    io.setTimeout(timeoutMs);
}

// Takes seconds since the epoch and sends time, date and date confirmation in that order. Each
// failure stops the sequence without undoing earlier steps: if the date is refused, the new time
// has already been sent.
void KorvelFiscalPrinter::setDateTime(std::int64_t time) {
    const auto when = std::chrono::system_clock::time_point{std::chrono::seconds{time}};
    getNative().timeProgramm(when).throwOnError();
    getNative().dateProgramm(when).throwOnError();
    getNative().dateConfirmation(when).throwOnError();
}

// Returns 0 once the device has left the printing submode, the device's error if a status read
// fails, or the timeout code. It sleeps before each read, so even a zero limit makes one status
// request.
std::int32_t KorvelFiscalPrinter::waitPrintDone(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    while (true) {
        // A limit shorter than the interval is not overslept.
        std::this_thread::sleep_for(
            std::clamp<Clock::duration>(deadline - Clock::now(), {}, kPrintPollInterval));
        const auto r = getNative().readShortStatus();
        if (r.error != 0 || r.submode != kSubmodePrinting) return r.error;
        // A device stuck in printing (paper out, a jammed cutter) must not hold the caller forever.
        if (std::chrono::steady_clock::now() >= deadline) return result::kOperationTimeout;
    }
}

bool KorvelFiscalPrinter::isPrinting() {
    // This model kind is judged by the short status submode; the others are asked with a separate
    // command.
    if (getDeviceProperties().getModelKind() == 1) {
        const auto r = getNative().readShortStatus();
        r.throwOnError();
        return r.submode > 1;
    }
    const auto r = getNative().readShortIBMPrinterStatus();
    // A device without this command is reported as not printing rather than as failed.
    if (r.error == result::kCommandNotSupported) return false;
    r.throwOnError();
    // A clear lowest bit means printing: state 0x02 gives true, 0x03 gives false.
    return (r.printerState & 0x01) == 0;
}

}  // namespace vestra

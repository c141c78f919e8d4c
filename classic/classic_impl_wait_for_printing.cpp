// Waiting until the device has printed what it was given.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "classic/classic_interface_impl.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// "No delay" would poll the device as fast as it answers: a burst of status requests that
// keeps the link and the device busy for the whole wait.
constexpr Milliseconds kNoDelayPause{10};
// For this model kind the wait takes "paper present" as the end and does not ask isPrinting().
constexpr int kModelWithoutPrinterStatus = 1;

// Cast straight from the status byte, so the values must stay as the device sends them; a byte
// above 5 lands in the switch's default branch.
enum class Submode : std::uint8_t {
    paperPresent = 0,
    passivePaperOut = 1,
    activePaperOut = 2,
    afterPaperOut = 3,
    longReportPrinting = 4,
    operationPrinting = 5,
};

// Modes in which the device is still busy with a document.
bool busyMode(std::uint8_t mode) { return mode == 11 || mode == 12 || mode == 14; }

}  // namespace

// Polls the short status until the submode or mode shows the device is done, which is the normal
// return; lack of paper, a failed command or the timeout leaves by exception.
void classic_interface::Impl::WaitForPrinting() {
    // Counted from the start of the wait, not from the last good answer.
    const Milliseconds silenceLimit{ConnectionTimeout.get()};
    const std::int32_t delay = WaitForPrintingDelay.get();
    const Milliseconds pause = delay > 0 ? Milliseconds{delay} : kNoDelayPause;
    // A negative timeout becomes 0, which still allows one status request and one pause before the
    // wait fails.
    const Milliseconds timeout{std::max<std::int64_t>(WaitForPrintingTimeout.get(), 0)};
    const int modelKind = device->getDeviceProperties().getModelKind();
    const auto start = Clock::now();
    const auto elapsed = [start] { return Clock::now() - start; };

    while (true) {
        const ReadShortStatusCommandFields status = device->getNative().readShortStatus();
        bool modeTest = false;
        if (status.error < 0) {
            // Driver-side failures are tolerated until the limit passes; modeTest stays false, so
            // the mode of a failed status is not consulted.
            if (elapsed() > silenceLimit) checkResult(status);
        } else if (status.error > 0) {
            checkResult(status);
        } else {
            switch (static_cast<Submode>(status.submode)) {
                case Submode::paperPresent:
                    if (modelKind == kModelWithoutPrinterStatus || !device->isPrinting()) return;
                    // Adds to the pause at the loop's end: in a busy mode, a 10 ms pause means at
                    // least 20 ms between requests.
                    std::this_thread::sleep_for(pause);
                    modeTest = true;
                    break;
                case Submode::passivePaperOut:
                case Submode::activePaperOut:
                    throw BadCommandResultException(result::kNoPaper);
                case Submode::afterPaperOut:
                    checkOperatorResult(device->getNative().continuePrint());
                    modeTest = true;
                    break;
                case Submode::longReportPrinting:
                case Submode::operationPrinting:
                    // The submode alone proves the device is busy, so the mode is not tested.
                    break;
                default:
                    modeTest = true;
                    break;
            }
        }
        if (modeTest && !busyMode(status.mode)) return;

        std::this_thread::sleep_for(pause);
        if (elapsed() >= timeout) {
            logger->warn(
                "WaitForPrinting returned because of logical timeout, try to increase "
                "WaitForPrintingTimeout property");
            throw BadCommandResultException(result::kOperationTimeout);
        }
    }
}

}  // namespace vestra

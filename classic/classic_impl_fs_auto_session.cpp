// Opening the day on the way into a receipt, and the one fiscal-storage command that needs it.
#include "classic/classic_interface_impl.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/status_commands.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

constexpr std::uint8_t kModeMask = 0x0F;
constexpr std::uint8_t kModeDayClosed = 4;

}  // namespace

void classic_interface::Impl::autoOpenSession() {
    if (!AutoOpenSession.get()) return;
    const ReadShortStatusCommandFields status = device->getNative().readShortStatus();
    checkResult(status);
    OperatorNumber.set(status.operatorNumber);
    if ((status.mode & kModeMask) != kModeDayClosed) return;

    logger->debug("OpenSession because of AutoOpenSession is true");
    try {
        OpenSession();
    } catch (const Exception& error) {
        // Devices that open the day by themselves with the first receipt refuse E0 with 55.
        if (error.code() != result::kCommandNotSupported) {
            logger->error("auto OpenSession failed");
            throw;
        }
        logger->warn("OpenSession is not supported");
    }
    WaitForPrinting();
}

void classic_interface::Impl::FNBeginCorrectionReceipt() {
    autoOpenSession();
    checkResult(device->getNative().beginFsCorrectionReceipt());
}

}  // namespace vestra

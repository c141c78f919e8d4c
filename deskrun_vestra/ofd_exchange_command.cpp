// ofd-exchange-once: one OFD exchange through the driver, with the settings of the device's
// OFD table.
#include <iostream>

#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "device/fdo_sender_service.hpp"
#include "device/korvel_fiscal_printer.hpp"

namespace deskrun {

std::int32_t cmd_ofd_exchange_once(std::string_view, std::string_view) {
    vestra::FDOSenderService service(*console_device, vestra::defaultFDOSenderConfig(),
                                     vestra::KorvelFiscalPrinter::kDefaultOfdPeriodSeconds);
    service.setConfig(service.readConfigFromDevice());
    const int result = service.exchangeOnce();
    // The entry adds the text of the result code; the reason is this exchange's own.
    if (result != 0) std::cerr << "OFD exchange failed: " << service.lastFailure() << '\n';
    return result;
}

}  // namespace deskrun

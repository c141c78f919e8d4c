// Service commands of the device.
#include "classic/classic_interface_impl.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"

namespace vestra {

void classic_interface::Impl::Beep() { checkOperatorResult(device->getNative().beep()); }

}  // namespace vestra

// The facade's built-in link, apart from the rest so that only its users pull in the factory.
#include <memory>
#include <string>

#include "commands/default_settings.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "linkwork/io_layer.hpp"
#include "protocol/printer_protocol.hpp"
#include "protocol/protocol_uri.hpp"

namespace vestra {

namespace {

std::unique_ptr<PrinterProtocol> defaultProtocol() {
    const std::string uri = settings::defaultLinkUri();
    return getProtocolFromString(uri, getIoLayerFromString(uri));
}

}  // namespace

NativeFiscalPrinter::NativeFiscalPrinter() : NativeFiscalPrinter(defaultProtocol(), false) {}

}  // namespace vestra

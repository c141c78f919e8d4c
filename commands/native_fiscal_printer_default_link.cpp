// The facade's built-in link, apart from the rest so that only its users pull in the factory.
#include <cstdint>
#include <memory>
#include <string>

#include "commands/native_fiscal_printer.hpp"
#include "linkwork/io_layer.hpp"
#include "linkwork/serial_port_name.hpp"
#include "protocol/protocol_v1.hpp"

namespace vestra {

namespace {

constexpr unsigned kDefaultComPort = 1;
constexpr std::int64_t kDefaultTimeoutMs = 30000;

std::string defaultLinkUri() {
    return "serial://" + linkwork::comPortName(kDefaultComPort) +
           "?timeout=" + std::to_string(kDefaultTimeoutMs) + "&baudrate=115200";
}

std::unique_ptr<PrinterProtocol> defaultProtocol() {
    auto protocol =
        std::make_unique<ProtocolV1>(linkwork::IoLayer::createFromURI(defaultLinkUri()));
    // The transport factory leaves the URI's timeout to the protocol side.
    protocol->setTimeout(kDefaultTimeoutMs);
    return protocol;
}

}  // namespace

NativeFiscalPrinter::NativeFiscalPrinter() : NativeFiscalPrinter(defaultProtocol(), false) {}

}  // namespace vestra

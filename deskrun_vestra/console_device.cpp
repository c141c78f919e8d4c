#include "deskrun_vestra/console_device.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "commands/messages/message_catalogue.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/console_main.hpp"
#include "linkwork/io_layer.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/protocol_uri.hpp"

namespace deskrun {
namespace {

constexpr std::int32_t bad_argument = 51;

std::unique_ptr<vestra::NativeFiscalPrinter> console_facade;

std::unique_ptr<vestra::NativeFiscalPrinter> make_facade(const std::string& uri) {
    auto io = vestra::getIoLayerFromString(uri);
    if (!io) throw vestra::Exception(bad_argument, "can't parse url");
    auto protocol = vestra::getProtocolFromString(uri, std::move(io));
    return std::make_unique<vestra::NativeFiscalPrinter>(std::move(protocol), false);
}

// The device's own text of its last error; only for the device's result codes (1..255): the
// device knows nothing of the driver's negative codes, so its "last error" would describe
// something else.
std::optional<std::string> device_error_text(std::int32_t code) {
    if (code < 1 || code > 255 || !console_facade) return std::nullopt;
    if (!console_facade->getProtocol().isConnected()) return std::nullopt;
    const auto answer = console_facade->getLastErrorDescription();
    if (answer.error != 0) return std::nullopt;
    return vestra::cp1251ToUtf8(answer.text);
}

}  // namespace

vestra::NativeFiscalPrinter& console_native() {
    if (!console_facade) throw std::logic_error("no device object");
    return *console_facade;
}

void exit_with_error(std::int32_t code) {
    std::string text;
    try {
        text = device_error_text(code).value_or(std::string{});
    } catch (const std::exception&) {
        // A description that cannot be read must not hide the original failure.
    }
    if (text.empty()) text = vestra::errorText(code, vestra::getLanguage());
    std::cerr << text << '\n';
    std::cout.flush();
    std::exit(exit_status_of(code));
}

int run_device_command(const console_command& row, const std::string& uri, std::uint32_t password,
                       const std::string& args, const std::string& params) {
    console_facade.reset();
    console_facade = make_facade(uri);
    console_facade->setPassword(password);
    // The HTTP server keeps reconnecting by itself instead.
    if (row.handler != cmd_run_http_api_server) {
        const auto connected = console_facade->connect();
        if (connected.error != 0) exit_with_error(connected.error);
    }
    const std::int32_t result = row.handler(args, params);
    if (result != 0) exit_with_error(result);
    return 0;
}

}  // namespace deskrun

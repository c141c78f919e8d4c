#include "deskrun_vestra/console_device.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "messages/message_catalogue.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/console_main.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "protocol/code_page.hpp"

namespace deskrun {
namespace {

// The device's own text of its last error; only for the device's result codes (1..255): the
// device knows nothing of the driver's negative codes, so its "last error" would describe
// something else.
std::optional<std::string> device_error_text(std::int32_t code) {
    if (code < 1 || code > 255 || !console_device) return std::nullopt;
    auto& native = console_device->getNative();
    if (!native.getProtocol().isConnected()) return std::nullopt;
    const auto answer = native.getLastErrorDescription();
    if (answer.error != 0) return std::nullopt;
    return vestra::cp1251ToUtf8(answer.text);
}

result_origin handler_result_origin = result_origin::last_command;

// The device's text of `code` itself (asked once per code), else the driver's.
std::optional<std::string> device_code_text(std::int32_t code) {
    if (code < 1 || code > 255 || !console_device) return std::nullopt;
    if (!console_device->getNative().getProtocol().isConnected()) return std::nullopt;
    return console_device->getErrorDescription(code);
}

}  // namespace

std::int32_t result_from(result_origin origin, std::int32_t code) {
    handler_result_origin = origin;
    return code;
}

std::unique_ptr<vestra::KorvelFiscalPrinter> console_device;

vestra::NativeFiscalPrinter& console_native() {
    if (!console_device) throw std::logic_error("no device object");
    return console_device->getNative();
}

void exit_with_error(std::int32_t code) {
    std::string text;
    try {
        switch (handler_result_origin) {
            case result_origin::last_command:
                text = device_error_text(code).value_or(std::string{});
                break;
            case result_origin::earlier_command:
                text = device_code_text(code).value_or(std::string{});
                break;
            case result_origin::console:
                break;
        }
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
    handler_result_origin = result_origin::last_command;
    console_device.reset();
    console_device = vestra::createDevice(uri);
    console_device->getNative().setPassword(password);
    // The HTTP server keeps reconnecting by itself instead.
    if (row.handler != cmd_run_http_api_server) {
        const auto connected = console_device->getNative().connect();
        if (connected.error != 0) exit_with_error(connected.error);
    }
    const std::int32_t result = row.handler(args, params);
    if (result != 0) exit_with_error(result);
    return 0;
}

}  // namespace deskrun

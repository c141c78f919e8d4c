#include "deskrun_vestra/console_device.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "commands/native_fiscal_printer.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/console_main.hpp"
#include "device/failure_text.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/message_catalogue.hpp"
#include "protocol/code_page.hpp"
#include "protocol/printer_protocol.hpp"

namespace deskrun {
namespace {

result_origin handler_result_origin = result_origin::last_command;
vestra::ResultMaker handler_result_maker = vestra::ResultMaker::driver;

// Which text describes the handler's result `code` (the rule is the device library's).
vestra::FailureText text_of(std::int32_t code) {
    if (!console_device || !console_device->getNative().getProtocol().isConnected()) {
        return vestra::FailureText::driverText;
    }
    switch (handler_result_origin) {
        case result_origin::last_command: {
            // The code is the last command's own only when it is the result the link recorded.
            const vestra::CommandResult last =
                console_device->getNative().getProtocol().lastResult();
            return vestra::failureText(
                last.code == code ? last
                                  : vestra::CommandResult{code, vestra::ResultMaker::driver});
        }
        case result_origin::earlier_command:
            return vestra::failureText({code, handler_result_maker}, true);
        case result_origin::console:
            break;
    }
    return vestra::FailureText::driverText;
}

// The device's text for `code` where the rule asks the device; empty when it cannot tell.
std::string device_text(std::int32_t code, vestra::FailureText source) {
    switch (source) {
        case vestra::FailureText::deviceLastError: {
            const auto answer = console_device->getNative().getLastErrorDescription();
            return answer.error == 0 ? vestra::cp1251ToUtf8(answer.text) : std::string{};
        }
        case vestra::FailureText::deviceCodeText:
            // Asked once per code; the driver's text when the device cannot tell.
            return console_device->getErrorDescription(code);
        case vestra::FailureText::driverText:
            break;
    }
    return {};
}

}  // namespace

std::int32_t result_from(result_origin origin, std::int32_t code, vestra::ResultMaker maker) {
    handler_result_origin = origin;
    handler_result_maker = maker;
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
        text = device_text(code, text_of(code));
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
    result_from(result_origin::last_command, 0);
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

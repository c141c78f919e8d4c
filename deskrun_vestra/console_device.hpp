#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "deskrun_vestra/console_command.hpp"
#include "protocol/command_result.hpp"

namespace vestra {
class NativeFiscalPrinter;
class KorvelFiscalPrinter;
}  // namespace vestra

namespace deskrun {

// Steps of the entry for a row that needs the device: the device from `uri`, the password, the
// connection check (not for the HTTP server command), then the handler. Answers 0 after
// success; every failure ends the process through exit_with_error.
int run_device_command(const console_command& row, const std::string& uri, std::uint32_t password,
                       const std::string& args, const std::string& params);

// Where a handler's non-zero result came from, which decides its error text (by the rule of
// device/failure_text.hpp).
enum class result_origin {
    // The row's last command: the device describes its last error when it made the code itself;
    // a code the driver made (a request too long for the frame, no answer) reads with the
    // driver's text.
    last_command,
    // The console itself (a bad argument): the driver's text; the device is not asked, as its
    // last error belongs to some earlier command.
    console,
    // A command that later ones followed (a restore that went on after a refused line, a dump
    // told to stop after a refused block): those cleared the device's last error, so the text
    // is the one of the code itself, when the device made it.
    earlier_command,
};

// Marks the handler's result as coming from `origin`, made by `maker`, and answers `code`. A
// handler run starts as last_command.
std::int32_t result_from(result_origin origin, std::int32_t code,
                         vestra::ResultMaker maker = vestra::ResultMaker::driver);

// The process-wide device object; empty until a device command made it.
extern std::unique_ptr<vestra::KorvelFiscalPrinter> console_device;

// The command facade of the process-wide device (through its reconnection check);
// std::logic_error before a device object was made.
vestra::NativeFiscalPrinter& console_native();

}  // namespace deskrun

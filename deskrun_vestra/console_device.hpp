#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "deskrun_vestra/console_command.hpp"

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

// The process-wide device object; empty until a device command made it.
extern std::unique_ptr<vestra::KorvelFiscalPrinter> console_device;

// The command facade of the process-wide device (through its reconnection check);
// std::logic_error before a device object was made.
vestra::NativeFiscalPrinter& console_native();

}  // namespace deskrun

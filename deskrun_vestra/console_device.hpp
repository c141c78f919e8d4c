#pragma once

#include <cstdint>
#include <string>

#include "deskrun_vestra/console_command.hpp"

namespace deskrun {

// Steps of the entry for a row that needs the device: the device object from `uri`, the
// password, the connection check, then the handler. Answers 0 after success; every failure
// ends the process through exit_with_error.
int run_device_command(const console_command& row, const std::string& uri, std::uint32_t password,
                       const std::string& args, const std::string& params);

}  // namespace deskrun

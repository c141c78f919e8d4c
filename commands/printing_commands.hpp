#pragma once

// Printing: commands that drive the device's printer and beeper outside a receipt's content.

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

using BeepCommand = TemplatePasswordCommand<0x13, BaseOperatorNumberResponse>;

}  // namespace vestra

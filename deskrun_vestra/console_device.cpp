#include "deskrun_vestra/console_device.hpp"

#include <cstdlib>
#include <iostream>

#include "commands/messages/message_catalogue.hpp"
#include "deskrun_vestra/console_main.hpp"

namespace deskrun {

namespace {
constexpr std::int32_t not_supported = -12;
}

void exit_with_error(std::int32_t code) {
    std::cerr << vestra::errorText(code, vestra::getLanguage()) << '\n';
    std::cout.flush();
    std::exit(exit_status_of(code));
}

int run_device_command(const console_command&, const std::string&, std::uint32_t,
                       const std::string&, const std::string&) {
    // The device object is not available to the console yet.
    exit_with_error(not_supported);
}

}  // namespace deskrun

/*
 * Supplies the console's fallback address, URI and password from the driver's settings, plus a
 * displayable form of that password.
 */
#include "deskrun_vestra/console_settings.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "commands/default_settings.hpp"

namespace deskrun {

std::string default_device_address() { return vestra::settings::deviceAddress(); }

std::string default_connection_uri() {
    return fmt::format("tcp://{}:7778?timeout=3000", default_device_address());
}

std::uint32_t default_operator_password() { return vestra::settings::sysAdminPassword(); }

std::string shown_default_operator_password() {
    std::uint32_t value = 0;
    const char* text = std::getenv(vestra::settings::kSysAdminPasswordVar);
    // The mask depends on the variable parsing: a text that is set but does not parse shows the
    // built-in number.
    if (text != nullptr && vestra::settings::parsePasswordSetting(text, value)) return "********";
    return std::to_string(vestra::settings::kDefaultSysAdminPassword);
}

}  // namespace deskrun

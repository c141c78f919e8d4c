#pragma once

#include <cstdint>
#include <string>

// Built-in defaults of the console: used when neither an option nor VESTRA_CT_URL /
// VESTRA_CT_PASSWORD gives a value. The device address and the password are the driver's
// settings (commands/default_settings.hpp: VESTRA_DEVICE_ADDRESS, VESTRA_ADMIN_PASSWORD).
namespace deskrun {

inline constexpr std::uint32_t default_command_timeout_ms = 15000;
inline constexpr std::uint32_t default_serial_baudrate = 4800;

// "tcp://" + the default device address + ":7778?timeout=3000".
std::string default_connection_uri();
std::string default_device_address();

// The device's default system administrator password.
std::uint32_t default_operator_password();

// The password as the usage text may show it: the built-in factory value as it stands, a mask
// when the value was set from the environment (it is then a site's own secret).
std::string shown_default_operator_password();

}  // namespace deskrun

#pragma once

#include <cstdint>
#include <string>

namespace vestra::settings {

// Built-in defaults of the values that must not be fixed in code: the device's factory
// passwords and its default network address. Each can be replaced for the whole process through
// the environment variable named beside it; a value that cannot be used there is reported in the
// log (never echoed, since it may be a secret) and the default below stays in force.

// VESTRA_OPERATOR_PASSWORD: the first operator's factory password.
inline constexpr std::uint32_t kDefaultOperatorPassword = 1;
// VESTRA_ADMIN_PASSWORD: the system administrator's factory password.
inline constexpr std::uint32_t kDefaultSysAdminPassword = 30;
// VESTRA_TAX_PASSWORD: the tax inspector's factory password.
inline constexpr std::uint32_t kDefaultTaxPassword = 0;
// VESTRA_DEVICE_ADDRESS: the device's factory network address (host only, no port).
inline constexpr const char* kDefaultDeviceAddress = "192.168.137.111";
// VESTRA_OFD_ADDRESS: the OFD server a new classic interface names (host only, no port).
inline constexpr const char* kDefaultOfdServerAddress = "127.0.0.1";

inline constexpr const char* kOperatorPasswordVar = "VESTRA_OPERATOR_PASSWORD";
inline constexpr const char* kSysAdminPasswordVar = "VESTRA_ADMIN_PASSWORD";
inline constexpr const char* kTaxPasswordVar = "VESTRA_TAX_PASSWORD";
inline constexpr const char* kDeviceAddressVar = "VESTRA_DEVICE_ADDRESS";
inline constexpr const char* kOfdServerAddressVar = "VESTRA_OFD_ADDRESS";

// VESTRA_OFD_HOST: the OFD server's host until the device's own setting is read; this host's name
// (gethostname) when unset.
inline constexpr const char* kOfdHostVar = "VESTRA_OFD_HOST";
// VESTRA_OFD_PORT: the OFD server's TCP port until the device's own setting is read.
inline constexpr std::uint16_t kDefaultOfdPort = 8080;
inline constexpr const char* kOfdPortVar = "VESTRA_OFD_PORT";

// VESTRA_DEFAULT_LINK_URI: the connection URI of the built-in link of a device object made
// without one (the device object a classic interface holds until Connect makes one from its
// ConnectionURI). Nothing opens that link.
inline constexpr const char* kDefaultLinkUri = "serial://COM1?timeout=30000&baudrate=115200";
inline constexpr const char* kDefaultLinkUriVar = "VESTRA_DEFAULT_LINK_URI";

// Read from the environment on every call, so a test may change a variable between two objects.
std::uint32_t operatorPassword();
std::uint32_t sysAdminPassword();
std::uint32_t taxPassword();
std::string deviceAddress();
std::string ofdServerAddress();
std::string ofdHost();
std::uint16_t ofdPort();
std::string defaultLinkUri();

// A password text as the settings accept it: decimal digits only, at most 32 bits.
bool parsePasswordSetting(const char* text, std::uint32_t& value);

}  // namespace vestra::settings

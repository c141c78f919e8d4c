#include "deskrun_vestra/console_settings.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "deskrun_vestra/console_options.hpp"

namespace deskrun {
namespace {

// Factory values of the built-in defaults.
constexpr const char* builtin_device_address = "192.168.1.10";
constexpr std::uint32_t builtin_operator_password = 1111;

constexpr const char* device_address_environment = "VESTRA_DEFAULT_DEVICE_ADDRESS";
constexpr const char* operator_password_environment = "VESTRA_DEFAULT_ADMIN_PASSWORD";

std::optional<std::uint32_t> password_from_environment() {
    const char* value = std::getenv(operator_password_environment);
    if (value == nullptr) return std::nullopt;
    return parse_password(value);
}

}  // namespace

std::string default_device_address() {
    const char* value = std::getenv(device_address_environment);
    return value != nullptr && *value != '\0' ? value : builtin_device_address;
}

std::string default_connection_uri() {
    return fmt::format("tcp://{}:7778?timeout=3000", default_device_address());
}

std::uint32_t default_operator_password() {
    return password_from_environment().value_or(builtin_operator_password);
}

std::string shown_default_operator_password() {
    if (password_from_environment()) return "********";
    return std::to_string(builtin_operator_password);
}

}  // namespace deskrun

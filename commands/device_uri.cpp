/*
 * Forwards to the two-argument overload, asking the settings for the fallback address on each
 * call.
 */
#include "commands/device_uri.hpp"

#include "commands/default_settings.hpp"

namespace vestra {

std::pair<std::string, std::uint16_t> getUriHostPort(const std::string& uri) {
    return getUriHostPort(uri, settings::deviceAddress());
}

}  // namespace vestra

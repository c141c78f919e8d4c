/*
 * Supplies the process-wide defaults for passwords, addresses, the OFD port and the link URI. Each
 * getter reads its environment variable, checks the text and returns either that value or the
 * built-in one. An unset variable falls back silently, whereas one that is set but unusable,
 * including an empty one, is also logged by name.
 */
#include "commands/default_settings.hpp"

#include <spdlog/logger.h>
#include <unistd.h>

#include <array>
#include <boost/url/url.hpp>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "linkwork/logger.hpp"
#include "protocol/protocol_uri.hpp"

namespace vestra::settings {

namespace {

void reportUnusable(const char* variable) {
    // The logger is fetched once, at the first report, and kept for later ones.
    static const auto logger = linkwork::getLogger("vestra::settings");
    logger->warn("{} is not a usable value, the built-in default stays in force", variable);
}

std::uint32_t passwordSetting(const char* variable, std::uint32_t fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr) return fallback;
    std::uint32_t value = 0;
    if (!parsePasswordSetting(text, value)) {
        reportUnusable(variable);
        return fallback;
    }
    return value;
}

}  // namespace

bool parsePasswordSetting(const char* text, std::uint32_t& value) {
    if (text == nullptr) return false;
    const char* end = text + std::strlen(text);
    if (text == end) return false;
    // Parsing into 64 bits lets 4294967296 be read and then refused by the range test below. A
    // number too large even for 64 bits is refused through ec.
    std::uint64_t wide = 0;
    const auto [stop, ec] = std::from_chars(text, end, wide, 10);
    // Requiring stop to reach the end refuses trailing characters such as "30x". Leading blanks
    // and signs fail too, because from_chars does not skip them for an unsigned type.
    if (ec != std::errc() || stop != end || wide > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    // Written only on success, so the caller's variable is untouched when false is returned.
    value = static_cast<std::uint32_t>(wide);
    return true;
}

std::uint32_t operatorPassword() {
    return passwordSetting(kOperatorPasswordVar, kDefaultOperatorPassword);
}

std::uint32_t sysAdminPassword() {
    return passwordSetting(kSysAdminPasswordVar, kDefaultSysAdminPassword);
}

std::uint32_t taxPassword() { return passwordSetting(kTaxPasswordVar, kDefaultTaxPassword); }

namespace {

std::string hostSetting(const char* variable, const char* fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr) return fallback;
    const std::string value(text);
    // A host name or address only: anything that could reshape the URI built around it is refused.
    const bool usable =
        !value.empty() && value.find_first_of("/?#@:[] \t\r\n") == std::string::npos;
    if (!usable) {
        reportUnusable(variable);
        return fallback;
    }
    return value;
}

}  // namespace

std::string deviceAddress() { return hostSetting(kDeviceAddressVar, kDefaultDeviceAddress); }

std::string ofdServerAddress() {
    return hostSetting(kOfdServerAddressVar, kDefaultOfdServerAddress);
}

std::string ofdHost() {
    if (const char* text = std::getenv(kOfdHostVar); text != nullptr) {
        // The OFD host is never pasted into a URI, but an IPv6 literal stays allowed here.
        const std::string value(text);
        if (!value.empty() && value.find_first_of("/?#@[] \t\r\n") == std::string::npos) {
            return value;
        }
        // An unusable value does not end the function: it goes on to this machine's own name, as
        // if the variable were unset.
        reportUnusable(kOfdHostVar);
    }
    // The array starts zeroed and gethostname is given one byte less than its size, so the last
    // byte stays zero and the name is terminated even when it is cut.
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) return "localhost";
    return name.data();
}

std::uint16_t ofdPort() {
    const char* text = std::getenv(kOfdPortVar);
    if (text == nullptr) return kDefaultOfdPort;
    std::uint32_t value = 0;
    // Reuses the digits-only parser, then narrows the range to 1 to 65535, so the cast below loses
    // nothing.
    if (!parsePasswordSetting(text, value) || value == 0 || value > 65535) {
        reportUnusable(kOfdPortVar);
        return kDefaultOfdPort;
    }
    return static_cast<std::uint16_t>(value);
}

std::string defaultLinkUri() {
    const char* text = std::getenv(kDefaultLinkUriVar);
    if (text == nullptr) return kDefaultLinkUri;
    // Parsing serves only as a check; the text itself is returned unchanged.
    if (!parseConnectUri(text)) {
        reportUnusable(kDefaultLinkUriVar);
        return kDefaultLinkUri;
    }
    return text;
}

}  // namespace vestra::settings

/*
 * Reads the firmware service's host, port, key and IV from environment variables, with a built-in
 * default for each. An unset variable gives the default silently; a set but unusable one gives it
 * after a warning, and is never used in part. Nothing is cached, so each call reads the
 * environment again.
 */
#include "device/firmware/firmware_settings.hpp"

#include <spdlog/logger.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "linkwork/logger.hpp"

namespace vestra::settings {

namespace {

void reportUnusable(const char* variable) {
    static const auto logger = linkwork::getLogger("vestra::settings");
    logger->warn("{} is not a usable value, the built-in default stays in force", variable);
}

// Gives -1 for a character that is no hexadecimal digit, so that a caller can tell it from the
// digit 0.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::array<std::uint8_t, 16> bytesSetting(const char* variable,
                                          const std::array<std::uint8_t, 16>& fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr) return fallback;
    std::array<std::uint8_t, 16> value{};
    // Checked before the loop, which indexes up to character 31 and relies on the text being that
    // long.
    bool usable = std::strlen(text) == 2 * value.size();
    for (std::size_t i = 0; usable && i < value.size(); ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        usable = high >= 0 && low >= 0;
        // The first digit is the high half: "3C" gives 3 << 4 | 12, which is 60.
        value[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (!usable) {
        reportUnusable(variable);
        return fallback;
    }
    return value;
}

}  // namespace

std::string firmwareHost() {
    const char* text = std::getenv(kFirmwareHostVar);
    if (text == nullptr) return kDefaultFirmwareHost;
    const std::string value(text);
    // A host name or address only: anything that could reshape the URI built around it is refused.
    if (value.empty() || value.find_first_of("/?#@:[] \t\r\n&=") != std::string::npos) {
        reportUnusable(kFirmwareHostVar);
        return kDefaultFirmwareHost;
    }
    return value;
}

std::uint16_t firmwarePort() {
    const char* text = std::getenv(kFirmwarePortVar);
    if (text == nullptr) return kDefaultFirmwarePort;
    const char* end = text + std::strlen(text);
    unsigned value = 0;
    const auto [stop, ec] = std::from_chars(text, end, value, 10);
    // from_chars stops without an error at the first non-digit, so "80x" parses as 80 and only the
    // stop != end test refuses it.
    if (text == end || ec != std::errc() || stop != end || value == 0 || value > 65535) {
        reportUnusable(kFirmwarePortVar);
        return kDefaultFirmwarePort;
    }
    return static_cast<std::uint16_t>(value);
}

std::array<std::uint8_t, 16> firmwareKey() {
    return bytesSetting(kFirmwareKeyVar, kDefaultFirmwareKey);
}

std::array<std::uint8_t, 16> firmwareIv() {
    return bytesSetting(kFirmwareIvVar, kDefaultFirmwareIv);
}

}  // namespace vestra::settings

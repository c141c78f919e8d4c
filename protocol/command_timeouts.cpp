/*
 * Turns the VESTRA_CMD_TIMEOUTS text into a map from command code to milliseconds. The environment
 * reader passes the raw value to the parser, which trims it, splits it at commas and reads each
 * item's two numbers through one shared digit reader. A single bad item discards the whole list,
 * and the environment reader then returns an empty map.
 */
#include "protocol/command_timeouts.hpp"

#include <spdlog/logger.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "protocol/free_function_logger.hpp"

namespace vestra {

namespace {

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    }
    // The base check also refuses letters in decimal: 'A' gives 10, which is not below 10, so the
    // result is -1.
    return v < base ? v : -1;
}

// An unsigned 32-bit number read the way the C library reads one (leading blanks, an optional
// plus sign and, in base 16, an optional 0x; reading stops at the first non-digit), except that
// a minus sign is refused instead of wrapping into a huge value.
std::optional<std::uint32_t> parseUnsigned32(std::string_view text, int base) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    // The prefix is skipped only when a hex digit follows it. In a bare "0x" the 0 is read as the
    // number and the x ends it.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X') && digitValue(text[i + 2], 16) >= 0) {
        i += 2;
    }
    std::uint64_t value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0) {
            break;
        }
        any = true;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        // Checked after each digit, so the value is below 2^32 before the next multiplication and
        // the 64-bit arithmetic cannot overflow.
        if (value > 0xFFFFFFFFull) {
            return std::nullopt;
        }
    }
    if (!any) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The parts are views into `text`, so its characters must outlive them. Empty parts are kept, and
// even empty text gives one part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

}  // namespace

std::string trim(std::string_view text) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    return std::string(text);
}

std::optional<CommandTimeouts> parseCommandsTimeouts(std::string_view text) {
    const std::string trimmed = trim(text);
    CommandTimeouts result;
    if (trimmed.empty()) {
        return result;
    }
    std::vector<std::string_view> items = split(trimmed, ',');
    // Only one empty item is dropped: "0A:5,," still holds an empty item, which has no colon and
    // fails the list.
    if (items.back().empty()) {
        items.pop_back();  // one comma at the very end adds no item
    }
    for (std::string_view item : items) {
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view timeoutPart = item.substr(colon + 1);
        // A second colon ends the number, so "0A:30000:7" gives 30000; without one, find returns
        // npos and the whole rest is kept.
        timeoutPart = timeoutPart.substr(0, timeoutPart.find(':'));
        const auto code = parseUnsigned32(item.substr(0, colon), 16);
        const auto timeout = parseUnsigned32(timeoutPart, 10);
        // A code above 16 bits names no command: cut, it would set another command's timeout.
        if (!code || *code > 0xFFFF || !timeout) {
            return std::nullopt;
        }
        // A code listed twice keeps its last timeout.
        result[static_cast<std::uint16_t>(*code)] = static_cast<std::int64_t>(*timeout);
    }
    return result;
}

CommandTimeouts getCommandsTimeoutsFromENV() {
    static const auto logger = makeFreeFunctionLogger("vestra::getCommandsTimeoutsFromENV");
    applyFreeFunctionLevel(*logger);
    const char* value = std::getenv("VESTRA_CMD_TIMEOUTS");
    if (value == nullptr) {
        return {};
    }
    auto parsed = parseCommandsTimeouts(value);
    if (!parsed) {
        logger->error(
            "invalid VESTRA_CMD_TIMEOUTS format (0A:30000,0B:15000,FF45:333444), using protocol "
            "timeout for all commands");
        return {};
    }
    // The move is needed because `*parsed` is not a plain local, so returning it would copy the
    // map.
    return std::move(*parsed);
}

}  // namespace vestra

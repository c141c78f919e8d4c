/*
 * Gathers digits in one pass from left to right and decides on the result after the last one, so
 * trailing text is ignored.
 */
#include "linkwork/number_text.hpp"

#include <cctype>

namespace linkwork {

std::optional<std::uint64_t> parseUnsignedDecimal(std::string_view text, std::uint64_t max) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    std::uint64_t value = 0;
    bool anyDigit = false;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        anyDigit = true;
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tested before multiplying. With max 255, 25 followed by 5 passes (250 / 10 is 25), while
        // 25 followed by 6 is refused (249 / 10 is 24).
        if (value > (max - digit) / 10) {
            overflow = true;
        } else {
            value = value * 10 + digit;
        }
    }
    if (!anyDigit || overflow) return std::nullopt;
    return value;
}

}  // namespace linkwork

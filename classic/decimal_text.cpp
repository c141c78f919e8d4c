#include "classic/decimal_text.hpp"

#include <cctype>
#include <limits>
#include <stdexcept>

namespace vestra {

std::int32_t parseDecimalInt32(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) != 0) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t firstDigit = pos;
    // Wide enough to hold any 32-bit value and to see an overflow one digit later.
    std::int64_t magnitude = 0;
    bool tooLarge = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (!tooLarge) {
            magnitude = magnitude * 10 + (text[pos] - '0');
            tooLarge = magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        }
        ++pos;
    }
    if (pos == firstDigit) throw std::invalid_argument("invalid stoi argument");
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (tooLarge || value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
        throw std::out_of_range("stoi argument out of range");
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace vestra

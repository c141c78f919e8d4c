/*
 * Parses decimal numbers by hand, in a signed 32-bit form that tolerates trailing characters and
 * an unsigned 64-bit form that refuses them. Both skip white space, note a sign and walk the whole
 * digit run while watching for overflow. Errors are decided only after the run ends, so a missing
 * digit is told apart from a number that is too large.
 */
#include "classic/decimal_text.hpp"

#include <cctype>
#include <limits>
#include <stdexcept>

#include "protocol/value_ranges.hpp"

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
            // The bound is 2147483648, since that magnitude is still valid after a minus sign;
            // without one, the range check below refuses it. Once the bound is passed,
            // accumulation stops, so a long run of digits cannot overflow magnitude.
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

std::uint64_t parseDecimalUint64(std::string_view text, std::uint64_t max, std::string_view name) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) != 0) ++pos;
    const bool sign = pos < text.size() && (text[pos] == '+' || text[pos] == '-');
    const std::size_t firstDigit = sign ? pos + 1 : pos;
    std::size_t end = firstDigit;
    std::uint64_t value = 0;
    bool tooLarge = false;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        const auto digit = static_cast<std::uint64_t>(text[end] - '0');
        // Tested before multiplying, because unsigned arithmetic wraps silently:
        // 1844674407370955161 can take a further 5 but not a 6.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) tooLarge = true;
        if (!tooLarge) value = value * 10 + digit;
        ++end;
    }
    if (sign) throwInvalidProperty(name);
    if (end == firstDigit) throw std::invalid_argument("invalid stoull argument");
    if (end != text.size() || tooLarge || value > max) throwInvalidProperty(name);
    return value;
}

}  // namespace vestra

/*
 * Guards numbers on their way into device fields: a value in range comes back unchanged or
 * converted, and one out of range ends in throwInvalidProperty().
 */
#include "protocol/value_ranges.hpp"

#include <cmath>
#include <string>

#include "messages/format_message.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

void throwInvalidProperty(std::string_view name) {
    throw OutOfRangeException(formatMessage(10, getLanguage(), name));
}

double checkRange(double value, double min, double max, std::string_view name) {
    // Comparisons with NaN are false, so negating the in-range test sends a NaN to the throw.
    if (!(min <= value && value <= max)) {
        throwInvalidProperty(name);
    }
    return value;
}

std::int64_t checkIntegerRange(std::int64_t value, std::int64_t min, std::int64_t max,
                               std::string_view name) {
    if (value < min || value > max) {
        throwInvalidProperty(name);
    }
    return value;
}

std::uint64_t checkAmount40(std::uint64_t amount, std::string_view name) {
    if (amount > kMaxAmount40) {
        throwInvalidProperty(name);
    }
    return amount;
}

std::uint64_t amount40FromMajorUnits(double value, std::string_view name) {
    // Rounding absorbs binary fractions: 0.29 times 100 is just below 29 and would be cut to 28.
    // The limit, under 2^53, is exact as a double.
    const double minor = std::round(value * 100.0);
    // Compared as a double first: converting a negative or too large double to an integer
    // is undefined.
    if (!(minor >= 0.0 && minor <= static_cast<double>(kMaxAmount40))) {
        throwInvalidProperty(name);
    }
    return checkAmount40(static_cast<std::uint64_t>(minor), name);
}

}  // namespace vestra

/*
 * Holds property values to the ranges of device fields and returns them, narrowed or scaled where
 * needed, or throws with the property's name. The cell-based checks judge the effective value,
 * which may be the initial one; the others take a value already read.
 */
#include "classic/range_checks.hpp"

#include <cmath>

namespace vestra {
namespace {

constexpr std::uint64_t kLargestAmount10Digits = 9'999'999'999ULL;
constexpr double kLargestMillionths = 999999.999999;

}  // namespace

std::uint8_t asUint8(const PropertyCell<std::int32_t>& cell) {
    const std::int32_t value = cell.get();
    if (value < 0 || value > 0xFF) throwOutOfRange(cell.name());
    return static_cast<std::uint8_t>(value);
}

std::uint16_t asUint16(const PropertyCell<std::int32_t>& cell) {
    const std::int32_t value = cell.get();
    if (value < 0 || value > 0xFFFF) throwOutOfRange(cell.name());
    return static_cast<std::uint16_t>(value);
}

std::int32_t checkDigit(std::int32_t value, std::string_view name) {
    // The cast folds both bounds into one comparison: -1 becomes 4294967295 and fails.
    if (static_cast<std::uint32_t>(value) > 9) throwOutOfRange(name);
    return value;
}

std::int64_t checkAmount10Digits(std::int64_t value, std::string_view name) {
    if (static_cast<std::uint64_t>(value) > kLargestAmount10Digits) throwOutOfRange(name);
    return value;
}

std::int64_t checkPropertyAmount40(std::int64_t value, std::string_view name) {
    if (value < 0) throwOutOfRange(name);
    return static_cast<std::int64_t>(checkAmount40(static_cast<std::uint64_t>(value), name));
}

std::uint64_t checkMillionths(double value, std::string_view name) {
    const double checked = checkRange(value, 0.0, kLargestMillionths, name);
    // Rounds because a product can land just below its whole number, where a bare cast would lose
    // one millionth; 1.5 gives 1500000.
    return static_cast<std::uint64_t>(
        std::llround(checked * static_cast<double>(kMillionthsPerUnit)));
}

}  // namespace vestra

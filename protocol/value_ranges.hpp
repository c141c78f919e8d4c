#pragma once

// Range checks shared by everything that turns a caller's numbers into device fields (the
// document engine's builders, the classic interface). Each answers the value when it is in
// range; otherwise it throws OutOfRangeException (-9) whose text is the catalogue's "Invalid
// property {}" in the process language, with `name` in place of {}.

#include <cstdint>
#include <string_view>

namespace vestra {

// The largest amount a 5-byte device field holds.
inline constexpr std::uint64_t kMaxAmount40 = 0xFFFFFFFFFFULL;

// min <= value <= max; a NaN is out of every range.
double checkRange(double value, double min, double max, std::string_view name);

// The same for whole numbers.
std::int64_t checkIntegerRange(std::int64_t value, std::int64_t min, std::int64_t max,
                               std::string_view name);

// amount <= kMaxAmount40.
std::uint64_t checkAmount40(std::uint64_t amount, std::string_view name);

// A money value in major units (roubles) as minor units (kopecks): times 100, rounded half away
// from zero, then through checkAmount40. Negative, NaN and infinite values fail the check, as a
// negative amount taken as an unsigned number would.
std::uint64_t amount40FromMajorUnits(double value, std::string_view name);

// The "Invalid property {}" exception for `name`, for checks of other shapes.
[[noreturn]] void throwInvalidProperty(std::string_view name);

}  // namespace vestra

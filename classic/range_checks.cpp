#include "classic/range_checks.hpp"

#include "commands/messages/format_message.hpp"
#include "commands/messages/message_catalogue.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

constexpr std::int32_t kInvalidPropertyMessage = 10;
constexpr std::uint64_t kLargestAmount40 = 0xFF'FFFF'FFFFULL;
constexpr std::uint64_t kLargestAmount10Digits = 9'999'999'999ULL;

}  // namespace

void throwOutOfRange(std::string_view name) {
    throw OutOfRangeException(formatMessage(kInvalidPropertyMessage, getLanguage(), name));
}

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
    if (static_cast<std::uint32_t>(value) > 9) throwOutOfRange(name);
    return value;
}

std::int64_t checkAmount10Digits(std::int64_t value, std::string_view name) {
    if (static_cast<std::uint64_t>(value) > kLargestAmount10Digits) throwOutOfRange(name);
    return value;
}

std::int64_t checkAmount40(std::int64_t value, std::string_view name) {
    if (static_cast<std::uint64_t>(value) > kLargestAmount40) throwOutOfRange(name);
    return value;
}

double checkRange(double value, double min, double max, std::string_view name) {
    if (!(value >= min && value <= max)) throwOutOfRange(name);
    return value;
}

}  // namespace vestra

/*
 * Splits a dotted address into wide signed numbers, then narrows each to the width the device
 * takes. The parser leaves -1 in a component the text does not reach, and the narrowing functions
 * turn a negative number into their type's maximum through one shared template. The device's own
 * ranges are checked only in that second step, so an address that parses may still be refused
 * there.
 */
#include "deskrun_vestra/table_address.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "deskrun_vestra/handler_support.hpp"
#include "device/table_backup.hpp"

namespace deskrun {
namespace {

// An absent number is the largest the device takes.
template <class Number, class Check>
Number device_number(std::int64_t value, Check check) {
    // Tested before the cast: -1 cast to 32 bits would reach the check as 4294967295.
    if (value < 0) return std::numeric_limits<Number>::max();
    return check(static_cast<std::uint32_t>(value));
}

}  // namespace

table_address parse_table_spec(std::string_view text) {
    table_address address;
    if (text.empty() || text.front() == '-') return address;
    constexpr std::array<const char*, 3> bad_component{"bad table number", "bad row number",
                                                       "bad field number"};
    std::array<std::int64_t*, 3> targets{&address.table, &address.row, &address.field};
    std::size_t start = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // "5.7" stores table 5, moves start to 2, stores row 7 and returns with field still -1.
        const std::size_t dot = text.find('.', start);
        const std::string_view component = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::size_t consumed = 0;
        const std::uint32_t number = stoul_argument(component, &consumed);
        if (consumed != component.size()) throw std::invalid_argument(bad_component[i]);
        *targets[i] = number;
        if (dot == std::string_view::npos) return address;
        start = dot + 1;
    }
    throw std::invalid_argument("bad read table format");
}

std::uint8_t device_table_number(std::int64_t table) {
    return device_number<std::uint8_t>(table, vestra::deviceTableNumber);
}

std::uint16_t device_row_number(std::int64_t row) {
    return device_number<std::uint16_t>(row, vestra::deviceRowNumber);
}

std::uint8_t device_field_number(std::int64_t field) {
    return device_number<std::uint8_t>(field, vestra::deviceFieldNumber);
}

}  // namespace deskrun

#pragma once

#include <cstdint>
#include <string_view>

// Dotted table addresses "table[.row[.field]]", also used for other dotted number arguments.
namespace deskrun {

// Each number -1 when absent, else 0 to 4294967295 as given.
struct table_address {
    std::int64_t table = -1;
    std::int64_t row = -1;
    std::int64_t field = -1;
};

// An empty text, or one starting with "-", has all three absent. Each component reads as an
// unsigned 32-bit decimal number (std::invalid_argument "invalid stoul argument" without digits,
// std::out_of_range "stoul argument out of range" above 4294967295); characters left after a
// number throw std::invalid_argument "bad table number", "bad row number" or "bad field number",
// and a fourth component "bad read table format".
table_address parse_table_spec(std::string_view text);

// The numbers as the device takes them: an absent table is 255, an absent row 65535, an absent
// field 255. A number beyond what the device takes (table or field above 255, row above 65535)
// throws vestra::OutOfRangeException (-9) "Invalid property table" (row, field) in the current
// language, instead of reaching the device cut to its low bits.
std::uint8_t device_table_number(std::int64_t table);
std::uint16_t device_row_number(std::int64_t row);
std::uint8_t device_field_number(std::int64_t field);

}  // namespace deskrun

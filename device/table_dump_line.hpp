#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One line of a table dump: one field of one row,
//   table,row,field,size,type,min,max,'name','value'
// without escaping. The console's dump and the classic interface's table file share this line;
// each writes a header line of its own first. Lines that are empty or do not begin with a digit
// carry nothing.
namespace vestra {

struct dump_field {
    std::uint8_t table = 0;
    std::uint16_t row = 0;
    std::uint8_t field = 0;
    std::uint8_t size = 0;
    std::uint8_t type = 0;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::string name;
    std::string value;
};

// One dump line, without its line end.
std::string format_dump_line(const dump_field& field);

// Why a field cannot be written as a dump line that reads back the same (a line feed in the name
// or the value, an apostrophe in the name); nullopt when it can.
std::optional<std::string> dump_line_problem(const dump_field& field);

// An unsigned 32-bit decimal number at the start of a text, read as the C library's strtoul
// reads it: leading white space and a sign are accepted, reading stops at the first non-digit,
// a negative number wraps modulo 2^32.
struct parsed_number {
    enum status_kind { ok, no_digits, out_of_range };
    status_kind status = no_digits;
    std::uint32_t value = 0;
    std::size_t consumed = 0;  // characters read, white space and sign included
};
parsed_number parse_unsigned32(std::string_view text);

// A line read back: the numbers as given (each read by parse_unsigned32), the name and the value
// up to the last apostrophe of the line, which may hold apostrophes itself.
struct parsed_dump_line {
    enum kind_type { skipped, invalid, entry };
    kind_type kind = skipped;
    std::uint32_t table = 0;
    std::uint32_t row = 0;
    std::uint32_t field = 0;
    std::string name;
    std::string value;
};

parsed_dump_line parse_dump_line(std::string_view line);

}  // namespace vestra

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text format of a table dump: one field of one row per line,
//   table,row,field,size,type,min,max,'name','value'
// without escaping; a full dump starts with the header line. Lines that are empty or do not
// begin with a digit (the header, comments) carry nothing.
namespace deskrun {

inline constexpr std::string_view table_dump_header =
    "// table,row,field,size,type,min,max,'name','value'";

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

// A line read back: the numbers as given (each an unsigned 32-bit decimal number, leading white
// space and a sign accepted, reading up to the first non-digit), the name and the value up to
// the last apostrophe of the line, which may hold apostrophes itself.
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

}  // namespace deskrun

// Table dump lines and dotted table addresses from outside text: the line parser never reads
// outside the line, a line it takes gives back its value exactly as a dump line carried it, and
// the address parser only ever throws its own two kinds.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "deskrun_vestra/table_address.hpp"
#include "deskrun_vestra/table_dump.hpp"
#include "fuzz/fuzz_environment.hpp"

using vestra_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so the sanitizer sees any step past the line's end.
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto parsed = deskrun::parse_dump_line(line);
    if (parsed.kind == deskrun::parsed_dump_line::entry) {
        require(line.find(parsed.value) != std::string::npos, "value is not part of the line");
        require(parsed.name.find('\'') == std::string::npos, "name holds an apostrophe");
        // Written again with the numbers read, the line reads back to the same value.
        deskrun::dump_field field;
        field.table = static_cast<std::uint8_t>(parsed.table);
        field.row = static_cast<std::uint16_t>(parsed.row);
        field.field = static_cast<std::uint8_t>(parsed.field);
        field.name = parsed.name;
        field.value = parsed.value;
        const auto again = deskrun::parse_dump_line(deskrun::format_dump_line(field));
        require(again.kind == deskrun::parsed_dump_line::entry, "written line does not parse");
        require(again.value == parsed.value, "value changed on the way back");
    }
    try {
        const auto address = deskrun::parse_table_spec(line);
        require(address.table >= -1 && address.row >= -1 && address.field >= -1,
                "address number below -1");
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}

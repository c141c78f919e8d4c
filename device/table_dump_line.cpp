/*
 * Writes and reads the text form of one table field. Nothing is escaped, so dump_line_problem has
 * to be asked before format_dump_line if the line is to be read back. parse_dump_line splits at
 * commas and apostrophes, and uses parse_unsigned32 for the seven leading numbers.
 */
#include "device/table_dump_line.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>

namespace vestra {
namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// The one-byte numbers come out as decimals, not characters, because fmt treats unsigned char as
// an integer.
std::string format_dump_line(const dump_field& f) {
    return fmt::format("{},{},{},{},{},{},{},'{}','{}'", f.table, f.row, f.field, f.size, f.type,
                       f.min, f.max, f.name, f.value);
}

// An apostrophe in the value is no problem, since the parser ends the value at the last one in the
// line; the name ends at the first one after its opening.
std::optional<std::string> dump_line_problem(const dump_field& f) {
    if (f.value.find('\n') != std::string::npos) return "the value holds a line feed";
    if (f.name.find('\n') != std::string::npos) return "the field name holds a line feed";
    if (f.name.find('\'') != std::string::npos) return "the field name holds an apostrophe";
    return std::nullopt;
}

parsed_number parse_unsigned32(std::string_view text) {
    parsed_number number;
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t magnitude = 0;
    const std::size_t first = i;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Adding stops at the first overflow, so the 64-bit magnitude cannot wrap back into range,
        // while the loop still consumes the remaining digits.
        if (!overflow) magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        overflow = overflow || magnitude > max;
    }
    // Without a digit `consumed` stays 0, even if white space or a sign was passed.
    if (i == first) return number;
    number.consumed = i;
    if (overflow) {
        number.status = parsed_number::out_of_range;
        return number;
    }
    const auto value = static_cast<std::uint32_t>(magnitude);
    number.status = parsed_number::ok;
    // "-1" becomes 4294967295.
    number.value = negative ? static_cast<std::uint32_t>(0u - value) : value;
    return number;
}

parsed_dump_line parse_dump_line(std::string_view line) {
    parsed_dump_line parsed;
    if (line.empty() || line.front() < '0' || line.front() > '9') return parsed;
    // Set ahead of the checks, so each early return below reports an invalid line with its other
    // members still at their defaults.
    parsed.kind = parsed_dump_line::invalid;

    // Seven numbers, each ended by a comma; size, type, minimum and maximum are checked only.
    std::array<std::uint32_t, 7> numbers{};
    std::size_t start = 0;
    for (auto& number : numbers) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) return parsed;
        const auto read = parse_unsigned32(line.substr(start, comma - start));
        // A negative minimum such as -5 passes, as it wraps instead of failing.
        if (read.status != parsed_number::ok) return parsed;
        number = read.value;
        start = comma + 1;
    }

    // 'name','value': the name ends at its next apostrophe, the value at the line's last one.
    if (start >= line.size() || line[start] != '\'') return parsed;
    const std::size_t name_end = line.find('\'', start + 1);
    if (name_end == std::string_view::npos) return parsed;
    const std::size_t value_start = line.find('\'', name_end + 1);
    if (value_start == std::string_view::npos) return parsed;
    const std::size_t value_end = line.rfind('\'');
    // Equal positions mean the value's opening apostrophe is also the last one, so nothing closes
    // it. An empty value passes, its end being one past its start.
    if (value_end <= value_start) return parsed;

    parsed.kind = parsed_dump_line::entry;
    parsed.table = numbers[0];
    parsed.row = numbers[1];
    parsed.field = numbers[2];
    parsed.name = std::string{line.substr(start + 1, name_end - start - 1)};
    // For 'Name','it's' the value is it's.
    parsed.value = std::string{line.substr(value_start + 1, value_end - value_start - 1)};
    return parsed;
}

}  // namespace vestra

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// Device answers as ordered key/value maps, printed as "key TAB value" lines.
namespace deskrun {

// Ordered by byte-wise comparison of the keys, bytes taken as unsigned: std::string's own order.
using response_map = std::map<std::string, std::string>;

// The name of an answered command code from the response name table, or nullptr.
const char* response_name(std::uint16_t code);

// The head every response map starts with: "Command" (the name, else the code as "{:X}") and,
// for a non-zero result, "error" with the result in signed decimal.
response_map response_head_map(std::int32_t result, std::uint16_t code);

// The entries as lines (key, TAB, value), separated by LF, without a final LF.
std::string join_lines(const response_map& map);
std::string format_response_map(const response_map& map);

// A flag word's value: the word in decimal, LF, then its flag lines joined as by join_lines.
std::string flag_block(std::uint64_t value, const response_map& lines);

// The response map of one answer: the head, then (result 0 only) the entries of the answer's
// field function; a key already present keeps its value.
template <class Response, class FieldFunction>
response_map make_response_map(const Response& response, FieldFunction&& fields) {
    response_map map = response_head_map(response.error, response.code);
    if (response.error != 0) return map;
    map.merge(fields(response));
    return map;
}

}  // namespace deskrun

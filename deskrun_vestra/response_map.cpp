/*
 * Makes the printed text of an answer: a command code is looked up for its name, the head map is
 * built from name and result, and the finished map is joined into lines. A flag block uses the
 * same joining inside a single value, so one entry can span several lines.
 */
#include "deskrun_vestra/response_map.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace deskrun {
namespace {

constexpr std::array<std::pair<std::uint16_t, const char*>, 14> response_name_table{{
    {0x10, "Short printer status"},
    {0x11, "Full printer status"},
    {0xFC, "Device parameters"},
    {0x26, "Read font parameters"},
    {0xFF01, "FN status"},
    {0xFF09, "Fiscalization result"},
    {0xFF0A, "FN find document"},
    {0xFF39, "Exchange status"},
    {0xFF03, "FN EOL status"},
    {0xFF04, "FN version"},
    {0xFF34, "Generate new KKT report"},
    {0xFF68, "Marking notifications exchange state"},
    {0xFF70, "Marking state"},
    {0xFF38, "Build calculation report"},
}};

}  // namespace

const char* response_name(std::uint16_t code) {
    // The rows are not sorted by code, so the search goes through them one by one.
    for (const auto& [rowCode, name] : response_name_table) {
        if (rowCode == code) return name;
    }
    return nullptr;
}

response_map response_head_map(std::int32_t result, std::uint16_t code) {
    response_map map;
    const char* name = response_name(code);
    // A code outside the table prints as bare upper-case hex: 0xFF41 gives "FF41".
    map.emplace("Command", name != nullptr ? std::string{name} : fmt::format("{:X}", code));
    if (result != 0) map.emplace("error", std::to_string(result));
    return map;
}

std::string join_lines(const response_map& map) {
    std::string text;
    for (const auto& [key, value] : map) {
        text += key;
        text += '\t';
        text += value;
        text += '\n';
    }
    // Drops the last LF; the test is needed because pop_back on an empty string is undefined.
    if (!text.empty()) text.pop_back();
    return text;
}

std::string format_response_map(const response_map& map) { return join_lines(map); }

std::string flag_block(std::uint64_t value, const response_map& lines) {
    return std::to_string(value) + '\n' + join_lines(lines);
}

}  // namespace deskrun

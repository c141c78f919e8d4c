/*
 * Gives the names of the classic enumerations' values: each row of classic_enums.def becomes an
 * enumName overload whose table is cut at compile time from the row's own text, so names and
 * values come from one list.
 */
#include "classic/classic_enums.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vestra {
namespace {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

constexpr std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

constexpr std::size_t nameCount(std::string_view list) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')) + 1;
}

// The names of a row of classic_enums.def, as the preprocessor spells them: "a, b, c".
template <std::size_t N>
constexpr std::array<std::string_view, N> valueNames(std::string_view list) {
    std::array<std::string_view, N> names{};
    for (std::string_view& name : names) {
        // The last name has no comma: find gives npos, which min turns into the remaining size, so
        // "a, b" yields "a", then " b" trimmed to "b", and leaves the list empty.
        const std::size_t comma = std::min(list.find(','), list.size());
        name = trimmed(list.substr(0, comma));
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return names;
}

static_assert(valueNames<3>("a, b,\n  c")[2] == "c");

template <std::size_t N>
std::string_view nameAt(const std::array<std::string_view, N>& names, std::int32_t value) {
    // The value is the index, so a row has to number its names from 0 without gaps; a number
    // outside the table gives an empty name.
    if (value < 0 || static_cast<std::size_t>(value) >= N) return {};
    return names[static_cast<std::size_t>(value)];
}

}  // namespace

#define VESTRA_CLASSIC_ENUM(type, ...)                                                    \
    std::string_view enumName(type value) {                                               \
        static constexpr auto kNames = valueNames<nameCount(#__VA_ARGS__)>(#__VA_ARGS__); \
        return nameAt(kNames, static_cast<std::int32_t>(value));                          \
    }
#include "classic/classic_enums.def"
#undef VESTRA_CLASSIC_ENUM

}  // namespace vestra

#pragma once

// Lookup by name in a constant table whose rows carry `name` and `name_length`: the rows'
// positions are sorted by name while compiling and searched by halving, so a lookup costs a
// dozen comparisons however long the table grows. Names compare byte for byte, case counts.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace vestra::classic_name_index {

template <class Row>
constexpr std::string_view name_of(const Row& row) {
    return std::string_view(row.name, row.name_length);
}

template <class Row, std::size_t N>
consteval std::array<std::uint16_t, N> sorted_by_name(const Row (&rows)[N]) {
    static_assert(N <= std::numeric_limits<std::uint16_t>::max());
    std::array<std::uint16_t, N> order{};
    for (std::size_t i = 0; i < N; ++i) order[i] = static_cast<std::uint16_t>(i);
    std::sort(order.begin(), order.end(), [&rows](std::uint16_t a, std::uint16_t b) {
        return name_of(rows[a]) < name_of(rows[b]);
    });
    return order;
}

// With every name once, the row found is the one a scan in table order would find first.
template <class Row, std::size_t N>
consteval bool names_unique(const Row (&rows)[N], const std::array<std::uint16_t, N>& order) {
    for (std::size_t i = 1; i < N; ++i) {
        if (name_of(rows[order[i - 1]]) == name_of(rows[order[i]])) return false;
    }
    return true;
}

template <class Row, std::size_t N>
const Row* find(const Row (&rows)[N], const std::array<std::uint16_t, N>& order,
                std::string_view name) {
    const auto it = std::lower_bound(
        order.begin(), order.end(), name,
        [&rows](std::uint16_t row, std::string_view key) { return name_of(rows[row]) < key; });
    if (it == order.end() || name_of(rows[*it]) != name) return nullptr;
    return &rows[*it];
}

}  // namespace vestra::classic_name_index

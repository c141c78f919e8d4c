/*
 * Finds a property or method by name with a linear scan of its constant table; both lookups share
 * one template, and the returned pointers stay valid because the tables are static.
 */
#include "classic/classic_catalogue.hpp"

#include <algorithm>
#include <iterator>

namespace vestra {
namespace {

template <class Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], std::string_view name) {
    auto it = std::find_if(std::begin(rows), std::end(rows),
                           [name](const Row& row) { return row.name == name; });
    return it == std::end(rows) ? nullptr : &*it;
}

}  // namespace

const ClassicPropertyInfo* findClassicProperty(std::string_view name) {
    return findRow(kClassicProperties, name);
}

const ClassicMethodInfo* findClassicMethod(std::string_view name) {
    return findRow(kClassicMethods, name);
}

}  // namespace vestra

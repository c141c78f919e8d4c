/*
 * Expands the method rows into a constant table of names and call adapters, and searches it
 * through an index of positions sorted at compile time.
 */
#include <cstdint>
#include <string_view>

#include "classic/classic_interface.hpp"
#include "classic/rpc/classic_name_index.hpp"
#include "classic/rpc/classic_rpc_tables.hpp"

namespace vestra {

namespace {

// A lambda without captures converts to a plain function pointer, so the table can be constexpr;
// sizeof counts the closing zero, hence the minus 1.
#define VESTRA_CLASSIC_METHOD(name, state, body)                                               \
    classic_method_entry{#name, sizeof(#name) - 1, [](classic_interface* ci) {                 \
                             return boost::json::value(static_cast<std::int64_t>(ci->name())); \
                         }},
constexpr classic_method_entry kMethods[] = {
#include "classic/classic_methods.def"
};
#undef VESTRA_CLASSIC_METHOD

constexpr auto kMethodOrder = classic_name_index::sorted_by_name(kMethods);
// A name listed twice stops the build here.
static_assert(classic_name_index::names_unique(kMethods, kMethodOrder));

}  // namespace

std::span<const classic_method_entry> classic_methods() { return kMethods; }

const classic_method_entry* find_classic_method(std::string_view name) {
    return classic_name_index::find(kMethods, kMethodOrder, name);
}

}  // namespace vestra

#pragma once

// The tables through which JSON-RPC reaches every classic method and property by name, made
// from the same rows as the interface itself. Constant data: no code runs to build them.

#include <boost/json/value.hpp>
#include <cstddef>
#include <span>

namespace vestra {

class classic_interface;

using classic_call_adapter = boost::json::value (*)(classic_interface*);
using classic_get_adapter = boost::json::value (*)(classic_interface*);
using classic_set_adapter = void (*)(classic_interface*, const boost::json::value&);

struct classic_method_entry {
    const char* name;
    std::size_t name_length;
    classic_call_adapter call;
};

struct classic_property_entry {
    const char* name;
    std::size_t name_length;
    classic_get_adapter get;
    classic_set_adapter set;  // null for a read-only property
    // The setter does more than store the value (Set_Connected connects, for one), so a write
    // may reach the device.
    bool set_acts;
};

std::span<const classic_method_entry> classic_methods();
std::span<const classic_property_entry> classic_properties();

// The row with exactly that name (case counts; names are unique in each table), or null. The
// index they search is sorted while compiling.
const classic_method_entry* find_classic_method(std::string_view name);
const classic_property_entry* find_classic_property(std::string_view name);

}  // namespace vestra

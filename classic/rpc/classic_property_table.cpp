/*
 * Gives each property row a getter and, where allowed, a setter that speak JSON, and finds rows by
 * name. The type of a property's value picks the conversion: overload resolution chooses to_json
 * for reading, and an explicit from_json specialization serves writing. The access word of a row
 * decides whether there is a setter and whether it is marked as acting. Table and index are
 * constants, so lookups share no changing state.
 */
#include <cstdint>
#include <string_view>

#include "classic/classic_interface.hpp"
#include "classic/rpc/classic_name_index.hpp"
#include "classic/rpc/classic_rpc_tables.hpp"
#include "classic/rpc/json_conversions.hpp"

namespace vestra {

namespace {

namespace json = boost::json;

// Reading: the value a Get_ operation returns, as JSON by its kind.
json::value to_json(std::int32_t v) { return json::value(static_cast<std::int64_t>(v)); }
// Widened as unsigned, so 4294967295 stays positive instead of becoming -1.
json::value to_json(std::uint32_t v) { return json::value(static_cast<std::uint64_t>(v)); }
json::value to_json(std::int64_t v) { return json::value(v); }
json::value to_json(std::uint64_t v) { return json::value(v); }
json::value to_json(double v) { return json::value(v); }
json::value to_json(bool v) { return json::value(v); }
json::value to_json(const std::string& v) { return text_to_json(v); }
json::value to_json(const ClassicBytes& v) { return bytes_to_base64(v); }
template <ClassicEnum E>
json::value to_json(E v) {
    return enum_to_json(v);
}

// Writing: the one JSON kind each value type accepts, converted as the Set_ operation takes it.
template <class T>
T from_json(const json::value& value);
// Keeps the low 32 bits without a range error: 4294967295 is stored as -1 and 4294967296 as 0.
template <>
std::int32_t from_json(const json::value& v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(int64_from_json(v)));
}
template <>
std::uint32_t from_json(const json::value& v) {
    return static_cast<std::uint32_t>(int64_from_json(v));
}
template <>
std::int64_t from_json(const json::value& v) {
    return int64_from_json(v);
}
// The source is a signed JSON number, so -1 gives the largest uint64.
template <>
std::uint64_t from_json(const json::value& v) {
    return static_cast<std::uint64_t>(int64_from_json(v));
}
// Takes a number, not JSON true or false: 0 is false, every other int64 is true.
template <>
bool from_json(const json::value& v) {
    return int64_from_json(v) != 0;
}
// JSON 5 parses as an integer and is refused; 5.0 is accepted.
template <>
double from_json(const json::value& v) {
    return double_from_json(v);
}
template <>
std::string from_json(const json::value& v) {
    return text_from_json(v);
}
template <>
ClassicBytes from_json(const json::value& v) {
    return base64_to_bytes(v);
}
// Function templates cannot be partially specialized, so each enumeration has its own
// specialization; a settable property of a new one does not build without it.
template <>
ConnectionType from_json(const json::value& v) {
    return enum_from_json<ConnectionType>(v);
}
template <>
BarcodeAlignment from_json(const json::value& v) {
    return enum_from_json<BarcodeAlignment>(v);
}
template <>
BinaryConversion from_json(const json::value& v) {
    return enum_from_json<BinaryConversion>(v);
}
template <>
CodePage from_json(const json::value& v) {
    return enum_from_json<CodePage>(v);
}
template <>
FinishDocumentMode from_json(const json::value& v) {
    return enum_from_json<FinishDocumentMode>(v);
}

// These macros are picked by pasting a row's access word to the prefix, so a new access word needs
// both a SET and an ACTS macro.
#define VESTRA_RPC_SET_ReadOnly(name, kind) nullptr
#define VESTRA_RPC_SET_Settable(name, kind)                              \
    [](classic_interface* ci, const json::value& v) {                    \
        ci->Set_##name(from_json<PropertyValue<PropertyKind::kind>>(v)); \
    }
// A hooked setter is called just like a settable one; only the ACTS flag differs.
#define VESTRA_RPC_SET_Hooked(name, kind) VESTRA_RPC_SET_Settable(name, kind)
#define VESTRA_RPC_ACTS_ReadOnly false
#define VESTRA_RPC_ACTS_Settable false
#define VESTRA_RPC_ACTS_Hooked true
#define VESTRA_CLASSIC_PROPERTY(name, kind, access, trait, initial)                         \
    classic_property_entry{#name, sizeof(#name) - 1,                                        \
                           [](classic_interface* ci) { return to_json(ci->Get_##name()); }, \
                           VESTRA_RPC_SET_##access(name, kind), VESTRA_RPC_ACTS_##access},
constexpr classic_property_entry kProperties[] = {
#include "classic/classic_properties.def"
};
#undef VESTRA_CLASSIC_PROPERTY
#undef VESTRA_RPC_ACTS_Hooked
#undef VESTRA_RPC_ACTS_Settable
#undef VESTRA_RPC_ACTS_ReadOnly
#undef VESTRA_RPC_SET_Hooked
#undef VESTRA_RPC_SET_Settable
#undef VESTRA_RPC_SET_ReadOnly

constexpr auto kPropertyOrder = classic_name_index::sorted_by_name(kProperties);
static_assert(classic_name_index::names_unique(kProperties, kPropertyOrder));

}  // namespace

std::span<const classic_property_entry> classic_properties() { return kProperties; }

const classic_property_entry* find_classic_property(std::string_view name) {
    return classic_name_index::find(kProperties, kPropertyOrder, name);
}

}  // namespace vestra

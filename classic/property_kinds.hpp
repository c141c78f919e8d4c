/*
 * Turns a PropertyKind into C++ types at compile time. A macro writes one specialization per kind
 * with its value and cell types, and the aliases read them back. The parameter type is derived
 * from the value type instead of being listed, so a kind needs only an enumerator and one macro
 * line.
 */
#pragma once

// The types behind the kind column of classic_properties.def: what a Get_ operation returns
// (value type), what a Set_ operation takes (parameter type) and what the cell stores.

#include <cstdint>
#include <string>
#include <vector>

#include "classic/classic_enums.hpp"

namespace vestra {

using ClassicBytes = std::vector<std::uint8_t>;

enum class PropertyKind : std::uint8_t {
    Int32,
    UInt32,
    Int64,
    UInt64,
    Double,
    Bool,
    String,
    Bytes,
    // The one kind whose value and cell types differ: an int outside, a bool in the cell. Plain
    // conversion keeps only zero or nonzero, so 5 is stored as true and reads back as 1.
    FlagInt,
    // From here on enumerators share their names with types; the enum class scope keeps the two
    // apart.
    ConnectionType,
    BarcodeAlignment,
    BinaryConversion,
    CodePage,
    FinishDocumentMode,
};

// Declared but not defined, so using an alias with a kind that has no specialization fails to
// compile.
template <PropertyKind K>
struct PropertyKindTypes;

#define VESTRA_PROPERTY_KIND_TYPES(kind, valueType, cellType) \
    template <>                                               \
    struct PropertyKindTypes<PropertyKind::kind> {            \
        using Value = valueType;                              \
        using Cell = cellType;                                \
    };
VESTRA_PROPERTY_KIND_TYPES(Int32, std::int32_t, std::int32_t)
VESTRA_PROPERTY_KIND_TYPES(UInt32, std::uint32_t, std::uint32_t)
VESTRA_PROPERTY_KIND_TYPES(Int64, std::int64_t, std::int64_t)
VESTRA_PROPERTY_KIND_TYPES(UInt64, std::uint64_t, std::uint64_t)
VESTRA_PROPERTY_KIND_TYPES(Double, double, double)
VESTRA_PROPERTY_KIND_TYPES(Bool, bool, bool)
VESTRA_PROPERTY_KIND_TYPES(String, std::string, std::string)
VESTRA_PROPERTY_KIND_TYPES(Bytes, ClassicBytes, ClassicBytes)
VESTRA_PROPERTY_KIND_TYPES(FlagInt, std::int32_t, bool)
VESTRA_PROPERTY_KIND_TYPES(ConnectionType, ConnectionType, ConnectionType)
VESTRA_PROPERTY_KIND_TYPES(BarcodeAlignment, BarcodeAlignment, BarcodeAlignment)
VESTRA_PROPERTY_KIND_TYPES(BinaryConversion, BinaryConversion, BinaryConversion)
VESTRA_PROPERTY_KIND_TYPES(CodePage, CodePage, CodePage)
VESTRA_PROPERTY_KIND_TYPES(FinishDocumentMode, FinishDocumentMode, FinishDocumentMode)
#undef VESTRA_PROPERTY_KIND_TYPES

template <PropertyKind K>
using PropertyValue = typename PropertyKindTypes<K>::Value;
template <PropertyKind K>
using PropertyCellValue = typename PropertyKindTypes<K>::Cell;

// Texts and byte arrays go in by constant reference, everything else by value.
template <class T>
struct PropertyParamOf {
    using Type = T;
};
template <>
struct PropertyParamOf<std::string> {
    using Type = const std::string&;
};
template <>
struct PropertyParamOf<ClassicBytes> {
    using Type = const ClassicBytes&;
};
// Goes by the value type, not the cell type, so FlagInt takes std::int32_t.
template <PropertyKind K>
using PropertyParam = typename PropertyParamOf<PropertyValue<K>>::Type;

}  // namespace vestra

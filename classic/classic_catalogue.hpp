#pragma once

// The classic interface's catalogues as constant tables, made from the same rows as its
// members: what a binding needs to reach every property and method by name.

#include <array>
#include <cstddef>
#include <string_view>

#include "classic/property_kinds.hpp"

namespace vestra {

enum class PropertyAccess : std::uint8_t { ReadOnly, Settable, Hooked };
enum class PropertyTrait : std::uint8_t { Plain, Secret, Shared, TableValue };
enum class MethodState : std::uint8_t { Built, NotSupported };

struct ClassicPropertyInfo {
    std::string_view name;
    PropertyKind kind;
    PropertyAccess access;
    PropertyTrait trait;

    constexpr bool settable() const { return access != PropertyAccess::ReadOnly; }
    constexpr bool secret() const { return trait == PropertyTrait::Secret; }
};

struct ClassicMethodInfo {
    std::string_view name;
    MethodState state;
    // The body that does the work; differs from `name` where two names share one.
    std::string_view body;

    constexpr bool built() const { return state == MethodState::Built; }
};

#define VESTRA_CLASSIC_PROPERTY(name, kind, access, trait, initial) \
    ClassicPropertyInfo{#name, PropertyKind::kind, PropertyAccess::access, PropertyTrait::trait},
inline constexpr ClassicPropertyInfo kClassicProperties[] = {
#include "classic/classic_properties.def"
};
#undef VESTRA_CLASSIC_PROPERTY

#define VESTRA_CLASSIC_METHOD(name, state, body) \
    ClassicMethodInfo{#name, MethodState::state, #body},
inline constexpr ClassicMethodInfo kClassicMethods[] = {
#include "classic/classic_methods.def"
};
#undef VESTRA_CLASSIC_METHOD

// The row of a name (case counts), or null.
const ClassicPropertyInfo* findClassicProperty(std::string_view name);
const ClassicMethodInfo* findClassicMethod(std::string_view name);

}  // namespace vestra

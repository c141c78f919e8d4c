#pragma once

// One classic interface instance: the named properties (Get_<Name>, Set_<Name>) and the named
// methods of the classic interface, over the state of one device context.
//
// Methods take no arguments: inputs and outputs are properties. A method returns its result
// code (0 success, 1..255 the device's code, negative the driver's), which ResultCode and
// ResultCodeDescription hold afterwards; it never throws. Property operations are thin: they
// trace, store or read, and let the failures of the few setters that act (Set_Connected,
// Set_ConnectionURI) reach the caller.
//
// Not safe for concurrent use: the caller runs one call at a time per instance.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classic/property_kinds.hpp"

namespace vestra {

class classic_interface {
  public:
    class Impl;

    // `id` names the instance's logger ("ci_" + id).
    explicit classic_interface(const std::string& id);
    ~classic_interface();

    classic_interface(const classic_interface&) = delete;
    classic_interface& operator=(const classic_interface&) = delete;

    // Called with the name of every property written from now on; an empty callable removes it.
    void setWrittenCallback(std::function<void(const std::string&)> callback);

    // The instance's state, for the method bodies and for tests.
    Impl& impl() { return *impl_; }

    // Get_<Name> of every property and Set_<Name> of every settable one, made from the rows of
    // classic/classic_properties.def by VESTRA_CLASSIC_PROPERTY through the
    // VESTRA_CLASSIC_SET_* macros below (a search for Get_ECRMode or Set_BaudRate ends here);
    // classic_interface.cpp defines them with the same macro.
#define VESTRA_CLASSIC_SET_ReadOnly(name, kind)
#define VESTRA_CLASSIC_SET_Settable(name, kind) \
    void Set_##name(PropertyParam<PropertyKind::kind> value);
#define VESTRA_CLASSIC_SET_Hooked(name, kind) VESTRA_CLASSIC_SET_Settable(name, kind)
#define VESTRA_CLASSIC_PROPERTY(name, kind, access, trait, initial) \
    PropertyValue<PropertyKind::kind> Get_##name();                 \
    VESTRA_CLASSIC_SET_##access(name, kind)
#include "classic/classic_properties.def"
#undef VESTRA_CLASSIC_PROPERTY
#undef VESTRA_CLASSIC_SET_Hooked
#undef VESTRA_CLASSIC_SET_Settable
#undef VESTRA_CLASSIC_SET_ReadOnly

    // One member per row of classic/classic_methods.def, made by VESTRA_CLASSIC_METHOD; its body
    // is the Impl member that the row names.
#define VESTRA_CLASSIC_METHOD(name, state, body) int name();
#include "classic/classic_methods.def"
#undef VESTRA_CLASSIC_METHOD

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vestra

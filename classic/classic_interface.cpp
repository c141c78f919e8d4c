// The handle's members: one Get_/Set_ pair per property and one member per method, all made
// from the catalogue rows, each a thin traced call into the state.
#include "classic/classic_interface.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "classic/call_trace.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/property_value_bound.hpp"

namespace vestra {
namespace {

using Impl = classic_interface::Impl;

// When a property's value is kept out of trace lines, by its trait.
enum class TraceSecrecy : std::uint8_t { Never, Always, WhilePasswordField };

bool tracedAsSecret(const Impl& impl, TraceSecrecy secrecy) {
    return secrecy == TraceSecrecy::Always ||
           (secrecy == TraceSecrecy::WhilePasswordField && impl.tableValueIsSecret());
}

template <class V>
V traceGet(Impl& impl, const char* callName, TraceSecrecy secrecy, V (Impl::*getter)() const) {
    CallTrace trace(impl.logger, callName, false, spdlog::level::trace);
    V value = (impl.*getter)();
    if (trace.admitted()) {
        if (tracedAsSecret(impl, secrecy)) {
            trace.setResult(kTraceSecretMask);
        } else {
            trace.setResult(value);
        }
    }
    return value;
}

// A client's text or byte array is held to the size bound before any setter sees it, so a
// refused value leaves every cell as it was; the refusal ends the Set_ as a failure.
template <class V>
void checkClientValue(const char* callName, const V& value) {
    if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, ClassicBytes>) {
        constexpr std::size_t kSetPrefix = 4;  // "Set_"
        checkPropertyValueSize(std::string_view(callName).substr(kSetPrefix), value.size());
    }
}

template <class P>
void traceSet(Impl& impl, const char* callName, TraceSecrecy secrecy, void (Impl::*setter)(P),
              std::type_identity_t<P> value) {
    if (tracedAsSecret(impl, secrecy)) {
        CallTrace trace(impl.logger, callName, false, spdlog::level::trace, kTraceSecretMask);
        checkClientValue(callName, value);
        (impl.*setter)(value);
    } else {
        CallTrace trace(impl.logger, callName, false, spdlog::level::trace, value);
        checkClientValue(callName, value);
        (impl.*setter)(value);
    }
}

constexpr TraceSecrecy kSecret_Plain = TraceSecrecy::Never;
constexpr TraceSecrecy kSecret_Secret = TraceSecrecy::Always;
constexpr TraceSecrecy kSecret_Shared = TraceSecrecy::Never;
constexpr TraceSecrecy kSecret_TableValue = TraceSecrecy::WhilePasswordField;

}  // namespace

classic_interface::classic_interface(const std::string& id)
    : impl_(std::make_unique<Impl>(id, *this)) {}

classic_interface::~classic_interface() = default;

void classic_interface::setWrittenCallback(std::function<void(const std::string&)> callback) {
    impl_->setWrittenCallback(std::move(callback));
}

#define VESTRA_CLASSIC_SET_ReadOnly(name, kind, trait)
#define VESTRA_CLASSIC_SET_Settable(name, kind, trait)                            \
    void classic_interface::Set_##name(PropertyParam<PropertyKind::kind> value) { \
        traceSet(*impl_, "Set_" #name, kSecret_##trait, &Impl::set##name, value); \
    }
#define VESTRA_CLASSIC_SET_Hooked(name, kind, trait) VESTRA_CLASSIC_SET_Settable(name, kind, trait)
#define VESTRA_CLASSIC_PROPERTY(name, kind, access, trait, initial)               \
    PropertyValue<PropertyKind::kind> classic_interface::Get_##name() {           \
        return traceGet(*impl_, "Get_" #name, kSecret_##trait, &Impl::get##name); \
    }                                                                             \
    VESTRA_CLASSIC_SET_##access(name, kind, trait)
#include "classic/classic_properties.def"
#undef VESTRA_CLASSIC_PROPERTY
#undef VESTRA_CLASSIC_SET_Hooked
#undef VESTRA_CLASSIC_SET_Settable
#undef VESTRA_CLASSIC_SET_ReadOnly

#define VESTRA_CLASSIC_BODY_Built(body) &Impl::body
#define VESTRA_CLASSIC_BODY_NotSupported(body) &Impl::notSupported
#define VESTRA_CLASSIC_METHOD(name, state, body)                           \
    int classic_interface::name() {                                        \
        return impl_->runMethod(#name, VESTRA_CLASSIC_BODY_##state(body)); \
    }
#include "classic/classic_methods.def"
#undef VESTRA_CLASSIC_METHOD
#undef VESTRA_CLASSIC_BODY_NotSupported
#undef VESTRA_CLASSIC_BODY_Built

}  // namespace vestra

#pragma once

#include <boost/json/value.hpp>
#include <string_view>

#include "classic/classic_catalogue.hpp"

namespace vestra_fuzz {

// Whether a JSON-RPC request stays off the network when carried out: reads, plain property
// writes, methods not built and malformed requests. Built methods and setters with side effects
// could reach for a device, which a fuzzer must not.
inline bool stays_offline(const boost::json::value& request) {
    const auto hooked = [](std::string_view name) {
        const auto* row = vestra::findClassicProperty(name);
        return row != nullptr && row->access == vestra::PropertyAccess::Hooked;
    };
    const auto* object = request.if_object();
    if (object == nullptr) return true;
    const auto* method = object->if_contains("method");
    if (method == nullptr || !method->is_string()) return true;
    const std::string_view name(method->get_string());
    if (name.starts_with("Get_")) return true;
    if (name.starts_with("Set_")) return !hooked(name.substr(4));
    if (const auto* row = vestra::findClassicMethod(name); row != nullptr && row->built())
        return false;
    if (const auto* params = object->if_contains("params"); params && params->is_object()) {
        for (const auto& member : params->get_object())
            if (hooked(member.key())) return false;
    }
    return true;
}

}  // namespace vestra_fuzz

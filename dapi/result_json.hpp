#pragma once

// The writer of the result models and the document record (dapi/result_models.hpp): a new JSON
// object with every member of the model as the key of its name, in the model's order. An empty
// optional is written as null, an enumeration value as its text (as its number when it has
// none), a nested model as an object of its own.

#include <boost/describe/members.hpp>
#include <boost/describe/modifiers.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/mp11/algorithm.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "dapi/enum_texts.hpp"
#include "dapi/result_models.hpp"

namespace vestra::dapi {

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class T>
boost::json::value to_json(const T& value) {
    if constexpr (is_optional_v<T>) {
        return value ? to_json(*value) : boost::json::value(nullptr);
    } else if constexpr (std::is_enum_v<T>) {
        if (const auto text = enum_text(value)) {
            return boost::json::value(boost::json::string_view(*text));
        }
        return boost::json::value(static_cast<std::int64_t>(value));
    } else if constexpr (boost::describe::has_describe_members<T>::value) {
        using members = boost::describe::describe_members<T, boost::describe::mod_public>;
        boost::json::object o;
        o.reserve(boost::mp11::mp_size<members>::value);
        boost::mp11::mp_for_each<members>(
            [&](auto member) { o.emplace(member.name, to_json(value.*member.pointer)); });
        return o;
    } else {
        return boost::json::value(value);
    }
}

// Seconds since 1970-01-01 UTC as "YYYY-MM-DDTHH:MM:SS" in UTC.
std::string utc_time_text(std::int64_t seconds);

}  // namespace vestra::dapi

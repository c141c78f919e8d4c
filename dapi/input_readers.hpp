#pragma once

// The reader of the input documents and the models nested in them: it checks that the value is
// an object and reads the key of every field of the model, named as the field, in the order of
// the model's description (dapi/input_models.hpp); the first failure throws (texts in
// dapi/json_members.hpp) and no partial model is kept. Keys not named are never looked at.

#include <array>
#include <boost/describe/members.hpp>
#include <boost/describe/modifiers.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/mp11/algorithm.hpp>
#include <string_view>
#include <type_traits>

#include "dapi/input_models.hpp"
#include "dapi/json_members.hpp"

namespace vestra::dapi {

// The keys a model must carry ("out of range" when one is missing); any other key may be
// missing, and its field keeps what it holds.
template <class M>
inline constexpr auto kRequiredKeys = std::array<std::string_view, 0>{};
template <>
inline constexpr auto kRequiredKeys<fraction> = std::to_array<std::string_view>({"numerator",
                                                                                 "denominator"});
template <>
inline constexpr auto kRequiredKeys<additional_user_property> =
    std::to_array<std::string_view>({"name", "value"});
template <>
inline constexpr auto kRequiredKeys<correction_reason_document> =
    std::to_array<std::string_view>({"date"});
template <>
inline constexpr auto kRequiredKeys<check_document_item> =
    std::to_array<std::string_view>({"name", "price", "quantity"});
template <>
inline constexpr auto kRequiredKeys<check_document> =
    std::to_array<std::string_view>({"operation_type", "tax_system_type", "items"});
template <>
inline constexpr auto kRequiredKeys<registration_document> = std::to_array<std::string_view>(
    {"type", "user_name", "user_inn", "tax_systems", "rnm", "cashier", "ofd_inn"});
template <>
inline constexpr auto kRequiredKeys<correction_document> =
    std::to_array<std::string_view>({"correction_type", "operation_type",
                                     "correction_reason_document", "items", "tax_system_type"});

// Reads the model's keys from `o`. The field `meta` is the key "__meta__"; the payment agent
// fields of a check stand in the check's own object, not under a key.
template <class M>
requires boost::describe::has_describe_members<M>::value void read_model(
    const boost::json::object& o, M& m) {
    using members = boost::describe::describe_members<M, boost::describe::mod_public>;
    boost::mp11::mp_for_each<members>([&](auto member) {
        auto& field = m.*member.pointer;
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, payment_agent_data>) {
            read_model(o, field);
        } else {
            const std::string_view name = member.name;
            const std::string_view key = name == "meta" ? "__meta__" : name;
            bool required = false;
            for (std::string_view k : kRequiredKeys<M>) required = required || k == key;
            if (required) {
                read_required(o, key, field);
            } else {
                read_optional(o, key, field);
            }
        }
    });
}

// A whole input document; throws "not an object" when the input is not one.
template <class D>
D document_from_json(const boost::json::value& input) {
    D m;
    read_model(as_object(input), m);
    return m;
}

}  // namespace vestra::dapi

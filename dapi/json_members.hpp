#pragma once

// Member readers and conversions shared by all input readers. A reader checks JSON types and
// presence only; ranges are the builders' business. Every failure is an exception whose text
// becomes the document's error:
//   "not an object"      a value that must be an object is not (std::invalid_argument)
//   "out of range"       a required key is missing (std::out_of_range)
//   "value is not a string", "not a number", "not exact", "value is not boolean",
//   "value is not an array"  a value of the wrong type (json_conversion_error)

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dapi/enum_texts.hpp"

namespace vestra::dapi {

class json_conversion_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void read_value(const boost::json::value& v, std::string& out);
// A signed integer, an unsigned one up to 2^63-1, or a double that is an exact integer in the
// signed 64-bit range.
void read_value(const boost::json::value& v, std::int64_t& out);
void read_value(const boost::json::value& v, double& out);
void read_value(const boost::json::value& v, bool& out);
void read_value(const boost::json::value& v, std::vector<std::string>& out);

template <class E>
requires requires { enum_texts<E>::name; }
void read_value(const boost::json::value& v, E& out) {
    std::string text;
    read_value(v, text);
    out = enum_from_text<E>(text);
}

// The object a nested model is read from; throws "not an object".
const boost::json::object& as_object(const boost::json::value& v);

// Nested models: each has a read_model(const object&, Model&) next to its reader.
template <class M>
requires requires(const boost::json::object& o, M& m) { read_model(o, m); }
void read_value(const boost::json::value& v, M& out) { read_model(as_object(v), out); }

template <class T>
void read_value(const boost::json::value& v, std::vector<T>& out) {
    if (!v.is_array()) throw json_conversion_error("value is not an array");
    std::vector<T> items;
    items.reserve(v.get_array().size());
    for (const boost::json::value& element : v.get_array()) {
        read_value(element, items.emplace_back());
    }
    out = std::move(items);
}

template <class T>
void read_value(const boost::json::value& v, std::optional<T>& out) {
    T value{};
    read_value(v, value);
    out = std::move(value);
}

// A missing key throws "out of range".
template <class T>
void read_required(const boost::json::object& o, std::string_view key, T& field) {
    const boost::json::value* v = o.if_contains(key);
    if (v == nullptr) throw std::out_of_range("out of range");
    read_value(*v, field);
}

// A missing key leaves the field as it is; null is present and fails the conversion.
template <class T>
void read_optional(const boost::json::object& o, std::string_view key, T& field) {
    if (const boost::json::value* v = o.if_contains(key)) read_value(*v, field);
}

}  // namespace vestra::dapi

#pragma once

// The JSON forms of classic property values, both ways. Each from-JSON conversion accepts one
// JSON kind and throws before anything is stored: std::invalid_argument with "not an int64",
// "not a double" or "not a string"; base64_error for a text outside the base64 alphabet; a
// json_rpc -32602 system_error for an enumeration name the type does not have.

#include <boost/json/value.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "classic/property_kinds.hpp"
#include "dapi/base64.hpp"

namespace vestra {

using dapi::base64_error;

// Standard padded base64 (RFC 4648, section 4) in a JSON string.
boost::json::value bytes_to_base64(const ClassicBytes& bytes);
// Every "=" decodes as zero bits; as many bytes as the text ends in "=" are dropped at the end.
ClassicBytes base64_to_bytes(const boost::json::value& value);

// The text up to its first zero byte. Bytes that are not part of valid UTF-8 each become one
// private-use character U+F780 + (byte - 0x80), so every answer is valid UTF-8;
// text_from_json turns those characters back into the bytes.
boost::json::value text_to_json(std::string_view text);
std::string text_from_json(const boost::json::value& value);

std::int64_t int64_from_json(const boost::json::value& value);
double double_from_json(const boost::json::value& value);

// An enumeration: its name when it has one, else its number; written as a name or a signed
// integer (its low 32 bits).
template <ClassicEnum E>
boost::json::value enum_to_json(E value) {
    const std::string_view name = enumName(value);
    if (name.empty()) return boost::json::value(static_cast<std::int64_t>(value));
    return boost::json::value(boost::json::string_view(name.data(), name.size()));
}

// The value of `name` among the names of a type with `count` values (0..count-1); throws the
// json_rpc -32602 error when it is none of them.
std::int32_t enum_value_of(std::string_view name, std::string_view (*name_of)(std::int32_t),
                           std::int32_t count);

template <ClassicEnum E>
E enum_from_json(const boost::json::value& value) {
    if (const auto* number = value.if_int64())
        return static_cast<E>(static_cast<std::int32_t>(*number));
    if (const auto* text = value.if_string()) {
        return static_cast<E>(enum_value_of(
            std::string_view(text->data(), text->size()),
            [](std::int32_t v) { return enumName(static_cast<E>(v)); }, 8));
    }
    throw std::invalid_argument("not a string");
}

}  // namespace vestra

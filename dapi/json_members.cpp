/*
 * Converts single JSON values to C++ types and throws when the JSON kind does not fit. Texts are
 * never parsed as numbers, nor numbers turned into texts. The output is assigned only after the
 * checks pass, so a failed conversion leaves it unchanged.
 */
#include "dapi/json_members.hpp"

#include <cmath>
#include <limits>

namespace vestra::dapi {

void read_value(const boost::json::value& v, std::string& out) {
    if (!v.is_string()) throw json_conversion_error("value is not a string");
    out.assign(v.get_string().data(), v.get_string().size());
}

void read_value(const boost::json::value& v, std::int64_t& out) {
    if (v.is_int64()) {
        out = v.get_int64();
    } else if (v.is_uint64()) {
        // Compared as unsigned, before the cast: 9223372036854775807 passes, and one more throws.
        if (v.get_uint64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw json_conversion_error("not exact");
        out = static_cast<std::int64_t>(v.get_uint64());
    } else if (v.is_double()) {
        // The negated range test also rejects NaN, for which both comparisons are false. It must
        // come before the cast, which is undefined out of range. 3.0 gives 3; 3.5 throws.
        const double d = v.get_double();
        // -2^63 <= d < 2^63, and no fraction.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d)
            throw json_conversion_error("not exact");
        out = static_cast<std::int64_t>(d);
    } else {
        throw json_conversion_error("not a number");
    }
}

void read_value(const boost::json::value& v, double& out) {
    if (v.is_double()) {
        out = v.get_double();
    } else if (v.is_int64()) {
        // Integers beyond 2^53 may be rounded here, without an error.
        out = static_cast<double>(v.get_int64());
    } else if (v.is_uint64()) {
        out = static_cast<double>(v.get_uint64());
    } else {
        throw json_conversion_error("not a number");
    }
}

void read_value(const boost::json::value& v, bool& out) {
    if (!v.is_bool()) throw json_conversion_error("value is not boolean");
    out = v.get_bool();
}

void read_value(const boost::json::value& v, std::vector<std::string>& out) {
    if (!v.is_array()) throw json_conversion_error("value is not an array");
    // Filled separately so that a bad element leaves the caller's list as it was.
    std::vector<std::string> texts;
    texts.reserve(v.get_array().size());
    for (const boost::json::value& element : v.get_array()) {
        read_value(element, texts.emplace_back());
    }
    out = std::move(texts);
}

const boost::json::object& as_object(const boost::json::value& v) {
    if (!v.is_object()) throw std::invalid_argument("not an object");
    return v.get_object();
}

}  // namespace vestra::dapi

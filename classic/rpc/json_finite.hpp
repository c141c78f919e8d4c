#pragma once

#include <boost/json/value.hpp>

namespace vestra {

// JSON has no NaN or infinity, yet a parser turns a number beyond the double range (1e400) into
// an infinity, and a serializer writes it as a text no client reads.

// Whether `value` holds, at any depth, a number that is not finite.
bool holds_non_finite(const boost::json::value& value);

// Replaces every number in `value` that is not finite with null.
void null_non_finite(boost::json::value& value);

}  // namespace vestra

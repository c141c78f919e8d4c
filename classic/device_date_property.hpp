#pragma once

#include <chrono>
#include <cstdint>

#include "classic/property_cell.hpp"

namespace vestra {

// A date property (seconds since 1970) as the time point whose local calendar date the device
// gets. A value whose local year lies outside 2000 to 2255, which the device's one-byte year
// cannot carry, fails with -9 naming the property before anything is scaled or sent.
std::chrono::system_clock::time_point deviceDate(const PropertyCell<std::int64_t>& cell);

// A time property as the time point whose local time of day the device gets; any value the
// clock can hold, else -9 naming the property.
std::chrono::system_clock::time_point deviceTime(const PropertyCell<std::int64_t>& cell);

}  // namespace vestra

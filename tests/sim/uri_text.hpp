#pragma once

#include <string>
#include <string_view>

#include "tests/sim/sim_types.hpp"

namespace sim {

// base + "?protocol=v2" (V2 only) + the extra query, joined with '?' and '&' as needed.
std::string uriWithQuery(std::string base, Protocol protocol, std::string_view query);

}  // namespace sim

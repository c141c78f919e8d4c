#pragma once

#include <cstdint>

// Small pieces shared by the handler families.
namespace deskrun {

inline constexpr std::int32_t result_not_supported = -12;

// A device row whose handler is not available: the entry writes the error text.
std::int32_t not_supported();

// An offline row whose handler is not available: offline rows report their own failures, so
// the text goes to standard error here.
std::int32_t not_supported_offline();

}  // namespace deskrun

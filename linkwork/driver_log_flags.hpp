#pragma once

#include <cstdint>

namespace vestra {

// The driver's own copy of the VESTRA_LOG_FLAGS switch word (bits as in linkwork/log_flags.hpp),
// read once per process.
std::uint64_t getLogFlags();

// Set from getLogFlags during static initialisation, before any driver object exists.
extern const std::uint64_t g_logFlags;

}  // namespace vestra

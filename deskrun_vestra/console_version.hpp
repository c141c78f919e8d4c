#pragma once

#include <string>

namespace deskrun {

inline constexpr const char* deskrun_version = "1.6.0.196";

// The three lines printed for "-v" and "--version", each ending with LF.
std::string version_text();

}  // namespace deskrun

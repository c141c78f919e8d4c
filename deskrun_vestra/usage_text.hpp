#pragma once

#include <string>
#include <string_view>

namespace deskrun {

// What follows the last '/' or '\' of a program path (the whole path when it has neither).
std::string_view program_base_name(std::string_view path);

// The usage text for a program of that base name, every line ending with LF.
std::string usage_text(std::string_view base_name);

}  // namespace deskrun

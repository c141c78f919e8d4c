#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vestra::tlv {

// UTF-8 text in cp866, or std::nullopt when a character has no cp866 form (the plain conversion
// would put a blank in its place).
std::optional<std::string> utf8ToCp866Checked(std::string_view utf8);

}  // namespace vestra::tlv

#include "device/tlv/cp866_text.hpp"

#include "protocol/code_page.hpp"

namespace vestra::tlv {

std::optional<std::string> utf8ToCp866Checked(std::string_view utf8) {
    const std::optional<std::string> cp1251 = utf8ToCp1251(utf8);
    if (!cp1251) return std::nullopt;
    std::string cp866 = cp1251ToCp866(*cp1251);
    // cp1251 has a few characters cp866 lacks; they come out as blanks, which the way back shows.
    if (cp866ToUtf8(cp866) != utf8) return std::nullopt;
    return cp866;
}

}  // namespace vestra::tlv

/*
 * Result codes for handlers that cannot run a command, and the reading of unsigned arguments,
 * where a parse status becomes one of two standard exceptions.
 */
#include "deskrun_vestra/handler_support.hpp"

#include <iostream>
#include <stdexcept>

#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_options.hpp"
#include "messages/message_catalogue.hpp"
#include "messages/result_code.hpp"

namespace deskrun {

std::int32_t not_supported() { return vestra::result::kNotSupported; }

std::int32_t bad_argument() {
    return result_from(result_origin::console, vestra::result::kIncorrectParameters);
}

std::int32_t not_supported_offline() {
    std::cerr << vestra::errorText(vestra::result::kNotSupported, vestra::getLanguage()) << '\n';
    return vestra::result::kNotSupported;
}

std::uint32_t stoul_argument(std::string_view text, std::size_t* consumed) {
    const auto number = parse_unsigned32(text);
    switch (number.status) {
        case parsed_number::no_digits:
            throw std::invalid_argument("invalid stoul argument");
        case parsed_number::out_of_range:
            throw std::out_of_range("stoul argument out of range");
        case parsed_number::ok:
            break;
    }
    // Reached only after a successful parse, so a throw leaves the caller's count as it was. A
    // caller that must refuse trailing characters has to compare this count with the text's
    // length.
    if (consumed != nullptr) *consumed = number.consumed;
    return number.value;
}

}  // namespace deskrun

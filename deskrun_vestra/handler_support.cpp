#include "deskrun_vestra/handler_support.hpp"

#include <iostream>

#include "commands/messages/message_catalogue.hpp"

namespace deskrun {

std::int32_t not_supported() { return result_not_supported; }

std::int32_t not_supported_offline() {
    std::cerr << vestra::errorText(result_not_supported, vestra::getLanguage()) << '\n';
    return result_not_supported;
}

}  // namespace deskrun

#include "device/fdo_sender_config.hpp"

#include <unistd.h>

#include <array>

#include "commands/default_settings.hpp"

namespace vestra {

FDOSenderConfig defaultFDOSenderConfig() {
    FDOSenderConfig config;
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) == 0) config.host = name.data();
    config.password = static_cast<std::int32_t>(settings::sysAdminPassword());
    return config;
}

}  // namespace vestra

#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace vestra::dapi {

// The configuration JSON: an object with the optional integer members "admin_password",
// "user_password" and "fs_table". A member that is not an integer of the signed 64-bit range
// keeps its default; its low 32 bits are kept otherwise. No text, a text that is not JSON, or
// JSON that is not an object gives all defaults.
struct api_config {
    // The operator password of every request; defaults to the administrator password setting.
    std::uint32_t admin_password;
    // Kept, not used by any document; defaults to the operator password setting.
    std::uint32_t user_password;
    // Kept, not used by any document.
    std::uint32_t fs_table = 18;
};

api_config default_api_config();
api_config read_api_config(const char* text);

// The configuration text as the log shows it: the two passwords replaced by asterisks. A text
// that is not a JSON object is not shown at all, since a password may hide in it.
std::string masked_config_text(const char* text);

// One per dapi_fr_init. Never changes afterwards, so its documents may run on any thread.
class api_context {
  public:
    explicit api_context(const api_config& config);
    ~api_context();

    const std::uint32_t user_password;
    const std::uint32_t admin_password;
    const std::uint32_t fs_table;
    const std::shared_ptr<spdlog::logger> logger;
};

}  // namespace vestra::dapi

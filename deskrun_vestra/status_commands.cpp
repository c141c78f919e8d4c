#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/handler_support.hpp"

namespace deskrun {

std::int32_t cmd_status(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_short_status(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_model(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_font(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_fs_status(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_fs_version(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_fs_get_eol(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_fs_exchange_status(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_fs_calculation_report(std::string_view, std::string_view) {
    return not_supported();
}
std::int32_t cmd_mc_exchange_status(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_mc_check_status(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_bootloader_version(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_z_report(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_beep(std::string_view, std::string_view) { return not_supported(); }

}  // namespace deskrun

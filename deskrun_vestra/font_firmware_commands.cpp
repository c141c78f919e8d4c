#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/handler_support.hpp"

namespace deskrun {

std::int32_t cmd_print(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_put_sd_update(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_cf_write(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_cf_reset(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_cf_sha256sum_kkt(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_cf_sha256sum_wqf(std::string_view, std::string_view) {
    return not_supported_offline();
}
std::int32_t cmd_cf_sort_wqf(std::string_view, std::string_view) { return not_supported_offline(); }
std::int32_t cmd_download_firmware(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_remote_firmware_version(std::string_view, std::string_view) {
    return not_supported();
}
std::int32_t cmd_remote_firmware_date(std::string_view, std::string_view) {
    return not_supported();
}

}  // namespace deskrun

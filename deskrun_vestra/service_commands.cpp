#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/handler_support.hpp"

namespace deskrun {

std::int32_t cmd_discover(std::string_view, std::string_view) { return not_supported_offline(); }
std::int32_t cmd_dump(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_dump_abort(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_hex_cmd(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_reboot_dfu(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_ping(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_reboot(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_tech_reset(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_state_reset(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_speedup_serial(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_setcurrentdatetime(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_read_print_buffer(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_program_serial(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_gen_kivo_token(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_online_payment(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_online_payment_state(std::string_view, std::string_view) {
    return not_supported();
}
std::int32_t cmd_online_payment_property(std::string_view, std::string_view) {
    return not_supported();
}

}  // namespace deskrun

#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/handler_support.hpp"

namespace deskrun {

std::int32_t cmd_read(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_write(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_save_tables(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_restore_tables(std::string_view, std::string_view) { return not_supported(); }

}  // namespace deskrun

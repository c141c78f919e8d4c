#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/handler_support.hpp"

namespace deskrun {

std::int32_t cmd_run_http_api_server(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_run_ws_json_rpc_server(std::string_view, std::string_view) {
    return not_supported_offline();
}

}  // namespace deskrun

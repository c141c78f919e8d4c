#pragma once

#include <memory>

#include "quillon/http_generator.hpp"
#include "quillon/response.hpp"

namespace quillon {
class router;
namespace session {
class http;
}
}  // namespace quillon

// The HTTP console API: POST "/console_command" with {"command", "args", "params"} runs that
// console command on the server's thread and answers what it printed.
namespace deskrun {

quillon::http_generator handle_console_command_request(quillon::session::http& session,
                                                       quillon::request& req);

// The router of the console API: its one rule.
std::shared_ptr<quillon::router> make_console_api_router();

}  // namespace deskrun

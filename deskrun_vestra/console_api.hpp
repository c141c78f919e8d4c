#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// Runs `command` with standard input reading `input` (then its end) and standard output going
// to `output`; both streams get their own buffers back on every way out.
struct captured_run {
    std::int32_t result = 0;
    std::string output;
};
captured_run run_captured(const std::string& input, const std::function<std::int32_t()>& command);

// The router of the console API: its one rule.
std::shared_ptr<quillon::router> make_console_api_router();

}  // namespace deskrun

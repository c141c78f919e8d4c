#pragma once

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace spdlog {
class logger;
}

namespace quillon {

class basic_http_route_rule;
namespace session {
class http;
class websocket;
}  // namespace session

// Decides which code answers a request: HTTP rules fixed at construction and tried in order,
// and websocket rules keyed by the whole request target, added and removed while serving.
class router {
  public:
    using websocket_handler = std::function<void(std::shared_ptr<session::websocket>)>;

    explicit router(std::vector<std::shared_ptr<basic_http_route_rule>> rules);
    ~router();

    // The first rule that matches the session's request, its URI arguments stored in the
    // session; null when none does.
    basic_http_route_rule* match(session::http& session);

    void add_websocket_rule(std::string target, websocket_handler handler);
    void remove_websocket_matched(const std::string& target);
    // A copy of the handler for exactly `target` (query included), or an empty one.
    websocket_handler match_websocket_target(std::string_view target);

  private:
    std::shared_mutex http_rules_lock_;
    std::shared_mutex websocket_rules_lock_;
    const std::vector<std::shared_ptr<basic_http_route_rule>> http_rules_;
    std::unordered_map<std::string, websocket_handler> websocket_rules_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace quillon

/*
 * Picks the code for a request from two independent tables, each under its own lock. HTTP rules
 * are asked one by one and the first to return arguments wins, so their order is their priority.
 * Websocket handlers are looked up by exact target, and lookups share the lock while changes take
 * it alone.
 */
#include "quillon/router.hpp"

#include <mutex>

#include "linkwork/logger.hpp"
#include "quillon/http_session.hpp"
#include "quillon/route_rule.hpp"

namespace quillon {

router::router(std::vector<std::shared_ptr<basic_http_route_rule>> rules)
    : http_rules_(std::move(rules)),
      logger_(linkwork::getLogger(linkwork::objectLoggerName("router", this))) {
    logger_->set_level(spdlog::level::debug);
    logger_->trace("{}()", "router");
}

router::~router() = default;

basic_http_route_rule* router::match(session::http& session) {
    std::shared_lock lock{http_rules_lock_};
    logger_->trace("{}(session: {})", "match", static_cast<const void*>(&session));
    for (const auto& rule : http_rules_) {
        if (auto args = rule->is_matching(session)) {
            // Stored for the winner only; when no rule matches, the session keeps the arguments it
            // had.
            session.uri_args = std::move(args);
            // The raw pointer stays valid as long as the router, whose constant list shares
            // ownership of the rule.
            return rule.get();
        }
    }
    return nullptr;
}

void router::add_websocket_rule(std::string target, websocket_handler handler) {
    std::unique_lock lock{websocket_rules_lock_};
    logger_->trace("{}()", "add_websocket_rule");
    // A second rule for the same target replaces the first.
    websocket_rules_[std::move(target)] = std::move(handler);
}

void router::remove_websocket_matched(const std::string& target) {
    std::unique_lock lock{websocket_rules_lock_};
    logger_->trace("{}()", "remove_websocket_matched");
    websocket_rules_.erase(target);
}

router::websocket_handler router::match_websocket_target(std::string_view target) {
    std::shared_lock lock{websocket_rules_lock_};
    logger_->trace("{}()", "match_websocket_target");
    const auto found = websocket_rules_.find(std::string{target});
    // Returning a copy lets the caller run the handler after the lock is released, even if the
    // rule is removed meanwhile.
    return found == websocket_rules_.end() ? websocket_handler{} : found->second;
}

}  // namespace quillon

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <boost/asio/buffer.hpp>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/system/system_error.hpp>
#include <thread>

#include "deskrun_vestra/io_loop.hpp"
#include "deskrun_vestra/rpc_context.hpp"
#include "deskrun_vestra/string_view_matcher.hpp"
#include "deskrun_vestra/web_api.hpp"
#include "deskrun_vestra/ws_rpc_session.hpp"
#include "quillon/listener.hpp"
#include "quillon/matcher.hpp"
#include "quillon/route_rule.hpp"
#include "quillon/router.hpp"

namespace deskrun {

namespace {

using verb = boost::beast::http::verb;

// How long the I/O thread looks for a worker's reply before it sleeps.
constexpr std::chrono::microseconds kIoSpin{50};

constexpr const char* kContextPattern = R"(^\/classic\/([0-9A-Za-z_]{1,32})$)";

std::string session_target(const std::string& id) { return fmt::format("/classic/{}", id); }

void open_device_session(web_api& server, const std::shared_ptr<base_rpc_context>& context,
                         const std::string& id, std::shared_ptr<quillon::session::websocket> ws) {
    if (auto live = context->session.lock()) {
        server.logger->warn(
            "json-rpc websocket session for device with id: {} still alive, please kill prev "
            "session at {}",
            id, fmt::ptr(live.get()));
        // No read follows: the connection is released once the refusal is out.
        ws->async_write(boost::asio::buffer(kSessionRefusedText.data(), kSessionRefusedText.size()),
                        true, [ws](boost::beast::error_code, std::size_t) {});
        return;
    }
    server.logger->info("creating new json-rpc websocket session for device with id: {}", id);
    auto session =
        std::make_shared<ws_rpc_session>(std::move(ws), server.io, context, server.limits.message);
    context->session = session;
    session->run();
}

quillon::http_generator list_device_contexts(web_api& server, const quillon::request& req) {
    boost::json::array list;
    for (const auto& entry : server.contexts)
        list.push_back(boost::json::object{{"id", entry.first}});
    return quillon::make_json_response(req, 200, list);
}

quillon::http_generator create_device_context(web_api& server, quillon::router& router,
                                              const quillon::request& req, const std::string& id) {
    if (server.contexts.contains(id)) {
        server.logger->warn("json-rpc device context with id: {} already present", id);
        return quillon::make_string_response(req, 409, "");
    }
    // Each context holds descriptors and memory for as long as it lives: a client that makes
    // them without end would take the server's descriptors away from every connection.
    if (server.contexts.size() >= server.limits.max_contexts) {
        server.logger->warn("json-rpc device context with id: {} refused: {} contexts exist", id,
                            server.contexts.size());
        return quillon::make_json_response(
            req, 503,
            boost::json::object{{"error", fmt::format("too many device contexts (at most {})",
                                                      server.limits.max_contexts)}});
    }
    server.logger->info("creating new json-rpc device context with id: {}", id);
    auto context = std::make_shared<classic_rpc_context>(server.pool->make_strand(), id);
    context->on_create();
    std::shared_ptr<base_rpc_context> base = context;
    server.contexts.emplace(id, base);
    router.add_websocket_rule(session_target(id),
                              [&server, base, id](std::shared_ptr<quillon::session::websocket> ws) {
                                  open_device_session(server, base, id, std::move(ws));
                              });
    return quillon::make_string_response(req, 201, "");
}

quillon::http_generator delete_device_context(web_api& server, quillon::router& router,
                                              const quillon::request& req, const std::string& id) {
    const auto found = server.contexts.find(id);
    if (found == server.contexts.end()) return quillon::make_string_response(req, 404, "");
    // A live session keeps its context until it ends by itself.
    found->second->on_remove();
    server.contexts.erase(found);
    router.remove_websocket_matched(session_target(id));
    return quillon::make_string_response(req, 200, "");
}

}  // namespace

void web_api::run_classic() {
    logger->info("{} starting", "run_classic");
    limits = rpc_server_limits_setting(*logger);
    prepare_process();
    // Twice the processors wait for calls; a context whose call waits on its device holds one
    // thread, and more are started while the others are held, as many as there may be contexts.
    const std::size_t processors = std::thread::hardware_concurrency();
    const std::size_t ready = processors == 0 ? 2 : 2 * processors;
    pool = std::make_unique<context_pool>(ready, ready + limits.max_contexts);
    // The rules need the router, which is made from them: the handlers reach it through this
    // holder, filled right after.
    auto router_holder = std::make_shared<std::weak_ptr<quillon::router>>();
    const auto router_of = [router_holder] { return router_holder->lock(); };
    auto context_matcher = std::make_shared<quillon::std_regex_matcher>(kContextPattern);
    std::vector<std::shared_ptr<quillon::basic_http_route_rule>> rules{
        quillon::make_route_rule(std::make_shared<string_view_matcher>("/classic"),
                                 [this](quillon::session::http&, quillon::request& req) {
                                     return list_device_contexts(*this, req);
                                 },
                                 {verb::get}),
        quillon::make_route_rule<std::string>(
            context_matcher,
            [this, router_of](quillon::session::http&, quillon::request& req,
                              const std::string& id) {
                return create_device_context(*this, *router_of(), req, id);
            },
            {verb::post}),
        quillon::make_route_rule<std::string>(
            context_matcher,
            [this, router_of](quillon::session::http&, quillon::request& req,
                              const std::string& id) {
                return delete_device_context(*this, *router_of(), req, id);
            },
            {verb::delete_}),
    };
    auto router = std::make_shared<quillon::router>(std::move(rules));
    *router_holder = router;
    auto listener = std::make_shared<quillon::listener<>>(ioc, endpoint, router, options_);
    boost::system::error_code ec;
    if (!listener->run(ec)) throw boost::system::system_error(ec);
    if (on_listening) on_listening(listener->local_endpoint());
    io.run(kIoSpin);
    // A device call still running finishes before the server goes.
    pool->join();
    logger->info("{} stopped", "run_classic");
}

}  // namespace deskrun

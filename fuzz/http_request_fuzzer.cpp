// Raw bytes from a client through the whole HTTP request path: a real listener on 127.0.0.1,
// head and body parsing, target parsing, matching, the route wrappers, response writing and
// websocket upgrades. Whatever the bytes, the server answers HTTP or nothing, never crashes,
// and closes the connection once the client has sent everything.

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_environment.hpp"
#include "quillon/listener.hpp"
#include "quillon/route_rule.hpp"
#include "quillon/router.hpp"
#include "quillon/websocket_session.hpp"

using vestra_fuzz::require;

namespace {

namespace net = boost::asio;
using net::ip::tcp;
using verb = boost::beast::http::verb;

std::shared_ptr<quillon::basic_matcher> path(const char* pattern) {
    return std::make_shared<quillon::std_regex_matcher>(pattern);
}

// Echoes websocket messages until the peer goes.
void echo(std::shared_ptr<quillon::session::websocket> ws) {
    auto text = std::make_shared<std::string>();
    ws->async_read(net::dynamic_buffer(*text),
                   [ws, text](boost::beast::error_code ec, std::size_t, bool is_text) {
                       if (ec) return;
                       ws->async_write(net::buffer(*text), is_text,
                                       [ws, text](boost::beast::error_code ec, std::size_t) {
                                           if (!ec) echo(ws);
                                       });
                   });
}

// The router's rules and websocket targets, one kind of route per function (the kinds of
// http_fuzz_routes.def).
struct Routes {
    std::vector<std::shared_ptr<quillon::basic_http_route_rule>> rules;
    std::vector<std::string> websockets;
};

using quillon::http_generator;
using quillon::request;
using quillon::session::http;

void add_echo(Routes& routes, const char* pattern) {
    routes.rules.push_back(
        quillon::make_route_rule(path(pattern),
                                 [](http&, request& req) -> http_generator {
                                     return quillon::make_string_response(req, 200, req.body());
                                 },
                                 {verb::post, verb::put, verb::get, verb::head}));
}

void add_item(Routes& routes, const char* pattern) {
    routes.rules.push_back(quillon::make_route_rule<std::string, int>(
        path(pattern),
        [](http&, request& req, std::string name, int n) -> http_generator {
            return quillon::make_json_response(req, 200, {{"name", name}, {"n", n}});
        },
        {verb::get, verb::post, verb::head}));
}

void add_json(Routes& routes, const char* pattern) {
    routes.rules.push_back(quillon::make_route_rule(
        path(pattern),
        [](http&, request& req) -> http_generator {
            // The body's own JSON, sent back chunked; a bad body throws into a 500.
            return quillon::make_json_response(req, 200, boost::json::parse(req.body()));
        },
        {verb::post}));
}

void add_websocket(Routes& routes, const char* target) { routes.websockets.emplace_back(target); }

struct Server {
    net::io_context ioc;
    std::shared_ptr<quillon::router> router;
    std::shared_ptr<quillon::listener<>> listener;
    std::uint16_t port = 0;

    Server() {
        Routes routes;
#define VESTRA_FUZZ_HTTP_ROUTE(kind, pattern, sample) add_##kind(routes, pattern);
#include "fuzz/http_fuzz_routes.def"
#undef VESTRA_FUZZ_HTTP_ROUTE
        router = std::make_shared<quillon::router>(std::move(routes.rules));
        for (const auto& target : routes.websockets) router->add_websocket_rule(target, echo);
        quillon::session_options options;
        options.request_timeout = std::chrono::milliseconds{500};
        options.handshake_timeout = std::chrono::milliseconds{500};
        options.idle_timeout = std::chrono::milliseconds{500};
        options.body_limit = 64 * 1024;
        listener = std::make_shared<quillon::listener<>>(
            ioc, tcp::endpoint{net::ip::make_address("127.0.0.1"), 0}, router, options);
        boost::beast::error_code ec;
        require(listener->run(ec), "the listener cannot start");
        port = listener->local_endpoint().port();
    }
};

Server* server = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vestra_fuzz::pinEnvironment();
    server = new Server;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each connection leaves a TIME_WAIT behind; source addresses taken in turn from 127.1.0.0/16
    // keep a long run from running out of loopback ports.
    static std::uint32_t next_source = 0;
    const std::uint32_t source = 0x7F010000u | (next_source++ % 0xFFFEu + 1);
    tcp::socket client{server->ioc};
    client.open(tcp::v4());
    client.bind({net::ip::address_v4{source}, 0});

    // All asynchronous, on the server's own thread: the fuzzer's timer signal interrupts
    // blocking calls.
    std::string answer;
    std::array<char, 4096> chunk{};
    bool done = false;
    std::function<void(boost::beast::error_code, std::size_t)> on_read;
    on_read = [&](boost::beast::error_code ec, std::size_t n) {
        answer.append(chunk.data(), n);
        if (ec) {
            done = true;
            return;
        }
        client.async_read_some(net::buffer(chunk), on_read);
    };
    client.async_connect(
        {net::ip::make_address("127.0.0.1"), server->port}, [&](boost::beast::error_code ec) {
            require(!ec, "cannot connect to the server");
            net::async_write(client, net::buffer(data, size),
                             [&](boost::beast::error_code, std::size_t) {
                                 boost::beast::error_code ignored;
                                 client.shutdown(tcp::socket::shutdown_send, ignored);
                             });
            client.async_read_some(net::buffer(chunk), on_read);
        });
    while (!done) server->ioc.run_one();
    require(answer.empty() || answer.starts_with("HTTP/1."), "answer that is not HTTP");
    return 0;
}

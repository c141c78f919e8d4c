// What a hostile or careless client can make the servers hold: descriptors, device contexts,
// session buffers, the I/O thread, and replies that are not JSON.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "deskrun_vestra/rpc_context.hpp"
#include "deskrun_vestra/web_api.hpp"
#include "deskrun_vestra/ws_rpc_session.hpp"
#include "linkwork/logger.hpp"
#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/deskrun_vestra/server_process.hpp"
#include "tests/deskrun_vestra/ws_client/in_process_server.hpp"
#include "tests/deskrun_vestra/ws_client/ws_rpc_client.hpp"

namespace server_limits_test {

using namespace std::chrono_literals;
using namespace deskrun_test;
namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

std::string read_text(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A batch of `count` reads of one property.
std::string read_batch(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text += ',';
        text += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"Get_Summ1"})";
    }
    return text + "]";
}

// Under a small open-file limit, connections beyond it wait in the backlog: the listener pauses
// instead of retrying at once, logs a line per pause, and serves again once descriptors free up.
TEST(ServerLimits, AcceptPausesWhileDescriptorsLast) {
    const struct {
        const char* command;
        std::vector<std::string> options;
        const char* target;
        http::verb verb;
        unsigned status;
    } servers[] = {
        {"run-ws-json-rpc-server", {}, "/classic", http::verb::get, 200},
        {"run-http-api-server",
         {"-a", "tcp://127.0.0.1:1"},
         "/console_command",
         http::verb::get,
         404},
    };
    for (const auto& server : servers) {
        SCOPED_TRACE(server.command);
        char dir[] = "/tmp/server-limits-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        const std::string log = std::string{dir} + "/server.log";
        auto options = consoleOptions();
        options.env["VESTRA_LOG_PATH"] = log;
        options.openFileLimit = 48;
        const std::uint16_t port = freePort();
        std::vector<std::string> args{server.command, "127.0.0.1:" + std::to_string(port)};
        args.insert(args.end(), server.options.begin(), server.options.end());
        ServerProcess process(args, options);
        ASSERT_TRUE(process.waitListening(port, 10s)) << process.err();
        std::vector<std::unique_ptr<tcp::socket>> idle;
        {
            net::io_context ioc;
            for (int i = 0; i < 80; ++i) {
                auto socket = std::make_unique<tcp::socket>(ioc);
                socket->connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
                idle.push_back(std::move(socket));
            }
            const double cpu_before = process.cpuSeconds();
            std::this_thread::sleep_for(3s);
            // A listener that retries at once burns the whole 3 s of a core.
            EXPECT_LT(process.cpuSeconds() - cpu_before, 1.0);
            idle.clear();
        }
        unsigned status = 0;
        for (int attempt = 0; attempt < 100 && status == 0; ++attempt) {
            try {
                status = request(port, server.verb, server.target).status;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(100ms);
            }
        }
        EXPECT_EQ(status, server.status);
        EXPECT_EQ(process.interrupt(), 0) << process.err();
        const std::string text = read_text(log);
        const std::size_t pauses = count_of(text, "accepting paused for");
        EXPECT_GE(pauses, 1u) << text;
        EXPECT_LE(pauses, 10u) << text;
        EXPECT_NE(text.find("Too many open files: accepting paused for 100 ms (1 failed in a row)"),
                  std::string::npos)
            << text;
        std::filesystem::remove_all(dir);
    }
}

// The cap holds against the program itself, set from the environment; a deleted context frees
// its slot.
TEST(ServerLimits, ContextCapAnswers503UntilOneIsDeleted) {
    auto options = consoleOptions();
    options.env["VESTRA_MAX_CONTEXTS"] = "2";
    const std::uint16_t port = freePort();
    ServerProcess process({"run-ws-json-rpc-server", "127.0.0.1:" + std::to_string(port)}, options);
    ASSERT_TRUE(process.waitListening(port, 10s)) << process.err();
    EXPECT_EQ(request(port, http::verb::post, "/classic/a").status, 201u);
    EXPECT_EQ(request(port, http::verb::post, "/classic/b").status, 201u);
    const auto refused = request(port, http::verb::post, "/classic/c");
    EXPECT_EQ(refused.status, 503u);
    EXPECT_EQ(refused.body, R"x({"error":"too many device contexts (at most 2)"})x");
    EXPECT_EQ(request(port, http::verb::get, "/classic").body.find("\"c\""), std::string::npos);
    // An id that exists is still told apart from a full server.
    EXPECT_EQ(request(port, http::verb::post, "/classic/a").status, 409u);
    EXPECT_EQ(request(port, http::verb::delete_, "/classic/a").status, 200u);
    EXPECT_EQ(request(port, http::verb::post, "/classic/c").status, 201u);
    EXPECT_EQ(request(port, http::verb::post, "/classic/d").status, 503u);
    EXPECT_EQ(process.interrupt(), 0) << process.err();
}

TEST(ServerLimits, ContextCapSetting) {
    auto logger = linkwork::getLogger("server_limits_test");
    const struct {
        const char* text;
        std::size_t cap;
    } cases[] = {
        {nullptr, 256}, {"1", 1}, {"1000", 1000}, {"0", 256}, {"-3", 256}, {"12x", 256}, {"", 256},
    };
    for (const auto& c : cases) {
        if (c.text == nullptr) {
            ::unsetenv(deskrun::kMaxContextsVar);
        } else {
            ::setenv(deskrun::kMaxContextsVar, c.text, 1);
        }
        EXPECT_EQ(deskrun::max_contexts_setting(*logger), c.cap) << (c.text ? c.text : "unset");
    }
    ::unsetenv(deskrun::kMaxContextsVar);
}

// Only a small batch of calls that cannot reach the device runs on the I/O thread that every
// connection shares.
TEST(ServerLimits, WhatRunsOnTheIoThread) {
    const struct {
        std::string message;
        bool io_thread;
    } cases[] = {
        {R"({"jsonrpc":"2.0","method":"Get_Summ1"})", true},
        {R"({"jsonrpc":"2.0","method":"Beep"})", false},
        {"[]", true},
        {read_batch(deskrun::kIoThreadBatch), true},
        {read_batch(deskrun::kIoThreadBatch + 1), false},
        {R"([{"jsonrpc":"2.0","method":"Get_Summ1"},{"jsonrpc":"2.0","method":"Beep"}])", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deskrun::answers_on_io_thread(boost::json::parse(c.message)), c.io_thread)
            << c.message.substr(0, 80);
    }
}

// A large message or reply does not stay with an idle session; a large batch is answered whole
// and in order from the context's executor.
TEST(ServerLimits, SessionBuffersShrinkAfterEachReply) {
    InProcessServer server;
    ASSERT_EQ(request(server.port, http::verb::post, "/classic/big").status, 201u);
    RpcClient client(server.port, "/classic/big");
    const auto capacity = [&] {
        return server.on_io_thread([](deskrun::web_api& api) {
            return api.contexts.at("big")->session.lock()->buffer_capacity();
        });
    };
    const std::size_t bound = 3 * deskrun::ws_rpc_session::kKeptBufferBytes;
    // The session gives its buffers back once its write of the reply completes, which may come
    // after the client has read the reply: wait for that (a few seconds at most).
    const auto held = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::size_t now = capacity();
        while (now > bound && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            now = capacity();
        }
        return now;
    };

    EXPECT_EQ(client.call(std::string(4 << 20, 'x')),
              R"({"jsonrpc":"2.0","error":{"code": -32700,"message":"Parse error"},"id":null})");
    EXPECT_LE(held(), bound);

    const std::size_t calls = 20000;
    const auto reply = boost::json::parse(client.call(read_batch(calls)));
    ASSERT_EQ(reply.as_array().size(), calls);
    EXPECT_EQ(reply.as_array().back().at("id"), calls - 1);
    EXPECT_LE(held(), bound);

    // Small messages keep their buffers: no allocation per message.
    client.rpc("Get_Summ1");
    EXPECT_GT(held(), 0u);
    EXPECT_LE(held(), bound);
}

}  // namespace server_limits_test

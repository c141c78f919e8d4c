// What a hostile or careless client can make the servers hold: descriptors, device contexts,
// session buffers, message and reply sizes, and worker threads held by devices that stopped
// answering.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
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

#include "deskrun_vestra/server_settings.hpp"
#include "deskrun_vestra/web_api.hpp"
#include "deskrun_vestra/ws_rpc_session.hpp"
#include "linkwork/logger.hpp"
#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/deskrun_vestra/server_process.hpp"
#include "tests/deskrun_vestra/ws_client/in_process_server.hpp"
#include "tests/deskrun_vestra/ws_client/silent_peer.hpp"
#include "tests/deskrun_vestra/ws_client/ws_rpc_client.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/tcp_front_end.hpp"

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
        {
            // The sockets go before the context they were made on, however the block is left.
            net::io_context ioc;
            std::vector<tcp::socket> idle;
            for (int i = 0; i < 80; ++i) {
                auto& socket = idle.emplace_back(ioc);
                boost::system::error_code ec;
                socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
                ASSERT_FALSE(ec) << "connection " << i << ": " << ec.message();
            }
            const double cpu_before = process.cpuSeconds();
            std::this_thread::sleep_for(3s);
            // A listener that retries at once burns the whole 3 s of a core.
            EXPECT_LT(process.cpuSeconds() - cpu_before, 1.0);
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

// The server's bounds share one reader: a positive whole number, else the default.
TEST(ServerLimits, BoundSettings) {
    auto logger = linkwork::getLogger("server_limits_test");
    const struct {
        const char* text;
        std::size_t value;
    } cases[] = {
        {nullptr, 77}, {"1", 1}, {"1000", 1000}, {"0", 77}, {"-3", 77}, {"12x", 77}, {"", 77},
    };
    constexpr const char* kVar = "VESTRA_SERVER_LIMITS_TEST";
    for (const auto& c : cases) {
        if (c.text == nullptr) {
            ::unsetenv(kVar);
        } else {
            ::setenv(kVar, c.text, 1);
        }
        EXPECT_EQ(deskrun::positive_setting(kVar, 77, *logger), c.value)
            << (c.text ? c.text : "unset");
    }
    ::unsetenv(kVar);

    const auto defaults = deskrun::rpc_server_limits_setting(*logger);
    EXPECT_EQ(defaults.max_contexts, 256u);
    EXPECT_EQ(defaults.message.max_reply_bytes, 64u << 20);
    EXPECT_EQ(defaults.message.max_batch, 100000u);
    ::setenv(deskrun::kMaxContextsVar, "3", 1);
    ::setenv(deskrun::kMaxReplyBytesVar, "4", 1);
    ::setenv(deskrun::kMaxBatchVar, "5", 1);
    const auto set = deskrun::rpc_server_limits_setting(*logger);
    EXPECT_EQ(set.max_contexts, 3u);
    EXPECT_EQ(set.message.max_reply_bytes, 4u);
    EXPECT_EQ(set.message.max_batch, 5u);
    for (const char* var :
         {deskrun::kMaxContextsVar, deskrun::kMaxReplyBytesVar, deskrun::kMaxBatchVar}) {
        ::unsetenv(var);
    }
}

// Through the program, its bounds set from the environment: a batch past either bound is
// answered by one error naming the bound, and the session goes on.
TEST(ServerLimits, MessageBoundsAnswerOneError) {
    auto options = consoleOptions();
    options.env["VESTRA_MAX_REPLY_BYTES"] = "2048";
    options.env["VESTRA_MAX_BATCH"] = "100";
    const std::uint16_t port = freePort();
    ServerProcess process({"run-ws-json-rpc-server", "127.0.0.1:" + std::to_string(port)}, options);
    ASSERT_TRUE(process.waitListening(port, 10s)) << process.err();
    ASSERT_EQ(request(port, http::verb::post, "/classic/bounds").status, 201u);
    RpcClient client(port, "/classic/bounds");
    // A batch of `count` calls: a department written, then reads of it.
    const auto batch = [](std::size_t count, int department) {
        std::string text = R"([{"jsonrpc":"2.0","id":0,"method":"Set_Department","params":[)" +
                           std::to_string(department) + "]}";
        for (std::size_t i = 1; i < count; ++i)
            text += R"(,{"jsonrpc":"2.0","id":1,"method":"Get_Department"})";
        return text + "]";
    };
    const struct {
        std::size_t calls;
        int department;
        int code;
        std::string message;
        int department_after;
    } cases[] = {
        {101, 3, -32600, "a batch of 101 calls is over VESTRA_MAX_BATCH (100)", 0},
        {100, 4, -32603, "the reply would pass VESTRA_MAX_REPLY_BYTES (2048 bytes); the first ", 4},
        {50, 5, 0, "", 5},
    };
    for (const auto& c : cases) {
        const auto reply = boost::json::parse(client.call(batch(c.calls, c.department)));
        if (c.code == 0) {
            EXPECT_EQ(reply.as_array().size(), c.calls);
        } else {
            EXPECT_EQ(reply.at("id"), nullptr);
            EXPECT_EQ(reply.at("error").at("code"), c.code);
            const std::string text(reply.at("error").at("message").as_string());
            EXPECT_EQ(text.substr(0, c.message.size()), c.message);
        }
        EXPECT_EQ(client.rpc("Get_Department").at("result"), c.department_after) << c.calls;
    }
    EXPECT_EQ(process.interrupt(), 0) << process.err();
}

// Devices that stop answering, more of them than the pool keeps threads, each with a call in
// flight: a context whose device answers is served all the same, and each hung call is answered
// once its device goes away.
TEST(ServerLimits, HungDevicesHoldOnlyTheirOwnContexts) {
    InProcessServer server;
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t hung = 2 * processors + 2;
    // Far beyond the waits below: a hung call never ends by its own time-out here.
    constexpr unsigned kHungTimeoutMs = 600000;
    std::vector<std::unique_ptr<SilentPeer>> peers;
    std::vector<std::unique_ptr<RpcClient>> clients;
    for (std::size_t i = 0; i < hung; ++i) {
        peers.push_back(std::make_unique<SilentPeer>());
        const std::string target = "/classic/hung_" + std::to_string(i);
        ASSERT_EQ(request(server.port, http::verb::post, target).status, 201u);
        clients.push_back(std::make_unique<RpcClient>(server.port, target));
        const auto uri =
            boost::json::serialize(boost::json::value(peers.back()->uri(kHungTimeoutMs)));
        ASSERT_EQ(clients.back()->rpc("Set_ConnectionURI", "[" + uri + "]").at("result"), nullptr);
        clients.back()->send(R"({"jsonrpc":"2.0","id":1,"method":"Connect"})");
    }
    // Every silent device has been sent its first request: each call waits on its device.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::size_t waiting = 0;
    for (const auto& peer : peers) {
        while (peer->received() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        if (peer->received() != 0) ++waiting;
    }
    EXPECT_EQ(waiting, hung);

    sim::DeviceSimulator device;
    sim::TcpFrontEnd simulator(device, sim::Protocol::V1);
    ASSERT_EQ(request(server.port, http::verb::post, "/classic/healthy").status, 201u);
    RpcClient healthy(server.port, "/classic/healthy");
    const auto sim_uri = boost::json::serialize(boost::json::value(simulator.uri("timeout=5000")));
    const struct {
        std::string method;
        std::string params;
        boost::json::value result;
    } calls[] = {
        {"Set_ConnectionURI", "[" + sim_uri + "]", nullptr},
        {"Connect", "", 0},
        {"Beep", "", 0},
    };
    for (const auto& c : calls) {
        std::string text = R"({"jsonrpc":"2.0","id":2,"method":")" + c.method + "\"";
        if (!c.params.empty()) text += ",\"params\":" + c.params;
        healthy.send(text + "}");
        const auto reply = healthy.read_within(30s);
        ASSERT_TRUE(reply.has_value()) << c.method << " waited for the hung devices";
        EXPECT_EQ(boost::json::parse(*reply).at("result"), c.result) << *reply;
    }
    EXPECT_GT(server.on_io_thread([](deskrun::web_api& api) { return api.pool->threads(); }), hung);
    // The hung calls wait on still: none has been answered.
    for (auto& client : clients) EXPECT_FALSE(client->reply_waiting());

    peers.clear();
    for (auto& client : clients) {
        const auto reply = client->read_within(60s);
        ASSERT_TRUE(reply.has_value());
        EXPECT_NE(boost::json::parse(*reply).at("result"), 0) << *reply;
    }
}

// A large message or reply does not stay with an idle session; a large batch is answered whole
// and in order.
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

/*
 * Drives the JSON-RPC server from outside, as a separate process reached over HTTP and websockets.
 * HTTP requests create, list and delete named contexts, and a websocket session on a context's
 * path then calls methods on its state. The fixture's tests share one server, so contexts left by
 * one test are still there for the next and each test uses its own names. The last test starts its
 * own servers to check address handling and exit statuses.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/deskrun_vestra/server_process.hpp"
#include "tests/deskrun_vestra/ws_client/ws_rpc_client.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/tcp_front_end.hpp"

namespace ws_json_rpc_server_test {

using namespace std::chrono_literals;
using namespace deskrun_test;
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class WsJsonRpcServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        port = freePort();
        server = new ServerProcess({"run-ws-json-rpc-server", "127.0.0.1:" + std::to_string(port)},
                                   consoleOptions());
        // Nothing may connect before this succeeds. On failure the server's error output is shown.
        ASSERT_TRUE(server->waitListening(port, 10s)) << server->err();
    }
    static void TearDownTestSuite() {
        if (server != nullptr) {
            // An interrupt must lead to a normal exit with status 0, not to death by the signal.
            EXPECT_EQ(server->interrupt(), 0) << server->err();
        }
        delete server;
    }
    // Static because the suite's setup and teardown run without a test object.
    static inline ServerProcess* server = nullptr;
    static inline std::uint16_t port = 0;
};

TEST_F(WsJsonRpcServer, ContextsAreCreatedListedAndDeleted) {
    EXPECT_EQ(request(port, http::verb::post, "/classic/ctx_a").status, 201u);
    // Creating an existing context is a conflict and leaves the first in place.
    EXPECT_EQ(request(port, http::verb::post, "/classic/ctx_a").status, 409u);
    const auto list = request(port, http::verb::get, "/classic");
    EXPECT_EQ(list.status, 200u);
    EXPECT_NE(list.body.find(R"({"id":"ctx_a"})"), std::string::npos) << list.body;
    // An id of 33 letters, one with a hyphen and a path with a trailing slash are answered as not
    // found.
    EXPECT_EQ(request(port, http::verb::post, "/classic/" + std::string(33, 'a')).status, 404u);
    EXPECT_EQ(request(port, http::verb::post, "/classic/a-b").status, 404u);
    EXPECT_EQ(request(port, http::verb::post, "/classic/ctx_a/").status, 404u);

    {
        RpcClient first(port, "/classic/ctx_a");
        EXPECT_EQ(first.rpc("Set_Department", "[7]").as_object().at("result"), nullptr);
        // The second handshake succeeds; the refusal comes as a message, followed by the close.
        RpcClient second(port, "/classic/ctx_a");
        EXPECT_EQ(
            second.read(),
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"Multiple websocket sessions per instance are not allowed"},"id":null})");
        EXPECT_TRUE(second.closed_by_peer());
        // The first session goes on.
        EXPECT_EQ(first.rpc("Get_Department").as_object().at("result"), 7);
    }
    // A later session finds the context's state kept.
    std::this_thread::sleep_for(200ms);
    // The pause lets the server notice that the first client has gone. Without it this session
    // could still be refused as a second one.
    RpcClient again(port, "/classic/ctx_a");
    EXPECT_EQ(again.rpc("Get_Department").as_object().at("result"), 7);

    EXPECT_EQ(request(port, http::verb::delete_, "/classic/ctx_a").status, 200u);
    // The name is gone at once, even though a session is still open on it.
    EXPECT_EQ(request(port, http::verb::delete_, "/classic/ctx_a").status, 404u);
    // The open session keeps its interface; new ones find no context.
    EXPECT_EQ(again.rpc("Get_Department").as_object().at("result"), 7);
    // With no context the handshake itself fails, unlike the refusal of a second session.
    EXPECT_THROW(RpcClient(port, "/classic/ctx_a"), boost::system::system_error);
}

TEST_F(WsJsonRpcServer, MessagesParseErrorsAndBatches) {
    ASSERT_EQ(request(port, http::verb::post, "/classic/msgs").status, 201u);
    RpcClient client(port, "/classic/msgs");
    const std::string parse_error =
        R"({"jsonrpc":"2.0","error":{"code": -32700,"message":"Parse error"},"id":null})";
    // Replies use the frame type of the request: text for text, binary for binary.
    bool text = false;
    EXPECT_EQ(client.call("not json", true, &text), parse_error);
    EXPECT_TRUE(text);
    EXPECT_EQ(client.call("not json", false, &text), parse_error);
    EXPECT_FALSE(text);
    // An empty batch gives an empty array, not an error.
    EXPECT_EQ(client.call("[]"), "[]");
    // JSON has no infinity to answer a number beyond the double range with.
    for (const std::string message : {
             R"({"jsonrpc":"2.0","id":1e400,"method":"Get_Summ1"})",
             R"({"jsonrpc":"2.0","id":1,"method":"Set_Summ1","params":[1e400]})",
             R"([{"jsonrpc":"2.0","id":1,"method":"Get_Summ1"},)"
             R"({"jsonrpc":"2.0","id":2,"method":"Beep","params":{"Summ1":-1e999}}])",
             R"({"jsonrpc":"2.0","id":3,"method":"Get_Summ1","x":[[{"y":2e308}]]})",
         }) {
        // The largest double is about 1.8e308, so even 2e308 is too big. It is refused wherever it
        // stands, be it the id, a parameter or a nested member the method doesn't use. In the
        // batch one such number spoils the whole message, and a single error object comes back
        // instead of an array.
        const std::string reply = client.call(message);
        EXPECT_EQ(reply, parse_error) << message;
        boost::system::error_code ec;
        // The reply itself must be valid JSON, so no infinity may leak into it.
        boost::json::parse(reply, ec);
        EXPECT_FALSE(ec) << reply;
    }
    // Valid JSON that is not a request gets a different error, and this one carries no id.
    EXPECT_EQ(client.call("5"),
              R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"}})");
    // The second request reads the 5 set by the first, so the batch runs in order within one
    // context. The unknown method fails alone and keeps its place and id in the reply.
    EXPECT_EQ(
        client.call(
            R"([{"jsonrpc":"2.0","id":1,"method":"Set_Summ1","params":[5]},)"
            R"({"jsonrpc":"2.0","id":2,"method":"Get_Summ1"},{"jsonrpc":"2.0","id":3,"method":"Nope"}])",
            false, &text),
        R"([{"jsonrpc":"2.0","result":null,"id":1},{"jsonrpc":"2.0","result":5,"id":2},)"
        R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"},"id":3}])");
    EXPECT_FALSE(text);
    EXPECT_EQ(request(port, http::verb::delete_, "/classic/msgs").status, 200u);
}

// Each client writes and reads back its own numbers, 1000 to 1199 in one context and 5000 to 5199
// in the other. The ranges don't overlap, so a value leaking between contexts would show as a
// mismatch.
TEST_F(WsJsonRpcServer, TwoContextsRunAtOnce) {
    ASSERT_EQ(request(port, http::verb::post, "/classic/p1").status, 201u);
    ASSERT_EQ(request(port, http::verb::post, "/classic/p2").status, 201u);
    auto run = [](const std::string& id, std::int64_t base) {
        RpcClient client(port, "/classic/" + id);
        for (std::int64_t i = 0; i < 200; ++i) {
            client.rpc("Set_Summ2", "[" + std::to_string(base + i) + "]");
            if (client.rpc("Get_Summ2").as_object().at("result") != base + i) return false;
        }
        return true;
    };
    bool first = false;
    std::thread other([&] { first = run("p1", 1000); });
    const bool second = run("p2", 5000);
    // The join must come before `first` is read, as the other thread writes it.
    other.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

TEST_F(WsJsonRpcServer, WholeRoundAgainstTheSimulator) {
    sim::DeviceSimulator simulator;
    sim::TcpFrontEnd tcp(simulator, sim::Protocol::V1);
    ASSERT_EQ(request(port, http::verb::post, "/classic/till_1").status, 201u);
    RpcClient client(port, "/classic/till_1");
    // Serializing adds the quotes and escapes, so the address can be put straight into the
    // parameter array.
    const std::string uri = boost::json::serialize(boost::json::value(tcp.uri("timeout=3000")));
    EXPECT_EQ(client.rpc("Set_ConnectionURI", "[" + uri + "]").as_object().at("result"), nullptr);
    EXPECT_EQ(client.rpc("Connect").as_object().at("result"), 0);
    // Parameters given by name are answered with an object of results, while the plain calls above
    // answer a bare value.
    const auto status = client.rpc("GetECRStatus", R"({"Password":30})");
    const auto& written = status.as_object().at("result").as_object();
    EXPECT_EQ(written.at("ResultCode"), 0) << status;
    EXPECT_TRUE(written.contains("ECRMode")) << status;
    EXPECT_EQ(written.at("ResultCodeDescription"), "No errors") << status;
    // The mode from the status reply is also kept in the context, where the getter finds it.
    EXPECT_EQ(client.rpc("Get_ECRMode").as_object().at("result"), written.at("ECRMode"));
    EXPECT_EQ(client.rpc("Beep").as_object().at("result"), 0);
    // An unbuilt method answers -12 through ResultCode.
    const auto unbuilt = client.rpc("AddLD", R"({"Department":1})");
    EXPECT_EQ(unbuilt.as_object().at("result").at("ResultCode"), -12) << unbuilt;
    EXPECT_EQ(client.rpc("Disconnect").as_object().at("result"), 0);
}

}  // namespace ws_json_rpc_server_test

namespace ws_json_rpc_server_test {

// One server holds a port while others are started with addresses they can't serve, and each of
// those must exit by itself with the expected status and message.
TEST(WsJsonRpcServerCommand, BadAddressesAndPorts) {
    const std::uint16_t busy = deskrun_test::freePort();
    deskrun_test::ServerProcess holder({"run-ws-json-rpc-server", "[::1]:" + std::to_string(busy)},
                                       deskrun_test::consoleOptions());
    // Bracketed IPv6 listens.
    bool listening = false;
    // waitListening probes only the IPv4 loopback, so ::1 is tried here, up to 100 times with 100
    // ms between tries.
    for (int i = 0; i < 100 && !listening; ++i) {
        // Every try uses a new socket, which is closed at the end of the pass.
        net::io_context ioc;
        tcp::socket socket(ioc);
        boost::system::error_code ec;
        socket.connect(tcp::endpoint(net::ip::make_address("::1"), busy), ec);
        listening = !ec;
        if (!listening) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(listening) << holder.err();
    // A port outside 1-65535 exits with 247, while an address that can't be served or a port that
    // isn't a number exits with 1. The range is checked even when the host is empty, as in
    // ":65536".
    const struct {
        std::string args;
        int exitStatus;
        std::string err;
    } cases[] = {
        {"[::1]:" + std::to_string(busy), 1,
         "cannot serve on [::1]:" + std::to_string(busy) + ": Address already in use\n"},
        {"localhost:8080", 1, "cannot serve on localhost:8080: Invalid argument\n"},
        {"8080", 1, "cannot serve on 8080: Invalid argument\n"},
        {"127.0.0.1:0", 247, "port must be in range 1-65535, you passed: 0\n"},
        {":65536", 247, "port must be in range 1-65535, you passed: 65536\n"},
        {":abc", 1, "invalid stoul argument\n"},
    };
    for (const auto& c : cases) {
        const auto result = deskrun_test::runProcess(deskrun_test::deskrunPath(),
                                                     {"run-ws-json-rpc-server", c.args},
                                                     deskrun_test::consoleOptions());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.args;
        // Only the beginning is compared, so further output may follow the message.
        EXPECT_TRUE(result.err.starts_with(c.err)) << c.args << ": " << result.err;
    }
    // The holder must have outlived the failed starts and still stop normally.
    EXPECT_EQ(holder.interrupt(), 0) << holder.err();
}

}  // namespace ws_json_rpc_server_test

// Device contexts of one JSON-RPC server used from several threads at once. Two clients, each on
// a context of its own that is connected to a simulator of its own, interleave device calls,
// property writes and batches, while a third thread creates, lists, opens and deletes contexts.
// The server runs in this process, so a ThreadSanitizer build (VESTRA_SANITIZE=thread) watches
// the server's I/O thread, its worker pool, the simulators and the clients together.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/json.hpp>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "deskrun_vestra/web_api.hpp"
#include "deskrun_vestra/ws_rpc_session.hpp"
#include "tests/deskrun_vestra/ws_client/in_process_server.hpp"
#include "tests/deskrun_vestra/ws_client/ws_rpc_client.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/tcp_front_end.hpp"

namespace {

using namespace deskrun_test;
namespace http = boost::beast::http;
namespace json = boost::json;

// A simulator with its own serial number on 127.0.0.1, in the given framing.
struct OwnSimulator {
    OwnSimulator(std::uint64_t serial, sim::Protocol protocol)
        : device([serial] {
              sim::DeviceState state;
              state.serialNumber = serial;
              return state;
          }()),
          tcp(device, protocol) {}
    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp;
};

std::string rpc_text(int id, const std::string& method, const std::string& params = {}) {
    std::string text =
        R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + "\"";
    if (!params.empty()) text += ",\"params\":" + params;
    return text + "}";
}

// One client's run: connects its context to its simulator, then `rounds` times writes a value
// of its own, reads it back, reads the long status (its simulator's serial number must come
// back), beeps, all in one batch, and a single call between batches. Answers the first fault.
std::string run_client(std::uint16_t port, const std::string& id, const OwnSimulator& simulator,
                       std::uint64_t serial, std::int64_t base, int rounds) {
    RpcClient client(port, "/classic/" + id);
    const auto uri = json::serialize(json::value(simulator.tcp.uri("timeout=5000")));
    if (client.rpc("Set_ConnectionURI", "[" + uri + "]").at("result") != nullptr)
        return id + ": Set_ConnectionURI";
    if (auto connect = client.rpc("Connect"); connect.at("result") != 0)
        return id + ": Connect " + json::serialize(connect);
    for (int i = 0; i < rounds; ++i) {
        const std::string value = std::to_string(base + i);
        const auto batch = json::parse(client.call(
            "[" + rpc_text(1, "Set_Summ1", "[" + value + "]") + "," + rpc_text(2, "Get_Summ1") +
            "," + rpc_text(3, "GetECRStatus", R"({"Password":30})") + "," + rpc_text(4, "Beep") +
            "," + rpc_text(5, "Get_SerialNumber") + "]"));
        const auto& answers = batch.as_array();
        const auto& status = answers.at(2).at("result");
        if (answers.size() != 5 || answers.at(1).at("result") != base + i ||
            status.at("ResultCode") != 0 || answers.at(3).at("result") != 0 ||
            answers.at(4).at("result") != json::value(std::to_string(serial))) {
            return id + ": round " + std::to_string(i) + ": " + json::serialize(batch);
        }
        if (auto mode = client.rpc("Get_ECRMode"); mode.at("result") != status.at("ECRMode"))
            return id + ": Get_ECRMode " + json::serialize(mode);
    }
    if (auto disconnect = client.rpc("Disconnect"); disconnect.at("result") != 0)
        return id + ": Disconnect " + json::serialize(disconnect);
    return {};
}

// Five times and then until `done`: creates a context, lists the contexts, calls on it, is refused
// a second websocket on the held context, deletes the context while its websocket is open and calls
// on the open session once more. Answers the first fault.
std::string churn_contexts(std::uint16_t port, const std::atomic<bool>& done) {
    for (int k = 0; k < 5 || !done.load(); ++k) {
        const std::string id = "churn_" + std::to_string(k % 3);
        const std::string target = "/classic/" + id;
        if (request(port, http::verb::post, target).status != 201u) return "create " + target;
        if (request(port, http::verb::post, target).status != 409u) return "again " + target;
        const auto list = request(port, http::verb::get, "/classic");
        if (list.status != 200u || list.body.find(R"({"id":")" + id + "\"}") == std::string::npos)
            return "list: " + list.body;
        RpcClient client(port, target);
        if (client.rpc("Set_Department", "[3]").at("result") != nullptr ||
            client.rpc("Get_Department").at("result") != 3) {
            return "calls on " + target;
        }
        RpcClient second(port, "/classic/held");
        if (second.read() != deskrun::kSessionRefusedText || !second.closed_by_peer())
            return "second websocket on the held context";
        if (request(port, http::verb::delete_, target).status != 200u) return "delete " + target;
        if (request(port, http::verb::delete_, target).status != 404u) return "gone " + target;
        if (client.rpc("Get_Department").at("result") != 3) return "open session of " + target;
    }
    return {};
}

// Runs `body` and answers its fault, or the text of what it threw (a refused connection, a reply
// that is no JSON or lacks a member): the client threads never end the program.
template <class Body>
std::string fault_of(Body body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return std::string("threw: ") + e.what();
    }
}

TEST(ParallelContexts, TwoClientsOnTheirOwnSimulatorsWhileContextsComeAndGo) {
    InProcessServer server;
    const OwnSimulator first(111111, sim::Protocol::V1);
    const OwnSimulator second(222222, sim::Protocol::V2);
    ASSERT_EQ(request(server.port, http::verb::post, "/classic/left").status, 201u);
    ASSERT_EQ(request(server.port, http::verb::post, "/classic/right").status, 201u);

    // A context whose websocket stays open throughout: the churn's second websockets on it are
    // refused.
    ASSERT_EQ(request(server.port, http::verb::post, "/classic/held").status, 201u);
    RpcClient held(server.port, "/classic/held");
    ASSERT_EQ(held.rpc("Get_Department").at("result"), 0);

    std::atomic<bool> done{false};
    std::string churn_fault;
    std::thread churn(
        [&] { churn_fault = fault_of([&] { return churn_contexts(server.port, done); }); });
    std::string left_fault;
    std::thread left([&] {
        left_fault =
            fault_of([&] { return run_client(server.port, "left", first, 111111, 1000, 40); });
    });
    const std::string right_fault =
        fault_of([&] { return run_client(server.port, "right", second, 222222, 9000, 40); });
    left.join();
    done = true;
    churn.join();
    EXPECT_EQ(left_fault, "");
    EXPECT_EQ(right_fault, "");
    EXPECT_EQ(churn_fault, "");

    // Each simulator heard exactly its own client's beeps, in its own framing.
    for (const auto* simulator : {&first, &second}) {
        int beeps = 0;
        for (const auto& sent : simulator->device.requests()) {
            if (sent.code == 0x13) {
                ++beeps;
                EXPECT_EQ(sent.protocol,
                          simulator == &first ? sim::Protocol::V1 : sim::Protocol::V2);
            }
        }
        EXPECT_EQ(beeps, 40);
    }
}

}  // namespace

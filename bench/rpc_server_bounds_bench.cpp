// What one client, or a hung device, costs the other clients of the websocket JSON-RPC server,
// the server a `deskrun run-ws-json-rpc-server` child process (VESTRA_DESKRUN names another
// program than this build's, for a before-and-after comparison):
//   BM_HugeBatchMessage         one 16 MB message `[0,0,...,0]` of 8 million elements: the time
//                               to its answer (a reply or one error), the server's peak RSS
//                               (rss_peak_MB, a fresh server each iteration), and whether the
//                               next call was served (next_served)
//   BM_CallBesideHungDevices    a Beep on a context whose device answers (the simulator) while
//                               20 devices hang, each context's Connect in flight on a device
//                               that stopped answering (timeout=15000; hung_in_flight of them
//                               reached their device, hung_unanswered still wait once the Beeps
//                               are done): the time per Beep and the longest (max_ms)
//   BM_ListWhileLargeValues     GET /classic from another client, again and again, while one
//                               context is sent an 8 MiB Set_StringForPrinting and a batch of 64
//                               Get_StringForPrinting: the longest GET (get_max_ms)
//
//   build-rel/bench/bench_rpc_server_bounds

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/deskrun_vestra/ws_client/free_port.hpp"
#include "tests/deskrun_vestra/ws_client/silent_peer.hpp"
#include "tests/deskrun_vestra/ws_client/ws_rpc_client.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/tcp_front_end.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;
using deskrun_test::request;
using deskrun_test::RpcClient;
namespace http = boost::beast::http;

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// The server as a child process, its log nowhere; stopped as SIGINT stops it.
class ServerChild {
  public:
    ServerChild() : port(deskrun_test::freePort()) {
        const char* path = std::getenv("VESTRA_DESKRUN");
        const std::string program = path != nullptr ? path : VESTRA_DESKRUN_PATH;
        const std::string where = "127.0.0.1:" + std::to_string(port);
        std::vector<char*> argv{const_cast<char*>(program.c_str()),
                                const_cast<char*>("run-ws-json-rpc-server"),
                                const_cast<char*>(where.c_str()), nullptr};
        ::setenv("VESTRA_LOG_PATH", "/dev/null", 1);
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + program);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            try {
                if (request(port, http::verb::get, "/classic").status == 200) return;
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(10ms);
        }
        throw std::runtime_error("the server does not listen");
    }
    ~ServerChild() {
        ::kill(pid_, SIGINT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // The peak resident size so far, in MB (VmHWM).
    double rss_peak_mb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
        }
        return 0;
    }

    const std::uint16_t port;

  private:
    pid_t pid_ = 0;
};

std::string rpc_text(const std::string& method, const std::string& params = {}) {
    std::string text = R"({"jsonrpc":"2.0","id":1,"method":")" + method + "\"";
    if (!params.empty()) text += ",\"params\":" + params;
    return text + "}";
}

void BM_HugeBatchMessage(benchmark::State& state) {
    std::string message = "[0";
    message.reserve(16'000'001);
    for (int i = 1; i < 8'000'000; ++i) message += ",0";
    message += "]";
    double rss = 0;
    int answered = 0;
    int next_served = 0;
    for (auto _ : state) {
        ServerChild server;
        request(server.port, http::verb::post, "/classic/huge");
        RpcClient client(server.port, "/classic/huge");
        const auto start = clock_type::now();
        client.send(message);
        // A reply above the client's 16 MiB message limit counts as no answer.
        const auto answer = client.read_within(300s);
        state.SetIterationTime(ms_since(start) / 1000.0);
        rss = std::max(rss, server.rss_peak_mb());
        if (!answer) continue;
        ++answered;
        state.counters["reply_bytes"] = static_cast<double>(answer->size());
        if (client.rpc("Get_Summ1").as_object().contains("result")) ++next_served;
    }
    state.counters["rss_peak_MB"] = rss;
    state.counters["answered"] = answered;
    state.counters["next_served"] = next_served;
}
BENCHMARK(BM_HugeBatchMessage)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CallBesideHungDevices(benchmark::State& state) {
    constexpr int kHung = 20;
    ServerChild server;
    // The healthy context is connected first: only its Beeps are timed.
    sim::DeviceSimulator device;
    sim::TcpFrontEnd simulator(device, sim::Protocol::V1);
    request(server.port, http::verb::post, "/classic/healthy");
    RpcClient healthy(server.port, "/classic/healthy");
    const auto uri = boost::json::serialize(boost::json::value(simulator.uri("timeout=5000")));
    healthy.rpc("Set_ConnectionURI", "[" + uri + "]");
    healthy.rpc("Connect");

    std::vector<std::unique_ptr<deskrun_test::SilentPeer>> peers;
    std::vector<std::unique_ptr<RpcClient>> hung;
    for (int i = 0; i < kHung; ++i) {
        peers.push_back(std::make_unique<deskrun_test::SilentPeer>());
        const std::string target = "/classic/hung_" + std::to_string(i);
        request(server.port, http::verb::post, target);
        hung.push_back(std::make_unique<RpcClient>(server.port, target));
        const auto hung_uri = boost::json::serialize(boost::json::value(peers.back()->uri(15000)));
        hung.back()->rpc("Set_ConnectionURI", "[" + hung_uri + "]");
        hung.back()->send(rpc_text("Connect"));
    }
    // A pool without a thread for each waits with some of the calls still queued.
    const auto deadline = clock_type::now() + 2s;
    const auto in_flight = [&] {
        return std::count_if(peers.begin(), peers.end(),
                             [](const auto& peer) { return peer->received() != 0; });
    };
    while (in_flight() < kHung && clock_type::now() < deadline) std::this_thread::sleep_for(1ms);
    state.counters["hung_in_flight"] = static_cast<double>(in_flight());

    double longest = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        healthy.send(rpc_text("Beep"));
        const auto answer = healthy.read_within(120s);
        const double ms = ms_since(start);
        state.SetIterationTime(ms / 1000.0);
        longest = std::max(longest, ms);
        if (!answer) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.counters["max_ms"] = longest;
    // The hung calls still waiting once the Beeps are done: a call answered before counts out.
    state.counters["hung_unanswered"] = static_cast<double>(std::count_if(
        hung.begin(), hung.end(), [](const auto& client) { return !client->reply_waiting(); }));
    peers.clear();
}
BENCHMARK(BM_CallBesideHungDevices)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ListWhileLargeValues(benchmark::State& state) {
    ServerChild server;
    std::string set = R"({"jsonrpc":"2.0","id":1,"method":"Set_StringForPrinting","params":[")";
    set.append(8u << 20, 'x');
    set += "\"]}";
    std::string reads = "[";
    for (int i = 0; i < 64; ++i) reads += (i ? "," : "") + rpc_text("Get_StringForPrinting");
    reads += "]";
    double longest = 0;
    int gets = 0;
    int answered = 0;
    int round = 0;
    for (auto _ : state) {
        const std::string target = "/classic/large_" + std::to_string(round++);
        request(server.port, http::verb::post, target);
        RpcClient client(server.port, target);
        std::atomic<bool> done{false};
        std::thread lister([&] {
            while (!done) {
                const auto start = clock_type::now();
                request(server.port, http::verb::get, "/classic");
                longest = std::max(longest, ms_since(start));
                ++gets;
            }
        });
        const auto start = clock_type::now();
        try {
            client.call(set);
            client.call(reads);
            ++answered;
        } catch (const std::exception&) {
            // A reply above the client's 16 MiB message limit.
        }
        state.SetIterationTime(ms_since(start) / 1000.0);
        done = true;
        lister.join();
    }
    state.counters["get_max_ms"] = longest;
    state.counters["gets"] = gets;
    state.counters["answered"] = answered;
}
BENCHMARK(BM_ListWhileLargeValues)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

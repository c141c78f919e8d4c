// JSON-RPC calls per second through the websocket server over loopback websockets to 1, 10 and
// 100 device contexts: a Get_ of a property (no device), and for comparison a Set_ whose setter
// acts (no device either), which the server runs on the context's strand of its worker pool, the
// way it runs every method. Each context's client keeps one request
// in flight: it sends the next as soon as the reply to the last is read. The clients share
// VESTRA_BENCH_CLIENT_THREADS threads (default 1), each running an event loop, or blocking calls
// when it serves one context alone.
//
// The server and its clients share the processors the program runs on. To see what the server
// does on processors of its own, VESTRA_BENCH_SERVER_CPUS and VESTRA_BENCH_CLIENT_CPUS (lists
// such as "2,3" or "4-5") place the server's threads and the clients' apart.
//
//   build-rel/bench/bench_ws_json_rpc --benchmark_min_time=2
//   VESTRA_BENCH_SERVER_CPUS=2,3 VESTRA_BENCH_CLIENT_CPUS=4 build-rel/bench/bench_ws_json_rpc

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "deskrun_vestra/web_api.hpp"
#include "tests/deskrun_vestra/ws_client/ws_rpc_client.hpp"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using net::ip::tcp;

// Keeps the calling thread, and the threads it starts, on the processors listed in the variable
// `name` ("2,3", "4-5"); nothing when it is not set.
void place_thread(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::string_view rest = text; !rest.empty();) {
        const auto comma = rest.find(',');
        const std::string item(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const auto dash = item.find('-');
        const int first = std::atoi(item.c_str());
        const int last = dash == std::string::npos ? first : std::atoi(item.c_str() + dash + 1);
        for (int cpu = first; cpu <= last; ++cpu) CPU_SET(cpu, &set);
    }
    ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
}

class RpcServer {
  public:
    RpcServer() {
        setenv("VESTRA_LOG_PATH", "/dev/null", 0);
        server_ = std::make_unique<deskrun::web_api>("127.0.0.1", 0);
        std::promise<std::uint16_t> listening;
        server_->on_listening = [&](const tcp::endpoint& at) { listening.set_value(at.port()); };
        thread_ = std::thread([this] {
            place_thread("VESTRA_BENCH_SERVER_CPUS");
            server_->run(true);
        });
        port = listening.get_future().get();
    }
    ~RpcServer() {
        server_->ioc.stop();
        thread_.join();
    }
    std::uint16_t port = 0;

  private:
    std::unique_ptr<deskrun::web_api> server_;
    std::thread thread_;
};

RpcServer& server() {
    static RpcServer instance;
    return instance;
}

unsigned client_threads() {
    const char* text = std::getenv("VESTRA_BENCH_CLIENT_THREADS");
    const int threads = text != nullptr ? std::atoi(text) : 1;
    return static_cast<unsigned>(std::max(threads, 1));
}

// The client of one device context: a websocket on which one call is always in flight until
// stopped.
class Caller {
  public:
    Caller(net::io_context& ioc, std::uint16_t port, const std::string& target,
           std::string_view request)
        : ws_(ioc), request_(request) {
        beast::get_lowest_layer(ws_).connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        ws_.handshake("127.0.0.1", target);
        ws_.text(true);
    }

    void start() { call(); }
    // The same loop with blocking calls, for a thread that serves this context alone: no trip
    // through an event loop between a request and its reply.
    void run_blocking() {
        beast::error_code ec;
        while (!stopping_.load(std::memory_order_relaxed)) {
            ws_.write(net::buffer(request_), ec);
            if (!ec) ws_.read(reply_, ec);
            if (ec || reply_.size() == 0) return fail();
            reply_.clear();
            calls_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void stop() { stopping_.store(true, std::memory_order_relaxed); }
    std::uint64_t calls() const { return calls_.load(std::memory_order_relaxed); }
    bool failed() const { return failed_.load(std::memory_order_relaxed); }
    void close() {
        beast::error_code ec;
        ws_.close(beast::websocket::close_code::normal, ec);
    }

  private:
    void call() {
        ws_.async_write(net::buffer(request_), [this](beast::error_code ec, std::size_t) {
            if (ec) return fail();
            ws_.async_read(reply_, [this](beast::error_code ec, std::size_t) {
                if (ec || reply_.size() == 0) return fail();
                reply_.clear();
                calls_.fetch_add(1, std::memory_order_relaxed);
                if (!stopping_.load(std::memory_order_relaxed)) call();
            });
        });
    }
    void fail() { failed_.store(true, std::memory_order_relaxed); }

    beast::websocket::stream<beast::tcp_stream> ws_;
    std::string_view request_;
    beast::flat_buffer reply_;
    std::atomic<std::uint64_t> calls_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failed_{false};
};

void run_calls(benchmark::State& state, std::string_view request) {
    const auto contexts = static_cast<std::size_t>(state.range(0));
    const std::uint16_t port = server().port;
    const std::size_t threads = std::min<std::size_t>(client_threads(), contexts);
    std::vector<std::unique_ptr<net::io_context>> loops;
    for (std::size_t t = 0; t < threads; ++t) loops.push_back(std::make_unique<net::io_context>());

    static int run = 0;
    ++run;
    std::vector<std::string> ids;
    std::vector<std::unique_ptr<Caller>> callers;
    for (std::size_t i = 0; i < contexts; ++i) {
        ids.push_back(fmt::format("b{}_{}", run, i));
        if (deskrun_test::request(port, http::verb::post, "/classic/" + ids.back()).status != 201) {
            return state.SkipWithError("the context was not created");
        }
        callers.push_back(
            std::make_unique<Caller>(*loops[i % threads], port, "/classic/" + ids.back(), request));
    }
    const auto total_calls = [&] {
        std::uint64_t total = 0;
        for (const auto& caller : callers) total += caller->calls();
        return total;
    };

    std::vector<std::thread> runners;
    for (std::size_t t = 0; t < threads; ++t) {
        if (contexts == threads) {
            runners.emplace_back([caller = callers[t].get()] {
                place_thread("VESTRA_BENCH_CLIENT_CPUS");
                caller->run_blocking();
            });
            continue;
        }
        for (std::size_t i = t; i < contexts; i += threads) callers[i]->start();
        runners.emplace_back([loop = loops[t].get()] {
            place_thread("VESTRA_BENCH_CLIENT_CPUS");
            loop->run();
        });
    }
    const auto any_failed = [&] {
        return std::any_of(callers.begin(), callers.end(),
                           [](const auto& c) { return c->failed(); });
    };
    // Every context answered once: the clients are running.
    while (total_calls() < contexts && !any_failed()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const std::uint64_t first = total_calls();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::uint64_t last = total_calls();
    state.SetItemsProcessed(static_cast<std::int64_t>(last - first));

    for (auto& caller : callers) caller->stop();
    for (auto& runner : runners) runner.join();
    if (any_failed()) state.SkipWithError("a call failed");
    for (auto& caller : callers) caller->close();
    callers.clear();
    for (const auto& id : ids) deskrun_test::request(port, http::verb::delete_, "/classic/" + id);
}
void BM_GetPropertyCalls(benchmark::State& state) {
    run_calls(state, R"({"jsonrpc":"2.0","id":1,"method":"Get_Summ1"})");
}
BENCHMARK(BM_GetPropertyCalls)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();

void BM_StrandCalls(benchmark::State& state) {
    run_calls(state,
              R"({"jsonrpc":"2.0","id":1,"method":"Set_BarCode","params":["4600000000001"]})");
}
BENCHMARK(BM_StrandCalls)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

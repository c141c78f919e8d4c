// The HTTP console API's own cost: one console command through POST /console_command over
// kept-alive loopback connections, next to the same command run in process. The command is
// offline (an unknown name, answered 400 with its JSON error), so the figures hold the server's
// work only: HTTP parsing, routing, the JSON body, the standard stream swap, the answer.
//
//   build-rel/bench/bench_console_api --benchmark_min_time=2

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "deskrun_vestra/console_api.hpp"
#include "deskrun_vestra/console_main.hpp"
#include "quillon/listener.hpp"

namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
using net::ip::tcp;

constexpr const char* request_body = R"({"command":"no-such","args":"","params":""})";

// The console API on 127.0.0.1, its I/O context on one thread, as the server runs it.
class ApiServer {
  public:
    ApiServer() {
        setenv("VESTRA_LOG_PATH", "/dev/null", 0);
        listener_ = std::make_shared<quillon::listener<>>(
            ioc_, tcp::endpoint{net::ip::make_address("127.0.0.1"), 0},
            deskrun::make_console_api_router());
        beast::error_code ec;
        if (!listener_->run(ec)) throw std::runtime_error(ec.message());
        port_ = listener_->local_endpoint().port();
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~ApiServer() {
        ioc_.stop();
        thread_.join();
    }
    std::uint16_t port() const { return port_; }

  private:
    net::io_context ioc_;
    std::shared_ptr<quillon::listener<>> listener_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

ApiServer& server() {
    static ApiServer instance;
    return instance;
}

void BM_ConsoleApiRequest(benchmark::State& state) {
    net::io_context ioc;
    beast::tcp_stream stream{ioc};
    stream.connect(tcp::endpoint{net::ip::make_address("127.0.0.1"), server().port()});
    beast::http::request<beast::http::string_body> req{beast::http::verb::post, "/console_command",
                                                       11};
    req.set(beast::http::field::host, "127.0.0.1");
    req.body() = request_body;
    req.prepare_payload();
    beast::flat_buffer buffer;
    for (auto _ : state) {
        beast::http::write(stream, req);
        beast::http::response<beast::http::string_body> res;
        beast::http::read(stream, buffer, res);
        if (res.result_int() != 400) state.SkipWithError("unexpected answer");
        benchmark::DoNotOptimize(res);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleApiRequest)->Threads(1)->Threads(8)->UseRealTime();

void BM_ConsoleCommandInProcess(benchmark::State& state) {
    for (auto _ : state) {
        const auto run = deskrun::run_captured(
            "", [] { return deskrun::run_console_command("no-such", "", "", nullptr); });
        benchmark::DoNotOptimize(run);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleCommandInProcess);

}  // namespace

BENCHMARK_MAIN();

// JSON-RPC calls per second through the websocket server: a Get_ of a property (no device), over
// loopback websockets to 1, 10 and 100 device contexts. Each round writes one request on every
// context's websocket, then reads every reply, so the contexts' calls are in flight together.
//
//   build-rel/bench/bench_ws_json_rpc --benchmark_min_time=2

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "deskrun_vestra/web_api.hpp"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using net::ip::tcp;

class RpcServer {
  public:
    RpcServer() {
        setenv("VESTRA_LOG_PATH", "/dev/null", 0);
        server_ = std::make_unique<deskrun::web_api>("127.0.0.1", 0);
        std::promise<std::uint16_t> listening;
        server_->on_listening = [&](const tcp::endpoint& at) { listening.set_value(at.port()); };
        thread_ = std::thread([this] { server_->run(true); });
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

void create_context(std::uint16_t port, const std::string& id) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> req{http::verb::post, "/classic/" + id, 11};
    req.set(http::field::host, "127.0.0.1");
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
}

void BM_GetPropertyCalls(benchmark::State& state) {
    const auto contexts = static_cast<std::size_t>(state.range(0));
    const std::uint16_t port = server().port;
    net::io_context ioc;
    std::vector<std::unique_ptr<beast::websocket::stream<beast::tcp_stream>>> sockets;
    static int run = 0;
    ++run;
    for (std::size_t i = 0; i < contexts; ++i) {
        const std::string id = "b" + std::to_string(run) + "_" + std::to_string(i);
        create_context(port, id);
        auto ws = std::make_unique<beast::websocket::stream<beast::tcp_stream>>(ioc);
        beast::get_lowest_layer(*ws).connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        ws->handshake("127.0.0.1", "/classic/" + id);
        ws->text(true);
        sockets.push_back(std::move(ws));
    }
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"Get_Summ1"})";
    beast::flat_buffer buffer;
    for (auto _ : state) {
        for (auto& ws : sockets) ws->write(net::buffer(request));
        for (auto& ws : sockets) {
            buffer.clear();
            ws->read(buffer);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * contexts));
    for (auto& ws : sockets) {
        beast::error_code ec;
        ws->close(beast::websocket::close_code::normal, ec);
    }
}
BENCHMARK(BM_GetPropertyCalls)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

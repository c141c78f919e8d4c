/*
 * Blocking HTTP and websocket helpers for talking to a server on the loopback address. The
 * websocket client connects and shakes hands in its constructor, then exchanges whole messages
 * over that one stream. Apart from the timed read, calls block until the peer acts, and most
 * failures surface as exceptions.
 */
#include "tests/deskrun_vestra/ws_client/ws_rpc_client.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>

namespace deskrun_test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

HttpAnswer request(std::uint16_t port, http::verb verb, const std::string& target) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req{verb, target, 11};
    req.set(http::field::host, "127.0.0.1");
    // Sets the length header, so a POST with an empty body is still well formed.
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return {res.result_int(), res.body()};
}

RpcClient::RpcClient(std::uint16_t port, const std::string& target) : ws_(ioc_) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    // Throws system_error when the server refuses the upgrade.
    ws_.handshake("127.0.0.1", target);
}

std::string RpcClient::call(const std::string& message, bool text, bool* reply_text) {
    ws_.text(text);
    ws_.write(net::buffer(message));
    return read(reply_text);
}

std::string RpcClient::read(bool* reply_text) {
    beast::flat_buffer buffer;
    ws_.read(buffer);
    if (reply_text != nullptr) *reply_text = ws_.got_text();
    return beast::buffers_to_string(buffer.data());
}

void RpcClient::send(const std::string& message) {
    ws_.text(true);
    ws_.write(net::buffer(message));
}

std::optional<std::string> RpcClient::read_within(std::chrono::milliseconds limit) {
    beast::flat_buffer buffer;
    bool done = false;
    beast::error_code result;
    ws_.async_read(buffer, [&](beast::error_code ec, std::size_t) {
        done = true;
        result = ec;
    });
    // A context that has run out of work stays stopped until restarted.
    ioc_.restart();
    ioc_.run_for(limit);
    if (!done) {
        // The handler refers to local variables, so the cancelled read must finish before this
        // function returns.
        beast::get_lowest_layer(ws_).cancel();
        ioc_.restart();
        ioc_.run();
        return std::nullopt;
    }
    if (result) return std::nullopt;
    return beast::buffers_to_string(buffer.data());
}

bool RpcClient::reply_waiting() {
    beast::error_code ec;
    // A failed query counts as waiting too.
    return beast::get_lowest_layer(ws_).socket().available(ec) != 0 || ec;
}

// Blocks until something arrives; an ordinary message is dropped and gives false.
bool RpcClient::closed_by_peer() {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    return ec == beast::websocket::error::closed || ec == net::error::eof ||
           ec == net::error::connection_reset;
}

// Both arguments are inserted unescaped. "Beep" without params sends
// {"jsonrpc":"2.0","id":1,"method":"Beep"}.
boost::json::value RpcClient::rpc(const std::string& method, const std::string& params) {
    std::string message = R"({"jsonrpc":"2.0","id":1,"method":")" + method + "\"";
    if (!params.empty()) message += ",\"params\":" + params;
    return boost::json::parse(call(message + "}"));
}

}  // namespace deskrun_test

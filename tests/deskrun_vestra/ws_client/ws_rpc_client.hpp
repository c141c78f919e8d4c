#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace deskrun_test {

struct HttpAnswer {
    unsigned status = 0;
    std::string body;
};

// One HTTP/1.1 request without a body to 127.0.0.1:port.
HttpAnswer request(std::uint16_t port, boost::beast::http::verb verb, const std::string& target);

// A websocket client of one device context on 127.0.0.1:port.
class RpcClient {
  public:
    RpcClient(std::uint16_t port, const std::string& target);
    // Sends one message (a text frame, or binary when `text` is false) and answers the reply's
    // text; `reply_text` receives whether the reply came as a text frame.
    std::string call(const std::string& message, bool text = true, bool* reply_text = nullptr);
    std::string read(bool* reply_text = nullptr);
    // Sends one text message without waiting for its reply.
    void send(const std::string& message);
    // The next reply, or nothing when none came within `limit` (the connection is then unusable).
    std::optional<std::string> read_within(std::chrono::milliseconds limit);
    // Whether bytes of a reply have arrived and wait to be read.
    bool reply_waiting();
    // Whether the server closes the connection now.
    bool closed_by_peer();
    // One request with id 1; `params` is JSON text, left out when empty.
    boost::json::value rpc(const std::string& method, const std::string& params = {});

  private:
    boost::asio::io_context ioc_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
};

}  // namespace deskrun_test

#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "quillon/options.hpp"

namespace spdlog {
class logger;
}

namespace deskrun {

// The server object of the console tool: the endpoint, the I/O context that carries every
// connection, and SIGINT/SIGTERM, the only way to stop it. Runs on the calling thread.
class web_api {
  public:
    // Throws boost::system::system_error when `address` is not an IP address literal.
    web_api(const std::string& address, std::uint16_t port, quillon::session_options options = {});
    ~web_api();
    web_api(const web_api&) = delete;
    web_api& operator=(const web_api&) = delete;

    // true: the websocket JSON-RPC server (not available yet, throws std::logic_error);
    // false: the HTTP console API.
    void run(bool classic);
    // Serves POST "/console_command" until a stop signal. Throws boost::system::system_error
    // when the endpoint cannot be listened on.
    void run_console();

    // Called once the server listens, with the bound endpoint (tests bind port 0).
    std::function<void(const boost::asio::ip::tcp::endpoint&)> on_listening;

    boost::asio::ip::tcp::endpoint endpoint;
    std::shared_ptr<spdlog::logger> logger;
    boost::asio::io_context ioc;
    boost::asio::signal_set signals;

  private:
    quillon::session_options options_;
};

}  // namespace deskrun

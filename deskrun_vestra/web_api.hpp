#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "deskrun_vestra/context_pool.hpp"
#include "deskrun_vestra/io_loop.hpp"
#include "deskrun_vestra/server_settings.hpp"
#include "quillon/options.hpp"

namespace spdlog {
class logger;
}

namespace deskrun {

class base_rpc_context;

// The server object of the console tool: the endpoint, the I/O context that carries every
// connection, and SIGINT/SIGTERM, the only way to stop it. Runs on the calling thread.
class web_api {
  public:
    // Throws boost::system::system_error when `address` is not an IP address literal.
    web_api(const std::string& address, std::uint16_t port, quillon::session_options options = {});
    ~web_api();
    web_api(const web_api&) = delete;
    web_api& operator=(const web_api&) = delete;

    // true: the websocket JSON-RPC server; false: the HTTP console API.
    void run(bool classic);
    // Serves the JSON-RPC device contexts under "/classic" until a stop signal; the device calls
    // run on a pool of worker threads. Throws boost::system::system_error when the endpoint
    // cannot be listened on.
    void run_classic();
    // Serves POST "/console_command" until a stop signal. Throws boost::system::system_error
    // when the endpoint cannot be listened on.
    void run_console();

    // Called once the server listens, with the bound endpoint (tests bind port 0).
    std::function<void(const boost::asio::ip::tcp::endpoint&)> on_listening;

    boost::asio::ip::tcp::endpoint endpoint;
    std::shared_ptr<spdlog::logger> logger;
    // The JSON-RPC server's worker pool; made by run_classic, and outlives `ioc` and `contexts`,
    // whose strands run on it.
    std::unique_ptr<context_pool> pool;
    boost::asio::io_context ioc;
    // The I/O thread's loop over `ioc`, which the JSON-RPC server's workers post their replies to.
    io_loop io{ioc};
    boost::asio::signal_set signals;
    // The JSON-RPC device contexts by id; touched only on the I/O thread.
    std::unordered_map<std::string, std::shared_ptr<base_rpc_context>> contexts;
    // The JSON-RPC server's bounds (a POST beyond limits.max_contexts is refused with 503);
    // run_classic reads them from the environment.
    rpc_server_limits limits;

  private:
    // Every connection costs a descriptor: the server takes all the process may have; and the
    // memory of a large message goes back to the system once it is freed.
    void prepare_process();
    static constexpr int kMappedBlockBytes = 128 * 1024;

    quillon::session_options options_;
};

}  // namespace deskrun

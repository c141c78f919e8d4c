#pragma once

#include <boost/asio/post.hpp>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "deskrun_vestra/web_api.hpp"

namespace deskrun_test {

// `deskrun run-ws-json-rpc-server` on 127.0.0.1 and a port the system picks, on a thread of this
// process; stopped as a stop signal stops it.
class InProcessServer {
  public:
    // `configure` runs on the server's thread once it listens, before any request is served.
    explicit InProcessServer(std::function<void(deskrun::web_api&)> configure = {})
        : server_(std::make_unique<deskrun::web_api>("127.0.0.1", 0)) {
        std::promise<std::uint16_t> listening;
        server_->on_listening = [&](const boost::asio::ip::tcp::endpoint& at) {
            if (configure) configure(*server_);
            listening.set_value(at.port());
        };
        thread_ = std::thread([this] { server_->run(true); });
        port = listening.get_future().get();
    }
    ~InProcessServer() {
        server_->ioc.stop();
        thread_.join();
    }
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    // Runs `look` on the server's I/O thread, where its state lives, and answers its result.
    template <class Look>
    auto on_io_thread(Look look) {
        std::packaged_task<decltype(look(*server_))()> task([&] { return look(*server_); });
        auto result = task.get_future();
        boost::asio::post(server_->ioc, [&task] { task(); });
        return result.get();
    }

    std::uint16_t port = 0;

  private:
    std::unique_ptr<deskrun::web_api> server_;
    std::thread thread_;
};

}  // namespace deskrun_test

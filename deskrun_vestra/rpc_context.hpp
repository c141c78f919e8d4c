#pragma once

#include <boost/asio/post.hpp>
#include <functional>
#include <memory>
#include <string>

#include "classic/classic_interface.hpp"

namespace deskrun {

class ws_rpc_session;

// A JSON-RPC device context: one classic interface, the executor its calls run on, and at most
// one live websocket session.
class base_rpc_context {
  public:
    virtual ~base_rpc_context() = default;
    virtual void on_create() {}
    virtual void on_remove() {}
    // Queues `task` on the context's executor: tasks of one context never overlap.
    virtual void post(std::function<void()> task) = 0;
    virtual vestra::classic_interface* interface() = 0;

    std::weak_ptr<ws_rpc_session> session;
};

template <class Executor>
class classic_rpc_context : public base_rpc_context,
                            public std::enable_shared_from_this<base_rpc_context> {
  public:
    classic_rpc_context(Executor executor, std::string context_id)
        : strand(std::move(executor)),
          id(std::move(context_id)),
          iface(std::make_shared<vestra::classic_interface>(id)) {}

    void post(std::function<void()> task) override { boost::asio::post(strand, std::move(task)); }
    vestra::classic_interface* interface() override { return iface.get(); }

    Executor strand;
    std::string id;
    std::shared_ptr<vestra::classic_interface> iface;
};

}  // namespace deskrun

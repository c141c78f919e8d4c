#pragma once

#include <memory>
#include <string>

#include "classic/classic_interface.hpp"
#include "deskrun_vestra/context_pool.hpp"

namespace deskrun {

class ws_rpc_session;

// A JSON-RPC device context: one classic interface, the executor its calls run on, and at most
// one live websocket session.
class base_rpc_context {
  public:
    virtual ~base_rpc_context() = default;
    virtual void on_create() {}
    virtual void on_remove() {}
    // Queues `task` on the context's executor: tasks of one context never overlap and run in the
    // order queued.
    virtual void post(inline_task task) = 0;
    virtual vestra::classic_interface* interface() = 0;

    std::weak_ptr<ws_rpc_session> session;
};

// The context of the JSON-RPC server: its calls run on a strand of the server's worker pool.
class classic_rpc_context : public base_rpc_context {
  public:
    classic_rpc_context(std::shared_ptr<context_pool::strand> context_strand,
                        std::string context_id)
        : strand(std::move(context_strand)),
          id(std::move(context_id)),
          iface(std::make_shared<vestra::classic_interface>(id)) {}

    void post(inline_task task) override { strand->post(std::move(task)); }
    vestra::classic_interface* interface() override { return iface.get(); }

    std::shared_ptr<context_pool::strand> strand;
    std::string id;
    std::shared_ptr<vestra::classic_interface> iface;
};

}  // namespace deskrun

#pragma once

#include <atomic>
#include <boost/asio/post.hpp>
#include <functional>
#include <memory>
#include <mutex>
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
    // Runs `task` at once on the calling thread and answers true when no task of the context is
    // queued or running; else answers false without running it. For calls that finish at once:
    // they skip the trip to the executor and back, and still never overlap the context's others.
    virtual bool run_if_idle(const std::function<void()>& task) {
        (void)task;
        return false;
    }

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

    void post(std::function<void()> task) override {
        pending_.fetch_add(1, std::memory_order_relaxed);
        boost::asio::post(strand, [self = shared_from_this(), this, task = std::move(task)] {
            const pending_count done(pending_);
            const std::lock_guard running(running_);
            task();
        });
    }
    vestra::classic_interface* interface() override { return iface.get(); }
    bool run_if_idle(const std::function<void()>& task) override {
        // A task queued earlier goes first; one running holds `running_`.
        if (pending_.load(std::memory_order_acquire) != 0) return false;
        const std::unique_lock running(running_, std::try_to_lock);
        if (!running.owns_lock()) return false;
        task();
        return true;
    }

    Executor strand;
    std::string id;
    std::shared_ptr<vestra::classic_interface> iface;

  private:
    // Counts a queued task down once it has run, whatever way it left.
    class pending_count {
      public:
        explicit pending_count(std::atomic<int>& count) : count_(count) {}
        ~pending_count() { count_.fetch_sub(1, std::memory_order_release); }
        pending_count(const pending_count&) = delete;
        pending_count& operator=(const pending_count&) = delete;

      private:
        std::atomic<int>& count_;
    };

    // Tasks queued on the strand and not yet finished.
    std::atomic<int> pending_{0};
    // Held while a call runs on the interface, on the strand or in run_if_idle.
    std::mutex running_;
};

}  // namespace deskrun

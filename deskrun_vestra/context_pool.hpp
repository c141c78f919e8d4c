#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace spdlog {
class logger;
}

namespace deskrun {

// The worker threads of the JSON-RPC server and the strands of its device contexts. A strand runs
// its tasks one at a time, in the order they were posted. A strand with tasks gets a thread of its
// own until it has none left, so a device that stops answering holds its own context's thread and
// no other context waits for it: `ready` threads start at once and stay; while more strands have
// tasks at once than threads are free, a thread is added, up to `most` threads in all; a thread
// beyond the first `ready` ends after `linger` without work. Tasks must not throw.
class context_pool {
  public:
    class strand : public std::enable_shared_from_this<strand> {
      public:
        explicit strand(context_pool& pool) : pool_(pool) {}
        strand(const strand&) = delete;
        strand& operator=(const strand&) = delete;
        // Queues `task`; it runs after every task posted before it has finished.
        void post(std::function<void()> task);

      private:
        friend class context_pool;
        // Runs the queued tasks until none is left.
        void run();

        context_pool& pool_;
        std::mutex mutex_;
        std::deque<std::function<void()>> tasks_;
        // Handed to the pool (queued there or running): a later post only adds its task.
        bool scheduled_ = false;
    };

    context_pool(std::size_t ready, std::size_t most,
                 std::chrono::milliseconds linger = std::chrono::seconds(10));
    ~context_pool();
    context_pool(const context_pool&) = delete;
    context_pool& operator=(const context_pool&) = delete;

    std::shared_ptr<strand> make_strand() { return std::make_shared<strand>(*this); }
    // Runs every task posted, and those they post, then ends the threads.
    void join();
    // Threads running now.
    std::size_t threads() const;

  private:
    struct worker {
        std::thread thread;
        std::condition_variable wake;
        // A strand handed to this thread while it waited.
        std::shared_ptr<strand> given;
        // One of the `ready` threads, which never end for want of work.
        bool lasting = false;
        bool done = false;
    };

    // Hands a strand with tasks to a free thread, or queues it and adds a thread when there is
    // room for one.
    void schedule(std::shared_ptr<strand> s);
    // Under mutex_.
    void start_worker(bool lasting);
    void work(worker& self);
    // Waits a moment for a strand to be queued, yielding the processor meanwhile: waking a
    // sleeping thread costs more than a context's next call takes to come. Answers whether one
    // is waiting; called and returns with the lock held.
    bool spin_for_work(std::unique_lock<std::mutex>& lock);
    static constexpr std::chrono::microseconds kSpin{50};

    const std::size_t most_;
    const std::chrono::milliseconds linger_;
    std::shared_ptr<spdlog::logger> logger_;
    mutable std::mutex mutex_;
    std::list<worker> workers_;
    // Threads waiting for work, the last to wait first served.
    std::vector<worker*> idle_;
    // Strands with tasks that no thread has taken yet; their count, read without the lock by
    // the threads that spin.
    std::deque<std::shared_ptr<strand>> waiting_;
    std::atomic<std::size_t> waiting_count_{0};
    // Threads spinning a moment for work before they wait: a strand queued now is theirs.
    std::size_t spinning_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
    // Threads the system refused since the last warning, and when that was.
    std::size_t refused_ = 0;
    std::chrono::steady_clock::time_point refused_warned_{};
};

}  // namespace deskrun

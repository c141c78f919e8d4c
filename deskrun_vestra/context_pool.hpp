#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "deskrun_vestra/inline_task.hpp"

namespace spdlog {
class logger;
}

namespace deskrun {

// The worker threads of the JSON-RPC server and the strands of its device contexts. A strand runs
// its tasks one at a time, in the order they were posted; a thread takes a strand with tasks and
// runs them until it has none left. `lanes` threads run strands at once; a strand queued beyond
// them waits for one of those threads, which takes it as soon as it is done with its own. A thread
// that stays with one strand for kStuck or more (a device that stops answering, a long batch) no
// longer counts as a lane: the waiting strands get other threads, so a device that stops answering
// holds its own context and no other. `ready` threads start at once and stay; more are added while
// strands wait and every lane is taken, up to `most` threads in all; a thread beyond the first
// `ready` ends after `linger` without work. Tasks must not throw.
class context_pool {
  public:
    class strand : public std::enable_shared_from_this<strand> {
      public:
        explicit strand(context_pool& pool) : pool_(pool) {}
        strand(const strand&) = delete;
        strand& operator=(const strand&) = delete;
        // Queues `task`; it runs after every task posted before it has finished.
        void post(inline_task task);

      private:
        friend class context_pool;
        // Runs the queued tasks until none is left.
        void run();

        context_pool& pool_;
        std::mutex mutex_;
        std::deque<inline_task> tasks_;
        // Handed to the pool (queued there or running): a later post only adds its task.
        bool scheduled_ = false;
    };

    // `lanes` 0: the processors the process may run on but one, which the I/O thread keeps busy
    // (at least one): more threads running at once only take turns on the processors.
    context_pool(std::size_t ready, std::size_t most,
                 std::chrono::milliseconds linger = std::chrono::seconds(10),
                 std::size_t lanes = 0);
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
        // Strands taken so far, and their count at the watcher's last look.
        std::uint64_t taken = 0;
        std::uint64_t taken_looked = 0;
        // Running strands (or handed one); found with one strand since the watcher's last look.
        bool busy = false;
        bool stuck = false;
        // One of the `ready` threads, which never end for want of work.
        bool lasting = false;
        bool done = false;
    };

    // Queues a strand with tasks; hands it to a free thread when a lane is free.
    void schedule(std::shared_ptr<strand> s);
    // Under mutex_: hands the first waiting strand to an idle thread, or to a new one when there
    // is room for one; false when neither is there.
    bool hand_to_thread();
    // Under mutex_; the new thread counts as busy until it finds nothing to take. False when the
    // system refused a thread.
    bool start_worker(bool lasting, bool busy);
    void work(worker& self);
    // Under mutex_: `self` runs strands, or no longer does.
    void set_busy(worker& self);
    void set_free(worker& self);
    // Waits a moment for a strand to be queued, yielding the processor meanwhile: waking a
    // sleeping thread costs more than a context's next call takes to come. One thread spins at a
    // time. Answers whether one is waiting; called and returns with the lock held.
    bool spin_for_work(std::unique_lock<std::mutex>& lock);
    // The watcher thread: while strands wait or have waited lately, looks every kStuck for
    // threads held by one strand since its last look, and gives the waiting strands the lanes
    // those leave.
    void watch();
    static constexpr std::chrono::microseconds kSpin{100};
    static constexpr std::chrono::milliseconds kStuck{2};
    // Looks in a row without a waiting strand before the watcher sleeps until one waits.
    static constexpr int kQuietLooks = 50;

    const std::size_t most_;
    const std::size_t lanes_;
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
    // Threads busy and not stuck: the lanes taken.
    std::size_t busy_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::thread watcher_;
    std::condition_variable watcher_wake_;
    // The watcher sleeps until a strand waits (not looking every kStuck).
    bool watcher_asleep_ = false;
    // Threads the system refused since the last warning, and when that was.
    std::size_t refused_ = 0;
    std::chrono::steady_clock::time_point refused_warned_{};
};

}  // namespace deskrun

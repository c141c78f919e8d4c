/*
 * Runs posted tasks on a bounded set of threads while keeping the order within each strand. A post
 * to an unscheduled strand queues it with the pool; schedule leaves it to a spinning or busy
 * thread or hands it to an idle or new one, and work drains it through strand::run. The watcher
 * takes lanes back from threads that stay with one strand. The pool's mutex guards queues, worker
 * flags and counters, and tasks run with neither that mutex nor the strand's held, so they can
 * post again.
 */
#include "deskrun_vestra/context_pool.hpp"

#include <sched.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <system_error>

#include "linkwork/logger.hpp"

namespace deskrun {

void context_pool::strand::post(inline_task task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // The flag stays set until run finds the queue empty, so a strand is never queued twice or
        // run by two threads at once.
        if (scheduled_) return;
        scheduled_ = true;
    }
    // Called with the strand's mutex released, so the two mutexes are never nested. The shared
    // pointer keeps the strand alive while it is queued.
    pool_.schedule(shared_from_this());
}

void context_pool::strand::run() {
    for (;;) {
        inline_task task;
        {
            const std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                // Cleared under the same lock that saw the empty queue: a concurrent post either
                // adds its task before this check or finds false and schedules the strand again.
                scheduled_ = false;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

namespace {

// The processors the process may run on (its affinity) but one, which the I/O thread keeps busy;
// at least one.
std::size_t worker_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set) - 1);
}

}  // namespace

// With ready 2, most 8 and lanes 12, the clamp gives 8 lanes. The inner maximum keeps its bounds
// in order when most_ is 0.
context_pool::context_pool(std::size_t ready, std::size_t most, std::chrono::milliseconds linger,
                           std::size_t lanes)
    : most_(std::max(ready, most)),
      lanes_(std::clamp<std::size_t>(lanes != 0 ? lanes : worker_processors(), 1,
                                     std::max<std::size_t>(most_, 1))),
      linger_(linger),
      logger_(linkwork::getLogger(linkwork::objectLoggerName("context_pool", this))) {
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < ready; ++i) start_worker(true, false);
    watcher_ = std::thread([this] { watch(); });
}

context_pool::~context_pool() { join(); }

std::size_t context_pool::threads() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

void context_pool::schedule(std::shared_ptr<strand> s) {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(s));
    waiting_count_.store(waiting_.size(), std::memory_order_release);
    if (waiting_.size() <= spinning_) return;
    // A spinning thread takes a lane as soon as it sees the first strand: a sleeping one is
    // woken only for a lane that remains.
    if (busy_ + spinning_ < lanes_ && hand_to_thread()) return;
    // Every lane is taken: the first of them done takes it, or the watcher finds them stuck.
    if (watcher_asleep_) watcher_wake_.notify_one();
}

bool context_pool::hand_to_thread() {
    if (!idle_.empty()) {
        worker* free = idle_.back();
        idle_.pop_back();
        free->given = std::move(waiting_.front());
        waiting_.pop_front();
        waiting_count_.store(waiting_.size(), std::memory_order_release);
        // Counted before the thread wakes, so the next schedule call already sees this lane as
        // taken.
        set_busy(*free);
        free->wake.notify_one();
        return true;
    }
    // A new thread gets no strand here; it takes the front of waiting_ itself once it has the
    // lock. The queue is unchanged, but busy_ has grown, which bounds the watcher's loop.
    return running_ < most_ && start_worker(false, true);
}

void context_pool::set_busy(worker& self) {
    // The watcher has already taken a stuck thread off busy_, so it is counted again when it takes
    // another strand.
    if (!self.busy || self.stuck) ++busy_;
    self.busy = true;
    self.stuck = false;
}

void context_pool::set_free(worker& self) {
    if (self.busy && !self.stuck) --busy_;
    self.busy = false;
    self.stuck = false;
}

bool context_pool::start_worker(bool lasting, bool busy) {
    // Threads that ended for want of work are joined here, as new ones start.
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        // done is set under mutex_, which the caller holds now, so that thread has released the
        // lock and joining it cannot deadlock.
        it->thread.join();
        it = workers_.erase(it);
    }
    // List elements keep their addresses, which the thread's reference and the pointers in idle_
    // rely on.
    auto& added = workers_.emplace_back();
    added.lasting = lasting;
    try {
        added.thread = std::thread([this, &added] { work(added); });
    } catch (const std::system_error& e) {
        // The strand stays queued for a thread that is busy now.
        workers_.pop_back();
        ++refused_;
        const auto now = std::chrono::steady_clock::now();
        if (now - refused_warned_ >= std::chrono::seconds(10)) {
            logger_->warn("no new worker thread ({}): {} refused; {} threads serve the contexts",
                          e.what(), refused_, running_);
            refused_ = 0;
            refused_warned_ = now;
        }
        return false;
    }
    if (busy) set_busy(added);
    ++running_;
    return true;
}

void context_pool::work(worker& self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<strand> s = std::move(self.given);
        if (!s && !waiting_.empty()) {
            s = std::move(waiting_.front());
            waiting_.pop_front();
            waiting_count_.store(waiting_.size(), std::memory_order_release);
        }
        if (s) {
            set_busy(self);
            ++self.taken;
            lock.unlock();
            s->run();
            // Released before locking, so if this is the last reference the strand is destroyed
            // outside the pool's lock.
            s.reset();
            lock.lock();
            continue;
        }
        set_free(self);
        // Checked only when no strand was found, so queued work is drained before the thread ends.
        if (stopping_) break;
        if (spin_for_work(lock)) continue;
        idle_.push_back(&self);
        const auto handed = [&] { return self.given != nullptr || stopping_; };
        bool woken = true;
        if (self.lasting) {
            self.wake.wait(lock, handed);
        } else {
            woken = self.wake.wait_for(lock, linger_, handed);
        }
        // A handed strand wins over a timeout or stop; hand_to_thread has already removed this
        // thread from idle_, so the erase below must be skipped.
        if (self.given) continue;
        idle_.erase(std::find(idle_.begin(), idle_.end(), &self));
        if (!woken) break;
    }
    self.done = true;
    --running_;
}

bool context_pool::spin_for_work(std::unique_lock<std::mutex>& lock) {
    // One thread spinning catches the next strand as well as several would, at a fraction of
    // the processor time.
    if (spinning_ != 0) return false;
    ++spinning_;
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (waiting_count_.load(std::memory_order_acquire) == 0 &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    lock.lock();
    --spinning_;
    return !waiting_.empty();
}

void context_pool::watch() {
    std::unique_lock lock(mutex_);
    int quiet = 0;
    while (!stopping_) {
        if (quiet >= kQuietLooks) {
            watcher_asleep_ = true;
            watcher_wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            watcher_asleep_ = false;
            quiet = 0;
        }
        watcher_wake_.wait_for(lock, kStuck);
        for (auto& w : workers_) {
            // A busy thread whose count was 7 at the last look and is still 7 has taken no new
            // strand in between, so its lane is given up.
            if (w.busy && !w.stuck && w.taken == w.taken_looked) {
                w.stuck = true;
                --busy_;
            }
            w.taken_looked = w.taken;
        }
        while (waiting_.size() > spinning_ && busy_ < lanes_ && hand_to_thread()) {
        }
        quiet = waiting_.empty() ? quiet + 1 : 0;
    }
}

void context_pool::join() {
    std::list<worker> ending;
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            for (auto* free : idle_) free->wake.notify_one();
            watcher_wake_.notify_one();
            // Splicing moves no worker in memory. Tasks still running may start further threads,
            // so the outer loop repeats until workers_ stays empty; joining happens unlocked
            // because the workers need the mutex to finish.
            ending.splice(ending.end(), workers_);
        }
        if (watcher_.joinable()) watcher_.join();
        if (ending.empty()) return;
        for (auto& w : ending) w.thread.join();
        ending.clear();
    }
}

}  // namespace deskrun

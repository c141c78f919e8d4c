#include "deskrun_vestra/context_pool.hpp"

#include <spdlog/logger.h>

#include <algorithm>
#include <system_error>

#include "linkwork/logger.hpp"

namespace deskrun {

void context_pool::strand::post(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (scheduled_) return;
        scheduled_ = true;
    }
    pool_.schedule(shared_from_this());
}

void context_pool::strand::run() {
    for (;;) {
        std::function<void()> task;
        {
            const std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                scheduled_ = false;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

context_pool::context_pool(std::size_t ready, std::size_t most, std::chrono::milliseconds linger)
    : most_(std::max(ready, most)),
      linger_(linger),
      logger_(linkwork::getLogger(linkwork::objectLoggerName("context_pool", this))) {
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < ready; ++i) start_worker(true);
}

context_pool::~context_pool() { join(); }

std::size_t context_pool::threads() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

void context_pool::schedule(std::shared_ptr<strand> s) {
    const std::lock_guard lock(mutex_);
    if (waiting_.size() < spinning_) {
        waiting_.push_back(std::move(s));
        waiting_count_.store(waiting_.size(), std::memory_order_release);
        return;
    }
    if (!idle_.empty()) {
        worker* free = idle_.back();
        idle_.pop_back();
        free->given = std::move(s);
        free->wake.notify_one();
        return;
    }
    waiting_.push_back(std::move(s));
    waiting_count_.store(waiting_.size(), std::memory_order_release);
    if (running_ < most_) start_worker(false);
}

void context_pool::start_worker(bool lasting) {
    // Threads that ended for want of work are joined here, as new ones start.
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        it->thread.join();
        it = workers_.erase(it);
    }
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
        return;
    }
    ++running_;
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
            lock.unlock();
            s->run();
            s.reset();
            lock.lock();
            continue;
        }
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
        if (self.given) continue;
        idle_.erase(std::find(idle_.begin(), idle_.end(), &self));
        if (!woken) break;
    }
    self.done = true;
    --running_;
}

bool context_pool::spin_for_work(std::unique_lock<std::mutex>& lock) {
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

void context_pool::join() {
    std::list<worker> ending;
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            for (auto* free : idle_) free->wake.notify_one();
            ending.splice(ending.end(), workers_);
        }
        if (ending.empty()) return;
        for (auto& w : ending) w.thread.join();
        ending.clear();
    }
}

}  // namespace deskrun

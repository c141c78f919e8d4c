/*
 * Joins the driver's calls to a server thread through two byte queues guarded by one mutex and one
 * condition variable. The server thread runs serveLink once per connection, over a Port that
 * remembers the generation it was made for. Taking the link down raises the generation, which
 * makes the old Port fail and ends that serveLink call, so the next connection starts with a new
 * session.
 */
#include "tests/sim/memory_link.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "tests/sim/link_server.hpp"

namespace sim {

struct MemoryLink::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::uint8_t> toDevice;
    std::deque<std::uint8_t> toDriver;
    bool connected = true;
    std::uint64_t generation = 0;  // a new connection each time the link comes up
    // Counts write calls, not bytes, and keeps counting across reconnects.
    std::size_t deviceWrites = 0;
    // Atomic because serveLink reads it without holding the mutex.
    std::atomic<bool> stop{false};
    std::thread server;

    // The caller holds the mutex. With 5 bytes queued and room for 3 it returns 3 and leaves 2; an
    // empty queue gives 0, which readers report as a timeout.
    static int take(std::deque<std::uint8_t>& from, std::uint8_t* buffer, std::size_t size) {
        const std::size_t n = std::min(size, from.size());
        std::copy_n(from.begin(), n, buffer);
        from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }

    // The driver can still read what the device sent before a drop; a disconnect by the
    // driver discards it.
    void down(bool discardReceived) {
        // The caller holds the mutex.
        connected = false;
        // Raised on the way down, so the old Port fails even if the driver reconnects before the
        // server thread wakes.
        ++generation;
        toDevice.clear();
        if (discardReceived) toDriver.clear();
        changed.notify_all();
    }

    // The device's end of one connection.
    class Port : public LinkPort {
      public:
        Port(Impl& impl, std::uint64_t generation) : impl_(impl), generation_(generation) {}

        int read(std::uint8_t* buffer, std::size_t size,
                 std::chrono::milliseconds timeout) override {
            std::unique_lock lock(impl_.mutex);
            impl_.changed.wait_for(lock, timeout, [&] {
                return impl_.generation != generation_ || !impl_.toDevice.empty() || impl_.stop;
            });
            // Tested before the queue is touched, since its bytes may already belong to a newer
            // connection.
            if (impl_.generation != generation_) return -1;
            return take(impl_.toDevice, buffer, size);
        }

        bool write(const std::uint8_t* bytes, std::size_t size) override {
            std::lock_guard lock(impl_.mutex);
            if (impl_.generation != generation_) return false;
            impl_.toDriver.insert(impl_.toDriver.end(), bytes, bytes + size);
            ++impl_.deviceWrites;
            impl_.changed.notify_all();
            return true;
        }

        bool drop() override {
            std::lock_guard lock(impl_.mutex);
            // The generation test keeps a late drop from taking down a newer connection. Returning
            // true makes serveLink end rather than carry on with a fresh session on this Port.
            if (impl_.generation == generation_) impl_.down(false);
            return true;
        }

      private:
        Impl& impl_;
        std::uint64_t generation_;
    };

    void serve(DeviceSimulator& simulator, Protocol protocol) {
        while (!stop) {
            std::uint64_t current = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait_for(lock, std::chrono::milliseconds(20),
                                 [&] { return connected || stop; });
                if (!connected || stop) continue;
                // Read under the same lock that saw `connected`, so the Port gets the number of
                // the live connection.
                current = generation;
            }
            Port port(*this, current);
            // The mutex must be free here, because the Port's methods lock it themselves.
            serveLink(simulator, protocol, port, stop);
            // Serving ends when the link went down; wait for the next connection.
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::milliseconds(20),
                             [&] { return generation != current || stop; });
        }
    }
};

MemoryLink::MemoryLink(DeviceSimulator& simulator, Protocol protocol)
    : impl_(std::make_unique<Impl>()) {
    // The thread uses a raw Impl pointer and a reference to the simulator: the destructor's join
    // protects the first, and the simulator must outlive this link.
    impl_->server = std::thread(
        [impl = impl_.get(), &simulator, protocol] { impl->serve(simulator, protocol); });
}

MemoryLink::~MemoryLink() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the mutex so the server cannot miss the wake-up between testing its condition
        // and going to sleep.
        impl_->stop = true;
        impl_->changed.notify_all();
    }
    // Joined without the lock, which the server thread needs in order to finish.
    impl_->server.join();
}

// True means the bytes are queued, not that the device has handled them.
bool MemoryLink::write(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->connected) return false;
    impl_->toDevice.insert(impl_->toDevice.end(), bytes.begin(), bytes.end());
    impl_->changed.notify_all();
    return true;
}

int MemoryLink::read(std::uint8_t* buffer, std::size_t size, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait_for(lock, timeout,
                            [&] { return !impl_->connected || !impl_->toDriver.empty(); });
    // What the device sent before the link dropped can still be read.
    if (impl_->toDriver.empty() && !impl_->connected) return -1;
    // If the device sends 3 bytes and drops, a large enough read returns 3 and the next one -1. A
    // timeout on a live link returns 0.
    return Impl::take(impl_->toDriver, buffer, size);
}

void MemoryLink::clearReceived() {
    std::lock_guard lock(impl_->mutex);
    // Removes only what has arrived; the rest of an answer still being sent can follow.
    impl_->toDriver.clear();
}

std::size_t MemoryLink::deviceWriteCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->deviceWrites;
}

bool MemoryLink::isConnected() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connected;
}

void MemoryLink::disconnect() {
    std::lock_guard lock(impl_->mutex);
    // A link the device already dropped is left alone, so its last bytes stay readable until
    // reconnect.
    if (impl_->connected) impl_->down(true);
}

void MemoryLink::reconnect() {
    std::lock_guard lock(impl_->mutex);
    // A live link is taken down first to raise the generation; otherwise the server would keep its
    // old session. After a drop the number has already moved on.
    if (impl_->connected) impl_->down(true);
    impl_->toDevice.clear();
    impl_->toDriver.clear();
    impl_->connected = true;
    impl_->changed.notify_all();
}

}  // namespace sim

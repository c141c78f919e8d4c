// Name lookups of the TCP and TLS connects share the transport timeout: a lookup that hangs
// cannot hold an open past it.
#include "linkwork/host_lookup.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "linkwork/io_layer.hpp"
#include "linkwork/ssl_socket_io.hpp"
#include "linkwork/tcp_socket_io.hpp"
#include "tests/linkwork/tcp_peer.hpp"

namespace {

using linkwork::HostLookup;
using linkwork_test::TcpListener;

// A name service that answers every name with 127.0.0.1, once the test lets it: until then it
// hangs, as a lookup does whose name server never answers.
class HeldNameService {
  public:
    // The state is static, so the constructor resets it under the lock before it installs the
    // function. A lookup that starts right after the swap then already finds this instance's hold
    // and zeroed counters.
    explicit HeldNameService(bool held) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = held;
        calls_ = 0;
        answered_ = 0;
        previous_ = linkwork::setNameLookupFunction(&lookup);
    }
    // Waiting for answered_ to reach calls_ matters because an open that timed out can leave its
    // lookup running. Such a thread would otherwise bump counters that the next instance has just
    // reset. The wait gives up after 10 seconds even if a lookup is still out.
    ~HeldNameService() {
        release();
        // The lookups left in the background finish before the next test swaps the function.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [] { return answered_ == calls_; });
        lock.unlock();
        linkwork::setNameLookupFunction(previous_);
    }

    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    int calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    int answered() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return answered_;
    }

  private:
    // Takes the place of getaddrinfo through a plain function pointer, hence static. A call is
    // counted before the wait and its answer after it, so calls_ at 1 with answered_ at 0 means a
    // lookup that still hangs. The inner block gives the mutex back before the real call, and the
    // requested name is ignored.
    static int lookup(const char*, const char* port, const addrinfo* hints, addrinfo** result) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++calls_;
            // The wait is bounded, so a background lookup ends on its own even if nobody releases
            // it.
            changed_.wait_for(lock, std::chrono::seconds(10), [] { return !held_; });
        }
        const int rc = ::getaddrinfo("127.0.0.1", port, hints, result);
        std::lock_guard<std::mutex> lock(mutex_);
        ++answered_;
        changed_.notify_all();
        return rc;
    }

    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline bool held_ = false;
    static inline int calls_ = 0;
    static inline int answered_ = 0;
    linkwork::NameLookupFunction previous_ = nullptr;
};

// The factory returns a transport that is not yet open, so a test can set the timeout before
// open().
struct TransportCase {
    const char* name;
    std::function<std::unique_ptr<linkwork::IoLayer>(const std::string& host, std::uint16_t port)>
        make;
};

const TransportCase kTransports[] = {
    {"tcp", [](const std::string& host,
               std::uint16_t port) { return std::make_unique<linkwork::TcpSocketIO>(host, port); }},
    {"tls",
     [](const std::string& host, std::uint16_t port) {
         return std::make_unique<linkwork::SslSocketIO>(host, port, "", false, "");
     }},
};

TEST(HostLookup, AHangingLookupEndsTheOpenAtTheTimeout) {
    TcpListener listener;
    for (const TransportCase& t : kTransports) {
        SCOPED_TRACE(t.name);
        HeldNameService names(/*held=*/true);
        auto io = t.make("device.example", listener.port());
        // 150 ms is far below the 10 seconds a held lookup waits, so an open that returns while
        // answered() is still 0 was ended by its own timeout.
        io->setTimeout(150);
        EXPECT_FALSE(io->open());
        EXPECT_FALSE(io->isOpen());
        // The open gave up while the lookup was still hanging.
        EXPECT_EQ(names.calls(), 1);
        EXPECT_EQ(names.answered(), 0);
    }
}

TEST(HostLookup, ANameThatResolvesInTimeConnects) {
    TcpListener listener;
    HeldNameService names(/*held=*/false);
    auto io = kTransports[0].make("device.example", listener.port());
    io->setTimeout(2000);
    ASSERT_TRUE(io->open());
    EXPECT_EQ(names.calls(), 1);
    const int peer = listener.accept();
    EXPECT_GE(peer, 0);
    io->close();
    if (peer >= 0) ::close(peer);
}

TEST(HostLookup, AddressLiteralsNeedNoLookupAndAPassedDeadlineWaitsForNone) {
    // Held on purpose: a literal that did go through the name service would wait 10 seconds,
    // beyond the 5 second deadline, and would also show up in calls().
    HeldNameService names(/*held=*/true);
    const auto soon = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    struct Case {
        const char* host;
        int family;
    } literals[] = {{"127.0.0.1", AF_INET}, {"::1", AF_INET6}};
    for (const Case& c : literals) {
        SCOPED_TRACE(c.host);
        const HostLookup found = linkwork::lookUpHost(c.host, "7778", soon);
        ASSERT_EQ(found.status, HostLookup::Status::Found);
        ASSERT_FALSE(found.addresses.empty());
        EXPECT_EQ(found.addresses.front().family, c.family);
    }
    EXPECT_EQ(names.calls(), 0);

    // The deadline is the current moment, so it has passed by the time the lookup can check it.
    // The result must be TimedOut and carry an error text.
    const HostLookup late =
        linkwork::lookUpHost("device.example", "7778", std::chrono::steady_clock::now());
    EXPECT_EQ(late.status, HostLookup::Status::TimedOut);
    EXPECT_FALSE(late.error.empty());
}

}  // namespace

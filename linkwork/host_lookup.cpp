/*
 * Turns a host and port into socket addresses, or an error text, by a deadline. lookUpHost first
 * tries a numeric parse in the caller's thread, then hands the name to a detached thread that
 * reports back through a shared PendingLookup. The mutex there settles who frees the resolver's
 * list: collect if the caller saw the answer in time, the thread if the caller had given up.
 */
#include "linkwork/host_lookup.hpp"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace linkwork {

namespace {

// Atomic because a replacement may be installed while another thread starts a lookup.
std::atomic<NameLookupFunction> nameLookup{&::getaddrinfo};

addrinfo streamHints(int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags;
    return hints;
}

// Takes over `found` and frees it on every path; the addresses returned are copies.
HostLookup collect(int rc, addrinfo* found) {
    HostLookup result;
    if (rc != 0 || found == nullptr) {
        result.error = rc != 0 ? ::gai_strerror(rc) : "no address";
        if (found != nullptr) ::freeaddrinfo(found);
        return result;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        // Keeps the copy below inside sockaddr_storage.
        if (a->ai_addr == nullptr || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        HostAddress address;
        address.family = a->ai_family;
        address.socketType = a->ai_socktype;
        address.protocol = a->ai_protocol;
        std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        result.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    result.status =
        result.addresses.empty() ? HostLookup::Status::Unknown : HostLookup::Status::Found;
    if (result.addresses.empty()) result.error = "no address";
    return result;
}

// Shared by the caller and the lookup thread; whichever leaves last frees it.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int rc = 0;
    addrinfo* found = nullptr;
    bool abandoned = false;
};

}  // namespace

HostLookup lookUpHost(const std::string& host, const std::string& port,
                      std::chrono::steady_clock::time_point deadline) {
    // An address literal needs no lookup and never blocks.
    const addrinfo numeric = streamHints(AI_NUMERICHOST | AI_NUMERICSERV);
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &numeric, &found) == 0) {
        return collect(0, found);
    }

    auto pending = std::make_shared<PendingLookup>();
    const NameLookupFunction lookup = nameLookup.load();
    try {
        // Everything is captured by value, since the thread may outlive this call and its
        // arguments.
        std::thread([pending, lookup, host, port] {
            const addrinfo hints = streamHints(AI_NUMERICSERV);
            addrinfo* result = nullptr;
            const int rc = lookup(host.c_str(), port.c_str(), &hints, &result);
            std::lock_guard<std::mutex> lock(pending->mutex);
            if (pending->abandoned) {
                if (result != nullptr) ::freeaddrinfo(result);
                return;
            }
            pending->rc = rc;
            pending->found = result;
            pending->finished = true;
            pending->done.notify_one();
        }).detach();
    } catch (const std::system_error& e) {
        HostLookup failed;
        failed.error = std::string("cannot start the name lookup: ") + e.what();
        return failed;
    }

    std::unique_lock<std::mutex> lock(pending->mutex);
    // The predicate is tested once more at the deadline, so an answer already stored still counts,
    // and a spurious wake-up does not end the wait.
    if (!pending->done.wait_until(lock, deadline, [&] { return pending->finished; })) {
        // Set while the mutex is held, so a thread finishing later must see it and free its list.
        pending->abandoned = true;
        HostLookup timedOut;
        timedOut.status = HostLookup::Status::TimedOut;
        timedOut.error = "name lookup of " + host + " timed out";
        return timedOut;
    }
    return collect(pending->rc, pending->found);
}

NameLookupFunction setNameLookupFunction(NameLookupFunction lookup) {
    // Null puts the system's getaddrinfo back.
    return nameLookup.exchange(lookup != nullptr ? lookup : &::getaddrinfo);
}

}  // namespace linkwork

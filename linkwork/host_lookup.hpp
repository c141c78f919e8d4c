#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

namespace linkwork {

// One address a host name stands for, ready for socket() and connect().
struct HostAddress {
    int family = 0;
    int socketType = 0;
    int protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
};

struct HostLookup {
    enum class Status { Found, Unknown, TimedOut };
    Status status = Status::Unknown;
    std::vector<HostAddress> addresses;  // in the resolver's order
    std::string error;                   // what went wrong, for the log
};

// Looks host:port up for a TCP connection, waiting at most until `deadline`. An address literal
// is read at once; a name is looked up on a thread of its own, because the system's lookup
// cannot be bounded or cancelled: when the deadline comes first, the answer is a time-out and
// the lookup is left to finish in the background, where its result is dropped.
HostLookup lookUpHost(const std::string& host, const std::string& port,
                      std::chrono::steady_clock::time_point deadline);

// The system call behind name lookups (getaddrinfo's shape). Tests put a slow one in place to
// show that no connect waits for a hanging lookup; the result must be freeable with
// freeaddrinfo. Returns the previous one.
using NameLookupFunction = int (*)(const char* host, const char* port, const addrinfo* hints,
                                   addrinfo** result);
NameLookupFunction setNameLookupFunction(NameLookupFunction lookup);

}  // namespace linkwork

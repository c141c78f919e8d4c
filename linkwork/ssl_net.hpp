#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// The TCP side of the TLS transport: a connect and the TLS library's send and receive
// callbacks, all bounded by one deadline the transport sets before each operation. Results are
// TLS library codes (0 or a byte count on success).
namespace linkwork::ssl_net {

using Clock = std::chrono::steady_clock;

struct Socket {
    int fd = -1;
    Clock::time_point deadline{};
};

// Looks host:port up and tries its addresses in order until one connects; the lookup and every
// attempt share the deadline.
int connect(Socket& socket, const std::string& host, const std::string& port);

void close(Socket& socket);

// Callbacks for the TLS library, with a Socket* as context. Sending never raises SIGPIPE.
int send(void* context, const unsigned char* data, std::size_t length);
// Waits at most `timeoutMs` (0: no limit of its own) and never past the socket's deadline.
int receive(void* context, unsigned char* data, std::size_t length, std::uint32_t timeoutMs);

}  // namespace linkwork::ssl_net

#pragma once

#include <boost/beast/version.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace quillon {

// The Server field of every response and of the websocket handshake answer: the framework's
// name and the HTTP library's version text.
inline constexpr const char* server_name = "Quillon/" BOOST_BEAST_VERSION_STRING;

// Limits of one connection. The defaults are the ones the servers run with; tests shorten the
// timeouts to milliseconds.
struct session_options {
    // Reading one request, head and body together, from the start of its head read.
    std::chrono::steady_clock::duration request_timeout = std::chrono::seconds{30};
    // Writing one response, counted from the end of the handler's run: a slow command's answer
    // is still delivered.
    std::chrono::steady_clock::duration response_timeout = std::chrono::seconds{30};
    // A request body above this answers 413 and closes the connection.
    std::uint64_t body_limit = 1024 * 1024;
    // The websocket opening handshake.
    std::chrono::steady_clock::duration handshake_timeout = std::chrono::seconds{30};
    // A websocket with no incoming data for this long is closed; a ping goes out at half of it.
    std::chrono::steady_clock::duration idle_timeout = std::chrono::seconds{300};
    // A websocket message above this many bytes ends the connection (close code 1009) before it
    // is read whole.
    std::size_t websocket_message_limit = 16 * 1024 * 1024;
};

}  // namespace quillon

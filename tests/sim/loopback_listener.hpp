#pragma once

#include <cstdint>

namespace sim {

struct LoopbackListener {
    int fd;
    std::uint16_t port;  // the bound port (the kernel's choice when 0 was asked for)
};

// A listening TCP socket on 127.0.0.1:port (0: any free port); throws std::system_error naming
// `who` when it cannot be made.
LoopbackListener listenOnLoopback(std::uint16_t port, const char* who);

}  // namespace sim

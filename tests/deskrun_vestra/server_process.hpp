#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/deskrun_vestra/ws_client/free_port.hpp"

namespace deskrun_test {

// A console program run in the background (a server), its output kept in files.
class ServerProcess {
  public:
    ServerProcess(const std::vector<std::string>& args, const ProcessOptions& options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Whether something accepts connections on 127.0.0.1:port within `limit` while the process
    // runs.
    bool waitListening(std::uint16_t port, std::chrono::milliseconds limit);
    // Sends SIGINT and waits for the exit: its status, or -1 when it did not end within `limit`.
    int interrupt(std::chrono::milliseconds limit = std::chrono::milliseconds{10000});
    std::string err() const;
    // Processor time (user and system) the process has used so far, in seconds.
    double cpuSeconds() const;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string dir_;
    std::string outPath_;
    std::string errPath_;
};

}  // namespace deskrun_test

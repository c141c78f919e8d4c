#pragma once

// A child process run to its end, for the benchmarks that measure whole processes.

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

namespace vestra::bench {

// Starts the program `argv[0]` with `envp` and `actions` and waits for it; true if it exits with
// status 0.
inline bool runToExit(char* const argv[], char* const envp[],
                      const posix_spawn_file_actions_t& actions) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vestra::bench

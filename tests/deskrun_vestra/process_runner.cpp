/*
 * Runs a child program with its three standard streams on pipes, feeds it input and gathers both
 * outputs in one poll loop under a deadline, then reaps it and reports how it ended. runProcess
 * makes the pipes and forks, and runChild turns the forked copy into the program. The parent drops
 * the child's pipe ends before polling, because end of file on both outputs is what normally ends
 * the loop. The other helpers find the program, prepare its environment and cut its output into
 * lines.
 */
#include "tests/deskrun_vestra/process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace deskrun_test {
namespace {

// Owns both ends, fd[0] for reading and fd[1] for writing. A closed end is set to -1, so closing
// it again or destroying the pipe afterwards does nothing.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        // Close-on-exec drops these descriptors at execv, while the dup2 copies stay open.
        // Otherwise the child would hold a write end of its own standard input and never see it
        // end.
        if (::pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
};

// Runs in the forked copy and never returns: when execv fails, the caller sees exit status 127.
[[noreturn]] void runChild(const std::string& program, const std::vector<std::string>& args,
                           const ProcessOptions& options, Pipe& in, Pipe& out, Pipe& err) {
    ::dup2(in.fd[0], STDIN_FILENO);
    ::dup2(out.fd[1], STDOUT_FILENO);
    // Opened without O_CREAT, so the file must exist already; if it cannot be opened, output stays
    // on the pipe.
    if (!options.stdoutFile.empty()) {
        const int file = ::open(options.stdoutFile.c_str(), O_WRONLY);
        if (file >= 0) ::dup2(file, STDOUT_FILENO);
    }
    ::dup2(err.fd[1], STDERR_FILENO);
    // Set after the fork, so the caller's own environment is left as it was.
    for (const auto& [name, value] : options.env) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    Pipe in, out, err;
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) runChild(program, args, options, in, out, err);
    in.closeEnd(0);
    // While the parent kept this write end, reading the output would never reach end of file.
    out.closeEnd(1);
    err.closeEnd(1);

    ProcessResult result;
    std::size_t written = 0;
    if (options.input.empty()) in.closeEnd(1);
    ::signal(SIGPIPE, SIG_IGN);
    const auto deadline = std::chrono::steady_clock::now() + options.limit;
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        // Recomputed each turn, so many short waits cannot add up past the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // poll skips negative descriptors and clears their revents, so closed ends can stay in the
        // array.
        pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
        if (::poll(fds, 3, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        std::string* sinks[2] = {&result.out, &result.err};
        Pipe* pipes[2] = {&out, &err};
        for (int i = 0; i < 2; ++i) {
            // A hangup is read as well: buffered data comes out first, then a read of 0 closes the
            // end.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                pipes[i]->closeEnd(0);
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t n =
                ::write(in.fd[1], options.input.data() + written, options.input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 || written == options.input.size()) in.closeEnd(1);
        }
    }
    // A child killed at the deadline is reaped here too; it did not exit normally, so exitStatus
    // stays -1.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

std::string deskrunPath() {
    if (const char* dir = std::getenv("VESTRA_BINARY_DIR")) {
        return std::string{dir} + "/deskrun_vestra/deskrun";
    }
    // Run by hand: this program lives in <build>/tests/deskrun_vestra.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path().parent_path() / "deskrun_vestra" / "deskrun").string();
}

ProcessOptions consoleOptions() {
    ProcessOptions options;
    options.env = {
        {"VESTRA_CT_URL", std::nullopt},
        {"VESTRA_CT_PASSWORD", std::nullopt},
        {"VESTRA_DEVICE_ADDRESS", std::nullopt},
        {"VESTRA_ADMIN_PASSWORD", std::nullopt},
        {"VESTRA_LOG_PATH", "/dev/null"},
        {"VESTRA_DEBUG_CONSOLE", std::nullopt},
        {"VESTRA_LANG", "en"},
        {"TZ", "Europe/Moscow"},
    };
    return options;
}

// "a\n\nb" gives "a", "" and "b"; an empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace deskrun_test

// The vestra-sim program: where it listens, that it serves, and that it stops on a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/sim/test/wire.hpp"

namespace sim::test {
namespace sim_main_test {

// Looks under VESTRA_BINARY_DIR for the program; without that variable the path is relative to the
// current directory.
std::string programPath() {
    const char* dir = std::getenv("VESTRA_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/tests/sim/vestra-sim";
}

// Runs the program with its standard output on a pipe.
struct Program {
    explicit Program(std::vector<std::string> args) {
        int fds[2];
        // After a failed pipe, pid stays -1 and out null, so firstLine returns an empty string and
        // the destructor releases nothing.
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            // These pointers refer into path and args, which must stay unchanged until execv; it
            // needs the closing null pointer.
            std::vector<char*> argv;
            std::string path = programPath();
            argv.push_back(path.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(path.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its copy of the write end, so firstLine meets end of file if the
        // child exits without printing.
        out = ::fdopen(fds[0], "r");
    }
    ~Program() {
        // Reached with a live child when an ASSERT leaves the test early; reaped keeps a collected
        // pid, which may be reused, from being signalled.
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out) std::fclose(out);
    }
    std::string firstLine() {
        char line[256] = {};
        if (!out || !std::fgets(line, sizeof line, out)) return {};
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // Exit status after the signal; -1 when it did not exit normally.
    int stop(int signal) {
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid = -1;
    FILE* out = nullptr;
    bool reaped = false;
};

TEST(SimProgram, ServesTcpUntilSigterm) {
    // Port 0 lets the system pick a free port, which the program prints as its first line.
    Program p({"--tcp", "0", "--protocol", "v2"});
    const std::string port = p.firstLine();
    ASSERT_FALSE(port.empty());
    auto w = connectTcp(static_cast<std::uint16_t>(std::stoi(port)));
    // An empty packet asks for the last packet id; the fourth and fifth bytes of the answer are 00
    // 00 since no request has run.
    w->send({0x8F, 0x00, 0x00, 0x0F, 0x1D});
    EXPECT_EQ(hex(w->read(7)), "8F 02 00 00 00 A8 69");
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

TEST(SimProgram, ServesPtyUntilSigint) {
    Program p({"--pty"});
    const std::string path = p.firstLine();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    auto w = openPty(path);
    w->send({0x05});
    EXPECT_EQ(hex(w->read(1)), "15");
    EXPECT_EQ(p.stop(SIGINT), 0);
}

TEST(SimProgram, RefusesBadArguments) {
    const std::vector<std::vector<std::string>> bad{
        {},
        {"--tcp"},
        {"--tcp", "70000"},
        {"--tcp", "-1"},
        {"--tcp", "1", "--pty"},
        {"--pty", "--protocol", "v3"},
        {"--serial"},
    };
    for (const auto& args : bad) {
        Program p(args);
        // Exit status 1 tells a refusal from 127, the child's status when execv fails.
        EXPECT_EQ(p.wait(), 1) << (args.empty() ? "" : args[0]);
    }
}

}  // namespace sim_main_test
}  // namespace sim::test

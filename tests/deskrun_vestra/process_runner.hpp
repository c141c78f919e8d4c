#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace deskrun_test {

struct ProcessResult {
    int exitStatus = -1;  // 0..255, or -1 when the process did not exit normally
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct ProcessOptions {
    // Environment changes on top of this process's environment: a value sets the variable,
    // nullopt removes it.
    std::map<std::string, std::optional<std::string>> env;
    std::string input;  // written to the child's standard input, which is then closed
    std::chrono::milliseconds limit{30000};  // the child is killed after this long
    std::string stdoutFile;  // when set, the child's standard output goes to this file instead
    // When set, the child's soft and hard limits of open files (servers only).
    std::optional<unsigned long> openFileLimit;
    // When set, the child starts a session of its own, as a daemon does: a session leader with
    // no controlling terminal (servers only).
    bool sessionLeader = false;
};

// Runs `program` with `args` (argv[0] is `program`) and collects its output.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The console program of this build: $VESTRA_BINARY_DIR/deskrun_vestra/deskrun.
std::string deskrunPath();

// The environment every console run starts from: no console URI or password from the caller's
// environment, no log output, English texts, a fixed time zone.
ProcessOptions consoleOptions();

// The lines of a text, each without its LF; a text ending with LF has no empty last line.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace deskrun_test

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}

// The console entry: command line, options, the process-wide device object, error texts and
// the exit status.
namespace deskrun {

// The program's argument vector: 0 the program path, 1 the command word, 2.. the arguments.
extern std::vector<std::string> console_args;

// The logger "deskrun", at debug level; made by console_main.
extern std::shared_ptr<spdlog::logger> console_logger;

// The answer of the handler for offline commands, 0 after a successful device command; ends
// the process itself for the version lines, the usage text and every failure it reports.
int console_main(int argc, char** argv);

// Writes the usage text to standard output and ends the process with status 1.
[[noreturn]] void print_usage();

// Writes the error text of `code` to standard error and ends the process with that code.
[[noreturn]] void exit_with_error(std::int32_t code);

// The process exit status for a result code. A non-zero code whose low eight bits are zero
// would read as success to the parent, so it becomes 1.
int exit_status_of(std::int32_t code);
// Flushes standard output; a status of 0 becomes 1, with a line on standard error, when the
// output could not be written.
int flush_output(int status);

// Runs one command of the table without touching the device set-up (the HTTP console API):
// the handler's answer, or -12 for an unknown name, for the two server commands and when a
// standard exception leaves the handler (its text goes to standard error).
std::int32_t run_console_command(const char* name, const char* args, const char* params,
                                 std::uint64_t* output_kind);

}  // namespace deskrun

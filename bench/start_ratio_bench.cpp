// `deskrun -v` against `/bin/true`, measured as whole processes: start, run, exit and reap. Each
// benchmark iteration is one round: a burst of `/bin/true` processes and a burst of `deskrun -v`
// processes, one after the other and in alternating order; the counters give the median over the
// rounds:
//   true_us, deskrun_us   wall time per process of each
//   deskrun/true          the ratio of the two within each round (the figure that counts)
//
// Every process of the run stays on one core (the first the program may use: start it under
// `taskset -c N` to choose), so the figures are those of a single core. The program measured
// is the `deskrun` of this build; VESTRA_DESKRUN names another.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/one_core_rounds.hpp"
#include "bench/run_to_exit.hpp"

extern char** environ;

namespace {

using vestra::bench::alternating;
using vestra::bench::microsEach;
using vestra::bench::RoundFigures;

constexpr int kBurst = 100;

// Runs a program to its end with its output thrown away; true if it exits with status 0.
bool runOnce(const std::vector<std::string>& command, const posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return vestra::bench::runToExit(argv.data(), environ, actions);
}

// Microseconds per process over one burst; 0 when a run fails.
double usPerProcess(const std::vector<std::string>& command,
                    const posix_spawn_file_actions_t& actions) {
    return microsEach(kBurst, [&] { return runOnce(command, actions); });
}

std::string deskrunPath() {
    const char* path = std::getenv("VESTRA_DESKRUN");
    return path != nullptr ? path : VESTRA_DESKRUN_PATH;
}

void DeskrunVersionToTrue(benchmark::State& state) {
    const std::vector<std::string> trueCommand{"/bin/true"};
    const std::vector<std::string> deskrunCommand{deskrunPath(), "-v"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    RoundFigures rounds;
    for (auto _ : state) {
        const auto [t, d] = alternating(
            state.iterations(), [&] { return usPerProcess(trueCommand, actions); },
            [&] { return usPerProcess(deskrunCommand, actions); });
        if (t == 0 || d == 0) {
            state.SkipWithError(("cannot run " + deskrunCommand[0] + " -v").c_str());
            break;
        }
        rounds.add("true_us", t);
        rounds.add("deskrun_us", d);
        rounds.add("deskrun/true", d / t);
    }
    posix_spawn_file_actions_destroy(&actions);
    rounds.report(state, "deskrun/true", "ratio");
}

BENCHMARK(DeskrunVersionToTrue)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Before the first child: each inherits the core and a log file that costs nothing.
    setenv("VESTRA_LOG_PATH", "/dev/null", 0);
    benchmark::AddCustomContext("deskrun", deskrunPath());
    return vestra::bench::runOnOneCore(argc, argv);
}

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
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/one_core_rounds.hpp"

extern char** environ;

namespace {

using vestra::bench::alternating;
using vestra::bench::largest;
using vestra::bench::median;
using vestra::bench::pinToOneCore;
using vestra::bench::smallest;

constexpr int kBurst = 100;

// Runs a program to its end with its output thrown away; true if it exits with status 0.
bool runOnce(const std::vector<std::string>& command, const posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Microseconds per process over one burst; 0 when a run fails.
double usPerProcess(const std::vector<std::string>& command,
                    const posix_spawn_file_actions_t& actions) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBurst; ++i) {
        if (!runOnce(command, actions)) return 0;
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / kBurst;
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

    std::vector<double> trueTimes, deskrunTimes, ratios;
    for (auto _ : state) {
        const auto [t, d] =
            alternating(state.iterations(), [&] { return usPerProcess(trueCommand, actions); },
                        [&] { return usPerProcess(deskrunCommand, actions); });
        if (t == 0 || d == 0) {
            state.SkipWithError(("cannot run " + deskrunCommand[0] + " -v").c_str());
            break;
        }
        trueTimes.push_back(t);
        deskrunTimes.push_back(d);
        ratios.push_back(d / t);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["true_us"] = median(trueTimes);
    state.counters["deskrun_us"] = median(deskrunTimes);
    state.counters["deskrun/true"] = median(ratios);
    state.counters["min_ratio"] = smallest(ratios);
    state.counters["max_ratio"] = largest(ratios);
}

BENCHMARK(DeskrunVersionToTrue)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Before the first child: each inherits the core and a log file that costs nothing.
    setenv("VESTRA_LOG_PATH", "/dev/null", 0);
    if (!pinToOneCore()) return 1;
    benchmark::AddCustomContext("deskrun", deskrunPath());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What the default log switches cost a V1 command when the log goes to a file, measured as the
// difference between two runs of the driver's own cost (the short status over a transport that
// answers at once, bench/canned_answer_io.hpp): one with every log switch on (VESTRA_LOG_FLAGS
// unset, the default) and one with none (VESTRA_LOG_FLAGS=0), both writing to a log file with
// the default rotation. The switches are read once per process, so each run is a child process
// of this program; each benchmark iteration is one round of the two, in alternating order, and
// the counters give the median over the rounds:
//   off_ns, on_ns   nanoseconds per command without and with the log switches
//   log_us          what the switches add to a command (the figure that counts)
//   on/off          the ratio of the two
//
// The log files go to a fresh folder under TMPDIR (or /tmp), removed between runs: choose the
// file system with TMPDIR. Every process stays on one core (the first the program may use).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/canned_answer_io.hpp"
#include "bench/one_core_rounds.hpp"
#include "bench/run_to_exit.hpp"
#include "bench/short_status.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "protocol/protocol_v1.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vestra::bench::alternating;
using vestra::bench::RoundFigures;

constexpr const char* kChildVariable = "VESTRA_LOG_COST_CHILD";
constexpr int kWarmUp = 20000;
constexpr int kCommands = 200000;

// The child's work: nanoseconds per short status through the facade, printed on standard
// output; exit status 1 when a command fails.
int runChild() {
    auto io = std::make_unique<vestra_bench::CannedAnswerIo>(
        vestra_bench::Framing::V1, vestra_bench::shortStatusAnswer(sim::Protocol::V1));
    io->setTimeout(3000);
    auto protocol = std::make_unique<vestra::ProtocolV1>(std::move(io));
    protocol->setTimeout(3000);
    vestra::NativeFiscalPrinter printer(std::move(protocol), false);
    if (printer.connect().error != 0) return 1;
    for (int i = 0; i < kWarmUp; ++i) {
        if (printer.readShortStatus().error != 0) return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCommands; ++i) {
        if (printer.readShortStatus().error != 0) return 1;
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count() / kCommands);
    return 0;
}

// This program's environment without the log settings, plus `extra`.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("VESTRA_LOG_", 0) == 0 || entry.rfind(kChildVariable, 0) == 0) continue;
        env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    env.push_back(std::string(kChildVariable) + "=1");
    return env;
}

// One child run with the log in `dir` (emptied afterwards): nanoseconds per command, 0 on failure.
double nsPerCommand(const fs::path& dir, const std::vector<std::string>& logSettings) {
    std::vector<std::string> env = childEnvironment(logSettings);
    env.push_back("VESTRA_LOG_PATH=" + (dir / "vestra.log").string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = fs::read_symlink("/proc/self/exe");
    char* argv[] = {const_cast<char*>(self.c_str()), nullptr};
    const std::string resultPath = (dir / "result").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, resultPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const bool ran = vestra::bench::runToExit(argv, envp.data(), actions);
    posix_spawn_file_actions_destroy(&actions);
    double ns = 0;
    std::ifstream(resultPath) >> ns;
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
    return ran ? ns : 0;
}

fs::path makeLogFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vestra-log-cost-XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

void DefaultLogSwitchesToFile(benchmark::State& state) {
    const fs::path dir = makeLogFolder();
    if (dir.empty()) {
        state.SkipWithError("cannot make a folder for the log files");
        return;
    }
    const std::vector<std::string> off{"VESTRA_LOG_FLAGS=0"};
    const std::vector<std::string> on{};
    RoundFigures rounds;
    for (auto _ : state) {
        const auto [a, b] = alternating(
            state.iterations(), [&] { return nsPerCommand(dir, off); },
            [&] { return nsPerCommand(dir, on); });
        if (a == 0 || b == 0) {
            state.SkipWithError("a child run failed");
            break;
        }
        rounds.add("off_ns", a);
        rounds.add("on_ns", b);
        rounds.add("log_us", (b - a) / 1000);
        rounds.add("on/off", b / a);
    }
    fs::remove_all(dir);
    rounds.report(state, "log_us", "log_us");
}

BENCHMARK(DefaultLogSwitchesToFile)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(kChildVariable) != nullptr) return runChild();
    const char* tmp = std::getenv("TMPDIR");
    benchmark::AddCustomContext("log folder under", tmp != nullptr ? tmp : "/tmp");
    return vestra::bench::runOnOneCore(argc, argv);
}

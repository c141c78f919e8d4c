#pragma once

// What the ratio benchmarks share: every thread of the program on one core, bursts timed in
// rounds, and the medians and extremes of the rounds.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vestra::bench {

// Pins the calling thread, and so every thread it starts later, to the first core it may use.
inline bool pinToOneCore() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }
    return false;
}

// One round's two figures, taken in alternating order from round to round so that neither side
// always runs first: {first(), second()}.
template <typename First, typename Second>
std::pair<double, double> alternating(std::int64_t round, First&& first, Second&& second) {
    if (round % 2 == 0) {
        const double a = first();
        return {a, second()};
    }
    const double b = second();
    return {first(), b};
}

// Microseconds per run over `times` runs one after the other; 0 as soon as a run fails.
template <typename Run>
double microsEach(int times, Run&& run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        if (!run()) return 0;
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / times;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double smallest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

inline double largest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Each round's figures under their counter names; the counters are the medians over the rounds,
// and one figure's extremes show how far the rounds spread.
class RoundFigures {
  public:
    void add(const std::string& counter, double figure) { rounds_[counter].push_back(figure); }

    // The extremes of `spread` go to "min_<extremes>" and "max_<extremes>".
    void report(benchmark::State& state, const std::string& spread,
                const std::string& extremes) const {
        for (const auto& [counter, figures] : rounds_) state.counters[counter] = median(figures);
        const auto it = rounds_.find(spread);
        const std::vector<double> none;
        const std::vector<double>& figures = it != rounds_.end() ? it->second : none;
        state.counters["min_" + extremes] = smallest(figures);
        state.counters["max_" + extremes] = largest(figures);
    }

  private:
    std::map<std::string, std::vector<double>> rounds_;
};

// Pins the program to one core, then runs the benchmarks the command line chooses.
inline int runOnOneCore(int argc, char** argv) {
    if (!pinToOneCore()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vestra::bench

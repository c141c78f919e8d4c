#pragma once

// What the ratio benchmarks share: every thread of the program on one core, and the medians and
// extremes of their rounds.

#include <sched.h>

#include <algorithm>
#include <cstdint>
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

}  // namespace vestra::bench

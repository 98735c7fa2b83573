/*
 * Turns clock durations into microseconds and boils samples down to mean and median, both zero
 * when there are none.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// What the benchmarks print of a set of timings.
using BenchClock = std::chrono::steady_clock;

inline double micros(BenchClock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
    double mean = 0;
    double median = 0;
};

inline Figures summarise(std::vector<double> samples) {
    Figures f;
    if (samples.empty()) return f;
    for (double s : samples)
        f.mean += s;
    f.mean /= static_cast<double>(samples.size());
    std::sort(samples.begin(), samples.end());
    // An even count takes the upper middle: index 2 of 4.
    f.median = samples[samples.size() / 2];
    return f;
}

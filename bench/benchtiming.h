#pragma once

// How the benchmarks time their work: figures for a person to read, never
// assertions.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

inline double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The fastest of a few runs: what the work costs when nothing else gets in
// the way.
inline double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, millisecondsOf(work));
    return best;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of a few runs, each after an untimed setup when there is one.
inline double medianOf(int runs, const std::function<void()> &work, const std::function<void()> &setup = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        times.push_back(millisecondsOf(work));
    }
    return median(std::move(times));
}

} // namespace bench

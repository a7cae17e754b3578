#pragma once
// Timing helpers the window benchmarks share: wall time of one step, best of several runs,
// the thread's processor time beside it, and a cache sweep so a small case is not measured
// out of a warm cache.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

// Lets pending events run, then touches every cache line of `scratch`.
inline void Evict(std::vector<char>& scratch)
{
    QCoreApplication::processEvents();
    for (size_t i = 0; i < scratch.size(); i += 64)
        scratch[i] = static_cast<char>(scratch[i] + 1);
}

inline double Ms(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline double BestMs(int runs, const std::function<void()>& prepare, const std::function<void()>& step)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        prepare();
        best = std::min(best, Ms(step));
    }
    return best;
}

// The thread's processor time in milliseconds: other work on a busy machine does not count.
inline double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Timing {
    double cpu = 1e300;
    double wall = 1e300;
};

// Best processor and wall time of `runs` runs, pending events let run before each.
inline Timing BestTiming(int runs, const std::function<void()>& prepare, const std::function<void()>& step)
{
    Timing best;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = CpuMs();
        step();
        best.cpu = std::min(best.cpu, CpuMs() - cpu0);
        best.wall = std::min(best.wall, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

inline const char* Mark(bool slow) { return slow ? "  SLOW" : ""; }

}  // namespace bench

#pragma once
// The shipped program runs with error trapping and call tracing on (it is always a built
// program), so the benchmarks time its paths that way. Where a path is traced, the same step
// is timed with trapping off beside it, the two taking turns, and the cost is printed as the
// ratio of the two. Goal for every path: trapping costs at most 1.10x (moonshot 1.02x).

#include "BenchTiming.h"
#include "PeerRounds.h"
#include "errortrap/DavuZedi.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace bench {

inline constexpr double kTrappingGoal = 1.10;

// As shipped: trapping on, the module started as the program's first traced call starts it.
inline void TrappingAsShipped()
{
    errortrap::DavuZedi().fsDisabled = 0;
    errortrap::fsSTART();
}

inline void TrappingOff() { errortrap::DavuZedi().fsDisabled = -1; }

// Runs `step` with trapping off and then puts it back as shipped; answers what the step answered.
template <class Step>
auto WithTrappingOff(Step&& step)
{
    TrappingOff();
    struct Restore {
        ~Restore() { TrappingAsShipped(); }
    } restore;
    return step();
}

// One run as shipped and one with trapping off, as shipped first in even rounds; answers the
// two runs' answers, as shipped first.
template <class Run>
auto TakingTurns(int round, Run&& run)
{
    using Answer = decltype(run());
    Answer shipped{}, off{};
    if (round % 2 == 0) {
        shipped = run();
        off = WithTrappingOff(run);
    } else {
        off = WithTrappingOff(run);
        shipped = run();
    }
    return std::pair<Answer, Answer>(shipped, off);
}

struct BothWays {
    Timing shipped;
    Timing off;
};

// The best of `runs` each way, a run as shipped and a run with trapping off taking turns (who
// goes first too).
inline BothWays BestTimingBothWays(int runs, const std::function<void()>& prepare, const std::function<void()>& step)
{
    BothWays best;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool shipped = (run + turn) % 2 == 0;
            const Timing t = shipped ? BestTiming(1, prepare, step)
                                     : WithTrappingOff([&] { return BestTiming(1, prepare, step); });
            Timing& kept = shipped ? best.shipped : best.off;
            kept.cpu = std::min(kept.cpu, t.cpu);
            kept.wall = std::min(kept.wall, t.wall);
        }
    }
    return best;
}

struct BestMsBoth {
    double shipped = 1e300;
    double off = 1e300;
};

// The best of `runs` milliseconds each way of a step that times itself (`run` answers its
// milliseconds), the two taking turns (who goes first too).
inline BestMsBoth BestOfBothWays(int runs, const std::function<double()>& run)
{
    BestMsBoth best;
    for (int i = 0; i < runs; ++i) {
        const auto [shipped, off] = TakingTurns(i, run);
        best.shipped = std::min(best.shipped, shipped);
        best.off = std::min(best.off, off);
    }
    return best;
}

// Wall time only.
inline BothWays BestMsBothWays(int runs, const std::function<void()>& prepare, const std::function<void()>& step)
{
    return BestTimingBothWays(runs, prepare, step);
}

// ", trapping off 12.34 ms: cost 1.02x" for a figure as shipped and the same with trapping off.
inline std::string OffNote(double shipped, double off, const char* unit = "ms")
{
    char text[96];
    std::snprintf(text, sizeof text, ", trapping off %.4g %s: cost %.2fx", off, unit, off > 0 ? shipped / off : 0.0);
    return text;
}

// For a path that runs through no traced procedure: trapping is on as shipped and costs it
// nothing, so there is no trapping-off figure to give.
inline void PrintNoFrames(const char* path)
{
    std::printf("  trapping on as shipped; %s runs through no trace frame: no trapping-off figure\n", path);
}

// The cost over rounds in which the two took turns: "trapping cost of <what>: median ratio ...;
// goal <= 1.10: MET". True when met.
inline bool PrintTrappingCost(const char* what, const PeerRounds& shippedOverOff)
{
    const std::string label = std::string("  trapping cost of ") + what;
    return shippedOverOff.PrintVerdict(label.c_str(), kTrappingGoal);
}

// "  <what>: median 12.3 ms as shipped, trapping off 12.1 ms: cost 1.02x" over rounds in
// which the two took turns, then the cost's verdict. True when the cost goal was met.
inline bool PrintMediansAndCost(const char* what, const PeerRounds& shippedOverOff)
{
    std::printf("  %s: median %.4g ms as shipped%s\n", what, shippedOverOff.MedianOurs(),
                OffNote(shippedOverOff.MedianOurs(), shippedOverOff.MedianPeer()).c_str());
    return PrintTrappingCost(what, shippedOverOff);
}

}  // namespace bench

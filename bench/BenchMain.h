#pragma once
// The run of a Google Benchmark program: its arguments read, every benchmark asked for run.

#include <benchmark/benchmark.h>

namespace bench {

// 1 when an argument is not one of the library's.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench

// Collecting a print file's records and joining them into the local copy: the line
// builder against a plain vector reserved to size with one reserved join. Trapping is on as
// shipped; the builder runs through no traced procedure.

#include "BenchMain.h"
#include "Trapping.h"
#include "util/StringBuilder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr qsizetype kLineLength = 130;
const QByteArray kLineEnd("\r\n");

// Each record arrives as a fresh text, as the host link's records do.
QByteArray Record(int64_t n)
{
    QByteArray line(kLineLength, ' ');
    const QByteArray number = QByteArray::number(n);
    std::memcpy(line.data() + 1, number.constData(), static_cast<size_t>(number.size()));
    return line;
}

void BM_StringBuilderAddAndJoin(benchmark::State& state)
{
    const int64_t lines = state.range(0);
    for (auto _ : state) {
        util::StringBuilder sb;
        for (int64_t i = 0; i < lines; ++i)
            sb.Add(Record(i));
        QByteArray joined = sb.ToDelimitedString(kLineEnd);
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetBytesProcessed(state.iterations() * lines * kLineLength);
}
BENCHMARK(BM_StringBuilderAddAndJoin)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

void BM_ReservedVectorAddAndJoin(benchmark::State& state)
{
    const int64_t lines = state.range(0);
    for (auto _ : state) {
        std::vector<QByteArray> v;
        v.reserve(static_cast<size_t>(lines));
        for (int64_t i = 0; i < lines; ++i)
            v.push_back(Record(i));
        QByteArray joined;
        joined.reserve(lines * (kLineLength + kLineEnd.size()));
        for (size_t i = 0; i < v.size(); ++i) {
            if (i > 0)
                joined.append(kLineEnd);
            joined.append(v[i]);
        }
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetBytesProcessed(state.iterations() * lines * kLineLength);
}
BENCHMARK(BM_ReservedVectorAddAndJoin)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// The join alone, from a builder already full.
void BM_StringBuilderJoinOnly(benchmark::State& state)
{
    const int64_t lines = state.range(0);
    util::StringBuilder sb;
    for (int64_t i = 0; i < lines; ++i)
        sb.Add(Record(i));
    for (auto _ : state) {
        QByteArray joined = sb.ToDelimitedString(kLineEnd);
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetBytesProcessed(state.iterations() * lines * kLineLength);
}
BENCHMARK(BM_StringBuilderJoinOnly)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::TrappingAsShipped();
    bench::PrintNoFrames("the line builder");
    return bench::RunBenchmarks(argc, argv);
}

// The cost of the traced frame every procedure pays, and of the circular trace log.

#include "errortrap/DavuZedi.h"
#include "errortrap/TraceFrame.h"
#include "platform/runtime/App.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A traced call while no destination is on: what nearly every call of the program costs.
// With trapping off (the second figure) the frame only looks at the switch.
void BM_TracedCallNoDestination(benchmark::State& state)
{
    errortrap::ResetForTesting();
    errortrap::fsSTART();
    if (state.range(0) == 0)
        errortrap::DavuZedi().fsDisabled = -1;
    int counter = 0;
    // The names as the program's procedures pass them: the file's name made once, the
    // procedure's a literal.
    const QString kFile = QStringLiteral("modBench");
    for (auto _ : state) {
        errortrap::TraceFrame frame(kFile, QStringLiteral("Function Work"),
                                    [&] { return errortrap::TraceArgs().Value("lngCount", counter).Text(); });
        frame.Do(100, [&] { ++counter; });
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(BM_TracedCallNoDestination)->ArgName("trapping")->Arg(1)->Arg(0);

// The same with both names given as plain literals (`const char*`): kept as they are, made
// into texts only when something reads them.
void BM_TracedCallLiteralNames(benchmark::State& state)
{
    errortrap::ResetForTesting();
    errortrap::fsSTART();
    if (state.range(0) == 0)
        errortrap::DavuZedi().fsDisabled = -1;
    int counter = 0;
    for (auto _ : state) {
        errortrap::TraceFrame frame("modBench", "Function Work",
                                    [&] { return errortrap::TraceArgs().Value("lngCount", counter).Text(); });
        frame.Do(100, [&] { ++counter; });
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(BM_TracedCallLiteralNames)->ArgName("trapping")->Arg(1)->Arg(0);

// The circular log closes and reopens its file for every record.
void BM_CircularLogRecord(benchmark::State& state)
{
    QTemporaryDir dir;
    errortrap::ResetForTesting();
    auto& s = errortrap::DavuZedi();
    s.fsStarted = true;
    s.fsCircularLog = true;
    s.fsCircularFile = dir.path() + QStringLiteral("/circ0001.log");
    s.fsRecordSize = 512;
    s.fsMaxRecords = 100;
    errortrap::OpenCircularLog();
    const QString line = QStringLiteral("[skarnel] [00001] [00001.2345] ->modMain : Sub Main : ()\r\n");
    for (auto _ : state)
        errortrap::pfWriteLog(line);
}
BENCHMARK(BM_CircularLogRecord);

// The same line appended by opening, appending and closing a plain file each time.
void BM_OpenAppendClose(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/plain.log");
    const QByteArray line = "[skarnel] [00001] [00001.2345] ->modMain : Sub Main : ()\r\n";
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Append);
        f.write(line);
    }
}
BENCHMARK(BM_OpenAppendClose);

}  // namespace

int main(int argc, char** argv)
{
    // Keep the benchmark's logs out of the user's own data folder.
    QTemporaryDir appData;
    qputenv("APPDATA", appData.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

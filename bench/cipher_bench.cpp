// The local-copy cipher on a whole print file, against copying the same bytes.
// Each benchmark reports peak_per_text: the most memory it held, from before its input
// was made to the end of its loop, as a multiple of the text's size. Trapping is on as
// shipped; the cipher runs through no traced procedure.

#include "BenchMain.h"
#include "Trapping.h"
#include "platform/runtime/Paths.h"
#include "util/Cipher.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr qsizetype kTextSize = 100'000'000;

// Report-like text: numbered lines of figures, CR LF, a form feed every 60 lines.
QByteArray ReportText(qsizetype n)
{
    QByteArray t;
    t.reserve(n + 128);
    char line[96];
    for (long i = 0; t.size() < n; ++i) {
        if (i % 60 == 0)
            t.append('\f');
        const int len = std::snprintf(line, sizeof line, "  %8ld  ACCOUNT SUMMARY %-12s %12ld.%02ld\r\n", i,
                                      i % 3 ? "GENERAL" : "PAYROLL", i * 37 % 1000000, i % 100);
        t.append(line, len);
    }
    t.truncate(n);
    return t;
}

long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Makes the peak resident size start again from the current one.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Memory in use before the benchmark made anything.
class Peak {
public:
    Peak() : base_(StatusKb("VmRSS")) {}
    void Report(benchmark::State& state) const
    {
        state.counters["peak_per_text"] = double(StatusKb("VmHWM") - base_) * 1024.0 / double(kTextSize);
        state.SetBytesProcessed(int64_t(state.iterations()) * kTextSize);
    }

private:
    long base_;
};

void BM_MemcpyIntoBuffer(benchmark::State& state)
{
    const Peak peak;
    const QByteArray text = ReportText(kTextSize);
    QByteArray target(kTextSize, '\0');
    ResetPeak();
    for (auto _ : state) {
        std::memcpy(target.data(), text.constData(), size_t(kTextSize));
        benchmark::ClobberMemory();
    }
    peak.Report(state);
}
BENCHMARK(BM_MemcpyIntoBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the function form also pays: a fresh buffer for the result.
void BM_MemcpyIntoNewBuffer(benchmark::State& state)
{
    const Peak peak;
    const QByteArray text = ReportText(kTextSize);
    ResetPeak();
    for (auto _ : state) {
        QByteArray target(kTextSize, Qt::Uninitialized);
        std::memcpy(target.data(), text.constData(), size_t(kTextSize));
        benchmark::DoNotOptimize(target.data());
    }
    peak.Report(state);
}
BENCHMARK(BM_MemcpyIntoNewBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scramble(benchmark::State& state)
{
    const Peak peak;
    const QByteArray text = ReportText(kTextSize);
    ResetPeak();
    for (auto _ : state) {
        QByteArray s = util::StringEncryptORDecrypt(text, util::eEncrypt);
        benchmark::DoNotOptimize(s.data());
    }
    peak.Report(state);
}
BENCHMARK(BM_Scramble)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Unscramble(benchmark::State& state)
{
    const Peak peak;
    const QByteArray scrambled = util::StringEncryptORDecrypt(ReportText(kTextSize), util::eEncrypt);
    ResetPeak();
    for (auto _ : state) {
        QByteArray t = util::StringEncryptORDecrypt(scrambled, util::eDecrypt);
        benchmark::DoNotOptimize(t.data());
    }
    peak.Report(state);
}
BENCHMARK(BM_Unscramble)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both directions in the caller's one buffer, as the whole-file readers hold it:
// compare with twice a memcpy.
void BM_ScrambleAndUnscrambleInPlace(benchmark::State& state)
{
    const Peak peak;
    QByteArray buffer = ReportText(kTextSize);
    ResetPeak();
    for (auto _ : state) {
        util::StringEncryptORDecryptSameVar(buffer, util::eEncrypt);
        util::StringEncryptORDecryptSameVar(buffer, util::eDecrypt);
        benchmark::DoNotOptimize(buffer.data());
    }
    peak.Report(state);
}
BENCHMARK(BM_ScrambleAndUnscrambleInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Files {
    QTemporaryDir dir;
    QString master = dir.path() + QStringLiteral("/master.txt");
    QString target = dir.path() + QStringLiteral("/copy.txt");
};

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        std::abort();
}

// DecryptFile of a scrambled copy: read whole, unscrambled in place, replaced atomically.
void BM_DecryptFile(benchmark::State& state)
{
    const Peak peak;
    Files files;
    WriteFile(files.master, util::StringEncryptORDecrypt(ReportText(kTextSize), util::eEncrypt));
    ResetPeak();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(files.target);
        QFile::copy(files.master, files.target);
        state.ResumeTiming();
        util::FileCipherOutcome outcome{};
        util::DecryptFile(files.target, &outcome);
        if (outcome != util::FileCipherOutcome::Replaced)
            state.SkipWithError("not replaced");
    }
    peak.Report(state);
}
BENCHMARK(BM_DecryptFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same road without the cipher: a plain copy put in place the same way, read whole
// and replaced atomically.
void BM_RewriteFileWithoutCipher(benchmark::State& state)
{
    const Peak peak;
    Files files;
    WriteFile(files.master, ReportText(kTextSize));
    ResetPeak();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(files.target);
        QFile::copy(files.master, files.target);
        state.ResumeTiming();
        QFile in(files.target);
        if (!in.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray content = in.readAll();
        in.close();
        if (!rt::AtomicWriteFile(files.target, content))
            state.SkipWithError("not written");
    }
    peak.Report(state);
}
BENCHMARK(BM_RewriteFileWithoutCipher)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainFileCopy(benchmark::State& state)
{
    const Peak peak;
    Files files;
    WriteFile(files.master, ReportText(kTextSize));
    ResetPeak();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(files.target);
        state.ResumeTiming();
        if (!QFile::copy(files.master, files.target))
            state.SkipWithError("not copied");
    }
    peak.Report(state);
}
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::TrappingAsShipped();
    bench::PrintNoFrames("the cipher");
    return bench::RunBenchmarks(argc, argv);
}

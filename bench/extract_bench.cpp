// The extraction pass beside `mawk` and `gawk` (LC_ALL=C, started with argument lists)
// doing the same mask-and-cut into a delimited file, on a generated report of 250,000,
// 500,000 and 1,000,000 lines (132 columns and CR LF; every tenth line a header with a
// three-digit key, amounts on the details). Three scenarios:
//   - plain filter: an unlettered include group with a raw mask on the details, lines whole;
//   - column cut: the same with two unlinked columns, tab-delimited;
//   - header and detail records: a lettered general mask on the header's key, a lettered raw
//     mask on the details, one column each, comma-delimited.
// The pass runs through the headless host, pumping every 100 lines, with error trapping and
// tracing as shipped (on: frames traced into the call stack, no destination written) and,
// beside it, off. Rounds alternate the pass and the peers (which of the two passes goes first
// too); each output must equal mawk's byte for byte. Printed: the medians, the median ratios
// to mawk and of the pass as shipped to the pass with trapping off, with their spread over the
// rounds, and peak memory (the pass: what it added to the process's resident size; the
// peers: their own). Below each row the same from processor time (the pass's thread, the
// peer's own), which other work on a busy machine leaves out.
// Goals: as shipped at least as fast as mawk (moonshot a third of mawk's time), trapping
// costing at most 1.10x (moonshot 1.02x), linear in the lines, flat in memory.

#include "BenchTiming.h"
#include "Trapping.h"
#include "extract/DownloadFileWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kRounds = 5;
constexpr int kColumns = 132;

QByteArray Report(int lines)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * (kColumns + 2));
    char line[kColumns + 64];
    for (int n = 0; n < lines; ++n) {
        int length;
        if (n % 10 == 0)
            length = std::snprintf(line, sizeof line, "HDR %03d DEPARTMENT %-24d SCHOOL %-8d", (n / 10) % 1000,
                                   (n * 31) % 997, n % 53);
        else
            length = std::snprintf(line, sizeof line, "DET %06d STUDENT %-14d AMT %11.2f  CODE %c%c", n % 1000000,
                                   (n * 7919) % 100000, double((n * 7907) % 20000000 - 10000000) / 100.0,
                                   char('A' + n % 26), char('a' + n % 23));
        text += QByteArray(line, length).leftJustified(kColumns, ' ');
        text += "\r\n";
    }
    return text;
}

struct Scenario {
    const char* name;
    const char* awk;  // the peer's program
    std::function<void(extract::DownloadFileWriter&)> setUp;
};

std::shared_ptr<presets::PresetGroup> Group(const char* letter, const QString& mask, int16_t begin, int16_t end,
                                            bool general)
{
    auto g = std::make_shared<presets::PresetGroup>();
    g->Let_Group(QString::fromLatin1(letter));
    g->Let_GroupOption(QStringLiteral("I"));
    g->Let_Mask(mask);
    g->Let_BeginColumn(begin);
    g->Let_EndColumn(end);
    g->Let_IsGeneralMask(general);
    g->Let_Depth(QStringLiteral("1"));
    return g;
}

std::shared_ptr<presets::PresetColumns> Columns(std::vector<std::tuple<const char*, int16_t, int16_t>> specs,
                                                presets::PresetDelimiter delimiter)
{
    auto columns = std::make_shared<presets::PresetColumns>();
    int16_t slot = 0;
    for (const auto& [link, begin, end] : specs) {
        auto c = std::make_shared<presets::PresetColumn>();
        c->Let_GroupLink(QString::fromLatin1(link));
        c->Let_LineLink(1);
        c->Let_BeginColumn(begin);
        c->Let_EndColumn(end);
        c->Let_ColumnOption(presets::NoOption);
        columns->AddColumn(c, slot++);
    }
    columns->Let_Delimiter(delimiter);
    return columns;
}

long StatusKb(const QString& file, const QByteArray& field)
{
    QFile status(file);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

long HighWaterKb(const QString& file)
{
    return StatusKb(file, "VmHWM:");
}

void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Run {
    double ms = -1;
    double cpuMs = 0;  // processor time: what a busy machine's other work leaves out
    long peakKb = 0;
};

// One run of an awk: its wall time and its own peak memory.
Run RunAwk(const QString& program, const char* script, const QString& input, const QString& output)
{
    const QByteArray prog = program.toLocal8Bit(), in = input.toLocal8Bit(), out = output.toLocal8Bit();
    std::vector<char*> argv = {const_cast<char*>(prog.constData()), const_cast<char*>("-v"),
                               const_cast<char*>("RS=\r\n"), const_cast<char*>("-v"), const_cast<char*>("ORS=\r\n"),
                               const_cast<char*>(script), const_cast<char*>(in.constData()), nullptr};
    std::vector<QByteArray> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, prog.constData(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        // Its own high-water mark, read while it runs: a spawned child's accounting starts
        // from this process's figures and cannot tell.
        const QString statusFile = QStringLiteral("/proc/%1/status").arg(pid);
        int status = 0;
        long peak = 0;
        for (;;) {
            rusage usage{};
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            if (done == pid) {
                run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                    + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
                break;
            }
            if (done < 0)
                return run;
            peak = std::max(peak, HighWaterKb(statusFile));
            usleep(2000);
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            run.ms = double(clock.nsecsElapsed()) / 1e6;
            run.peakKb = peak;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

Run RunPass(const Scenario& scenario, bool shipped, const QString& input, const QString& output)
{
    if (shipped)
        bench::TrappingAsShipped();
    else
        bench::TrappingOff();
    extract::HeadlessExtractionHost host;
    host.keepCaptions = false;
    Run run;
    // What the pass adds to the process: its high-water mark over the resident size before.
    const long before = StatusKb(QStringLiteral("/proc/self/status"), "VmRSS:");
    ResetPeak();
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = bench::CpuMs();
    {
        extract::DownloadFileWriter writer;
        writer.Let_OriginalFileName(input);
        writer.Let_TempFile(output);
        scenario.setUp(writer);
        if (!writer.WriteDownloadFile(host, false))
            return run;
    }
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    run.cpuMs = bench::CpuMs() - cpu0;
    run.peakKb = HighWaterKb(QStringLiteral("/proc/self/status")) - before;
    bench::TrappingAsShipped();
    return run;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toLocal8Bit());
    errortrap::ResetForTesting();
    bench::TrappingAsShipped();
    const QString mawk = QStandardPaths::findExecutable(QStringLiteral("mawk"));
    const QString gawk = QStandardPaths::findExecutable(QStringLiteral("gawk"));
    if (mawk.isEmpty() || gawk.isEmpty()) {
        std::printf("extract_bench: mawk and gawk are needed (scripts/packages.txt)\n");
        return 1;
    }

    const std::vector<Scenario> scenarios = {
        {"plain filter", "substr($0,1,3)==\"DET\"",
         [](extract::DownloadFileWriter& w) { w.AddGroup(Group("", QStringLiteral("DET"), 1, 3, false)); }},
        {"column cut", "substr($0,1,3)==\"DET\"{print substr($0,5,6) \"\\t\" substr($0,39,11)}",
         [](extract::DownloadFileWriter& w) {
             w.AddGroup(Group("", QStringLiteral("DET"), 1, 3, false));
             w.Set_ReportColumns(Columns({{"", 5, 10}, {"", 39, 49}}, presets::DelimiterTab));
         }},
        {"header and detail", "substr($0,1,4)==\"HDR \"&&substr($0,5,3)~/^[0-9][0-9][0-9]$/{k=substr($0,5,3);next}"
                              "substr($0,1,3)==\"DET\"{print \"\\\"\" k \"\\\",\\\"\" substr($0,39,11) \"\\\"\"}",
         [](extract::DownloadFileWriter& w) {
             w.AddGroup(Group("A", QStringLiteral("HDR ###"), 1, 7, true));
             w.AddGroup(Group("B", QStringLiteral("DET"), 1, 3, false));
             w.Set_ReportColumns(Columns({{"A", 5, 7}, {"B", 39, 49}}, presets::DelimiterComma));
         }},
    };

    int status = 0;
    std::printf("extract_bench: %d rounds, passes and peers alternating; medians in ms, peak memory in MB; "
                "the pass with trapping as shipped and off\n",
                kRounds);
    std::printf("%-18s %8s %8s %8s %8s %8s  %-22s %-22s %-22s %s\n", "scenario", "lines", "shipped", "off", "mawk",
                "gawk", "shipped/mawk (spread)", "off/mawk (spread)", "trapping cost (spread)",
                "MB added by the pass shipped, off / peak of mawk, gawk");
    for (const int lines : {250000, 500000, 1000000}) {
        const QString input = dir.filePath(QStringLiteral("report%1.txt").arg(lines));
        {
            QFile f(input);
            const QByteArray report = Report(lines);
            if (!f.open(QIODevice::WriteOnly) || f.write(report) != report.size()) {
                std::printf("extract_bench: cannot write the report\n");
                return 1;
            }
        }
        for (const Scenario& scenario : scenarios) {
            bench::PeerRounds shippedToMawk, offToMawk, cost, cpuToMawk, cpuCost;
            std::vector<double> g;
            long peakShipped = 0, peakOff = 0, peakM = 0, peakG = 0;
            bool same = true;
            for (int round = 0; round < kRounds; ++round) {
                const QString shippedOut = dir.filePath(QStringLiteral("shipped.txt")),
                              offOut = dir.filePath(QStringLiteral("off.txt")),
                              theirs = dir.filePath(QStringLiteral("mawk.txt")),
                              gnu = dir.filePath(QStringLiteral("gawk.txt"));
                const bool shippedFirst = round % 2 == 0;
                const Run a = RunPass(scenario, shippedFirst, input, shippedFirst ? shippedOut : offOut);
                const Run b = RunAwk(mawk, scenario.awk, input, theirs);
                const Run c = RunPass(scenario, !shippedFirst, input, shippedFirst ? offOut : shippedOut);
                const Run d = RunAwk(gawk, scenario.awk, input, gnu);
                if (a.ms < 0 || b.ms < 0 || c.ms < 0 || d.ms < 0) {
                    std::printf("extract_bench: %s failed\n", scenario.name);
                    return 1;
                }
                const Run& shipped = shippedFirst ? a : c;
                const Run& off = shippedFirst ? c : a;
                if (round == 0) {
                    const QByteArray expected = ReadAll(theirs);
                    same = !expected.isEmpty() && ReadAll(shippedOut) == expected && ReadAll(offOut) == expected &&
                           ReadAll(gnu) == expected;
                }
                shippedToMawk.Add(shipped.ms, b.ms);
                offToMawk.Add(off.ms, b.ms);
                cost.Add(shipped.ms, off.ms);
                cpuToMawk.Add(shipped.cpuMs, b.cpuMs);
                cpuCost.Add(shipped.cpuMs, off.cpuMs);
                g.push_back(d.ms);
                peakShipped = std::max(peakShipped, shipped.peakKb), peakOff = std::max(peakOff, off.peakKb);
                peakM = std::max(peakM, b.peakKb), peakG = std::max(peakG, d.peakKb);
            }
            auto spread = [](const bench::PeerRounds& r) {
                char text[64];
                std::snprintf(text, sizeof text, "%.2fx (%.2f-%.2f)", r.MedianRatio(), r.MinRatio(), r.MaxRatio());
                return std::string(text);
            };
            std::printf("%-18s %8d %8.1f %8.1f %8.1f %8.1f  %-22s %-22s %-22s %.1f, %.1f / %.1f, %.1f%s\n",
                        scenario.name, lines, shippedToMawk.MedianOurs(), offToMawk.MedianOurs(),
                        shippedToMawk.MedianPeer(), Median(g), spread(shippedToMawk).c_str(), spread(offToMawk).c_str(),
                        spread(cost).c_str(), double(peakShipped) / 1024, double(peakOff) / 1024, double(peakM) / 1024,
                        double(peakG) / 1024, same ? "" : "  OUTPUTS DIFFER");
            std::printf("%-18s %8s processor time: shipped %.1f, off %.1f, mawk %.1f; shipped/mawk %s, trapping cost "
                        "%s\n",
                        "", "", cpuToMawk.MedianOurs(), cpuCost.MedianPeer(), cpuToMawk.MedianPeer(),
                        spread(cpuToMawk).c_str(), spread(cpuCost).c_str());
            if (!same)
                status = 1;
        }
        QFile::remove(input);
    }
    std::printf("goals: the pass as shipped at least as fast as mawk (ratio at most 1.00; moonshot 0.33), trapping "
                "costing at most 1.10x (moonshot 1.02x), per-line time flat from 250,000 to 1,000,000 lines, peak "
                "memory flat\n");
    return status;
}

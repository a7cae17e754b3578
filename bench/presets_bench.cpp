// A preset's load and save through the settings-server stand-in, as the designer runs
// them (a PresetSettings through the session object), beside one "ProcessSecurity" round
// trip on the same link. The preset is full: 15 groups with masks, 48 columns with
// options and headers.
//
// The load is Get_Preset with the choice already waiting on the server (the admin
// socket's pick, outside the timed part): the list request and the four parts. The
// picker's road adds the choice request; it is printed beside, without a goal. The save
// is Write_Preset of a named preset: the four parts, the server's store included.
//
// Error trapping is on as shipped; the load and the save are timed with trapping off too,
// the two taking turns. Rounds alternate them all (the round trip as the median of 9 calls)
// so that all see the same machine; every load must give back what was saved. Printed: the
// median of each and the median ratio to the round trip with its spread over the rounds, the
// trapping cost (as shipped over off), and the client's own processor time. Goals: the load
// within 6 times the round trip (moonshot 5), the save within 5 times; each under 20 ms;
// trapping costing at most 1.10x.

#include "BenchSupport.h"
#include "BenchTiming.h"
#include "BenchMain.h"
#include "Trapping.h"

#include "errortrap/DavuZedi.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/ZRVCollection.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "presets/PresetSettings.h"
#include "session/SessionSeam.h"
#include "session/ZRVClass.h"
#include "suited/Admin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

using namespace presets;

constexpr int kRounds = 15;

const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "BENCH", "instance": 1,
                "values": {"strUserName": "BENCH", "strUserDiNo": "01", "strUserYear": "24"}}],
  "rights": [{"user": "BENCH", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "access": "W", "options": "M"},
             {"user": "BENCH", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "task": "MAIN", "access": "R",
              "options": "YYYYYYYYYY"}]
})";

void Design(PresetSettings& p)
{
    p.Let_Name(QStringLiteral("BENCH"));
    p.Let_Description(QStringLiteral("A full preset"));
    p.Let_Delimiter(QStringLiteral("C"));
    p.Let_SkipBlankLines(true);
    p.Let_IncludeHeaders(true);
    QList<PresetGroupPtr> groups;
    for (int i = 0; i < 15; ++i) {
        auto g = std::make_shared<PresetGroup>();
        g->Let_Group(QString(QChar(u'A' + i % 10)));
        g->Let_GroupOption(QStringLiteral("I"));
        g->Let_Depth(QStringLiteral("2"));
        g->Let_Mask(QStringLiteral("@@@@-####-~~~~ TOTAL"));
        g->Let_BeginColumn(int16_t(1 + i * 7));
        g->Let_EndColumn(int16_t(g->BeginColumn() + 19));
        groups << g;
    }
    p.Let_Groups(PresetGroupArray(groups, 1));
    auto columns = std::make_shared<PresetColumns>();
    for (int slot = 1; slot <= 48; ++slot) {
        auto c = std::make_shared<PresetColumn>();
        c->Let_GroupLink(QString(QChar(u'A' + slot % 10)));
        c->Let_LineLink(int16_t(1 + slot % 2));
        c->Let_BeginColumn(int16_t(slot * 2));
        c->Let_EndColumn(int16_t(slot * 2 + 10));
        c->Let_ColumnOption(ProcessOption(slot % 9));
        c->Let_Header(QStringLiteral("Column header %1").arg(slot));
        columns->AddColumn(c, int16_t(slot));
    }
    p.Set_Columns(columns);
}

// What the record keeps of a preset, as text, to compare a load with the save.
QString Kept(PresetSettings& p)
{
    QString out = p.Delimiter() + QString::number(p.SkipBlankLines()) + QString::number(p.IncludeHeaders());
    const PresetGroupArray groups = p.Groups();
    for (const PresetGroupPtr& g : groups.Items())
        if (g)
            out += g->Group() + g->GroupOption() + g->Mask() + QString::number(g->BeginColumn()) + QLatin1Char('/');
    for (int slot = 1; slot <= 48; ++slot)
        if (const PresetColumnPtr& c = p.Columns()->Slot(slot))
            out += c->GroupLink() + QString::number(c->BeginColumn()) + QString::number(c->ColumnOption()) +
                   c->Header() + QLatin1Char('/');
    return out;
}

// Wall time of a step; its processor time in this thread (the client's own share) added
// to `cpu` when given.
double Ms(const std::function<void()>& step, std::vector<double>* cpu = nullptr)
{
    QElapsedTimer t;
    const double cpu0 = bench::CpuMs();
    t.start();
    step();
    const double wall = double(t.nsecsElapsed()) / 1e6;
    if (cpu)
        cpu->push_back(bench::CpuMs() - cpu0);
    return wall;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_PresetLoadAndSave(benchmark::State& state)
{
    bench::Suited server(kSeed);
    if (!server.Ready()) {
        state.SkipWithError("suited did not start");
        return;
    }
    auto admin = [&](const QJsonObject& request) {
        QString why;
        const auto answer = suited::AdminCall(server.Socket(), request, 5000, &why);
        return answer && answer->value(QStringLiteral("ok")).toBool();
    };
    qputenv("ZRVRQM_SOCKET", QFile::encodeName(server.Socket()));
    kernel::CommandLineParms().Parse({QStringLiteral("SID=BENCH")});
    errortrap::ResetForTesting();
    bench::TrappingAsShipped();
    session::InstallZRVClass(std::make_unique<session::ZRVClass>());
    session::ZRVClass* zrv = session::Zrv();
    zrv->ZRVTVNSession();
    zrv->ZRVOpenTVN();

    auto roundTrip = [&] {
        kernel::ZRVCollection request, reply;
        request.Add(QByteArray("ProcessSecurity"), "CMD");
        request.Add(QByteArray("Setup"), "Mode");
        request.Add(QByteArray("24"), "FiscalYear");
        request.Add(QByteArray("BRANTEL         SKARNEL         "), "ModID");
        zrv->MessageToRQM(request, reply);
        return reply.Exists("ModuleCount");
    };
    PresetSettings designed;
    Design(designed);
    designed.Write_Preset();
    const QString expected = Kept(designed);
    rqm::ui::SetPresetDialogHandler([](const rqm::ui::PresetDialogCall&) { return QByteArray("BENCH"); });

    std::vector<double> trip, load, save, picked, loadOff, saveOff, loadRatio, saveRatio, loadCpu, saveCpu;
    bench::PeerRounds loadCost, saveCost;
    bool same = true;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<double> calls;
            for (int i = 0; i < 9; ++i)
                calls.push_back(Ms([&] { same = roundTrip() && same; }));
            trip.push_back(Median(calls));

            auto loadOnce = [&](std::vector<double>* cpu) {
                same = admin({{"cmd", "pick"}, {"session", "BENCH"}, {"name", "BENCH"}}) && same;
                PresetSettings loaded;
                const double ms = Ms([&] { loaded.Get_Preset(); }, cpu);
                same = same && Kept(loaded) == expected;
                return ms;
            };
            auto saveOnce = [&](std::vector<double>* cpu) {
                PresetSettings saving;
                Design(saving);
                return Ms([&] { saving.Write_Preset(); }, cpu);
            };
            // As shipped and with trapping off take turns, who goes first too.
            if (round % 2 == 0) {
                load.push_back(loadOnce(&loadCpu));
                loadOff.push_back(bench::WithTrappingOff([&] { return loadOnce(nullptr); }));
                save.push_back(saveOnce(&saveCpu));
                saveOff.push_back(bench::WithTrappingOff([&] { return saveOnce(nullptr); }));
            } else {
                loadOff.push_back(bench::WithTrappingOff([&] { return loadOnce(nullptr); }));
                load.push_back(loadOnce(&loadCpu));
                saveOff.push_back(bench::WithTrappingOff([&] { return saveOnce(nullptr); }));
                save.push_back(saveOnce(&saveCpu));
            }

            PresetSettings viaPicker;
            picked.push_back(Ms([&] { viaPicker.Get_Preset(); }));
            same = same && Kept(viaPicker) == expected;

            loadRatio.push_back(load.back() / trip.back());
            saveRatio.push_back(save.back() / trip.back());
            loadCost.Add(load.back(), loadOff.back());
            saveCost.Add(save.back(), saveOff.back());
        }
    }
    rqm::ui::SetPresetDialogHandler({});
    session::ReleaseZRVClass();
    QCoreApplication::processEvents();
    if (!same) {
        state.SkipWithError("a load did not give back the saved preset, or a pick was refused");
        return;
    }
    auto spread = [](const std::vector<double>& v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    const double lr = Median(loadRatio), sr = Median(saveRatio);
    const auto [lmin, lmax] = spread(loadRatio);
    const auto [smin, smax] = spread(saveRatio);
    const double lms = Median(load), sms = Median(save);
    const bool loadMet = lr <= 6 && lms < 20, saveMet = sr <= 5 && sms < 20;
    std::printf("presets_bench: %d rounds, trapping as shipped; ProcessSecurity round trip median %.3f ms\n", kRounds,
                Median(trip));
    std::printf("  load (list + 4 parts) median %.3f ms = %.2fx the round trip (spread %.2f-%.2f); goal <= 6x: %s, "
                "moonshot <= 5x: %s\n",
                lms, lr, lmin, lmax, loadMet ? "MET" : "MISSED", lr <= 5 ? "MET" : "MISSED");
    std::printf("  save (4 parts)        median %.3f ms = %.2fx the round trip (spread %.2f-%.2f)%s\n", sms, sr, smin,
                smax, saveMet ? "" : "  GOAL MISSED");
    std::printf("  with trapping off: load median %.3f ms, save median %.3f ms\n", Median(loadOff), Median(saveOff));
    bench::PrintTrappingCost("the load", loadCost);
    bench::PrintTrappingCost("the save", saveCost);
    std::printf("  load through the picker (list, choice, 4 parts) median %.3f ms (no goal)\n", Median(picked));
    std::printf("  the client's own processor time: load %.3f ms, save %.3f ms (medians)\n", Median(loadCpu),
                Median(saveCpu));
    state.counters["trip_ms"] = Median(trip);
    state.counters["load_ms"] = lms;
    state.counters["save_ms"] = sms;
    state.counters["load_x"] = lr;
    state.counters["save_x"] = sr;
}
BENCHMARK(BM_PresetLoadAndSave)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}

// The settings proxy against the settings-server stand-in: 10,000 rows of one section
// to the last row (sent, received, merged into the rows held), then 10,000 lookups in
// what is held. Wall-clock time, since half of the first is the server's. Trapping is on as
// shipped; each fetch runs the same fetch with trapping off beside it, outside the
// benchmark's time, the two taking turns, and the medians and the cost are printed at the end.
// The lookups run through no traced procedure.

#include "BenchSupport.h"
#include "BenchMain.h"
#include "Trapping.h"

#include "platform/rqm/RQMMessage.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kRows = 10000;

QByteArray Seed()
{
    QByteArray j = "{\"suited_seed\": 1,\n\"sessions\": [{\"id\": \"BENCH\", \"values\": {\"strUserName\": \"BENCH\"}}],\n";
    j += "\"settings\": [";
    for (int i = 0; i < kRows; ++i) {
        if (i)
            j += ",\n";
        j += "{\"user\": \"BENCH\", \"app\": \"VOSK\", \"module\": \"TQPL\", \"section\": \"BIG\", \"key\": \"KEY" +
             QByteArray::number(i) + "\", \"value\": \" " + QByteArray::number(i * 7) + "\", \"desc\": \"a setting\"}";
    }
    j += "]}\n";
    return j;
}

struct Server {
    bench::Suited suited{Seed()};
    std::unique_ptr<rqm::RQMMessage> message;
    int answers = 0;
    bool ready = false;

    Server()
    {
        if (!suited.Ready())
            return;
        qputenv("ZRVRQM_SOCKET", QFile::encodeName(suited.Socket()));
        message = std::make_unique<rqm::RQMMessage>();
        message->Let_lngClientProcessID(static_cast<int32_t>(::getpid()));
        QByteArray sid = "BENCH";
        if (!message->SetNormalProgramInstanceID(sid))
            return;
        auto& s = settings::Settings();
        s.gMFProxy = std::make_unique<settings::MFProxy>(message->lngTVNInstanceID());
        s.gMFProxy->Let_strSettingsUserID("BENCH");
        s.gMFProxy->Let_strSettingsAppID("VOSK");
        s.gMFProxy->Let_strSettingsModID("TQPL");
        s.DoneGettingSettings = [this] { ++answers; };
        ready = true;
    }
    ~Server()
    {
        settings::Settings().gMFProxy.reset();
        message.reset();
    }

    // One send of the whole section, pumped to its last row.
    bool FetchAll()
    {
        settings::MFProxy& p = *settings::Settings().gMFProxy;
        const int before = answers;
        p.AddSettingsRequest("BIG", "", true);
        p.GetRequestedSettings(true, 10);
        QDeadlineTimer deadline(60000);
        while (answers == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return answers > before && p.SettingsEntrySize() == kRows;
    }
};

bench::PeerRounds g_fetchCost;

// One iteration: `step` as shipped, in the benchmark's time, and with trapping off beside it,
// outside it, who goes first alternating; the two times go to `cost`. False when a step failed.
template <class Step>
bool BothWays(benchmark::State& state, bench::PeerRounds& cost, Step&& step)
{
    auto timed = [&](double& ms) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = step();
        ms = double(timer.nsecsElapsed()) / 1e6;
        return ok;
    };
    double shipped = 0, off = 0;
    bool ok = true;
    auto offRun = [&] {
        state.PauseTiming();
        ok = bench::WithTrappingOff([&] { return timed(off); }) && ok;
        state.ResumeTiming();
    };
    const bool offFirst = cost.Count() % 2 == 1;
    if (offFirst)
        offRun();
    ok = timed(shipped) && ok;
    if (!offFirst)
        offRun();
    cost.Add(shipped, off);
    return ok;
}

Server& TheServer()
{
    static Server server;
    return server;
}

void BM_SettingsRowsToTheLastRow(benchmark::State& state)
{
    Server& s = TheServer();
    if (!s.ready) {
        state.SkipWithError("the server did not start");
        return;
    }
    for (auto _ : state) {
        if (!BothWays(state, g_fetchCost, [&] { return s.FetchAll(); })) {
            state.SkipWithError("the answer did not come whole");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SettingsRowsToTheLastRow)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TenThousandLookups(benchmark::State& state)
{
    Server& s = TheServer();
    if (!s.ready || !s.FetchAll()) {
        state.SkipWithError("no rows");
        return;
    }
    settings::MFProxy& p = *settings::Settings().gMFProxy;
    QList<QByteArray> keys;
    for (int i = 0; i < kRows; ++i)
        keys.append("key" + QByteArray::number((i * 7919) % kRows));  // found whatever the case
    for (auto _ : state) {
        int64_t sum = 0;
        for (const QByteArray& k : keys)
            sum += p.lngSettingValue("BIG", k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TenThousandLookups)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::TrappingAsShipped();
    if (bench::RunBenchmarks(argc, argv) != 0)
        return 1;
    std::printf("settings proxy, trapping as shipped beside trapping off, one of each an iteration:\n");
    if (g_fetchCost.Count())
        bench::PrintMediansAndCost("10,000 rows to the last row", g_fetchCost);
    bench::PrintNoFrames("a lookup in what is held");
    return 0;
}

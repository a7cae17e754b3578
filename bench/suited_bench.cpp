// The settings-server stand-in under load, through its socket: 10,000 settings rows to
// the last row, a user master file of 50,000 records, and the round trip of one call
// (p50/p99), in wall-clock time since the work is the server's. One server is started
// for the run, its database made from a generated seed; the first start's import is
// timed too. Trapping is on as shipped; the wire client runs through no traced procedure.

#include "BenchSupport.h"
#include "BenchMain.h"
#include "Trapping.h"

#include "platform/rqm/Wire.h"
#include "platform/rqm/WireNames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

namespace names = rqm::names;
namespace wire = rqm::wire;
using rqm::Value;
using wire::Frame;

// Seed writes this many rows and BM_SettingsToTheLastRow expects exactly this many back, so both
// follow from the one constant; kUsers ties the user records and their count check together in the
// same way.
constexpr int kSettingsRows = 10000;
constexpr int kUsers = 50000;

// Builds the seed as plain text by appending. Nothing is escaped, which holds because every
// inserted part is a fixed word or a number. The session id BENCH is the one Server later binds
// to, and the user, app, module and section of each row are those the settings request names.
QByteArray Seed()
{
    QByteArray j = "{\"suited_seed\": 1,\n\"sessions\": [{\"id\": \"BENCH\", \"values\": {\"strUserName\": \"BENCH\"}}],\n";
    j += "\"settings\": [";
    for (int i = 0; i < kSettingsRows; ++i) {
        if (i)
            j += ",\n";
        // Row 3, for example, has the key KEY3 and the value 21 with a space before it.
        j += "{\"user\": \"BENCH\", \"app\": \"VOSK\", \"module\": \"TQPL\", \"section\": \"BIG\", \"key\": \"KEY" +
             QByteArray::number(i) + "\", \"value\": \" " + QByteArray::number(i * 7) +
             "\", \"desc\": \"a setting of the benchmark\"}";
    }
    j += "],\n\"master_files\": [{\"name\": \"SYSCTL.D_USER\", \"fields\": [\"UserID\", \"ServerUserName\", "
         "\"Description\"], \"records\": [";
    for (int i = 0; i < kUsers; ++i) {
        if (i)
            j += ",\n";
        // Not in UserID order, so the sort has work to do.
        const QByteArray id = "U" + QByteArray::number((i * 7919) % kUsers).rightJustified(6, '0');
        // 7919 and 50000 share no factor, so the ids are a permutation with no duplicates: record
        // 1 gets U007919 and record 7 gets U005433 (55433 less 50000). A new kUsers must keep that
        // property, and the product must still fit an int.
        j += "[\"" + id + "\", \"H" + id + "\", \"User number " + QByteArray::number(i) + "\"]";
    }
    j += "]}]}\n";
    return j;
}

// A blocking client for one connection, used by one caller at a time: frames are read only inside
// Next, and Call pairs an answer with its request by sequence number.
class Client {
public:
    explicit Client(const QString& path)
    {
        socket_.connectToServer(path);
        socket_.waitForConnected(5000);
    }
    // Does not wait for an answer. The number is raised before use, so the first call carries 1
    // and sequence_ is always that of the latest call.
    void Send(uint32_t object, const QByteArray& member, std::vector<Value> args)
    {
        Frame call;
        call.kind = wire::Kind::Call;
        call.sequence = ++sequence_;
        call.object = object;
        call.member = member;
        call.values = std::move(args);
        QByteArray bytes;
        wire::Encode(call, bytes);
        socket_.write(bytes);
    }
    // The next frame, none when none came in time.
    std::optional<Frame> Next()
    {
        Frame frame;
        for (;;) {
            // Frames already buffered are handed out before the socket is waited on, since one
            // read can bring several frames or part of one. The ten seconds apply to each wait for
            // more bytes, not to the whole frame.
            const auto status = reader_.Next(frame);
            if (status == wire::FrameReader::Status::Frame)
                return frame;
            if (status == wire::FrameReader::Status::Bad || !socket_.waitForReadyRead(10000))
                return std::nullopt;
            reader_.Append(socket_.readAll());
        }
    }
    // One call and its answer; events before it are dropped.
    std::optional<Frame> Call(uint32_t object, const QByteArray& member, std::vector<Value> args = {})
    {
        Send(object, member, std::move(args));
        // Late answers to earlier calls are dropped along with the events, because their sequence
        // differs. The frame returned may be of a kind other than Reply, so a caller that needs
        // success checks the kind.
        while (auto frame = Next())
            if (frame->kind != wire::Kind::Event && frame->sequence == sequence_)
                return frame;
        return std::nullopt;
    }

private:
    QLocalSocket socket_;
    wire::FrameReader reader_;
    uint32_t sequence_ = 0;
};

// The one server of the run, with a registered link.
struct Server {
    // Declared first because importSeconds reads it during initialization; members are destroyed
    // in reverse, so the client goes before it.
    bench::Suited suited{Seed()};
    double importSeconds = suited.StartSeconds();
    std::unique_ptr<Client> client;
    bool ready = false;

    Server()
    {
        // Leaves client null and ready false; every benchmark tests ready before it touches the
        // client.
        if (!suited.Ready())
            return;
        client = std::make_unique<Client>(suited.Socket());
        client->Call(1, names::kHello, {wire::Long(wire::kProtocolVersion)});
        const auto bound = client->Call(1, names::kSetNormalProgramInstanceID, {Value(QByteArray("BENCH"))});
        // The values are read only once the kind is known to be Reply; a missing answer or a
        // non-boolean value counts as not ready.
        ready = bound && bound->kind == wire::Kind::Reply && wire::AsBool(bound->values.at(0)).value_or(false);
    }
};

Server& TheServer()
{
    // Made by whichever benchmark asks first and shared by the rest, so the import happens once
    // per run.
    static Server server;
    return server;
}

void BM_FirstStartImportsTheSeed(benchmark::State& state)
{
    Server& s = TheServer();
    if (!s.ready) {
        state.SkipWithError("the server did not start");
        return;
    }
    // Nothing is run here: the time was taken when the server started, hence the single iteration
    // with manual time.
    for (auto _ : state)
        state.SetIterationTime(s.importSeconds);
    state.counters["settings_rows"] = kSettingsRows;
    state.counters["user_records"] = kUsers;
}
BENCHMARK(BM_FirstStartImportsTheSeed)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SettingsToTheLastRow(benchmark::State& state)
{
    Server& s = TheServer();
    if (!s.ready) {
        state.SkipWithError("the server did not start");
        return;
    }
    const Value row = wire::Entry({"BENCH", "VOSK", "TQPL", "BIG", "", "", ""});
    int64_t rows = 0;
    for (auto _ : state) {
        s.client->Call(2, names::kAddSettingsRequest, {row, wire::Bool(true)});
        // Sent without waiting for the answer, because the rows arrive as events and Call would
        // drop them.
        s.client->Send(2, names::kGetRequestedSettings, {});
        int got = 0;
        while (auto frame = s.client->Next()) {
            if (frame->kind != wire::Kind::Event)
                continue;
            ++got;
            // The second value of an event marks the last row. Without it the loop ends when Next
            // times out, and the count below shows the shortfall.
            if (wire::AsBool(frame->values.at(1)).value_or(false))
                break;
        }
        if (got != kSettingsRows)
            state.SkipWithError("not every row came");
        rows += got;
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_SettingsToTheLastRow)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UserMasterFileDelivered(benchmark::State& state)
{
    Server& s = TheServer();
    if (!s.ready) {
        state.SkipWithError("the server did not start");
        return;
    }
    for (auto _ : state) {
        s.client->Call(3, names::kADDMF, {Value(QByteArray("SYSCTL.D_USER")), Value(QByteArray(" ")), Value(QByteArray())});
        s.client->Call(3, names::kGetRequestedMF, {wire::Bool(true)});
    }
    state.SetItemsProcessed(state.iterations() * kUsers);
}
BENCHMARK(BM_UserMasterFileDelivered)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UserMasterFileSortedAndReturned(benchmark::State& state)
{
    Server& s = TheServer();
    if (!s.ready) {
        state.SkipWithError("the server did not start");
        return;
    }
    // The file is requested before the loop, so only the sorted return is timed.
    s.client->Call(4, names::kADDMF, {Value(QByteArray("SYSCTL.D_USER")), Value(QByteArray(" ")), Value(QByteArray())});
    s.client->Call(4, names::kGetRequestedMF, {wire::Bool(false)});
    auto selection = std::make_shared<kernel::ZRVCollection>();
    selection->Add(QByteArray("UserID"), "SortFieldName1");
    selection->Add(QByteArray("Yes"), "SortAlpha1");
    selection->Add(QByteArray("Yes"), "SortASC1");
    selection->Add(QByteArray("SYSCTL.D_USER"), "MFName");
    selection->Add(QByteArray("D_USER1"), "SaveMFName");
    for (auto _ : state) {
        const auto answer = s.client->Call(4, names::kReturnMFAsCollection, {Value(selection)});
        const auto records = answer && !answer->values.empty() ? wire::AsCollection(answer->values[0]) : nullptr;
        if (!records || records->Count() != kUsers)
            state.SkipWithError("the records did not come");
    }
    state.SetItemsProcessed(state.iterations() * kUsers);
}
BENCHMARK(BM_UserMasterFileSortedAndReturned)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RoundTrip(benchmark::State& state)
{
    Server& s = TheServer();
    if (!s.ready) {
        state.SkipWithError("the server did not start");
        return;
    }
    const QByteArray member = QByteArray(names::kMessageGet) + "strUserName";
    std::vector<double> micros;
    micros.reserve(100000);
    QElapsedTimer timer;
    for (auto _ : state) {
        // The timer spans the call alone; storing the sample falls outside the percentiles.
        timer.start();
        const auto answer = s.client->Call(1, member);
        micros.push_back(timer.nsecsElapsed() / 1000.0);
        if (!answer || answer->kind != wire::Kind::Reply)
            state.SkipWithError("no answer");
    }
    std::sort(micros.begin(), micros.end());
    // Takes the sample at the rank rounded down: of 1000 samples, p50 is index 499 and p99 index
    // 989. The empty test also keeps the unsigned size from wrapping below zero.
    auto at = [&](double q) { return micros.empty() ? 0.0 : micros[static_cast<size_t>(q * (micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}
BENCHMARK(BM_RoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::TrappingAsShipped();
    bench::PrintNoFrames("the server's wire client");
    return bench::RunBenchmarks(argc, argv);
}

// The demo start's step between the daemon and the settings server: the port the daemon
// got goes into the seed the demo wrote, which the settings server then takes.
#include "HostdHarness.h"

#include "hostd/DataFolder.h"
#include "hostd/SuitedSeed.h"
#include "suited/Seed.h"
#include "suited/Store.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostdtest;

namespace {

TEST(HostdSeedPort, TheDemoSeedTakesThePortAndNamesItsSession) {
    QTemporaryDir dir;
    const QString data = dir.filePath("d");
    QProcess make;
    make.start(HostdProgram(), {"--make-demo", data, "--kind", "NEBU", "--seed", "1", "--reports", "30",
                                "--jobs", "5", "--big-lines", "3000", "--big-pdf", "1000"});
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0) << make.readAllStandardError().constData();
    const QString seed = data + "/suited-seed.json";

    // As the demo script runs it: the session id on standard output.
    QProcess fill;
    fill.start(HostdProgram(), {"--fill-seed-port", seed, "40123"});
    ASSERT_TRUE(fill.waitForFinished(10000));
    ASSERT_EQ(fill.exitCode(), 0) << fill.readAllStandardError().constData();
    EXPECT_EQ(fill.readAllStandardOutput(), "DEMO-SESSION-1\n");

    const auto store = suited::Store::Create(dir.filePath("s.db"));
    ASSERT_TRUE(store);
    ASSERT_NO_THROW(suited::ImportSeed(*store, hostd::DataFolder::ReadFile(seed)));
    EXPECT_TRUE(store->FindSession("DEMO-SESSION-1"));
    const auto host = store->ModuleHost("BRANTEL", "SKARNEL");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->first, "127.0.0.1");
    EXPECT_EQ(host->second, "40123");
}

TEST(HostdSeedPort, RefusesWithoutTouchingTheSeed) {
    QTemporaryDir dir;
    ASSERT_TRUE(MakeSmallDemo(dir.filePath("d"), hostd::HostKind::Mpe, 10));
    const QString seed = dir.filePath("seed.json");
    QString error;
    ASSERT_TRUE(hostd::WriteSuitedSeed({dir.filePath("d"), hostd::HostKind::Mpe, 5, QDate(2026, 11, 30)}, seed, &error));
    const QByteArray before = hostd::DataFolder::ReadFile(seed);
    QFile other(dir.filePath("other.json"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(R"({"suited_seed": 1, "sessions": [{"id": "S1", "values": {}}],
                    "module_hosts": [{"app": "BRANTEL", "module": "OTHER", "address": "127.0.0.1", "port": "0"}]})");
    other.close();
    struct Case {
        const char* name;
        QString path;
        int port;
    };
    const Case cases[] = {
        {"port zero", seed, 0},
        {"port past 65535", seed, 65536},
        {"no such seed", dir.filePath("missing.json"), 4000},
        {"no host of the module", other.fileName(), 4000},
        {"not a seed", dir.filePath("d/users.txt"), 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray id;
        error.clear();
        EXPECT_FALSE(hostd::FillSeedPort(c.path, c.port, &id, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(id.isEmpty());
    }
    EXPECT_EQ(hostd::DataFolder::ReadFile(seed), before);
    QProcess fill;
    fill.start(HostdProgram(), {"--fill-seed-port", seed, "port"});
    ASSERT_TRUE(fill.waitForFinished(10000));
    EXPECT_NE(fill.exitCode(), 0);
    EXPECT_EQ(hostd::DataFolder::ReadFile(seed), before);
}

}  // namespace

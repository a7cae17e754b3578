// The demo start's step between the daemon and the settings server: the port the daemon
// got goes into the seed the demo wrote, which the settings server then takes.
#include "HostdHarness.h"

#include "hostd/DataFolder.h"
#include "hostd/SuitedSeed.h"
#include "suited/Seed.h"
#include "suited/Bytes.h"
#include "suited/Store.h"

#include <QByteArrayList>
#include <QDate>
#include <QFile>
#include <QHash>
#include <optional>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostdtest;

namespace {

// Runs the whole chain through the real program: make a demo, fill its seed, import the seed into
// a fresh store, then read the port back from both places that carry it, the session value and the
// module's host.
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
    // The match is exact, newline included, so any extra text on standard output fails here; a
    // script that captures the output must get the id and nothing else.
    EXPECT_EQ(fill.readAllStandardOutput(), "DEMO-SESSION-1\n");

    const auto store = suited::Store::Create(dir.filePath("s.db"));
    ASSERT_TRUE(store);
    ASSERT_NO_THROW(suited::ImportSeed(*store, hostd::DataFolder::ReadFile(seed)));
    EXPECT_TRUE(store->FindSession("DEMO-SESSION-1"));
    // The session carries the port too: the program names its per-server folder by it.
    EXPECT_EQ(store->SessionValue("DEMO-SESSION-1", "strPort"), QByteArray("40123"));
    const auto host = store->ModuleHost("BRANTEL", "SKARNEL");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->first, "127.0.0.1");
    EXPECT_EQ(host->second, "40123");
}

// The session's year is two digits, as the rights are keyed: rights for it and the next
// year, with look-back numbers that give the program's first start no message to answer.
TEST(HostdSeedPort, TheDemoSessionFindsItsRightsAtTwoDigitYears) {
    QTemporaryDir dir;
    ASSERT_TRUE(MakeSmallDemo(dir.filePath("d"), hostd::HostKind::Mpe, 10));
    struct Case {
        QDate end;
        QByteArray year, next;
    };
    // The later dates test the two-digit form: 2099 gives "99" and its next year wraps to "00",
    // while 2105 gives "05", which must keep its leading zero.
    const Case cases[] = {{QDate(2026, 11, 30), "26", "27"}, {QDate(2099, 1, 1), "99", "00"}, {QDate(2105, 6, 1), "05", "06"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year.constData());
        const QString seed = dir.filePath("seed-" + c.year + ".json");
        QString error;
        ASSERT_TRUE(hostd::WriteSuitedSeed({dir.filePath("d"), hostd::HostKind::Mpe, 5, c.end}, seed, &error));
        const auto store = suited::Store::Create(dir.filePath("s-" + c.year + ".db"));
        ASSERT_TRUE(store);
        ASSERT_NO_THROW(suited::ImportSeed(*store, hostd::DataFolder::ReadFile(seed)));
        EXPECT_EQ(store->SessionValue("DEMO-SESSION-1", "strUserYear"), c.year);
        // The signed-on host user has files to show: the most of any user.
        QHash<QByteArray, int> files;
        const QByteArray index = hostd::DataFolder::ReadFile(dir.filePath("d/reports.idx"));
        // The index is read as 160-byte records with a space-padded user name in bytes 6 to 13.
        // The bound skips a tail shorter than a full record.
        for (qsizetype at = 0; at + 160 <= index.size(); at += 160)
            ++files[index.mid(at + 6, 8).trimmed()];
        const std::optional<QByteArray> own = store->SessionValue("DEMO-SESSION-1", "strServerUserName");
        ASSERT_TRUE(own);
        // Ties pass. A session user missing from the index counts as 0, so one file of anybody
        // else's is enough to fail.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            EXPECT_LE(it.value(), files.value(*own)) << it.key().constData();
        // Rights are looked up under this value, passed through Norm, and not under the server
        // user name that was compared with the file owners above.
        const std::optional<QByteArray> user = store->SessionValue("DEMO-SESSION-1", "strUserName");
        ASSERT_TRUE(user);
        for (const QByteArray& yy : {c.year, c.next}) {
            SCOPED_TRACE(yy.constData());
            EXPECT_EQ(store->Rights(suited::Norm(*user), yy, false).size(), 1);
            QByteArray main;
            QByteArrayList tasks;
            for (const suited::RightsEntry& e : store->Rights(suited::Norm(*user), yy, true)) {
                // The task name is what follows the first 32 bytes of the key, without its
                // padding.
                tasks << e.key.mid(32).trimmed();
                if (e.key.mid(32).trimmed() == "MAIN")
                    main = e.options;
            }
            EXPECT_TRUE(tasks.contains("SPOOLSTDLIST"));
            EXPECT_TRUE(tasks.contains("SERVERCOMMANDS"));
            // Guards the fixed offsets below, which reach index 34; QByteArray::at must not be
            // called past the end.
            ASSERT_GE(main.size(), 36);
            EXPECT_EQ(main.left(6), "YYYYYY");
            // Offsets here count from 0. toInt gives 0 for text that isn't a number, so a blank
            // field fails the lower bound of 1 instead of passing unnoticed.
            const int byDefault = main.mid(23, 2).toInt();
            const int cap = main.mid(32, 2).toInt();
            EXPECT_TRUE(byDefault >= 1 && byDefault <= 60) << main.constData();
            EXPECT_TRUE(cap >= byDefault && cap <= 60) << main.constData();
            // The two digits at offset 26 are checked only when the flag before them is Y.
            if (main.at(25) == 'Y') {
                EXPECT_GE(main.mid(26, 2).toInt(), byDefault) << "an override below the default asks the user";
            }
            // These positions count from 1, hence the subtraction: position 8 reads offset 7. Only
            // an N fails; a blank passes.
            for (int position : {8, 14, 15, 16, 17, 18, 19, 20, 32, 35})
                EXPECT_NE(main.at(position - 1), 'N') << position;
        }
    }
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
    // A seed with a session and the right app but another module, so the missing host is what gets
    // it refused.
    other.write(R"({"suited_seed": 1, "sessions": [{"id": "S1", "values": {}}],
                    "module_hosts": [{"app": "BRANTEL", "module": "OTHER", "address": "127.0.0.1", "port": "0"}]})");
    // Closing flushes the buffered text to disk before FillSeedPort opens the file by its path.
    other.close();
    struct Case {
        const char* name;
        QString path;
        int port;
    };
    // 0 and 65536 sit just outside the valid ports 1 to 65535, and both use the good seed, so the
    // port alone is at fault.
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
        // The string is shared by all cases; a message left from the one before would satisfy the
        // check that this refusal gave a reason.
        error.clear();
        EXPECT_FALSE(hostd::FillSeedPort(c.path, c.port, &id, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(id.isEmpty());
    }
    EXPECT_EQ(hostd::DataFolder::ReadFile(seed), before);
    QProcess fill;
    // A port that isn't a number can only be tried through the command line, since FillSeedPort
    // takes an int.
    fill.start(HostdProgram(), {"--fill-seed-port", seed, "port"});
    ASSERT_TRUE(fill.waitForFinished(10000));
    EXPECT_NE(fill.exitCode(), 0);
    EXPECT_EQ(hostd::DataFolder::ReadFile(seed), before);
}

}  // namespace

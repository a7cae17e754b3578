// Starting the server: the first start with a seed, restarts, refused seeds and
// databases, left-over sockets, and an orderly stop on SIGTERM.

#include "SuitedFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QLocalServer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace suitedtest {
namespace {

// The server started by hand on a folder of the test's choosing.
class Started {
public:
    // Returns once the ready line for this very socket has been read, the process has ended, or
    // about ten seconds have passed. A server that refuses to start exits by itself, so the state
    // leaves Running and the loop stops well before the deadline. Nothing is asserted here; the
    // caller must look at Ready().
    Started(const QString& socket, const QString& data, const QString& seed = {})
    {
        QStringList args{"--socket", socket, "--data", data};
        // Without a seed the option is left off altogether, which is how the tests restart the
        // server on a database that already exists.
        if (!seed.isEmpty())
            args << "--seed" << seed;
        // Error messages must stay out of output_, which is searched for the ready line, and be
        // readable on their own through Errors().
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(testsupport::SuitedProcess::Program(), args);
        process_.waitForStarted(5000);
        QDeadlineTimer deadline(10000);
        // The wait goes in slices of 100 ms so that the deadline and the process state are looked
        // at again even when the server prints nothing. Output is gathered in output_, because the
        // ready line may arrive in pieces.
        while (!deadline.hasExpired() && process_.state() == QProcess::Running &&
               !output_.contains("READY " + socket.toLocal8Bit()))
            if (process_.waitForReadyRead(100))
                output_ += process_.readAllStandardOutput();
        // The loop can end for three reasons, so the answer is worked out again from the text and
        // not from how the loop ended.
        ready_ = output_.contains("READY " + socket.toLocal8Bit());
    }
    // Runs also when a failed ASSERT leaves the test early, so no server outlives its test. The
    // objects are locals of the test body and go before the fixture's temporary folder, so the
    // server has ended when its folder is deleted.
    ~Started()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool Ready() const { return ready_; }
    // Use it only while the server runs: QProcess gives 0 afterwards, and kill() with 0 would
    // signal the test's own process group.
    qint64 Pid() const { return process_.processId(); }
    // Waits for the end; the exit code, -1 when it did not end normally in time.
    int Finish()
    {
        // waitForFinished() also returns false for a process that has already ended, as a refused
        // start often has by now. The state tells that case from a real timeout.
        if (!process_.waitForFinished(10000) && process_.state() != QProcess::NotRunning)
            return -1;
        // QProcess hands out each byte once, so the text is added to errors_ and a later Errors()
        // still returns all of it.
        errors_ += process_.readAllStandardError();
        // A death by signal is a CrashExit and gives -1, so it cannot pass for the 0 or 1 the
        // tests expect.
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    // May be called repeatedly and while the server runs; it then gives what has arrived so far.
    QByteArray Errors()
    {
        errors_ += process_.readAllStandardError();
        return errors_;
    }

private:
    QProcess process_;
    QByteArray output_;
    QByteArray errors_;
    bool ready_ = false;
};

// Gives each test a temporary folder of its own for sockets, seeds and databases. The helpers take
// names relative to that folder, and a test may start several servers in it one after the other.
class SuitedStart : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no server is started on an
    // unusable folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }
    // Replaces a file of the same name, which the restart test relies on to spoil its seed. The
    // file is closed on return, so a server started with the returned path sees the full content.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // A missing file and an empty one both give an empty array, so this suits comparisons with
    // known, non-empty content.
    QByteArray Read(const QString& name)
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The value of one setting read through the wire.
    QByteArray Setting(const QString& socket, const QByteArray& key)
    {
        // A fresh session is opened for the reading, so the value comes from the server and not
        // from anything an earlier client held.
        WireClient c(socket);
        EXPECT_TRUE(c.Open(Sid("SID0001")));
        // The row names the wanted setting by its five ids. The value is then taken from the first
        // event that follows, not from the answer to either call.
        c.Must(2, names::kAddSettingsRequest,
               {wire::Entry(Row("JSMITH", "VOSK", "TQPL", "GENERAL", key)), wire::Bool(false)});
        c.Must(2, names::kGetRequestedSettings);
        EXPECT_TRUE(c.WaitForEvents(1));
        const auto row = wire::AsEntry(c.Events().front().values.at(0));
        // An event whose first value is not an entry gives an empty array, which the callers'
        // comparisons with "-1" or " 1" then report.
        return row ? row->Value : QByteArray();
    }
    // True only when the server answered with ok set to true. It does not wait for the process to
    // end, so callers follow it with Finish() to get the exit code.
    bool Stop(const QString& socket)
    {
        QString why;
        const auto answer = AdminOf(socket, QJsonObject{{"cmd", "shutdown"}}, &why);
        return answer && answer->value("ok").toBool();
    }
    // Sends one JSON object as a line to the admin socket and reads one line back. Gives nullopt
    // when the connection fails or the answer is not a JSON object; once connected, the raw answer
    // goes to why if that is not null.
    static std::optional<QJsonObject> AdminOf(const QString& socket, const QJsonObject& request, QString* why)
    {
        QLocalSocket s;
        s.connectToServer(socket + ".admin");
        if (!s.waitForConnected(5000))
            return std::nullopt;
        // Compact JSON holds no line breaks of its own, so the newline can only mean the end of
        // the request.
        s.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        s.waitForBytesWritten(5000);
        QByteArray line;
        // The answer is waited for until the deadline: a server slow to answer on a loaded
        // machine is not one that said nothing.
        QDeadlineTimer deadline(5000);
        while (!line.contains('\n') && !deadline.hasExpired()) {
            // The deadline may pass between the loop's check and this call, leaving 0 ms; the
            // lower bound of 1 keeps the argument positive, since a negative one would wait
            // without end. A wait that brings nothing ends the loop only if the connection is gone
            // too.
            if (!s.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) &&
                s.state() != QLocalSocket::ConnectedState)
                break;
            line += s.readAll();
        }
        // Leaving the loop by the break skips its read, so bytes that came just before the server
        // hung up are collected here.
        line += s.readAll();
        if (why)
            *why = QString::fromUtf8(line);
        const QJsonDocument doc = QJsonDocument::fromJson(line.left(line.indexOf('\n')));
        return doc.isObject() ? std::optional<QJsonObject>(doc.object()) : std::nullopt;
    }

    QTemporaryDir dir_;
};

TEST_F(SuitedStart, ARestartKeepsWhatWasStoredAndDoesNotReadTheSeedAgain)
{
    const QString seed = Write("seed.json", kSeed);
    const QString socket = Path("s");
    {
        // The block ends the first server before the second one is started on the same socket and
        // folder.
        Started first(socket, Path("data"), seed);
        ASSERT_TRUE(first.Ready()) << first.Errors().toStdString();
        WireClient c(socket);
        ASSERT_TRUE(c.Open(Sid("SID0001")));
        // The seed gives this setting as " 1", as the SIGTERM test reads it. Storing "-1" makes
        // the two sources distinguishable after the restart.
        c.Must(2, names::kAddSettingsUpdate,
               {wire::Entry(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", "-1", "ASCDSC?")), wire::Bool(false)});
        c.Must(2, names::kUpdateSettings);
        // The client is still connected at this point, so an open session must not hold up the
        // stop.
        ASSERT_TRUE(Stop(socket));
        EXPECT_EQ(first.Finish(), 0);
    }
    const QFileInfo db(Path("data/suited.sqlite"));
    EXPECT_TRUE(db.isFile());
    // No bit for group or others may be set on the database file, whatever the umask of the
    // account running the tests. For the folder, the next check covers the read bits.
    EXPECT_EQ(db.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    EXPECT_EQ(QFileInfo(Path("data")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(QFile::exists(socket)) << "the socket is removed at a stop";

    // A seed that would fail is not even read: the database is there.
    Write("seed.json", "not json");
    Started second(socket, Path("data"), Path("seed.json"));
    ASSERT_TRUE(second.Ready()) << second.Errors().toStdString();
    EXPECT_EQ(Setting(socket, "ASCDSC"), "-1");
    // Passing over a given seed is not silent: the server must say so on standard error.
    EXPECT_TRUE(second.Errors().contains("not read"));
    ASSERT_TRUE(Stop(socket));
    EXPECT_EQ(second.Finish(), 0);
}

TEST_F(SuitedStart, ABadSeedIsRefusedWithItsReasonAndLeavesNoDatabase)
{
    struct Case {
        const char* name;
        QByteArray seed;
        const char* reason;
    };
    const Case cases[] = {
        {"not JSON", "{\"suited_seed\": 1,", "not JSON"},
        {"an empty file", "", "not JSON"},
        {"no marker", R"({"sessions": []})", "suited_seed"},
        {"unknown list", R"({"suited_seed": 1, "users": []})", "unknown key"},
        {"unknown field", R"({"suited_seed": 1, "sessions": [{"id": "A", "colour": "red"}]})", "unknown key"},
        {"character above U+00FF", R"({"suited_seed": 1, "sessions": [{"id": "A\u0100"}]})", "U+00FF"},
        {"not a property", R"({"suited_seed": 1, "sessions": [{"id": "A", "values": {"strNope": "x"}}]})",
         "not a session value"},
        {"number out of range",
         R"({"suited_seed": 1, "sessions": [{"id": "A", "values": {"lngConnectionWaitTime": 99999999999}}]})",
         "32-bit"},
        {"instance 0", R"({"suited_seed": 1, "sessions": [{"id": "A", "instance": 0}]})", "1 or more"},
        {"two sessions of one id", R"({"suited_seed": 1, "sessions": [{"id": "A"}, {"id": "A  "}]})", "second"},
        {"year of three", R"({"suited_seed": 1, "rights": [{"user": "U", "year": "024", "app": "A", "module": "M"}]})",
         "two characters"},
        {"missing key", R"({"suited_seed": 1, "settings": [{"user": "U", "app": "A", "module": "M", "section": "S"}]})",
         "missing"},
        {"same five ids",
         R"({"suited_seed": 1, "settings": [{"user": "U", "app": "A", "module": "M", "section": "S", "key": "K"},
                                           {"user": "u ", "app": "a", "module": "m", "section": "s", "key": "k "}]})",
         "same five ids"},
        {"record of wrong size",
         R"({"suited_seed": 1, "master_files": [{"name": "X", "fields": ["A", "B"], "records": [["1"]]}]})", "2 texts"},
        {"preset record too long",
         R"({"suited_seed": 1, "presets": [{"district": "01", "name": "P", "records": ["0123456789012345678901234567890123456789012345678901234567890"]}]})",
         "60"},
        {"two presets of one name",
         R"({"suited_seed": 1, "presets": [{"district": "01", "name": "P"}, {"district": "01", "name": "P "}]})",
         "second preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case, such as data-not_JSON, keeps a database left by one case from being
        // blamed on another.
        const QString data = Path(QString("data-%1").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        Started run(Path("s"), data, Write("bad.json", c.seed));
        EXPECT_FALSE(run.Ready());
        EXPECT_EQ(run.Finish(), 1);
        EXPECT_TRUE(run.Errors().contains(c.reason)) << run.Errors().toStdString();
        EXPECT_FALSE(QFile::exists(data + "/suited.sqlite"));
        // Neither the finished name nor the .new name beside it may remain, or a later start could
        // find the remains of a refused seed.
        EXPECT_FALSE(QFile::exists(data + "/suited.sqlite.new"));
    }
    // A seed that cannot be read at all.
    Started missing(Path("s"), Path("data-missing"), Path("no-such-seed.json"));
    EXPECT_EQ(missing.Finish(), 1);
    EXPECT_TRUE(missing.Errors().contains("no-such-seed.json"));
}

TEST_F(SuitedStart, ADamagedOrForeignDatabaseIsRefusedAndLeftAsItWas)
{
    QDir().mkpath(Path("garbage"));
    // The explicit length of 16 keeps the zero byte that closes the SQLite header, where a plain
    // string conversion would stop short. The file thus begins like a database, but what follows
    // is filler.
    const QByteArray garbage = QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x5a');
    Write("garbage/suited.sqlite", garbage);

    QDir().mkpath(Path("foreign"));
    {
        // Qt requires that no handle to a connection is left when it is removed, so db lives in
        // this block and removeDatabase() comes after it.
        auto db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        db.setDatabaseName(Path("foreign/suited.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE t(x)");
        db.close();
    }
    QSqlDatabase::removeDatabase("foreign");

    for (const char* folder : {"garbage", "foreign"}) {
        SCOPED_TRACE(folder);
        const QByteArray before = Read(QString("%1/suited.sqlite").arg(folder));
        // A valid seed is offered as well, so the test would notice a server that answers a bad
        // database by building a new one over it.
        Started run(Path("s"), Path(folder), Write("seed.json", kSeed));
        EXPECT_FALSE(run.Ready());
        EXPECT_EQ(run.Finish(), 1);
        EXPECT_TRUE(run.Errors().contains("suited.sqlite")) << run.Errors().toStdString();
        EXPECT_EQ(Read(QString("%1/suited.sqlite").arg(folder)), before);
    }
}

TEST_F(SuitedStart, ALeftOverSocketIsReplacedOnlyWhenNothingAnswersOnIt)
{
    // A socket file whose server died: bound and closed, nobody listening.
    const QString stale = Path("stale");
    {
        // bind() creates the socket file and close() does not remove it. What stays behind is a
        // file on which connections are refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, QFile::encodeName(stale).constData(), sizeof addr.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    {
        Started run(stale, Path("data"), Write("seed.json", kSeed));
        EXPECT_TRUE(run.Ready()) << run.Errors().toStdString();
        WireClient c(stale);
        // A greeting over the wire shows that the server listens on the replaced socket and did
        // not merely print its ready line.
        EXPECT_TRUE(c.Hello());
        ASSERT_TRUE(Stop(stale));
        EXPECT_EQ(run.Finish(), 0);
    }

    // A live server keeps its socket.
    QLocalServer live;
    // The test never accepts a connection. The kernel completes a connect to a listening socket by
    // itself, so this is enough to count as answering.
    ASSERT_TRUE(live.listen(Path("live")));
    {
        // No seed is needed: the run above has already made the database in this folder, so the
        // refusal can come from the socket alone.
        Started run(Path("live"), Path("data"));
        EXPECT_FALSE(run.Ready());
        EXPECT_EQ(run.Finish(), 1);
        EXPECT_TRUE(run.Errors().contains("answers")) << run.Errors().toStdString();
    }
    EXPECT_TRUE(QFile::exists(Path("live")));

    // A file that is not a socket is nobody's to remove.
    Write("plain", "keep me");
    {
        Started run(Path("plain"), Path("data"));
        EXPECT_EQ(run.Finish(), 1);
        EXPECT_TRUE(run.Errors().contains("not a socket")) << run.Errors().toStdString();
    }
    EXPECT_EQ(Read("plain"), "keep me");
}

TEST_F(SuitedStart, ASocketPathThatCannotFitIsRefusedBeforeTheDatabaseIsMade)
{
    // Pads the folder name so that its path is 110 characters long: with a temporary path of 20,
    // Path("") has 21 and 89 letters are added. Linux allows 108 bytes for a socket path. The
    // lower bound of 1 covers a temporary path that is already longer.
    const QString deep = Path(QString(std::max<qsizetype>(1, 110 - Path("").size()), QLatin1Char('d')));
    Started run(deep + "/s", Path("data"), Write("seed.json", kSeed));
    EXPECT_FALSE(run.Ready());
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_TRUE(run.Errors().contains("too long")) << run.Errors().toStdString();
    // Not even the data folder may exist, which shows that the path is checked before anything is
    // written.
    EXPECT_FALSE(QFile::exists(Path("data")));
}

TEST_F(SuitedStart, SigtermClosesTheDatabaseCleanly)
{
    const QString socket = Path("s");
    {
        Started run(socket, Path("data"), Write("seed.json", kSeed));
        ASSERT_TRUE(run.Ready());
        WireClient c(socket);
        ASSERT_TRUE(c.Open(Sid("SID0001")));
        // Ready() was asserted above, so the process id is that of a running server. The session
        // opened by c is still connected when the signal arrives.
        ASSERT_EQ(::kill(static_cast<pid_t>(run.Pid()), SIGTERM), 0);
        // Exit code 0 shows that the server handles the signal; a process killed by it would give
        // -1 here.
        EXPECT_EQ(run.Finish(), 0);
    }
    // SQLite keeps this file while a transaction is under way, so finding it after the stop would
    // mean that one was left unfinished.
    EXPECT_FALSE(QFile::exists(Path("data/suited.sqlite-journal")));
    EXPECT_FALSE(QFile::exists(socket));
    EXPECT_FALSE(QFile::exists(socket + ".admin"));
    // Started without a seed, so the value read below can come only from the database the
    // signalled server closed.
    Started again(socket, Path("data"));
    ASSERT_TRUE(again.Ready()) << again.Errors().toStdString();
    EXPECT_EQ(Setting(socket, "ASCDSC"), " 1");
    ASSERT_TRUE(Stop(socket));
    EXPECT_EQ(again.Finish(), 0);
}

}  // namespace
}  // namespace suitedtest

namespace suitedtest {
namespace {

TEST(SuitedDemoSeed, ServesTheDemoSessionWithWhatStartUpAsksFor)
{
    QFile file(SUITED_DEMO_SEED);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    testsupport::SuitedProcess server(file.readAll());
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    WireClient c(server.SocketPath());
    ASSERT_TRUE(c.Open(Sid("DEMO-SESSION-0001")));

    const QByteArray year = Text(c.Must(1, QByteArray(names::kMessageGet) + "strUserYear").at(0));
    // Years are two digits and wrap at the century: "24" gives "25", "08" gives "09", and "99"
    // gives 100, cut to "00".
    const QByteArray next = QByteArray::number(year.toInt() + 1).rightJustified(2, '0').right(2);
    for (const QByteArray& y : {year, next}) {
        const auto tasks = CollOf(c.Must(1, names::kColTaskSecForYear, {Value(y)}).at(0));
        // The key is three ids, each filled with blanks to 16 characters and joined without a
        // separator, 48 in all. A shorter padding would look up a different key.
        EXPECT_TRUE(tasks->Exists(QByteArray("BRANTEL").leftJustified(16) + QByteArray("SKARNEL").leftJustified(16) +
                                  QByteArray("MAIN").leftJustified(16)))
            << y.toStdString();
    }
    EXPECT_EQ(Text(c.Must(1, names::kGetServerIPFromModuleName,
                          {Value(QByteArray("BRANTEL")), Value(QByteArray("SKARNEL")), Value(QByteArray(""))})
                       .at(0)),
              "127.0.0.1");

    // The master file is named first, then requested; its content can be fetched with the last
    // call once the event has arrived.
    c.Must(2, names::kADDMF, {Value(QByteArray("SYSCTL.D_USER")), Value(QByteArray(" ")), Value(QByteArray(""))});
    c.Must(2, names::kGetRequestedMF, {wire::Bool(false)});
    ASSERT_TRUE(c.WaitForEvents(1));
    const auto users = CollOf(
        c.Must(2, names::kGetMF, {Value(QByteArray("SYSCTL.D_USER"))}).at(0));
    EXPECT_GE(users->Count(), 2);

    // Drops the master-file event, so that the events examined below belong to the settings
    // request.
    c.Events().clear();
    // Unlike Setting(), this row leaves the key empty and passes true. At least two events must
    // come back, and the first must carry a key of its own.
    c.Must(2, names::kAddSettingsRequest, {wire::Entry(Row("DEMO", "VOSK", "TQPL", "GENERAL", "")), wire::Bool(true)});
    c.Must(2, names::kGetRequestedSettings);
    ASSERT_TRUE(c.WaitForEvents(2));
    EXPECT_FALSE(wire::AsEntry(c.Events().front().values.at(0))->Key.isEmpty());
    EXPECT_TRUE(server.Shutdown());
}

}  // namespace
}  // namespace suitedtest

// The hand-off file names and the net utility's command lines.
#include "TestSupport.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "output/NetUtility.h"
#include "platform/runtime/App.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Events.h"
#include "platform/shell/MsgBox.h"
#include "platform/shell/OpenFolder.h"
#include "util/FileUtils.h"
#include "util/UtilState.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <QThread>

namespace {

// Opening for writing creates the file, or empties one that is there. A failed ASSERT leaves only
// this helper: the test is marked failed, but the caller goes on.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// December, second 07.
rt::Date December7() { return rt::Date::FromQDate(QDate(2026, 12, 12), QTime(10, 5, 7)); }

// With month 12 and second 07 the fixed clock gives names that begin with 1207; two counter digits
// follow, so the first candidate is 120701Excel.xls.
TEST(BuildFileName, NamesAFreeFileFromMonthSecondCounterNameAndType)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    struct Case {
        int existing;  // candidates 01.. that exist already
        const char* expected;
    };
    // Past ten the counter goes on up to 99; when every name is taken there is none.
    for (const Case& c : {Case{0, "120701Excel.xls"}, Case{1, "120702Excel.xls"}, Case{9, "120710Excel.xls"},
                          Case{10, "120711Excel.xls"}, Case{98, "120799Excel.xls"}, Case{99, ""}}) {
        // The folder is emptied and made again for each case, so exactly the files created below
        // are in the way.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        for (int i = 1; i <= c.existing; ++i)
            Touch(folder + QStringLiteral("1207%1Excel.xls").arg(i, 2, 10, QLatin1Char('0')));
        // The boxes shown so far are counted first, because the recorder is not reset between
        // cases and only the increase belongs to this one.
        const size_t boxes = testsupport::MsgBoxes().Shown().size();
        // Only the case with all 99 names taken shows a message, so only that one has an answer
        // waiting.
        if (!*c.expected)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        // With nine names taken the tenth is used, 120710, and with ten taken 120711. With all 99
        // taken the result is an empty string, not a name with a three-digit counter.
        EXPECT_EQ(output::BuildFileNameIn(folder, QStringLiteral("Excel"), QStringLiteral(".xls"), December7),
                  *c.expected ? folder + QLatin1String(c.expected) : QString())
            << c.existing << " taken";
        EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), boxes + (*c.expected ? 0 : 1)) << c.existing << " taken";
    }
}

// The seconds in the name come from the reading made for that very candidate, so they can change
// while the counter climbs.
TEST(BuildFileName, ReadsTheClockForEveryCandidate)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    Touch(folder + QStringLiteral("120701Word.txt"));
    int reads = 0;
    // The first reading gives second 07 and the taken name 120701; the second gives 08 and so
    // 120802. A clock read only once would have led to 120702.
    const QString name = output::BuildFileNameIn(folder, QStringLiteral("Word"), QStringLiteral(".txt"), [&] {
        ++reads;
        return rt::DateAdd(QStringLiteral("s"), reads - 1, December7());  // a second passes between candidates
    });
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(name, folder + QStringLiteral("120802Word.txt"));
}

// The folder comes from gPrintFileFolder, not from the prefix passed in. The real clock is used
// here, so only the folder and the end of the name can be checked; the counter is 01 because the
// folder is empty.
TEST(BuildFileName, BuildsInThePrintFileFolder)
{
    QTemporaryDir dir;
    hostlink::HostLink().gPrintFileFolder = dir.path() + QLatin1Char('/');
    const QString name = output::BuildFileName(QStringLiteral("/elsewhere/"), QStringLiteral("ExcelW"), QStringLiteral(".xls"));
    EXPECT_TRUE(name.startsWith(dir.path() + QLatin1Char('/'))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("01ExcelW.xls"))) << name.toStdString();
    // The global folder would otherwise go on naming a temporary directory that is removed when
    // the test returns.
    hostlink::ResetHostLinkForTesting();
}

// The tests change process-wide state: the data folder, the word preferences, the starter and the
// program path. The fixture puts these back after each test, even when an ASSERT ended it early.
class NetUtilCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        util::Util().strDataFolder = QStringLiteral("/data/zrv");
        // With no source set, the word command falls back on the values the exact-text test
        // expects: orientation 1, Courier New and size 8.
        output::SetWordPreferencesSource({});
        appPath_ = rt::App().Path;
    }
    void TearDown() override
    {
        util::Util().strDataFolder.clear();
        output::SetWordPreferencesSource({});
        util::SetDetachedStarterForTesting({});
        rt::SetAppPathForTesting(appPath_);
    }
    QString appPath_;
    // The path is read at each call, so the text follows a path set by the test. Two blanks stand
    // before "cmd=" and belong to the exact text.
    QString Head() const { return rt::App().Path + QStringLiteral("/ZRVNETUTL.exe  cmd="); }
};

TEST_F(NetUtilCommand, StatesEachKindExactly)
{
    const QString file = QStringLiteral("/p f/120701Word.txt");  // blanks stay unquoted
    struct Case {
        // Kind 2 opens in word and 1 in the excel wizard. 0 and the otherwise unused 7 give the
        // same excel command, so an unknown kind falls back to excel.
        int kind;
        const char* tail;
    };
    for (const Case& c : {
             Case{2, "wordopen;filefrom=/p f/120701Word.txt;filefrompath=;wordorient=1;wordfontname=Courier New;"
                     "wordfontsize=8;logpath=/data/zrv/Log;infodesc=try to open in word"},
             Case{1, "excelwizopen;filefrom=/p f/120701Word.txt;filefrompath=;logpath=/data/zrv/Log;"
                     "infodesc=try to open in excel wizard"},
             Case{0, "excelopen;filefrom=/p f/120701Word.txt;filefrompath=;logpath=/data/zrv/Log;"
                     "infodesc=try to open in excel"},
             Case{7, "excelopen;filefrom=/p f/120701Word.txt;filefrompath=;logpath=/data/zrv/Log;"
                     "infodesc=try to open in excel"},
         })
        EXPECT_EQ(output::NetUtilCommandText(c.kind, QString(), file), Head() + QLatin1String(c.tail)) << c.kind;
}

// Orientation 1 is sent as 0, and size 13 as 13 + 3 = 16.
TEST_F(NetUtilCommand, WordCarriesTheInvertedOrientationAndTheSizePlusThree)
{
    output::SetWordPreferencesSource([] { return output::WordPreferences{1, 13, QStringLiteral("Lucida Console")}; });
    const QString text = output::NetUtilCommandText(2, QStringLiteral("x"), QStringLiteral("f"));
    EXPECT_TRUE(text.contains(QStringLiteral(";filefrompath=x;wordorient=0;wordfontname=Lucida Console;wordfontsize=16;")))
        << text.toStdString();
}

TEST_F(NetUtilCommand, StartsNothingWithoutTheProgramAndSaysSoOnTheStatusLine)
{
    QTemporaryDir dir;
    // An empty directory serves as the program folder, so the utility cannot be found there.
    rt::SetAppPathForTesting(dir.path());
    int starts = 0;
    // The starter counts its calls and reports success, so a start that should not happen would
    // show in the count.
    util::SetDetachedStarterForTesting([&](const QString&, const QStringList&) { return ++starts, true; });
    struct Main : hostlink::MainWindowPort {
        void SetStatusMess(const QString& text, int, int) override { *said << text; }
        // The port is handed over to the host link when it is installed, so it writes to a list
        // the test owns and can still read after the port is gone.
        QStringList* said = nullptr;
    };
    QStringList said;
    auto main = std::make_unique<Main>();
    main->said = &said;
    hostlink::InstallMainWindow(std::move(main));
    output::ZRVNETUTL_Open_Excel_Word(2, QString(), QStringLiteral("/tmp/x.txt"));
    // The port holds a pointer to a local list, so it is taken out before that list goes out of
    // scope.
    hostlink::ResetPortsForTesting();
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("zrvnetutl"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(shell::NoProgramCouldOpen(QStringLiteral("/tmp/x.txt")))) << said[0].toStdString();
}

// The utility runs but nothing can open the file (no office suite, no desktop opener on the
// PATH), or the utility itself cannot be started: the status line and the history say that
// no program could open the file, and where it is.
TEST_F(NetUtilCommand, NoProgramToOpenTheFileIsToldWithWhereItIs)
{
    ASSERT_TRUE(QFileInfo(output::NetUtilProgram()).isExecutable()) << "build zrvnetutl first";
    struct Main : hostlink::MainWindowPort {
        void SetStatusMess(const QString& text, int, int) override { *said << text; }
        QStringList* said = nullptr;
    };
    struct History : hostlink::HistoryPort {
        void Add_History_Line(const QString& text) override { *lines << text; }
        QStringList* lines = nullptr;
    };
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/120701Excel.xls");
    Touch(file);
    const QString told = shell::NoProgramCouldOpen(file);
    // The first pass starts the real utility, which then fails to find a program; in the second
    // the start itself fails. Both have to end in the same message.
    for (const bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "the utility finds no program" : "the utility cannot start");
        QStringList said, history;
        auto main = std::make_unique<Main>();
        main->said = &said;
        hostlink::InstallMainWindow(std::move(main));
        auto lines = std::make_unique<History>();
        lines->lines = &history;
        hostlink::InstallHistory(std::move(lines));
        if (!starts)
            util::SetDetachedStarterForTesting([](const QString&, const QStringList&) { return false; });
        const QByteArray path = qgetenv("PATH");
        // PATH names a folder that does not exist, so no opener can be found through it.
        qputenv("PATH", (dir.path() + QStringLiteral("/no-programs")).toLocal8Bit());
        qputenv("ZRVNETUTL_LOG_ONLY", "0");
        output::ZRVNETUTL_Open_Excel_Word(0, QString(), file);
        // A started process has its own copy of the environment, so both variables can be set back
        // straight after the call.
        qputenv("PATH", path);
        qputenv("ZRVNETUTL_LOG_ONLY", "1");
        // The message may arrive only after the utility has run, so events are pumped until the
        // first line comes or 30 seconds pass. If it is already there, the loop ends at once.
        for (QDeadlineTimer deadline(30000); said.isEmpty() && !deadline.hasExpired();)
            rt::PumpBriefly(20);
        // Comparing with a list of one also catches a message that was given twice.
        EXPECT_EQ(said, QStringList{told});
        EXPECT_EQ(history, QStringList{told});
        util::SetDetachedStarterForTesting({});
        hostlink::ResetPortsForTesting();
    }
}

TEST_F(NetUtilCommand, StartsTheProgramWithThePairsAsOneArgument)
{
    QTemporaryDir dir;
    rt::SetAppPathForTesting(dir.path());
    const QString program = dir.path() + QStringLiteral("/zrvnetutl");
    // An empty file with execute permission is enough to be found as the program, because the
    // replaced starter below never runs it.
    Touch(program);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString started;
    QStringList arguments;
    util::SetDetachedStarterForTesting([&](const QString& p, const QStringList& a) {
        started = p;
        arguments = a;
        return true;
    });
    output::ZRVNETUTL_Open_Excel_Word(0, QString(), QStringLiteral("/tmp/a b.xls"));
    EXPECT_EQ(started, program);
    // All the pairs travel in a single argument that begins at "cmd=", without the program name.
    // The blank in "/tmp/a b.xls" therefore needs no quotes.
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_EQ(arguments[0], QStringLiteral("cmd=excelopen;filefrom=/tmp/a b.xls;filefrompath=;logpath=/data/zrv/Log;"
                                           "infodesc=try to open in excel"));
}

// The utility splits its line at ";" and "=": a value holding either would change the
// command, so it starts nothing and says which value.
TEST_F(NetUtilCommand, RefusesAValueHoldingASemicolonOrAnEqualsSign)
{
    QTemporaryDir dir;
    rt::SetAppPathForTesting(dir.path());
    const QString program = dir.path() + QStringLiteral("/zrvnetutl");
    Touch(program);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    int starts = 0;
    util::SetDetachedStarterForTesting([&](const QString&, const QStringList&) { return ++starts, true; });
    struct Case {
        const char* what;
        int kind;
        const char* path;
        const char* file;
        const char* fontName;
        const char* refused;  // the value the message names; empty: the program starts
    } cases[] = {
        {"plain values start it", 2, "", "/tmp/a b,c.txt", "Courier New", ""},
        {"a file name with a semicolon", 0, "", "/tmp/a;b.xls", "Courier New", "/tmp/a;b.xls"},
        {"a file name with an equals sign", 1, "", "/tmp/a=b.xls", "Courier New", "/tmp/a=b.xls"},
        {"a path with an equals sign", 0, "/tmp/x=y", "/tmp/a.xls", "Courier New", "/tmp/x=y"},
        {"a path with a semicolon", 2, ";", "/tmp/a.txt", "Courier New", ";"},
        {"a word font name with a semicolon", 2, "", "/tmp/a.txt", "Courier;cmd=x", "Courier;cmd=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preferences are supplied through a function that refers to the current case; the
        // case array outlives the loop, and TearDown removes the source.
        output::SetWordPreferencesSource(
            [&c] { return output::WordPreferences{0, 5, QString::fromLatin1(c.fontName)}; });
        // The boxes and the start count begin afresh for each case, so the expected numbers are 0
        // or 1 and not running totals.
        testsupport::MsgBoxes().Reset();
        starts = 0;
        if (*c.refused)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        output::ZRVNETUTL_Open_Excel_Word(c.kind, QLatin1String(c.path), QLatin1String(c.file));
        EXPECT_EQ(starts, *c.refused ? 0 : 1);
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), *c.refused ? 1u : 0u);
        if (*c.refused) {
            const QString prompt = testsupport::MsgBoxes().Shown()[0].prompt;
            // The value has to stand in quotation marks in the message, so even the path that is
            // only ";" can be recognised.
            EXPECT_TRUE(prompt.contains(QLatin1Char('"') + QLatin1String(c.refused) + QLatin1Char('"')))
                << prompt.toStdString();
        }
    }
}

// The built stand-in receives the line and logs it with what it found.
TEST_F(NetUtilCommand, TheNetUtilityLogsTheCommandLine)
{
    const QString data = testsupport::TestAppData() + QStringLiteral("/zrv");
    util::Util().strDataFolder = data;
    QDir().mkpath(data + QStringLiteral("/Log"));
    const QString log = data + QStringLiteral("/Log/zrvnetutl.log");
    // An old log could satisfy the checks below before the utility has written anything.
    QFile::remove(log);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/120701Word.txt");
    {
        // The inner block closes the file, so its text is on disk before the utility is started.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain report text\r\n");
    }
    ASSERT_TRUE(QFileInfo(output::NetUtilProgram()).isExecutable()) << "build zrvnetutl first";
    output::ZRVNETUTL_Open_Excel_Word(2, QString(), file);
    QByteArray logged;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QFile f(log);
        // Waiting for a line end avoids judging a line that is only half written. The last content
        // read stays in logged, so a timeout shows it in the failure text.
        if (f.open(QIODevice::ReadOnly) && (logged = f.readAll()).contains('\n'))
            break;
        QThread::msleep(50);
    }
    EXPECT_TRUE(logged.contains("cmd=wordopen;filefrom=" + file.toUtf8() + ";filefrompath=;wordorient=1;"))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains("would open in word: " + file.toUtf8() + " (plain)")) << logged.toStdString();
}

}  // namespace

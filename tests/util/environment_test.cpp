// Start-up environment: data folder, levels, install root, the control centre's folder on
// PATH, the kernel hand-off, the command-line reader and the user-files folder.

#include "TestSupport.h"

#include "platform/kernel/Kernel.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "session/SessionSeam.h"
#include "util/DiagnosticLog.h"
#include "util/Environment.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// These tests run the start-up routine and the helpers around it, then read the results from the
// shared util state, the kernel's command line and the environment. The fixture points APPDATA at
// a temporary directory and restores APPDATA, PATH and the program folder afterwards, since the
// code under test reads or changes these for the whole process. InitializeEXERequired takes the
// levels and arguments, and leaves behind the data folder, the install root and the link from
// failed kernel checks to the log. The marker search is remembered, so marker files must exist
// before the first look. A derived fixture adds a program folder and a fixed PATH, and a fake
// session feeds the user-files folder.
class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        savedAppData_ = qgetenv("APPDATA");
        savedPath_ = qgetenv("PATH");
        savedAppPath_ = rt::App().Path;
        qputenv("APPDATA", dir_.path().toLocal8Bit());
        util::ResetUtilForTesting();
        kernel::CommandLineParms().ParseLine(QString());
        // A fixed "not running" keeps the programs on the test machine from switching the log on.
        util::SetProcessRunningCheck([](const QString&) { return false; });
    }
    void TearDown() override
    {
        // The session object is a local of the test body and is gone by now, so the global pointer
        // must not keep its address.
        session::gZRVClass = nullptr;
        // Start-up links failed checks to the diagnostic log; an empty sink cuts that link, so a
        // later test's failed check does not write there.
        kernel::Asserter().SetSink({});
        util::SetProcessRunningCheck({});
        kernel::CommandLineParms().ParseLine(QString());
        util::ResetUtilForTesting();
        rt::SetAppPathForTesting(savedAppPath_);
        qputenv("PATH", savedPath_);
        qputenv("APPDATA", savedAppData_);
    }

    QString DataFolder() const { return dir_.path() + QStringLiteral("/zrv"); }
    QString Temp(const QString& tail) const { return dir_.path() + QLatin1Char('/') + tail; }

    static void MakeFile(const QString& path)
    {
        // A marker counts only with some content.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("on");
    }

    QTemporaryDir dir_;

private:
    QByteArray savedAppData_;
    QByteArray savedPath_;
    QString savedAppPath_;
};

TEST_F(EnvironmentTest, StartUpFixesTheProcessWideValues)
{
    // With the program in suite/bin the install root must come out as suite, the parent folder.
    rt::SetAppPathForTesting(Temp(QStringLiteral("suite/bin")));
    util::InitializeEXERequired(0, -1, QVariant(-1), {QStringLiteral("SID=4711,PoRt=3001"), QStringLiteral("x")});

    const util::UtilState& s = util::Util();
    EXPECT_EQ(s.strDataFolder, DataFolder());
    ASSERT_TRUE(QFileInfo(DataFolder()).isDir());
    // Together these are the six permission bits outside the owner's; the data folder must have
    // none of them set.
    const QFileDevice::Permissions groupAndOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(DataFolder()).permissions() & groupAndOthers, 0);
    EXPECT_EQ(s.intStatusDisplayLevel, -1);
    EXPECT_EQ(s.intStatusLogLevel, -1);
    EXPECT_EQ(s.strFormFeed, QString(QChar(12)));
    // The list holds one empty string and is not an empty list, so code that reads its first
    // element finds one.
    EXPECT_EQ(s.strDisabledForms, QStringList{QString()});
    EXPECT_EQ(s.strDisabledFormsExcept, QStringList{QString()});
    EXPECT_EQ(s.strInstallRoot, Temp(QStringLiteral("suite")));

    // The kernel answers named values from now on; the whole line stays for the reader.
    EXPECT_EQ(kernel::CommandLineParms().Value(QStringLiteral("SID")), QStringLiteral("4711"));
    // The argument was spelled "PoRt": names are matched without regard to case.
    EXPECT_EQ(kernel::CommandLineParms().Value(QStringLiteral("port")), QStringLiteral("3001"));
    // Separate arguments are joined with one blank, and the spelling stays as given.
    EXPECT_EQ(kernel::CommandLineParms().WholeLine(), QStringLiteral("SID=4711,PoRt=3001 x"));
}

TEST_F(EnvironmentTest, InstallRootIsTheParentOfTheProgramFolder)
{
    // A slash at the end must not count as a level of its own: "/opt/zrv/client/" gives
    // "/opt/zrv", not "/opt/zrv/client". A folder directly below the root gives "/".
    const struct {
        const char* program;
        const char* root;
    } cases[] = {
        {"/opt/zrv/client", "/opt/zrv"},
        {"/opt/zrv/client/", "/opt/zrv"},
        {"/opt", "/"},
    };
    for (const auto& c : cases) {
        // A root left from the case before could hide a failure, so the state starts afresh.
        util::ResetUtilForTesting();
        rt::SetAppPathForTesting(QString::fromLatin1(c.program));
        util::InitializeEXERequired(0, -1, QVariant(-1), {});
        EXPECT_EQ(util::Util().strInstallRoot, QString::fromLatin1(c.root)) << c.program;
    }
}

TEST_F(EnvironmentTest, LevelsAreSixteenBitWholeNumbers)
{
    // The display level comes as a 32-bit number and the log level as a variant, so both need a
    // range check and the second a conversion too. -32768 still fits, 32768 and 40000 raise 6
    // (overflow), and text that is no number raises 13 (type mismatch).
    const struct {
        int32_t display;
        QVariant log;
        int16_t wantDisplay;
        int16_t wantLog;
        int32_t error;
    } cases[] = {
        {9, QVariant(5), 9, 5, 0},
        {-1, QVariant(QStringLiteral("3")), -1, 3, 0},
        {0, QVariant(2.5), 0, 2, 0},  // halves to the even number
        {0, QVariant(3.5), 0, 4, 0},
        {0, QVariant(-32768), 0, -32768, 0},
        {40000, QVariant(-1), 0, 0, 6},
        {0, QVariant(32768), 0, 0, 6},
        {0, QVariant(QStringLiteral("abc")), 0, 0, 13},
    };
    for (const auto& c : cases) {
        util::ResetUtilForTesting();
        const int32_t error = testsupport::ErrorOf(
            [&] { util::InitializeEXERequired(0, c.display, c.log, {}); });
        EXPECT_EQ(error, c.error) << c.display << " " << c.log.toString().toStdString();
        // After an error the levels are not compared, so nothing is promised about them here.
        if (c.error == 0) {
            EXPECT_EQ(util::Util().intStatusDisplayLevel, c.wantDisplay);
            EXPECT_EQ(util::Util().intStatusLogLevel, c.wantLog);
        }
    }
}

TEST_F(EnvironmentTest, MarkerFileInAnyCaseRaisesBothLevels)
{
    ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/log")));
    MakeFile(DataFolder() + QStringLiteral("/log/loggingon.TXT"));
    // Both levels are passed as -1, so the 9 found below can come only from the marker.
    util::InitializeEXERequired(0, -1, QVariant(-1), {});
    EXPECT_EQ(util::Util().intStatusDisplayLevel, 9);
    EXPECT_EQ(util::Util().intStatusLogLevel, 9);
}

TEST_F(EnvironmentTest, MarkerIsLookedForOncePerRun)
{
    // This first look finds nothing, and that answer is kept. Start-up below uses it although the
    // marker exists by then, so the level stays -1.
    EXPECT_FALSE(util::IsLoggingOnFilePresent());
    ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/Log")));
    MakeFile(DataFolder() + QStringLiteral("/Log/LOGGINGON.txt"));
    util::InitializeEXERequired(0, -1, QVariant(-1), {});
    EXPECT_EQ(util::Util().intStatusLogLevel, -1);
}

TEST_F(EnvironmentTest, FailedKernelChecksGoToTheDiagnosticLog)
{
    // The clock must stand still before start-up, because the log's file name takes its stamp from
    // it.
    rt::ScopedTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 15, 3)));
    util::InitializeEXERequired(0, -1, QVariant(-1), {QStringLiteral("ZRVLOG=Y")});
    // The line feed in the message must become a blank, or one failed check would spread over two
    // lines of the log.
    kernel::Asserter().Assert(false, QStringLiteral("count is 3\nnot 4"), QStringLiteral("skarnel.Grid.Fill"));

    QFile log(DataFolder() + QStringLiteral("/Log/test_util_20240305_141503.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("\" 51303<>14:15:03<Line>1<M>Assertion failed: skarnel.Grid.Fill: count is 3 "
                                        "not 4<\"\r\n"));
}

// The control centre's folder beside the program folder goes in front of PATH only when it
// is safe to run programs from it.
class ControlCenterPathTest : public EnvironmentTest {
protected:
    void SetUp() override
    {
        // The base saves PATH and the program folder, so it has to run before the lines below
        // overwrite them.
        EnvironmentTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(Temp(QStringLiteral("suite/bin"))));
        rt::SetAppPathForTesting(Temp(QStringLiteral("suite/bin")));
        qputenv("PATH", "/usr/bin:/bin");
    }
    // The folder with one file in it and the mode given.
    QString MakeCentre(const QString& name, QFileDevice::Permissions mode, const QString& file = QStringLiteral("rqm"))
    {
        // The method returns a value, so it uses EXPECT; the ASSERT macros compile only in
        // functions returning void.
        const QString folder = Temp(QStringLiteral("suite/") + name);
        EXPECT_TRUE(QDir().mkpath(folder));
        if (!file.isEmpty())
            MakeFile(folder + QLatin1Char('/') + file);
        // The mode is set explicitly because the one mkpath gives depends on the process's umask.
        EXPECT_TRUE(QFile::setPermissions(folder, mode));
        // PATH is compared with the resolved folder name, which differs from the plain one when
        // the temporary directory lies behind a link.
        return QFileInfo(folder).canonicalFilePath();
    }
    static constexpr QFileDevice::Permissions kOwnerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    static constexpr QFileDevice::Permissions kShared = kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::ExeOther;
};

TEST_F(ControlCenterPathTest, SafeFolderInAnyCaseLeadsPathOnce)
{
    const QString folder = MakeCentre(QStringLiteral("ZRVControlCenter"), kShared);
    util::SetControlCenterPath();
    // The second call finds the folder already in front and must not add it again.
    util::SetControlCenterPath();
    EXPECT_EQ(qgetenv("PATH"), QFile::encodeName(folder) + ":/usr/bin:/bin");
}

TEST_F(ControlCenterPathTest, EmptyPathGetsNoEmptyElement)
{
    const QString folder = MakeCentre(QStringLiteral("zrvcontrolcenter"), kOwnerOnly);
    // No colon may be added here: an empty PATH element means the current folder on POSIX systems.
    qputenv("PATH", "");
    util::SetControlCenterPath();
    EXPECT_EQ(qgetenv("PATH"), QFile::encodeName(folder));
}

TEST_F(ControlCenterPathTest, UnsafeOrEmptyFoldersAreLeftOut)
{
    const struct {
        const char* what;
        QFileDevice::Permissions mode;
        const char* file;
    } cases[] = {
        {"group may write", kShared | QFileDevice::WriteGroup, "rqm"},
        {"others may write", kShared | QFileDevice::WriteOther, "rqm"},
        {"no file", kShared, ""},
        {"only a hidden file", kShared, ".rqm"},
    };
    for (const auto& c : cases) {
        // Files and mode of the previous case must go, or the "rqm" of an earlier case would make
        // the "no file" folder count as filled.
        QDir(Temp(QStringLiteral("suite/zrvcontrolcenter"))).removeRecursively();
        MakeCentre(QStringLiteral("zrvcontrolcenter"), c.mode, QString::fromLatin1(c.file));
        util::SetControlCenterPath();
        EXPECT_EQ(qgetenv("PATH"), QByteArray("/usr/bin:/bin")) << c.what;
    }
}

TEST_F(ControlCenterPathTest, MissingFolderChangesNothing)
{
    util::SetControlCenterPath();
    EXPECT_EQ(qgetenv("PATH"), QByteArray("/usr/bin:/bin"));
}

TEST_F(EnvironmentTest, CommandLineValues)
{
    // "N" is the fallback and comes back only when the name is absent; a name with nothing after
    // it gives an empty text instead. A comma ends a value in both modes, a blank only when blanks
    // are not allowed, so "a b,c" gives "a b" or "a". The name may be passed with or without its
    // equals sign.
    const struct {
        const char* line;
        const char* name;
        bool allowBlanks;
        const char* want;
    } cases[] = {
        {"SID=4711,ZRVLOG=Y", "ZRVLOG", false, "Y"},
        {"ZRVLOG=Y SID=4711", "ZRVLOG", false, "Y"},
        {"zrvlog=Y", "ZRVLOG", false, "Y"},
        {"SID=4711 ZRVLOG=", "ZRVLOG", false, ""},
        {"ZRVLOG=,", "ZRVLOG", false, ""},
        {"SID=4711", "ZRVLOG", false, "N"},
        {"", "ZRVLOG", false, "N"},
        {"NAME=a b,c", "NAME", true, "a b"},
        {"NAME=a b,c", "NAME", false, "a"},
        {"NAME=MiXeD", "name=", false, "MiXeD"},
        // The first match anywhere, also inside a longer word.
        {"XZRVLOG=Q ZRVLOG=Y", "ZRVLOG", false, "Q"},
        // An empty value ends at once: it never takes in the next pair.
        {"ZRVLOG=,SID=4711", "ZRVLOG", false, ""},
        {"ZRVLOG= SID=4711", "ZRVLOG", false, ""},
        {"ZRVLOG= SID=4711", "ZRVLOG", true, " SID=4711"},
    };
    for (const auto& c : cases) {
        kernel::CommandLineParms().ParseLine(QString::fromLatin1(c.line));
        EXPECT_EQ(util::GetCommandLineParm(QString::fromLatin1(c.name), QStringLiteral("N"), c.allowBlanks),
                  QString::fromLatin1(c.want))
            << c.line << " / " << c.name << " / " << c.allowBlanks;
    }
}

// Only server, port and user can be set, as these make up the folder name; the other answers are
// fixed at empty or zero. The members are read at call time, so a test can change them between
// calls.
class FakeSession : public session::SessionServices {
public:
    QString server, port, user;
    QString strServer() override { return server; }
    QString strPort() override { return port; }
    QString strUserName() override { return user; }
    QString strUserDiNo() override { return {}; }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return {}; }
    QString strUserYear() override { return {}; }
    QString strServerUserName() override { return {}; }
    int32_t lngConnectionWaitTime() override { return 0; }
};

TEST_F(EnvironmentTest, UserFilesFolderFollowsTheSession)
{
    // Start-up is not run here, so the data folder is set by hand.
    util::Util().strDataFolder = DataFolder();
    util::SetUserFilesFolder();
    EXPECT_EQ(util::Util().strUserFilesFolder, DataFolder() + QStringLiteral("/UserFiles"));

    FakeSession zrv;
    session::gZRVClass = &zrv;
    const struct {
        const char* server;
        const char* port;
        const char* user;
        const char* tail;
    } cases[] = {
        {"HOST1 ", "3001", "USER1  ", "/UserFiles/SVR.HOST1.PORT.3001/USER1"},
        // Session texts become folder names: no separators, no control characters.
        {"h/x", "30\\01", "../u", "/UserFiles/SVR.h_x.PORT.30_01/___u"},
        {"HOST1", "3001", "a\tb", "/UserFiles/SVR.HOST1.PORT.3001/a_b"},
        {"..", "", "USER1", "/UserFiles/SVR....PORT./USER1"},
    };
    for (const auto& c : cases) {
        zrv.server = QString::fromLatin1(c.server);
        zrv.port = QString::fromLatin1(c.port);
        zrv.user = QString::fromLatin1(c.user);
        util::SetUserFilesFolder();
        EXPECT_EQ(util::Util().strUserFilesFolder, DataFolder() + QString::fromLatin1(c.tail)) << c.user;
    }
    // The routine only works out the name; making the folder is left to others.
    EXPECT_FALSE(QFileInfo::exists(DataFolder())) << "nothing is created";
}

TEST_F(EnvironmentTest, UserNameThatClimbsOutIsRefused)
{
    util::Util().strDataFolder = DataFolder();
    FakeSession zrv;
    zrv.server = QStringLiteral("HOST1");
    zrv.port = QStringLiteral("3001");
    // With the blank at the end cut, this is "..", which as a folder name of its own would lead
    // out of the server's folder.
    zrv.user = QStringLiteral(".. ");
    session::gZRVClass = &zrv;
    EXPECT_EQ(testsupport::ErrorOf([] { util::SetUserFilesFolder(); }), 52);
    // The refused name leaves the shared folder in place, the same one used without a session.
    EXPECT_EQ(util::Util().strUserFilesFolder, DataFolder() + QStringLiteral("/UserFiles"));
}

}  // namespace

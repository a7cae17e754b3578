// The version check, the clean-up walk, file dates, the small comparisons and the
// screen-recording hand-off (against the built net utility).

#include "TestSupport.h"

#include "platform/runtime/App.h"
#include "platform/runtime/DateTime.h"
#include "util/DiagnosticLog.h"
#include "util/FileUtils.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// These tests check the file helpers against real files, links and pipes in a temporary directory,
// and the user-facing ones through scripted message boxes. The base fixture switches the
// diagnostic log on directly in the shared state, so tests can read back which messages a call
// wrote and in what order. The clean-up tests build one tree to be walked and a second one outside
// it that must stay untouched. The recording tests replace the writer of the information file and
// the program starter through hooks, which TearDown clears along with the shared state. One of
// them runs the built utility and checks its log.
bool WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that cannot be opened reads as empty, so comparing with known content also proves that
// the file is still there.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private data folder with the diagnostic log switched on; the log's messages read back.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        util::ResetUtilForTesting();
        // Logging is switched on by hand below, so the look-up must not depend on what runs on the
        // test machine.
        util::SetProcessRunningCheck([](const QString&) { return false; });
        util::Util().strDataFolder = Path(QStringLiteral("zrv"));
        // Setting the flag directly spares the tests a command-line switch or a marker file.
        util::Util().booLoggingOn = true;
    }
    void TearDown() override
    {
        util::SetProcessRunningCheck({});
        // The writer and starter set by tests capture locals of the test body by reference, so
        // they must not stay installed after it.
        util::SetUserInfoWriter({});
        util::SetDetachedStarterForTesting({});
        util::ResetUtilForTesting();
    }

    QString Path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }

    // The messages of the diagnostic log, in order.
    QStringList LogMessages() const { return testsupport::DiagnosticLogMessages(Path(QStringLiteral("zrv/Log"))); }

    QTemporaryDir dir_;
};

// --- Version check ------------------------------------------------------------

struct VersionCase {
    const char* server;
    int major;
    int minor;
    bool mismatch;
};

TEST_F(FileUtilsTest, ServerVersionFitsSameMajorAndSameOrNewerMinor)
{
    // The last two digits are the minor version and what stands before them is the major: "0105"
    // and "105" are both 1.5, "99" is 0.99 and "1199" is 11.99. Empty text and text that is no
    // number count as 0.0, so they fit only a client of major 0. A newer server minor is accepted,
    // an older one is not.
    const VersionCase cases[] = {
        {"0105", 1, 5, false}, {"0104", 1, 5, true}, {"0106", 1, 5, false}, {"0205", 1, 5, true},
        {"105", 1, 5, false},  {"99", 1, 0, true},   {"", 0, 0, false},     {"", 1, 0, true},
        {"n/a", 0, 0, false},  {"n/a", 1, 0, true},  {"1199", 11, 99, false},
    };
    for (const VersionCase& c : cases) {
        // An answer is queued only where a box is expected. The check of Pending below then shows
        // that the box really came up and used it.
        if (c.mismatch)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        EXPECT_EQ(util::ServerVersionMismatchFor(QString::fromLatin1(c.server), c.major, c.minor), c.mismatch)
            << c.server << " against " << c.major << '.' << c.minor;
        EXPECT_EQ(testsupport::MsgBoxes().Pending(), 0u) << c.server;
    }
}

TEST_F(FileUtilsTest, MismatchTellsTheUserThenLogs)
{
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_TRUE(util::ServerVersionMismatchFor(QStringLiteral("0104"), 1, 5));

    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    const shell::MsgBoxCall& box = testsupport::MsgBoxes().Shown()[0];
    EXPECT_EQ(box.prompt, QStringLiteral("Client vs Server version mismatch.  Client Version: 1.5  Server: 0104"));
    EXPECT_EQ(box.title, QStringLiteral("Version mismatch"));
    EXPECT_EQ(box.icon, shell::Critical);
    EXPECT_EQ(LogMessages(), QStringList{QStringLiteral("app.major>1<SERVER_VERSION_RQM><SERVER_VERSION>0104")});
}

TEST_F(FileUtilsTest, MismatchShowsTheServerTextAsReceived)
{
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    // "104" is 1.04, older than 1.5. The box must show it without the leading zero that would make
    // it "0104".
    EXPECT_TRUE(util::ServerVersionMismatchFor(QStringLiteral("104"), 1, 5));
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.endsWith(QStringLiteral("  Server: 104")));
}

// --- Clean-up walk ------------------------------------------------------------

class KillFilesTest : public FileUtilsTest {
protected:
    void SetUp() override
    {
        // The base switches the log on, which the checks of the deleted files' names rely on.
        FileUtilsTest::SetUp();
        root_ = Path(QStringLiteral("UserFiles"));
        outside_ = Path(QStringLiteral("outside"));
        // The list mixes files that match through a folder name, through their own name and in
        // another case, one hidden file, and two that must survive.
        for (const char* name : {"PrintFiles/a.txt", "PrintFiles/.hidden", "PrintFiles/sub/deep/b.txt",
                                 "printfiles-top.txt", "other/MyPrintFilesList.txt", "other/keep.txt", "keep.txt"})
            ASSERT_TRUE(WriteFile(root_ + QLatin1Char('/') + QLatin1String(name), "copy"));
        // Both outside files have paths that match the text, so they would be deleted if the walk
        // ever reached them through a link.
        ASSERT_TRUE(WriteFile(outside_ + QStringLiteral("/victim-printfiles.txt"), "theirs"));
        ASSERT_TRUE(WriteFile(outside_ + QStringLiteral("/PrintFiles/x.txt"), "theirs"));
    }

    QString In(const char* relative) const { return root_ + QLatin1Char('/') + QLatin1String(relative); }

    QString root_;
    QString outside_;
};

TEST_F(KillFilesTest, DeletesMatchingFilesDepthFirstAtAnyDepthAndAnyCase)
{
    util::KillFilesForDirectory(root_, QStringLiteral("PrintFiles"));

    for (const char* gone : {"PrintFiles/a.txt", "PrintFiles/.hidden", "PrintFiles/sub/deep/b.txt",
                             "printfiles-top.txt", "other/MyPrintFilesList.txt"})
        EXPECT_FALSE(QFileInfo::exists(In(gone))) << gone;
    // Only files are removed: the folder "deep" stays although its one file is gone.
    for (const char* kept : {"other/keep.txt", "keep.txt", "PrintFiles/sub/deep"})
        EXPECT_TRUE(QFileInfo::exists(In(kept))) << kept;

    // A folder's own files first, then its subfolders, each in name order.
    const QString kill = QStringLiteral("KillFilesForDirectory Kill File:");
    // In the root, "printfiles-top.txt" goes before anything in a subfolder. Then come
    // "PrintFiles" and "other" in name order, and inside the first the hidden file precedes
    // "a.txt" and the subfolder.
    const QStringList expected{kill + In("printfiles-top.txt"),        kill + In("PrintFiles/.hidden"),
                               kill + In("PrintFiles/a.txt"),          kill + In("PrintFiles/sub/deep/b.txt"),
                               kill + In("other/MyPrintFilesList.txt")};
    EXPECT_EQ(LogMessages(), expected);
}

TEST_F(KillFilesTest, NeverFollowsOrDeletesThroughLinks)
{
    // The two links and the pipe lie under PrintFiles, so their paths match the text and only
    // their kind can save them.
    ASSERT_EQ(::symlink(QFile::encodeName(outside_ + QStringLiteral("/victim-printfiles.txt")).constData(),
                        QFile::encodeName(In("PrintFiles/link.txt")).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside_).constData(), QFile::encodeName(In("PrintFiles/linkdir")).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(In("PrintFiles/pipe")).constData(), 0600), 0);

    util::KillFilesForDirectory(root_, QStringLiteral("PrintFiles"));

    // This ordinary file must be gone, or the checks below would also pass if no walk had taken
    // place.
    EXPECT_FALSE(QFileInfo::exists(In("PrintFiles/a.txt")));
    // The link itself is tested, because QFileInfo::exists follows a link and would report on its
    // target.
    EXPECT_TRUE(QFileInfo(In("PrintFiles/link.txt")).isSymLink());
    EXPECT_TRUE(QFileInfo(In("PrintFiles/linkdir")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(In("PrintFiles/pipe")));
    EXPECT_EQ(ReadFile(outside_ + QStringLiteral("/victim-printfiles.txt")), QByteArray("theirs"));
    EXPECT_EQ(ReadFile(outside_ + QStringLiteral("/PrintFiles/x.txt")), QByteArray("theirs"));
    for (const QString& line : LogMessages())
        EXPECT_FALSE(line.contains(In("PrintFiles/link")) || line.contains(In("PrintFiles/pipe"))) << line.toStdString();
}

// The link points to a folder with matching files, so an untouched file and an empty log together
// show that the walk stopped at the root.
TEST_F(KillFilesTest, ARootThatIsALinkIsNotWalked)
{
    const QString link = Path(QStringLiteral("linked-root"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside_).constData(), QFile::encodeName(link).constData()), 0);

    util::KillFilesForDirectory(link, QStringLiteral("PrintFiles"));

    EXPECT_EQ(ReadFile(outside_ + QStringLiteral("/PrintFiles/x.txt")), QByteArray("theirs"));
    EXPECT_TRUE(LogMessages().isEmpty());
}

TEST_F(KillFilesTest, AReadOnlyFileStaysAndGivesOneFailureLine)
{
    const QString readOnly = In("PrintFiles/sub/locked.txt");
    ASSERT_TRUE(WriteFile(readOnly, "keep me"));
    // On POSIX a file's own mode does not stop its removal; the folder's mode does, and this
    // folder can be written to. The refusal therefore depends on KillFilesForDirectory respecting
    // the file's mode itself.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    util::KillFilesForDirectory(root_, QStringLiteral("printfiles"));

    EXPECT_EQ(ReadFile(readOnly), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(In("PrintFiles/a.txt")));
    // The spelling here is the one the log message has, and both must change together.
    const QStringList failures =
        LogMessages().filter(QStringLiteral("KillFilesForDirectory Failled to Kill File:"));
    EXPECT_EQ(failures, QStringList{QStringLiteral("KillFilesForDirectory Failled to Kill File:") + readOnly
                                    + QStringLiteral("<error>Permission denied")});
    // The "Kill File:" line is written for this file too, so it records an attempt and not a
    // success.
    EXPECT_TRUE(LogMessages().contains(QStringLiteral("KillFilesForDirectory Kill File:") + readOnly));
}

TEST_F(KillFilesTest, AFolderThatCannotBeOpenedDeletesNothing)
{
    // A missing folder, a plain file and an empty name must all end quietly, without a log line.
    // The empty name must not be taken for the current folder.
    for (const QString& folder : {Path(QStringLiteral("missing")), In("keep.txt"), QString()})
        util::KillFilesForDirectory(folder, QStringLiteral("PrintFiles"));
    EXPECT_TRUE(QFileInfo::exists(In("PrintFiles/a.txt")));
    EXPECT_TRUE(LogMessages().isEmpty());
}

TEST_F(KillFilesTest, CollectAppendsToWhatTheCollectionHolds)
{
    QStringList files{QStringLiteral("earlier")};
    // The match ignores case here too, and "a.txt" is left out because nothing in its path below
    // PrintFiles contains "sub".
    util::CollectFilesForDirectory(In("PrintFiles"), QStringLiteral("SUB"), files);
    EXPECT_EQ(files, (QStringList{QStringLiteral("earlier"), In("PrintFiles/sub/deep/b.txt")}));
}

// --- File dates -------------------------------------------------------------------

TEST_F(FileUtilsTest, LastModifiedDateOrTheZeroDate)
{
    const QString full = Path(QStringLiteral("full.txt"));
    ASSERT_TRUE(WriteFile(full, "x"));
    // The extra 500 ms must be dropped, not rounded up: the expected time is 9:41:12.
    const QDateTime when(QDate(2023, 11, 7), QTime(9, 41, 12, 500));
    {
        QFile file(full);
        // QFile can set a file time only while the file is open; the inner block closes it before
        // the date is read.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(util::GetFileDateLastModified(full), rt::Date::FromQDate(QDate(2023, 11, 7), QTime(9, 41, 12)));

    const QString empty = Path(QStringLiteral("empty.txt"));
    ASSERT_TRUE(WriteFile(empty, ""));
    const QString pipe = Path(QStringLiteral("pipe"));
    // A pipe without a writer would block a plain open for reading, so the routine must recognise
    // it without waiting on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // An empty file has a date on disk but still gives the zero date, like a missing file, a
    // folder, a pipe and an empty name.
    for (const QString& path : {empty, Path(QStringLiteral("missing.txt")), dir_.path(), pipe, QString()})
        EXPECT_EQ(util::GetFileDateLastModified(path), rt::Date()) << path.toStdString();
}

// --- Small comparisons --------------------------------------------------------

struct EqualCase {
    const char* a;
    const char* b;
    // A variant, because the flag may arrive as a truth value, a number or text.
    QVariant ignoreCase;
    bool equal;
};

TEST(StringsAreEqual, TrailingBlanksIgnoredCaseAsAsked)
{
    // The flag text is read without regard to case or surrounding blanks, numbers other than zero
    // count as true, and an empty variant counts as false. Only blanks at the end are ignored, so
    // a leading blank or a tab at the end makes the texts differ.
    const EqualCase cases[] = {
        {"ABC  ", "abc", QStringLiteral("True"), true},
        {"ABC  ", "abc", false, false},
        {"ABC  ", "ABC", false, true},
        {"ABC", "abc", QStringLiteral("false"), false},
        {"ABC", "abc", QStringLiteral(" TRUE "), true},
        {"ABC", "abc", 1, true},
        {"ABC", "abc", QStringLiteral("0"), false},
        {"ABC", "abc", QStringLiteral("-1"), true},
        {"ABC", "abc", QVariant(), false},
        {" ABC", "ABC", true, false},   // leading blanks count
        {"ABC\t", "ABC", true, false},  // only blanks are trailing blanks
        {"", "   ", false, true},
    };
    for (const EqualCase& c : cases)
        EXPECT_EQ(util::StringsAreEqual(QString::fromLatin1(c.a), QString::fromLatin1(c.b), c.ignoreCase), c.equal)
            << '"' << c.a << "\" vs \"" << c.b << "\" ignoring case " << c.ignoreCase.toString().toStdString();
}

TEST(StringsAreEqual, AnIgnoreCaseThatIsNoTruthValueRaises13)
{
    // Text that is neither a truth word nor a number is refused with 13 (type mismatch), and so is
    // a list, instead of being taken as false.
    EXPECT_EQ(testsupport::ErrorOf([] { util::StringsAreEqual("a", "A", QStringLiteral("maybe")); }), 13);
    EXPECT_EQ(testsupport::ErrorOf([] { util::StringsAreEqual("a", "A", QVariant::fromValue(QStringList{"x"})); }), 13);
}

TEST(IsArrayDimensioned, OnlyAListWithElements)
{
    // Text and bytes do not count as lists although they have elements. A list with one empty
    // string counts, since the number of elements decides and not their content.
    const std::pair<QVariant, bool> cases[] = {
        {QVariant(), false},
        {QStringLiteral("text"), false},
        {QByteArray("bytes"), false},
        {42, false},
        {QVariant::fromValue(QStringList{}), false},
        {QVariant::fromValue(QStringList{QString()}), true},
        {QVariantList{}, false},
        {QVariantList{1, 2}, true},
        {QVariant::fromValue(QList<int>{7}), true},
    };
    for (const auto& [value, dimensioned] : cases)
        EXPECT_EQ(util::IsArrayDimensioned(value), dimensioned) << value.typeName();
}

// --- Record My Screen ---------------------------------------------------------------

class RecordMyScreenTest : public FileUtilsTest {
protected:
    static QString Version()
    {
        const rt::AppInfo& app = rt::App();
        return QStringLiteral("%1.%2.%3").arg(app.Major).arg(app.Minor).arg(app.Revision);
    }
    // Only the last suffix is cut, so a name with further dots keeps them.
    static QString BaseName() { return QFileInfo(rt::App().EXEName).completeBaseName(); }
};

TEST_F(RecordMyScreenTest, CommandTextAsTheSystemWritesIt)
{
    util::Util().strInstallRoot = QStringLiteral("/opt/zrv");
    util::Util().strDataFolder = Path(QStringLiteral("data/zrv"));
    // This text spells the folder in capitals and the program with ".exe", while the program
    // actually started is "zrvcontrolcenter/zrvnetutl". The two blanks before "cmd=" belong to the
    // text, and the hand-off test below counts on them.
    EXPECT_EQ(util::RecordMyScreenCommandText(),
              QStringLiteral("/opt/zrv/ZRVCONTROLCENTER/zrvnetutl.exe  cmd=capture;fileto=verinfo.tzob;filefrom=;"
                             "filetopath=")
                  + Path(QStringLiteral("data/zrv/video/;infodesc=")) + BaseName() + QStringLiteral(" ver:")
                  + Version());
    EXPECT_EQ(util::RecordMyScreenInfoFile(), Path(QStringLiteral("data/zrv/video/verinfo.tzob")));

    // The video folder is also the net utility's: one already there in another case is used.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("data/zrv/Video"))));
    // Once "Video" exists, both the command text and the information file must use that spelling,
    // or the utility would look in one folder and the file lie in another.
    EXPECT_TRUE(util::RecordMyScreenCommandText().contains(Path(QStringLiteral("data/zrv/Video/;infodesc="))));
    EXPECT_EQ(util::RecordMyScreenInfoFile(), Path(QStringLiteral("data/zrv/Video/verinfo.tzob")));
}

TEST_F(RecordMyScreenTest, HandsTheRequestToTheBuiltNetUtility)
{
    // The test program lives in the build's program folder; its parent is the install root,
    // where the build puts the net utility into the control-centre folder.
    util::Util().strInstallRoot = QFileInfo(rt::App().Path).absolutePath();
    // The utility keeps its log in the data folder it derives from APPDATA, as the client does.
    util::Util().strDataFolder = testsupport::TestAppData() + QStringLiteral("/zrv");
    const QString video = util::Util().strDataFolder + QStringLiteral("/video");
    // The folder is made in lower case beforehand, so the spelling expected below is certain.
    ASSERT_TRUE(QDir().mkpath(video));
    const QByteArray info = "FSTstrCID:07\r\n------EOD------\r\n";
    QString written;
    // This stands in for the real writer: it notes the path it is given and writes content of
    // known length.
    util::SetUserInfoWriter([&](const QString& path) {
        written = path;
        WriteFile(path, info);
    });
    QString program;
    QStringList arguments;
    int exitCode = -1;
    // The replacement runs the utility to its end, so that its exit code and log are ready when
    // StartRecordMyScreen returns.
    util::SetDetachedStarterForTesting([&](const QString& p, const QStringList& args) {
        program = p;
        arguments = args;
        QProcess process;
        process.start(p, args);
        // A utility that hangs for 30 seconds or crashes is reported as not started, and the
        // message box check below then fails. The exit code keeps its -1 in that case.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            return false;
        exitCode = process.exitCode();
        return true;
    });

    util::StartRecordMyScreen();

    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
    EXPECT_EQ(written, video + QStringLiteral("/verinfo.tzob"));
    EXPECT_EQ(program, util::Util().strInstallRoot + QStringLiteral("/zrvcontrolcenter/zrvnetutl"));
    const QString command = util::RecordMyScreenCommandText();
    // The whole request travels as one argument, blanks included. The +2 skips the two blanks in
    // front of "cmd=".
    EXPECT_EQ(arguments, QStringList{command.mid(command.indexOf(QStringLiteral("  cmd=")) + 2)});
    EXPECT_EQ(exitCode, 0);
    const QByteArray log = ReadFile(util::Util().strDataFolder + QStringLiteral("/Log/zrvnetutl.log"));
    const QByteArray expected = '\t' + arguments.value(0).toUtf8() + "\tok: capture requested";
    EXPECT_TRUE(log.contains(expected)) << log.toStdString();
    // The utility reports the size it found: 14 bytes for the first line and 17 for the end line
    // make 31, so the file was complete before the program started.
    EXPECT_TRUE(log.contains("information file " + QFile::encodeName(written) + ", "
                             + QByteArray::number(info.size()) + " bytes, complete"))
        << log.toStdString();
}

TEST_F(RecordMyScreenTest, FailuresTellTheUserAndStartNothing)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const QString root = Path(QStringLiteral("install"));
    // The cases build on one another and their order matters: the folder made in the third and the
    // file written in the fourth stay, and the fifth makes that file executable. Each one so gets
    // a step further before it fails.
    const Case cases[] = {
        {"no install root", [] { util::Util().strInstallRoot.clear(); }},
        {"no control-centre folder", [&] { util::Util().strInstallRoot = root; }},
        {"no program in it",
         [&] {
             util::Util().strInstallRoot = root;
             QDir().mkpath(root + QStringLiteral("/zrvcontrolcenter"));
         }},
        {"program not executable",
         [&] {
             util::Util().strInstallRoot = root;
             WriteFile(root + QStringLiteral("/zrvcontrolcenter/zrvnetutl"), "#!/bin/sh\n");
         }},
        {"information file step fails",
         [&] {
             QFile::setPermissions(root + QStringLiteral("/zrvcontrolcenter/zrvnetutl"),
                                   QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             // The exception must end inside StartRecordMyScreen and appear as the same message
             // box as the other failures.
             util::SetUserInfoWriter([](const QString&) { throw std::runtime_error("disk gone"); });
         }},
    };
    int started = 0;
    // The starter would report success, so the count staying at zero shows that each failure came
    // before the start.
    util::SetDetachedStarterForTesting([&](const QString&, const QStringList&) {
        ++started;
        return true;
    });
    for (const Case& c : cases) {
        c.arrange();
        // Boxes from the previous case are forgotten, so the count of one below holds for this
        // case alone.
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        util::StartRecordMyScreen();
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u) << c.what;
        const shell::MsgBoxCall& box = testsupport::MsgBoxes().Shown()[0];
        EXPECT_EQ(box.prompt, QStringLiteral("Unable to start Record My Screen process")) << c.what;
        EXPECT_EQ(box.title, QStringLiteral("Start Record My Screen Failed")) << c.what;
        EXPECT_EQ(box.icon, shell::Critical) << c.what;
        EXPECT_EQ(started, 0) << c.what;
    }

    // With the writer healthy again the same installation starts the utility.
    util::SetUserInfoWriter({});
    util::StartRecordMyScreen();
    // A single start after five failures shows that none of them left a state that blocks a later
    // attempt.
    EXPECT_EQ(started, 1);
}

TEST_F(RecordMyScreenTest, AProgramThatWillNotStartIsAFailure)
{
    const QString root = Path(QStringLiteral("install"));
    util::Util().strInstallRoot = root;
    // Executable, but no program the system can run: the real start fails.
    const QString program = root + QStringLiteral("/ZrvControlCenter/zrvnetutl");
    // Sixty-four zero bytes have neither a program header nor a script line, so the system refuses
    // to run them. No starter hook is set in this test, so the real one has to notice that.
    ASSERT_TRUE(WriteFile(program, QByteArray(64, '\0')));
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    testsupport::MsgBoxes().Answer(shell::ResultOK);

    util::StartRecordMyScreen();

    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("Unable to start Record My Screen process"));
}

}  // namespace

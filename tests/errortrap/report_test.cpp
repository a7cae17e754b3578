/*
 * Checks what the error trap leaves behind when a procedure fails: the report file, the call tree,
 * the session texts and the command text for the net utility. Some tests raise an error inside
 * trace frames and then read the report whose path the state holds; others fill the state or place
 * files in the log folder and call one function directly. DavuZedi() gives the state these steps
 * share, so a text left filled by one step can change what a later one does. The last test runs
 * the real utility in place of the recorded start.
 */
#include "ErrorTrapFixture.h"

#include "errortrap/ProfileReader.h"
#include "errortrap/TraceFrame.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <sys/stat.h>

using namespace errortrap;

namespace {

// Splitting keeps the empty piece after the final CR LF, which is why the expected report below
// ends in an empty text. A file that cannot be opened gives an empty list, so the caller's size
// check fails rather than the read.
QStringList ReadLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

// ASSERT_TRUE leaves just this helper: a failed open is recorded and the calling test goes on.
// WriteOnly empties an existing file first, and the destructor closes it, so the content is
// complete when the helper returns.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

using CrashReport = ErrorTrapTest;

// A local error in a procedure two levels deep, reported line by line.
TEST_F(CrashReport, LayoutLineByLine)
{
    // The fixed clock makes the start and stop lines predictable: both carry 12-01-2026 09:05:07.
    // It has to be in place before the error is raised.
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 12, 1), QTime(9, 5, 7)));
    {
        TraceFrame outer("modMain", "Sub Main");
        // The nesting gives the call tree its depth, modMain as entry 1 and frmView as entry 2.
        // The function passed last supplies the argument text, which shows up as (intSlot=3) in
        // both the procedure line and the tree.
        TraceFrame inner("frmView", "Sub LoadRTB", [] { return TraceArgs().Value("intSlot", 3).Text(); });
        // Stands in for the user's answer to the dialog. The text stored here comes back under
        // "User Said", so the handler must be set before the raise.
        SetErrorDialogHandler([] {
            DavuZedi().fsUserText = QStringLiteral("opening a report");
            return int16_t(0);
        });
        // 130 is the line number and 53 the error number that the report, the call tree and the
        // command text below must repeat.
        inner.Do(130, [] { rt::Raise(53); });
    }
    const State& s = DavuZedi();
    const QString report = s.fsPlainLogFile;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/Log/guiV2err\\d{4}\\.Log$")).match(report).hasMatch()) << report.toStdString();
    QStringList lines = ReadLines(report);
    // The system information has its own tests; here it is one block between its heading and "User Said".
    const qsizetype from = lines.indexOf("System State Information") + 1;
    const qsizetype to = lines.indexOf("User Said");
    ASSERT_TRUE(from > 0 && to >= from);
    lines.remove(from, to - from);
    // One placeholder takes the place of a block whose length depends on the machine, so the
    // remaining lines keep fixed positions for the comparison by index.
    lines.insert(from, "<system information>");
    const QString zone(14, QLatin1Char(' '));
    const auto& app = rt::App();
    const QString version = QString::number(app.Major) + "." + QString::number(app.Minor) + "." + QString::number(app.Revision);
    const QStringList expected = {
        "12-01-2026 09:05:07 - start DavuZedi client v" + pfVersionLabel() + " data capture",
        QString(65, QLatin1Char('*')),
        s.fsProgramFolder + "/test_errortrap ver " + version,
        "Error Information",
        "\t*Error 1",
        zone + "Category      File System (disk, directory or file) access error",
        zone + "Source        Skarnel (local)",
        zone + "Module        frmView",
        " << frmView",
        zone + "Procedure     Sub LoadRTB",
        "(intSlot=3) << Sub LoadRTB",
        zone + "Line Number   130",
        zone + "Error No.     53",
        zone + "Description   File not found",
        "",
        "",
        "Call Tree & Arguments",
        zone + "1 : Call\tmodMain : Sub Main : ()",
        zone + "2 : Call\t\tfrmView : Sub LoadRTB : (intSlot=3)",
        zone + "3 : Error\t\tRuntime error 53, File not found",
        "",
        "System State Information",
        "<system information>",
        "User Said",
        zone + "opening a report",
        "12-01-2026 09:05:07 - stop DavuZedi client v" + pfVersionLabel() + " data capture",
        "User info--------------",
        "Father Process   " + app.Path + "/" + app.EXEName + "<",
        "strCID><", "strPort><", "strServer><", "strUserName><", "strServerUserName><", "strUserSite><",
        "strUserYear><", "strUserDiNo><", "strUserDiName><", "strTVNVersion><", "strKeepAliveSeconds>555<",
        "strConnectionWaitTime>90<", "strServerDataType><",
        "exename>test_errortrap<",
        "Program Version is>>>>>" + version,
        "appdatalog>" + report + "<",
        "apppath>" + s.fsProgramFolder + "<",
        "Finished User info--------------",
        "",
    };
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(lines.size(), expected.size()) << lines.join("\n").toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;

    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, s.fsProgramFolder + "/zrvnetutl");
    ASSERT_EQ(started[0].second.size(), 1);
    // The line break and " << " from the report's module text turn into blanks one for one: two
    // for CR LF and four for " << " make the six between the two frmView.
    EXPECT_EQ(started[0].second[0], "cmd=vb6error;filefrom=" + report
                                        + ";infodesc=test_errortrap Md: frmView      frmView Prc: Sub LoadRTB  (intSlot=3)"
                                          "    Sub LoadRTB Ln: 130 Err: 53 ErrDesc: File not found");
    // The displayed command differs from the one started: it has .exe after the program name and
    // two blanks before the argument.
    EXPECT_EQ(NetUtilityCommandText(), s.fsProgramFolder + "/zrvnetutl.exe  " + started[0].second[0]);
}

TEST_F(CrashReport, CallTreeWithRemoteEntries)
{
    struct Case {
        int depth, remote;
        QStringList kinds;
    };
    // A local error line appears here at depth 2 but not at depth 1, and a remote entry adds a
    // call and an error line. Depth 2 with one remote entry thus gives 2 + 1 + 2 = 5 lines, depth
    // 1 without one gives a single line.
    const Case cases[] = {
        {2, 0, {"1 : Call\t", "2 : Call\t\t", "3 : Error\t\t"}},
        {1, 1, {"1 : Call\t", "2 : Call\t\t", "3 : Error\t\t"}},
        {2, 1, {"1 : Call\t", "2 : Call\t\t", "3 : Error\t\t", "4 : Call\t\t\t", "5 : Error\t\t\t"}},
        {1, 0, {"1 : Call\t"}},
    };
    for (const auto& c : cases) {
        ResetForTesting();
        State& s = DavuZedi();
        // Slot 0 holds the depth as text with a leading blank; the entries themselves start at
        // slot 1.
        s.fsCallTrace[0] = " " + QString::number(c.depth);
        for (int i = 1; i <= c.depth; ++i)
            s.fsCallTrace[static_cast<size_t>(i)] = StackEntry{i, "mod" + QString::number(i), "Sub P", "()", true}.Text();
        s.fsRemoteCount = static_cast<int16_t>(c.remote);
        s.fsErrorInfo[0].Number = 440;
        // Row 1 carries the remote error. The parts from " << " on must not reach the tree: "modR
        // << x" is expected as modR, and likewise for the procedure and the component.
        s.fsErrorInfo[1] = ErrorInfoRow{5, 12, "modR << x", "Sub R << y", "CompR (remote) << z", "Bad", "", "", 0};
        const QStringList lines = CallTreeLines();
        ASSERT_EQ(lines.size(), c.kinds.size()) << lines.join("\n").toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.kinds[i])) << lines[i].toStdString();
        if (c.remote) {
            EXPECT_TRUE(lines[lines.size() - 2].endsWith("\tCompR (remote) : modR : Sub R"));
            EXPECT_TRUE(lines.last().endsWith("Runtime error 5, Bad on line 12"));
        }
    }
}

TEST_F(CrashReport, SessionFileCompletesEmptyTextsAndCorrectsTwo)
{
    fsSTART();
    // The name is in capitals here and in small letters in the next tests, and both are read. The
    // lines also vary the case of the key, its place in the line and the character after it.
    WriteFile(DavuZedi().fsLogFolder + "TEMPINFO.TVI",
              "FSTstrServerUserName:JSMITH\r\n"
              "fststrserver:HOST9\r\n"
              "x FSTstrCID=07\r\n"
              "FSTstrUserName:jane\r\n"
              "FSTstrKeepAliveSeconds:119\r\n"
              "FSTstrConnectionWaitTime: 300 \r\n");
    SessionTexts& t = DavuZedi().session;
    t.strUserName = "already";
    pfReadSessionInfo(DavuZedi().fsLogFolder);
    // The key for strServer also fits the start of FSTstrServerUserName. Of the rest,
    // "UserName:JSMITH", one character is skipped as the separator, which leaves "serName:JSMITH".
    EXPECT_EQ(t.strServer, QStringLiteral("serName:JSMITH")) << "a shorter key matches a longer key's line; the first line wins";
    EXPECT_EQ(t.strServerUserName, "JSMITH");
    EXPECT_EQ(t.strCID, "07");
    EXPECT_EQ(t.strUserName, "already") << "filled texts stay";
    EXPECT_EQ(t.strKeepAliveSeconds, "555");
    EXPECT_EQ(t.strConnectionWaitTime, "300");

    struct Case {
        QString keepAlive, wait, keepAliveOut, waitOut;
    };
    // The accepted ranges are 120 to 1200 for the keep-alive and 1 to 300 for the wait, ends
    // included. Anything else, text and empty values too, becomes 555 or 90.
    const Case cases[] = {
        {"120", "1", "120", "1"}, {"1200", "300", "1200", "300"}, {"1201", "0", "555", "90"},
        {"abc", "301", "555", "90"}, {"", "", "555", "90"},
    };
    for (const auto& c : cases) {
        t.strKeepAliveSeconds = c.keepAlive;
        t.strConnectionWaitTime = c.wait;
        // With no file to read, just the correction of the two numbers is at work.
        pfReadSessionInfo(QStringLiteral("/nonexistent/"));
        EXPECT_EQ(t.strKeepAliveSeconds, c.keepAliveOut) << c.keepAlive.toStdString();
        EXPECT_EQ(t.strConnectionWaitTime, c.waitOut) << c.wait.toStdString();
    }
}

// A lone CR ends a line, as a line read takes it: no session text runs into the next line.
TEST_F(CrashReport, SessionFileLinesEndAtALoneCarriageReturn)
{
    fsSTART();
    WriteFile(DavuZedi().fsLogFolder + "tempinfo.tvi", "FSTstrCID:07\rFSTstrUserName:jane\r\rFSTstrPort:30500\n");
    SessionTexts& t = DavuZedi().session;
    // Filled texts are kept by the reader, so the texts are reset to let the file's values in.
    t = SessionTexts();
    pfReadSessionInfo(DavuZedi().fsLogFolder);
    EXPECT_EQ(t.strCID, "07");
    EXPECT_EQ(t.strUserName, "jane");
    EXPECT_EQ(t.strPort, "30500");
}

// A FIFO or an oversized file under the session file's or a settings file's name gives
// the defaults at once: nothing waits for a writer, nothing reads megabytes.
TEST_F(CrashReport, PlacedFilesThatAreNoFilesOrTooLargeGiveTheDefaultsAtOnce)
{
    fsSTART();
    const QString folder = DavuZedi().fsLogFolder;
    const QByteArray session = "FSTstrServerUserName:JSMITH\r\n";
    const QByteArray ini = "[a]\r\nb=found\r\n";
    struct Case {
        const char* what;
        std::function<void(const QString& path, const QByteArray& start)> place;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString& path, const QByteArray&) {
             // Opening a FIFO for reading normally blocks until a writer comes, so a reader that
             // opened it plainly would hang the test.
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }},
        {"a file of 2 MiB", [](const QString& path, const QByteArray& start) {
             // The valid text stands first, so a reader that took even the beginning of the large
             // file would find it and fail the test. 2 << 20 is 2097152 blanks.
             WriteFile(path, start + QByteArray(2 << 20, ' '));
         }},
    };
    for (const Case& c : cases) {
        const QString sessionPath = folder + "tempinfo.tvi";
        const QString iniPath = folder + "fsclient.ini";
        // mkfifo fails if the name is already taken, so what an earlier round left must go first.
        QFile::remove(sessionPath);
        QFile::remove(iniPath);
        c.place(sessionPath, session);
        c.place(iniPath, ini);
        DavuZedi().session.strServerUserName.clear();
        pfReadSessionInfo(folder);
        EXPECT_EQ(DavuZedi().session.strServerUserName, QString()) << c.what;
        EXPECT_EQ(GetPrivateProfileString("a", "b", "dflt", 128, iniPath), QStringLiteral("dflt")) << c.what;
    }
    // The same texts in ordinary files are read.
    QFile::remove(folder + "tempinfo.tvi");
    QFile::remove(folder + "fsclient.ini");
    // The counterpart to the loop: the same bytes are found now, so the defaults above came from
    // the kind and size of the files, not from their text.
    WriteFile(folder + "tempinfo.tvi", session);
    WriteFile(folder + "fsclient.ini", ini);
    pfReadSessionInfo(folder);
    EXPECT_EQ(DavuZedi().session.strServerUserName, QStringLiteral("JSMITH"));
    EXPECT_EQ(GetPrivateProfileString("a", "b", "dflt", 128, folder + "fsclient.ini"), QStringLiteral("found"));
}

TEST_F(CrashReport, HandOffTextsFlattenedAndCannotAddPairs)
{
    EXPECT_EQ(pfFlattenText("a << b\r\nc"), QStringLiteral("a    b  c"));
    State& s = DavuZedi();
    // Two of the fields contain a semicolon, which separates the pairs of the command. Each must
    // become a comma; otherwise the count below would be 4 instead of 2.
    s.fsLastRemoteFields = {"m;x", "p", "1", "5", "bad;filefrom=/etc/passwd"};
    const QString text = NetUtilityCommandText();
    EXPECT_EQ(text.count(';'), 2) << text.toStdString();
    EXPECT_TRUE(text.endsWith("ErrDesc: bad,filefrom=/etc/passwd"));
}


// The built net utility takes the report: its log shows the command line as handed over.
TEST_F(CrashReport, EndToEndWithTheNetUtility)
{
    // Waiting for the process to finish matters, since the outbox and the log are checked right
    // after the frame ends.
    SetProgramStarterForTesting([](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    });
    {
        TraceFrame frame("modMain", "Sub Main");
        frame.Do(100, [] { rt::Raise(91); });
    }
    const State& s = DavuZedi();
    const QString report = s.fsPlainLogFile;
    const QString name = QFileInfo(report).fileName();
    EXPECT_TRUE(QFile::exists(s.fsLogFolder + "outbox/" + name));
    const QString log = QString::fromLatin1(ReadLines(s.fsLogFolder + "zrvnetutl.log").join("\n").toLatin1());
    EXPECT_TRUE(log.contains("cmd=vb6error;filefrom=" + report + ";infodesc=test_errortrap Md: modMain")) << log.toStdString();
}

}  // namespace

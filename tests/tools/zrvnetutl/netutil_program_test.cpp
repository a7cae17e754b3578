// The built program, started as the client starts it: an argument list and APPDATA.
#include "TestSupport.h"

#include "platform/runtime/App.h"
#include "zrvnetutl/NetUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Each test gets a fixture of its own and with it an empty temporary folder that stands in for
// APPDATA, so a test can count log lines from zero. The folder is removed together with the
// fixture.
class NetUtilProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(appData_.isValid()); }

    QString Data() const { return appData_.path() + QStringLiteral("/zrv"); }
    QString Outbox() const { return Data() + QStringLiteral("/Log/outbox"); }

    // The exit status, or -1 when the program did not run to its end.
    int Run(const QStringList& args)
    {
        QProcess process;
        // The child gets a copy of this process's environment with only APPDATA replaced; the test
        // process keeps its own setting.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), appData_.path());
        process.setProcessEnvironment(env);
        // No shell is involved, so semicolons and blanks reach the program exactly as they stand
        // in the list.
        process.start(rt::App().Path + QStringLiteral("/zrvnetutl"), args);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    QList<QByteArray> LogLines() const
    {
        QFile file(Data() + QStringLiteral("/Log/") + netutl::LogFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A log of two lines, "a\nb\n", splits into three pieces, the last one empty. Dropping
        // that piece makes the size of the list the number of lines logged.
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QString Report(const QString& name, const QByteArray& content)
    {
        const QString path = appData_.path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        return path;
    }

    static QByteArray Read(const QString& path)
    {
        // The marker keeps a missing file apart from an empty one and shows up in the failure
        // message.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir appData_;
};

TEST_F(NetUtilProgram, CrashReportHandOffAsTheClientSendsIt)
{
    const QString report = Report(QStringLiteral("zrv/Log/guiV2err0815.Log"), "error report\r\nline 2\r\n");
    // One argument, the report's name followed by a blank.
    const QString text = QStringLiteral("cmd=vb6error;filefrom=") + report
                         + QStringLiteral(" ;infodesc=skarnel Md: modMain Prc: Go Ln: 7 Err: 91 ErrDesc: Object not set");

    EXPECT_EQ(Run({text}), 0);
    EXPECT_EQ(Read(Outbox() + QStringLiteral("/guiV2err0815.Log")), QByteArray("error report\r\nline 2\r\n"));
    const QList<QByteArray> lines = LogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains('\t' + text.toUtf8() + "\tok: ")) << lines[0].toStdString();
}

TEST_F(NetUtilProgram, CommandSplitOverSeveralArguments)
{
    const QString report = Report(QStringLiteral("My Reports/guiV2err0002.Log"), "split");
    // The blank in "My Reports" cuts the path as well: its tail "Reports/guiV2err0002.Log" becomes
    // an argument of its own, followed by ";infodesc=typed", "by" and "hand". The program has to
    // put the blanks back before it can find the file.
    const QStringList args = QStringLiteral("cmd=vb6error;filefrom=%1 ;infodesc=typed by hand").arg(report).split(' ');
    ASSERT_GT(args.size(), 3);

    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(Read(Outbox() + QStringLiteral("/guiV2err0002.Log")), QByteArray("split"));
    const QList<QByteArray> lines = LogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains('\t' + args.join(' ').toUtf8() + "\tok: ")) << lines[0].toStdString();
}

TEST_F(NetUtilProgram, CaptureRequestAsTheClientSendsIt)
{
    const QString info = Report(QStringLiteral("zrv/video/verinfo.tzob"), "FSTstrCID:07\r\n------EOD------\r\n");
    // The folder in filetopath and the name in fileto together make the path held in info;
    // filefrom is present but empty.
    const QString text = QStringLiteral("cmd=capture;fileto=verinfo.tzob;filefrom=;filetopath=") + Data()
                         + QStringLiteral("/video/;infodesc=skarnel ver:1.0.0");

    EXPECT_EQ(Run({text}), 0);
    const QList<QByteArray> lines = LogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains('\t' + text.toUtf8() + "\tok: capture requested")) << lines[0].toStdString();
    // The first line has 12 characters and the end mark 15; with CR LF after each that makes 14 +
    // 17 = 31 bytes.
    EXPECT_TRUE(lines[0].contains(QFile::encodeName(info) + ", 31 bytes, complete")) << lines[0].toStdString();
}

TEST_F(NetUtilProgram, FailuresEndNonZeroAndAreLogged)
{
    const QString missing = appData_.path() + QStringLiteral("/guiV2err0999.Log");
    // The empty list at the end is a start without arguments: its command field in the log is
    // empty, so two tabs stand directly before "error".
    const QStringList cases[] = {
        {QStringLiteral("cmd=vb6error;filefrom=") + missing + QStringLiteral(" ;infodesc=x")},
        {QStringLiteral("cmd=teleport;filefrom=/x")},
        {QStringLiteral("cmd=vb6error")},
        {QStringLiteral("cmd=capture;fileto=verinfo.tzob;infodesc=no folder")},
        {},
    };
    int run = 0;
    for (const QStringList& args : cases) {
        EXPECT_NE(Run(args), 0) << args.join(' ').toStdString();
        ++run;
        const QList<QByteArray> lines = LogLines();
        // The cases share one APPDATA, so the log must grow by exactly one line per run. Stopping
        // here also keeps last() off an empty list.
        ASSERT_EQ(lines.size(), run);
        EXPECT_TRUE(lines.last().contains('\t' + args.join(' ').toUtf8() + "\terror ")) << lines.last().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Outbox()) && !QDir(Outbox()).isEmpty());
}

}  // namespace

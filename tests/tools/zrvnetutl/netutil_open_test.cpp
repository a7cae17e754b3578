// The open commands: which program opens the file with which arguments, what the log-only
// setting logs, and a real start through a stand-in opener on the PATH.
#include "TestSupport.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"
#include "zrvnetutl/NetUtil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

using netutl::Launch;
using netutl::OfficeApp;

netutl::ProgramFinder Having(const QStringList& installed)
{
    return [installed](const QString& name) {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    };
}

TEST(NetUtilOpen, TheOfficeSuiteElseTheDesktopOpener)
{
    const QString file = QStringLiteral("/data/Print Files/120701Word.txt");
    const QString lo = QStringLiteral("/usr/bin/libreoffice");
    const QString so = QStringLiteral("/usr/bin/soffice");
    const QString xdg = QStringLiteral("/usr/bin/xdg-open");
    const QString wizard = QStringLiteral("--infilter=Text - txt - csv (StarCalc)");
    const QString writer = QStringLiteral("--writer");
    const QString calc = QStringLiteral("--calc");
    struct Case {
        QStringList installed;
        OfficeApp app;
        Launch want;
    };
    const QList<Case> cases = {
        {{"libreoffice", "soffice", "xdg-open"}, OfficeApp::Word, {lo, {writer, file}}},
        {{"libreoffice"}, OfficeApp::Excel, {lo, {calc, file}}},
        {{"libreoffice"}, OfficeApp::ExcelWizard, {lo, {calc, wizard, file}}},
        {{"soffice", "xdg-open"}, OfficeApp::Word, {so, {writer, file}}},
        {{"xdg-open"}, OfficeApp::Word, {xdg, {file}}},
        {{"xdg-open"}, OfficeApp::ExcelWizard, {xdg, {file}}},
        {{}, OfficeApp::Excel, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(netutl::Opener(c.app, file, Having(c.installed)), c.want)
            << c.installed.join(QLatin1Char(',')).toStdString() << " app " << static_cast<int>(c.app);
    }
}

class NetUtilOpenRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(netutl::LogOnly()) << "the test program sets the log-only switch";
    }
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = dir_.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        return path;
    }
    netutl::Outcome Run(const QString& text)
    {
        return netutl::Run(netutl::CommandLine::Parse(text.toLocal8Bit()), dir_.path());
    }
    QTemporaryDir dir_;
};

TEST_F(NetUtilOpenRequest, LogsTheFileTheKeysAndWhatWouldStart)
{
    // An opener that must not run: the switch keeps it a name in the log.
    const QString bin = dir_.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString opener = Write(QStringLiteral("bin/xdg-open"), "#!/bin/sh\nexit 9\n");
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore{oldPath};

    const QString plain = Write(QStringLiteral("a report.txt"), "plain text\r\n");
    const QString scrambled = Write(QStringLiteral("copy.txt"), "~!@#$%^&rest");
    struct Case {
        QString text;
        netutl::Status status;
        QStringList contains;
    };
    const QList<Case> cases = {
        {QStringLiteral("cmd=wordopen;filefrom=%1;filefrompath=;wordorient=1;wordfontname=Courier New;wordfontsize=8;"
                        "logpath=/x/Log;infodesc=try to open in word")
             .arg(plain),
         netutl::Status::Ok,
         {QStringLiteral("would open in word: ") + plain + QStringLiteral(" (plain)"),
          QStringLiteral("not applied: wordorient=1, wordfontname=Courier New, wordfontsize=8"),
          QStringLiteral("would start: ") + opener + QStringLiteral(" \"") + plain + QLatin1Char('"')}},
        {QStringLiteral("cmd=excelopen;filefrom=%1;filefrompath=;logpath=/x/Log;infodesc=try to open in excel").arg(scrambled),
         netutl::Status::Ok,
         {QStringLiteral("would open in excel: ") + scrambled + QStringLiteral(" (scrambled)")}},
        {QStringLiteral("cmd=excelwizopen;filefrom=%1;filefrompath=;infodesc=try to open in excel wizard").arg(plain),
         netutl::Status::Ok,
         {QStringLiteral("would open in excel wizard: ") + plain}},
        {QStringLiteral("cmd=excelopen;filefrom=%1/gone.txt").arg(dir_.path()), netutl::Status::NoFile, {}},
        {QStringLiteral("cmd=wordopen;filefrompath=;infodesc=x"), netutl::Status::BadCommand, {}},
    };
    for (const Case& c : cases) {
        const netutl::Outcome outcome = Run(c.text);
        EXPECT_EQ(outcome.status, c.status) << c.text.toStdString() << ": " << outcome.detail.toStdString();
        for (const QString& part : c.contains)
            EXPECT_TRUE(outcome.detail.contains(part)) << outcome.detail.toStdString() << "\nlacks " << part.toStdString();
    }
    // Excel requests carry no Word keys to mention.
    EXPECT_FALSE(Run(cases[1].text).detail.contains(QStringLiteral("not applied")));
    // With no opener at all the switch still logs; a real request fails, saying why.
    qputenv("PATH", dir_.path().toLocal8Bit() + "/nothing");
    const netutl::Outcome logged = Run(cases[0].text);
    EXPECT_EQ(logged.status, netutl::Status::Ok);
    EXPECT_TRUE(logged.detail.contains(QStringLiteral("would start: nothing"))) << logged.detail.toStdString();
    qputenv(netutl::kLogOnlyVariable, "0");
    const netutl::Outcome none = Run(cases[0].text);
    qputenv(netutl::kLogOnlyVariable, "1");
    EXPECT_EQ(none.status, netutl::Status::Failed);
    EXPECT_TRUE(none.detail.contains(QStringLiteral("no office suite and no xdg-open"))) << none.detail.toStdString();
}

// Without the log-only switch the program really starts the opener, with the file as one
// argument, blanks and all. The PATH holds only a stand-in opener that writes down its
// arguments.
TEST_F(NetUtilOpenRequest, StartsTheOpenerWithTheFileAsOneArgument)
{
    const QString bin = dir_.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QByteArray seen = (dir_.path() + QStringLiteral("/opened.txt")).toLocal8Bit();
    const QString opener = bin + QStringLiteral("/xdg-open");
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + seen + ".part\"\n/bin/mv \"" +
                     seen + ".part\" \"" + seen + "\"\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString report = Write(QStringLiteral("my report.txt"), "plain\r\n");

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), dir_.path());
    env.insert(QStringLiteral("PATH"), bin);
    env.insert(QString::fromLatin1(netutl::kLogOnlyVariable), QStringLiteral("0"));
    process.setProcessEnvironment(env);
    const QString text = QStringLiteral("cmd=excelwizopen;filefrom=") + report +
                         QStringLiteral(";filefrompath=;infodesc=try to open in excel wizard");
    process.start(rt::App().Path + QStringLiteral("/zrvnetutl"), {text});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QDeadlineTimer deadline(20000);
    while (!QFile::exists(QString::fromLocal8Bit(seen)) && !deadline.hasExpired())
        rt::PumpBriefly(20);
    QFile result(QString::fromLocal8Bit(seen));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the opener was not started";
    EXPECT_EQ(result.readAll(), "[" + report.toLocal8Bit() + "]\n");

    QFile log(dir_.path() + QStringLiteral("/zrv/Log/") + netutl::LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("ok: opened in excel wizard: " + report.toLocal8Bit() + " (plain); started: " +
                                opener.toLocal8Bit() + " \"" + report.toLocal8Bit() + "\""))
        << logged.toStdString();
}

}  // namespace

// The start routine and the chain after it, in this process, against the stand-ins of the
// demo district: no session, the start-up records, the settings that a lost link holds back
// and the ones the closing windows queue, the whole chain to the shown main window with
// the signed-on user's report files, and the roads out of it (TERMINATE, File, Exit).

#include "AppTestSupport.h"
#include "DemoRun.h"

#include "app/AppState.h"
#include "app/CloseDown.h"
#include "app/MainWindowSeam.h"
#include "app/frmMain.h"
#include "app/Rights.h"
#include "app/modMain.h"
#include "hostlink/CSocketPVRT.h"
#include "pdf/PdfWindows.h"
#include "platform/controls/StatusBar.h"
#include "platform/kernel/Kernel.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "session/ZRVClass.h"
#include "settings/MFProxy.h"
#include "ui/SmallProcs.h"
#include "ui/Wait.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using apptest::DemoDistrict;
using apptest::PumpUntil;
using testsupport::MsgBoxes;
using testsupport::ProcessEnded;

namespace {

using apptest::kChainMs;

// The collections the program carried to the settings server, each as its keys and values.
std::vector<std::vector<std::pair<QString, QString>>> Carried(testsupport::SuitedProcess& suited)
{
    std::vector<std::vector<std::pair<QString, QString>>> out;
    for (const QJsonObject& call : suited.Messages(QStringLiteral("call"))) {
        if (call.value("member").toString() != QLatin1String("Message.MessageToRQM"))
            continue;
        std::vector<std::pair<QString, QString>> entries;
        for (const QJsonValue& entry : call.value("args").toArray().at(0).toObject().value("C").toArray())
            entries.push_back({entry.toArray().at(0).toString(), entry.toArray().at(1).toString()});
        out.push_back(entries);
    }
    return out;
}

int Calls(testsupport::SuitedProcess& suited, const char* member)
{
    int n = 0;
    for (const QJsonObject& call : suited.Messages(QStringLiteral("call")))
        n += call.value("member").toString() == QLatin1String(member);
    return n;
}

class StartRoutine : public apptest::DemoRunTest {
protected:
    bool StartDistrict(testsupport::HostdProcess::Options options = {})
    {
        options.reports = 600;
        return DemoRunTest::StartDistrict(options);
    }
};

TEST_F(StartRoutine, WithoutASessionIdTheMessageAndNothingReachesTheServer)
{
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    const QStringList cases[] = {{}, {QStringLiteral("PoRt=3001")}, {QStringLiteral("SID=")}, {QStringLiteral("SID=,PoRt=1")}};
    for (const QStringList& args : cases) {
        MsgBoxes().Reset();
        MsgBoxes().Answer(shell::ResultOK);
        EXPECT_THROW(modMain::Main(args), ProcessEnded) << args.join(' ').toStdString();
        ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(MsgBoxes().Shown()[0].prompt, QStringLiteral("1 - You Do Not Have Access To This Module"));
        EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::OKOnly);
        EXPECT_EQ(MsgBoxes().Shown()[0].title, QStringLiteral("Skarnel"));
    }
    EXPECT_TRUE(district_->Suited().Messages().empty()) << "not even a connection";
}

// A run killed while it rewrote the registry or wrote a print file (between the temporary
// name and the rename) left the temporary file beside it, with the program's mark: the next
// start removes it. Everything else stays, whatever it looks like and however private: the
// registry itself, a person's copies of the program's files, a link (and what it points at),
// a folder and the same name in a subfolder.
TEST_F(StartRoutine, TheStartRemovesOnlyTheTemporaryFilesOfWritesCutShort)
{
    const QString data = rt::DataFolder();
    ASSERT_TRUE(rt::EnsurePrivateFolder(data));
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString registryFile = data + QStringLiteral("/registry.ini");
    const bool hadRegistry = QFile::exists(registryFile);
    if (!hadRegistry) {
        QFile file(registryFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Skarnel]\nx=1\n");
    }
    const QByteArray registryBefore = [&] {
        QFile file(registryFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // As the program makes its files (and a person's copy of one), and as a person's editor does.
    constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    constexpr QFileDevice::Permissions kShared = kPrivate | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const struct {
        const char* name;
        QFileDevice::Permissions mode;
        bool removed;
    } files[] = {
        {"registry.ini.zrvtmp.Ab3dEf", kShared, true},
        {"REGISTRY.INI.zrvtmp.q1W2e3", kPrivate, true},
        // A person's copies, private as the file they copied.
        {"registry.ini.OldCfg", kPrivate, false},
        {"registry.ini.Ab3dEf", kPrivate, false},
        {"REGISTRY.INI.q1W2e3", kPrivate, false},
        {"registry.ini.Ab3dEg", kShared, false},
        {"registry.ini.bak", kPrivate, false},
        {"registry.ini.backup", kPrivate, false},
        {"registry.ini.zrvtmp.Ab3dE", kPrivate, false},
        {"registry.ini.zrvtmp.Ab-dEf", kPrivate, false},
        {"settings.ini.Ab3dEf", kPrivate, false},
        {"ZRVTempReportFileaB3dE9.zrv.MyCopy", kPrivate, false},
        {"UserFiles/registry.ini.zrvtmp.Zx9Yw8", kPrivate, false},
        // Any write of the program's cut short in the data folder.
        {"FSCLIENT.INI.zrvtmp.x9Y8z7", kPrivate, true},
        // A print-file folder.
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/P0000007.txt.zrvtmp.Ab3dE9", kPrivate, true},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/Export.xls.zrvtmp.abcdef", kShared, true},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/TQPL-20261212-000123-O0004711-PROG-TITLE-REPORT-2.txt.BackUp",
         kPrivate, false},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/report.pdf.MyCopy", kPrivate, false},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/P0000008.txt.KkUOvO", kPrivate, false},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/P0000009.pdf.Q1w2E3", kPrivate, false},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/P0000007.txt", kPrivate, false},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/notes.txt.backup", kShared, false},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/scan.pdf.signed", kShared, false},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/notes.txt.Signed", kPrivate, false},
        {"UserFiles/SVR.H.PORT.1/U/PrintFiles/P0000010.txt.Ab3dE9", kShared, false},
    };
    for (const auto& f : files) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(data + QStringLiteral("/") + QLatin1String(f.name)).path()));
        QFile file(data + QStringLiteral("/") + QLatin1String(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.name;
        file.write("[Skarnel]\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(f.mode)) << f.name;
    }
    const QString target = outside.filePath(QStringLiteral("registry.ini"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not the program's");
    }
    const QString link = data + QStringLiteral("/registry.ini.LnK123");
    const QString folder = data + QStringLiteral("/registry.ini.DiR123");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QDir().mkpath(folder));

    // Past the clean-up the start ends for want of a session id.
    MsgBoxes().Answer(shell::ResultOK);
    EXPECT_THROW(modMain::Main({}), ProcessEnded);

    for (const auto& f : files)
        EXPECT_EQ(QFile::exists(data + QStringLiteral("/") + QLatin1String(f.name)), !f.removed) << f.name;
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QFile registry(registryFile);
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    EXPECT_EQ(registry.readAll(), registryBefore);

    for (const auto& f : files)
        QFile::remove(data + QStringLiteral("/") + QLatin1String(f.name));
    QFile::remove(link);
    QDir().rmdir(folder);
    if (!hadRegistry)
        QFile::remove(registryFile);
}

// A download or a PDF written into a person's own folder, the process killed (-9) while the
// program's writer was at it: once the next start is done, nothing of that write is left
// there, and the old file and the person's own files, however alike, stay as they were.
TEST_F(StartRoutine, AWriteKilledInAPersonsFolderLeavesNothingThereAfterTheNextStart)
{
    const QString data = rt::DataFolder();
    ASSERT_TRUE(rt::EnsurePrivateFolder(data));
    QTemporaryDir person;
    ASSERT_TRUE(person.isValid());
    const QString target = person.filePath(QStringLiteral("May.pdf"));
    const QByteArray old = "%PDF-1.4 the old one";
    const QStringList lookAlikes = {
        QStringLiteral("May.pdf.MyCopy"),
        QStringLiteral("TQPL-20261212-000123-O0004711-PROG-TITLE-REPORT-2.txt.BackUp"),
        QStringLiteral("May.pdf.Ab3dE9"),
        QStringLiteral("May.pdf.zrvtmp.Ab3dE"),
        QStringLiteral("registry.ini.OldCfg"),
    };
    const QByteArray content = "%PDF-1.4\n" + QByteArray(3 * 1024 * 1024, 'x');
    enum class Kill { WhileWriting, AtTheRename };
    const struct {
        const char* what;
        bool named;  // a file system without nameless files: named from the start
        Kill at;
    } cases[] = {
        {"killed while it wrote", false, Kill::WhileWriting},
        {"killed once the whole file had its temporary name", false, Kill::AtTheRename},
        {"killed while it wrote under a temporary name", true, Kill::WhileWriting},
        {"killed at the rename of a file named from the start", true, Kill::AtTheRename},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(person.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            ASSERT_TRUE(QFile::remove(person.filePath(name)));
        ASSERT_TRUE(rt::AtomicWriteFile(target, old));
        ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
        for (const QString& name : lookAlikes)
            ASSERT_TRUE(rt::AtomicWriteFile(person.filePath(name), "a person's file"));
        const QStringList before = QDir(person.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);

        // The writer in a child process of its own, killed as a crash would end it.
        const pid_t pid = ::fork();
        if (pid == 0) {
            rt::SetNamelessWritesForTesting(!c.named);
            rt::SetBeforeRenameForTesting([](const QString&) { ::kill(::getpid(), SIGKILL); });
            rt::SaveFile file(target);
            file.ReplaceReadOnly();
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(content) != content.size())
                ::_exit(1);
            if (c.at == Kill::WhileWriting)
                ::kill(::getpid(), SIGKILL);
            file.commit();
            ::_exit(2);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended otherwise: " << status;
        // A file with no name yet leaves nothing, start or no start; else its temporary name.
        const QStringList left = QDir(person.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (!c.named && c.at == Kill::WhileWriting) {
            EXPECT_EQ(left, before);
        } else {
            EXPECT_EQ(left.size(), before.size() + 1) << left.join(' ').toStdString();
        }

        // Past the clean-up the start ends for want of a session id.
        MsgBoxes().Reset();
        MsgBoxes().Answer(shell::ResultOK);
        EXPECT_THROW(modMain::Main({}), ProcessEnded);
        EXPECT_EQ(QDir(person.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
        EXPECT_EQ(testsupport::ReadFile(target), old);
        for (const QString& name : lookAlikes)
            EXPECT_EQ(testsupport::ReadFile(person.filePath(name)), "a person's file") << name.toStdString();
        EXPECT_FALSE(QFile::exists(data + QStringLiteral("/") + QLatin1String(rt::kNotedWritesName)));
    }
}

TEST_F(StartRoutine, TheSessionsLogAndMessageRecordsGoInOrderThenTheMasterFile)
{
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    // Status lines logged (the marker file raises the levels), so that they can be searched
    // for the session id.
    const QString logFolder = rt::DataFolder() + QStringLiteral("/Log");
    ASSERT_TRUE(QDir().mkpath(logFolder));
    const QString marker = logFolder + QStringLiteral("/LOGGINGON.txt");
    {
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("on");  // an empty marker counts as none
    }
    RunMain();
    QFile::remove(marker);
    ASSERT_FALSE(util::Util().gbooClosing);

    // The session id is a secret: the status line says that one was used, never which.
    const QStringList logged = testsupport::DiagnosticLogMessages(logFolder);
    EXPECT_FALSE(logged.filter(QStringLiteral("Talking to ZRVControlCenter sessionid:***")).isEmpty())
        << logged.join('\n').toStdString();
    EXPECT_TRUE(logged.filter(QString::fromLatin1(DemoDistrict::SessionId())).isEmpty());
    const auto carried = Carried(district_->Suited());
    std::vector<std::vector<std::pair<QString, QString>>> records;
    for (const auto& entries : carried)
        if (!entries.empty() && entries.front().first == QLatin1String("Request"))
            records.push_back(entries);
    ASSERT_EQ(records.size(), 2u);
    using Entries = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(records[0], (Entries{{"Request", "Log"}, {"Type", "45"}, {"Program", "ZRVTolqa"}, {"Extra9", "**9**"},
                                   {"Extra10", "**10**"}}));
    const QString user = session::gZRVClass->strUserName();
    EXPECT_EQ(records[1], (Entries{{"Request", "Message"},
                                   {"Rec_Type", "03"},
                                   {"To", user},
                                   {"Start_Date", "20031031"},
                                   {"Start_Time", "00000000"},
                                   {"End_Date", "20031031"},
                                   {"End_Time", "99999999"},
                                   {"Sender", user},
                                   {"Message", "This is the message text..."}}));
    EXPECT_EQ(Calls(district_->Suited(), "Request.GetRequestedMF"), 1);

    // What the start routine worked out.
    const hostlink::HostLinkState& g = hostlink::HostLink();
    EXPECT_TRUE(g.gPrintFileFolder.endsWith(QStringLiteral("/PrintFiles/")));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (QString folder = g.gPrintFileFolder; folder.size() > util::Util().strDataFolder.size();
         folder = QFileInfo(QDir::cleanPath(folder)).path()) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_EQ(QFile::permissions(folder) & others, QFileDevice::Permissions()) << folder.toStdString();
    }
    EXPECT_EQ(g.gstrUserList, district_->OwnUser().leftJustified(8, ' '));
    ASSERT_NE(hostlink::gSocketPVRT, nullptr);
    EXPECT_EQ(hostlink::gSocketPVRT->Port(), district_->Host().PortText());
    EXPECT_EQ(hostlink::gSocketPVRT->Server(), QStringLiteral("127.0.0.1"));
    EXPECT_NE(dynamic_cast<pdf::PdfWindows*>(&hostlink::Pdf()), nullptr)
        << "PDF download replies must find the PDF windows before any of them was opened";
}

// A data folder named with a ".." after a linked folder: the print-file folder is made where
// the system finds the name, where the program then writes, and no look-alike beside the link.
TEST_F(StartRoutine, ThePrintFileFolderIsMadeWhereItsNameLeads)
{
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    ASSERT_TRUE(QDir().mkpath(place.filePath(QStringLiteral("real/sub"))));
    ASSERT_TRUE(QFile::link(place.filePath(QStringLiteral("real/sub")), place.filePath(QStringLiteral("via"))));
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    struct AppDataAt {
        explicit AppDataAt(const QString& path) { qputenv("APPDATA", QFile::encodeName(path)); }
        ~AppDataAt() { qputenv("APPDATA", before); }
        const QByteArray before = qgetenv("APPDATA");
    };
    QString folder;
    bool made = false, lookAlike = true;
    {
        const AppDataAt appData(place.filePath(QStringLiteral("via/..")));
        RunMain();
        folder = hostlink::HostLink().gPrintFileFolder;
        made = QFileInfo(folder).isDir();
        lookAlike = QFileInfo::exists(place.filePath(QStringLiteral("zrv")));
        CloseDownProgram();
    }
    EXPECT_TRUE(folder.startsWith(place.filePath(QStringLiteral("via/../zrv/UserFiles/")))) << folder.toStdString();
    EXPECT_TRUE(made) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(place.filePath(QStringLiteral("real/zrv/UserFiles"))).isDir());
    EXPECT_FALSE(lookAlike);
}

TEST_F(StartRoutine, APushedCloseDownHoldsBackTheQueuedSettings)
{
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    RunMain();
    settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
    ASSERT_NE(proxy, nullptr);
    proxy->Let_strSettingsUserID("DEMO");
    proxy->Let_strSettingsAppID("VOSK");
    proxy->Let_strSettingsModID("TQPL");
    proxy->AddSettingsUpdate("GENERAL", "ASCDSC", " 1", "ASCDSC?", false);
    ASSERT_TRUE(proxy->booIfHaveSettingsToUpdate());

    rt::ScopedTestClock clock;
    ASSERT_TRUE(district_->Push("CLOSEDOWN"));
    ASSERT_TRUE(PumpUntil([] { return EndsOfRun() > 0; }, kChainMs));
    EXPECT_EQ(Calls(district_->Suited(), "Request.UpdateSettings"), 0);
}

TEST_F(StartRoutine, AFailedRightsFetchLeavesOnlyTheOwnUserVisible)
{
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    RunMain();
    // The demo's entries let the user see everyone.
    EXPECT_TRUE(modMain::CanSeeServerUser("SOMEONE"));

    app::State().booServerUserAccessRead = false;
    ASSERT_TRUE(district_->Suited()
                    .Admin({{"cmd", "fail"}, {"kind", "error"}, {"count", 1}, {"carry", "AccvelRequestAll"}, {"number", 440}})
                    .value_or(QJsonObject())
                    .value("ok")
                    .toBool());
    EXPECT_FALSE(modMain::CanSeeServerUser("SOMEONE"));
    EXPECT_TRUE(modMain::CanSeeServerUser(district_->OwnUser()));
    EXPECT_FALSE(util::Util().gbooClosing) << "a refused request is no lost link";
}

// A window that queues a setting when it closes, as the windows do.
class SavingForm : public controls::Form {
public:
    SavingForm() : controls::Form(QStringLiteral("frmSaving")) {}

protected:
    void Form_Unload(int& Cancel) override
    {
        (void)Cancel;
        if (settings::MFProxy* proxy = settings::Settings().gMFProxy.get())
            proxy->AddSettingsUpdate("GENERAL", "FRMSAVING.TOP", " 10", "saving form - top", false);
    }
};

TEST_F(StartRoutine, WhatTheClosingWindowsQueueGoesOutOnceMore)
{
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    RunMain();
    settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
    ASSERT_NE(proxy, nullptr);
    proxy->Let_strSettingsUserID("DEMO");
    proxy->Let_strSettingsAppID("VOSK");
    proxy->Let_strSettingsModID("TQPL");
    proxy->AddSettingsUpdate("GENERAL", "ASCDSC", " 1", "ASCDSC?", false);
    (new SavingForm)->Load();

    rt::ScopedTestClock clock;
    modMain::CloseDown();
    EXPECT_EQ(Calls(district_->Suited(), "Request.UpdateSettings"), 2);
    QStringList order;
    for (const QJsonObject& call : district_->Suited().Messages(QStringLiteral("call"))) {
        const QString member = call.value("member").toString();
        if (member == QLatin1String("Request.AddSettingsUpdate") || member == QLatin1String("Request.UpdateSettings"))
            order << member.mid(8);
    }
    EXPECT_EQ(order, (QStringList{"AddSettingsUpdate", "UpdateSettings", "AddSettingsUpdate", "UpdateSettings"}));
}

// The first date the report-file request asks for, as the host reads it.
QByteArray LookBackStart()
{
    const hostlink::HostLinkState& g = hostlink::HostLink();
    const int year = g.gstrLookBackYear.toInt();
    const int month = g.gstrLookBackMonth.toInt();
    const int day = qMin(g.gstrLookBackDay.toInt(), QDate(year, month, 1).daysInMonth());
    return QDate(year, month, day).toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

TEST_F(StartRoutine, TheDemoDistrictToTheShownMainWindowWithTheUsersFiles)
{
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    RunMain();
    ASSERT_TRUE(PumpUntil(
        [] {
            controls::Form* main = app::mainwindow::Loaded();
            return main && main->isVisible();
        },
        kChainMs))
        << district_->Codes().join(' ').toStdString();
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    // The demo's rights are found for the session's year: every tab usable, Select User(s) too.
    QTabWidget* tabs = app::mainwindow::Tabs();
    ASSERT_NE(tabs, nullptr);
    for (int t = 0; t < 5; ++t) {
        EXPECT_TRUE(tabs->isTabVisible(t)) << t;
        EXPECT_TRUE(tabs->isTabEnabled(t)) << t;
    }
    EXPECT_TRUE(modMain::SelectUsersAllowed());
    // The note on the load preferences stays on the message bar (its clearing timer stopped).
    app::frmMain* window = app::mainwindow::Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ui::GetStatusBarMessage(window->sbrMain(0)),
              QStringLiteral("User Preference Settings: Load Skarnel Users? Only my user."));
    EXPECT_FALSE(window->tmrMessClear()->Enabled());
    EXPECT_EQ(app::State().glngMaxMonthsAllowed, 24);
    EXPECT_EQ(hostlink::HostLink().glngMaxMonths, 6);
    EXPECT_TRUE(app::State().booSettingsDone);

    // Every report file of the signed-on user since the look-back date, and no other.
    QSet<QByteArray> expected;
    QFile index(district_->Host().DataFolder() + QStringLiteral("/reports.idx"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray records = index.readAll();
    const QByteArray since = LookBackStart();
    for (qsizetype at = 0; at + 160 <= records.size(); at += 160)
        if (records.mid(at + 6, 8).trimmed() == district_->OwnUser() && records.mid(at + 144, 8) >= since)
            expected.insert(records.mid(at, 6));
    QSet<QByteArray> loaded;
    const hostlink::HostLinkState& g = hostlink::HostLink();
    for (size_t i = 1; i < g.gPrintFiles.size(); ++i)
        loaded.insert(g.gPrintFiles[i].FileNum());
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(loaded, expected);

    // A later settings answer only shows the note again: no second connection.
    auto connections = [&] {
        int n = 0;
        for (const QJsonObject& line : district_->Host().Log())
            n += line.value("type").toString() == QLatin1String("connect");
        return n;
    };
    const int connected = connections();
    modMain::DoneGettingSettings();
    EXPECT_EQ(connections(), connected);

    ASSERT_TRUE(district_->Push("TERMINATE"));
    ASSERT_TRUE(PumpUntil([] { return EndsOfRun() > 0; }, kChainMs));
    EXPECT_TRUE(controls::LoadedForms().empty());
    ASSERT_TRUE(district_->WaitForLinkClosed(kChainMs));
    EXPECT_EQ(district_->ShutdownRequests(), 1);
}

// The user's road out: File, Exit on the shown window saves, shuts down once and ends the
// run; a second shutdown after it sends nothing more.
TEST_F(StartRoutine, FileExitOnTheShownWindowShutsDownOnceAndEndsTheRun)
{
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    RunMain();
    ASSERT_TRUE(PumpUntil(
        [] {
            controls::Form* main = app::mainwindow::Loaded();
            return main && main->isVisible();
        },
        kChainMs))
        << district_->Codes().join(' ').toStdString();
    QAction* exit = app::mainwindow::Action(QStringLiteral("mnuFileExit"));
    ASSERT_NE(exit, nullptr);

    rt::ScopedTestClock clock;
    exit->trigger();
    ASSERT_TRUE(PumpUntil([] { return EndsOfRun() > 0; }, kChainMs)) << "the run never ended";
    EXPECT_TRUE(controls::LoadedForms().empty());
    EXPECT_EQ(hostlink::gSocketPVRT, nullptr);
    EXPECT_EQ(session::gZRVClass, nullptr);
    modMain::CloseDown();
    ASSERT_TRUE(district_->WaitForLinkClosed(kChainMs));
    EXPECT_EQ(district_->ShutdownRequests(), 1);
    EXPECT_EQ(Calls(district_->Suited(), "Request.UpdateSettings"), 1) << "the window's settings go out once";
}

TEST_F(StartRoutine, AWrongHostVersionEndsTheSettingsArrivalEarly)
{
    testsupport::HostdProcess::Options options;
    options.faults = R"([{"cmd": "hello", "act": "version", "value": "9999"}])";
    ASSERT_TRUE(StartDistrict(options)) << district_->Error().toStdString();
    MsgBoxes().Answer(shell::ResultOK);
    MsgBoxes().Answer(shell::ResultOK);
    RunMain();
    ASSERT_TRUE(PumpUntil([] { return EndsOfRun() > 0; }, kChainMs));
    ASSERT_EQ(MsgBoxes().Shown().size(), 2u);
    EXPECT_EQ(MsgBoxes().Shown()[1].prompt, QString::fromLatin1(modMain::kBadVersionText));
    EXPECT_FALSE(app::State().booSettingsDone);
    EXPECT_EQ(app::mainwindow::Loaded(), nullptr) << "no main window was made";
    ASSERT_TRUE(district_->WaitForLinkClosed(kChainMs));
    EXPECT_EQ(district_->ShutdownRequests(), 1);
}

}  // namespace

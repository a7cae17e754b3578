// The PDF download window: its name, its checks and its progress, and whole downloads from
// the host daemon stand-in, with the host's faults ending each cleanly and the old PDF kept.

#include "FakeHost.h"
#include "HostdProcess.h"
#include "PdfCheck.h"
#include "TestSupport.h"

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "pdf/PdfShell.h"
#include "pdf/PdfWindows.h"
#include "pdf/frmDownloadPDF.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVProgressMeter.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/printing/Printer.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "platform/shell/MsgBox.h"
#include "util/UtilState.h"
#include "platform/shell/OpenFolder.h"
#include "session/SessionSeam.h"
#include "ui/Capture.h"
#include "ui/Wait.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

using hostlink::HostLink;
using pdf::frmDownloadPDF;
using testsupport::FindControl;
using testsupport::MsgBoxes;
using testsupport::UnloadAllForms;

const QString kApp = "TVN";
const QString kSection = "DOWNLOADPDF";

class FakeSession : public session::SessionServices {
public:
    QString strServer() override { return "127.0.0.1"; }
    QString strPort() override { return "0"; }
    QString strUserName() override { return "JOHN SMITH"; }
    QString strUserDiNo() override { return "001"; }
    QString strUserDiName() override { return "DISTRICT"; }
    QString strUserSite() override { return "0100"; }
    QString strUserYear() override { return "25"; }
    QString strServerUserName() override { return "JSMITH"; }
    int32_t lngConnectionWaitTime() override { return 30; }
    QString strSessionID() override { return "SID0001"; }
    QString strCID() override { return "01"; }
    QString strKeyString1() override { return "KEY-ONE"; }
    QString strKeyString2() override { return "KEY-TWO"; }
    QString strBeginSentinel() override { return "<<"; }
    QString strEndSentinel() override { return ">>"; }
};

// The progress window's captions tell when the start-up lists are in.
struct SplashLog : hostlink::FeedbackPort {
    QStringList captions;
    void SetSplash(const QString& caption, int) override { captions << caption; }
};

class DownloadTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        UnloadAllForms();
        registry::DeleteSetting(kApp, kSection);
        hostlink::ResetHostLinkForTesting();
        hostlink::ResetPortsForTesting();
        pdf::InstallPdfPort();
        folder_ = dir_.filePath("PrintFiles") + "/";
        QDir().mkpath(folder_);
        HostLink().gPrintFileFolder = folder_;
        pdf::SetOpenPathHandler([this](const QString& path) { return opened_ << path, opens_; });
        Grid("AR100", "004711");
    }
    void TearDown() override
    {
        UnloadAllForms();
        if (hostlink::gSocketPVRT) {
            hostlink::ReleaseSocketPVRT();
            sockettest::PumpUntil([] { return false; }, 50);
        }
        session::gZRVClass = nullptr;
        pdf::SetOpenPathHandler({});
        pdf::InstallReportGrid({});
        hostlink::ResetPortsForTesting();
        hostlink::ResetHostLinkForTesting();
        registry::DeleteSetting(kApp, kSection);
    }

    // The main window's current report row.
    void Grid(const QString& program, const QString& fileNumber)
    {
        pdf::InstallReportGrid({[] { return 3; },
                                [program, fileNumber](int32_t column, int32_t row) {
                                    EXPECT_EQ(row, 3);
                                    return column == 13 ? program : column == 7 ? fileNumber : QString("?");
                                }});
    }

    frmDownloadPDF& Window() { return controls::FormInstance<frmDownloadPDF>(); }
    template <class T = QWidget>
    T* Control(const char* name)
    {
        return FindControl<T>(&Window(), name);
    }
    QString Name() { return Control<controls::ZRVTextBox>("txtDownloadName")->Text(); }
    QString Status() { return Control<QLabel>("lblStatus")->text(); }
    int Bar() { return Control<controls::ZRVProgressMeter>("pbStatus")->Value(); }
    bool OpenEnabled()
    {
        return Control<controls::ZRVCommandButton>("cmdOpen")->Enabled() &&
               Window().findChild<QAction*>("mnuOpen")->isEnabled();
    }

    // hostd with a small district, the link connected and its start-up lists in.
    bool StartHost(const QByteArray& faults = {})
    {
        testsupport::HostdProcess::Options options;
        options.faults = faults;
        host_.emplace(options);
        EXPECT_TRUE(host_->Started()) << host_->Error().toStdString();
        if (!host_->Started())
            return false;
        auto splash = std::make_unique<SplashLog>();
        SplashLog* log = splash.get();
        hostlink::InstallFeedback(std::move(splash));
        session::gZRVClass = &session_;
        hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
        hostlink::gSocketPVRT->Let_Server("127.0.0.1");
        hostlink::gSocketPVRT->Let_Port(host_->PortText());
        hostlink::gSocketPVRT->MakeConnection();
        const bool ready = sockettest::PumpUntil(
            [log] { return log->captions.contains("Skarnel - Done receiving users..."); }, 60000);
        EXPECT_TRUE(ready) << log->captions.join("\n").toStdString();
        return ready;
    }
    // The host's PDF of the most blocks, and its file number.
    QByteArray HostPdf(QString* fileNumber)
    {
        QString largest;
        for (const QFileInfo& f :
             QDir(host_->DataFolder() + "/pdfs").entryInfoList({"P0*.pdf"}, QDir::Files, QDir::Size))
            if (largest.isEmpty())
                largest = f.filePath();
        *fileNumber = QFileInfo(largest).baseName().mid(2);
        return pdftest::ReadFile(largest);
    }
    std::vector<QJsonObject> PdfRequests()
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject& line : host_->Log())
            if (line.value("type").toString() == "request" &&
                line.value("fields").toObject().value("cmd").toString() == "15")
                out.push_back(line);
        return out;
    }
    QStringList FolderEntries() { return QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
    QString folder_;
    QStringList opened_;
    bool opens_ = true;  // whether a program opens what is handed to the desktop
    FakeSession session_;
    std::optional<testsupport::HostdProcess> host_;
};

// The grid shows the program as stored, padded to its six characters; the name drops the padding.
TEST_F(DownloadTest, TheNameCarriesTheProgramWithoutItsPadding)
{
    struct Case {
        const char* program;
        const char* fileNumber;
        const char* name;
    };
    const Case cases[] = {
        {"TR120 ", "001767", "TR120-001767.pdf"},
        {"AP1   ", "000001", "AP1-000001.pdf"},
        {"GL1000", "000042", "GL1000-000042.pdf"},
        {"AR100", "004711", "AR100-004711.pdf"},
    };
    for (const Case& c : cases) {
        UnloadAllForms();
        Grid(c.program, c.fileNumber);
        EXPECT_EQ(Name(), folder_ + c.name) << c.program;
    }
}

TEST_F(DownloadTest, TheNameComesFromTheFolderAndTheReportRow)
{
    frmDownloadPDF& w = Window();
    EXPECT_EQ(w.Caption(), "Download PDF" + QString(116, ' ') + "ZRV/VORDA");
    EXPECT_EQ(Name(), folder_ + "AR100-004711.pdf");
    EXPECT_EQ(Control<controls::ZRVChkBox>("chkOpen")->Value(), 1);
    EXPECT_EQ(Control<controls::ZRVChkBox>("chkAutoClose")->Value(), 1);
    EXPECT_FALSE(OpenEnabled());
    EXPECT_FALSE(Control<controls::ZRVProgressMeter>("pbStatus")->Visible());
    EXPECT_EQ(w.height(), controls::TwipsToPixels(4020));
    EXPECT_TRUE(Control<controls::ZRVTextBox>("txtDownloadName")->ReadOnly());

    // Stored choices; a folder of blanks gives the default one.
    UnloadAllForms();
    registry::SaveSetting(kApp, kSection, "AUTOOPEN", "0");
    registry::SaveSetting(kApp, kSection, "AUTOCLOSE", "x");
    registry::SaveSetting(kApp, kSection, "Folder", "/stored/place/");
    EXPECT_EQ(Name(), "/stored/place/AR100-004711.pdf");
    EXPECT_EQ(Control<controls::ZRVChkBox>("chkOpen")->Value(), 0);
    EXPECT_EQ(Control<controls::ZRVChkBox>("chkAutoClose")->Value(), 1);
    UnloadAllForms();
    registry::SaveSetting(kApp, kSection, "Folder", "   ");
    EXPECT_EQ(Name(), folder_ + "AR100-004711.pdf");

    // The dialog's choice; ".pdf" added unless the name ends in it, in any case.
    testsupport::FileDialogs().Answer("/else/where/Mine.PDF");
    Window().cmdSelect_Click();
    EXPECT_EQ(Name(), "/else/where/Mine.PDF");
    const shell::FileDialogCall& call = testsupport::FileDialogs().Shown().back();
    EXPECT_EQ(call.title, "Select Folder and Name");
    EXPECT_EQ(call.folder, folder_);
    EXPECT_EQ(call.fileName, folder_ + "AR100-004711.pdf");
    EXPECT_FALSE(call.confirmOverwrite) << "the window asks itself, at Download";
    testsupport::FileDialogs().Answer("/else/where/report");
    Window().cmdSelect_Click();
    EXPECT_EQ(Name(), "/else/where/report.pdf");
    testsupport::FileDialogs().Answer("");
    Window().cmdSelect_Click();
    EXPECT_EQ(Name(), "/else/where/report.pdf") << "cancelled";
    Window().cmdOpenFolder_Click();
    EXPECT_EQ(opened_, QStringList{"/else/where/"});
    Window().cmdDefault_Click();
    EXPECT_EQ(Name(), folder_ + "report.pdf");

    // An existing file enables Open PDF; Open PDF by its toolbar button even while disabled.
    ASSERT_TRUE(pdftest::WriteFile(folder_ + "report.pdf", "%PDF"));
    Window().Form_Activate();
    EXPECT_TRUE(OpenEnabled());
    Window().TbrButton(4)->trigger();
    EXPECT_EQ(opened_.last(), folder_ + "report.pdf");
    // No program to open it: the window and the main window's status line say where it is.
    {
        struct StatusLine : hostlink::MainWindowPort {
            QStringList* said = nullptr;
            void SetStatusMess(const QString& text, int, int) override { *said << text; }
        };
        QStringList said;
        auto line = std::make_unique<StatusLine>();
        line->said = &said;
        hostlink::InstallMainWindow(std::move(line));
        opens_ = false;
        Window().cmdOpen_Click();
        EXPECT_EQ(Status(), shell::NoProgramCouldOpen(folder_ + "report.pdf"));
        EXPECT_EQ(said, QStringList{shell::NoProgramCouldOpen(folder_ + "report.pdf")});
        hostlink::ResetPortsForTesting();
        pdf::InstallPdfPort();
        opens_ = true;
    }

    // Unloading stores the folder and both boxes.
    Control<controls::ZRVChkBox>("chkOpen")->SetValue(0);
    Window().cmdExit_Click();
    testsupport::SettleDeferredDeletes();
    EXPECT_EQ(registry::GetSetting(kApp, kSection, "Folder"), folder_);
    EXPECT_EQ(registry::GetSetting(kApp, kSection, "AUTOOPEN"), "0");
    EXPECT_EQ(registry::GetSetting(kApp, kSection, "AUTOCLOSE"), "1");
}

TEST_F(DownloadTest, PrintScreenPrintsTheWindowUnderTheUsersLine)
{
    rt::ScopedTestClock clock;
    auto sink = std::make_shared<printing::RecordingSink>();
    printing::CurrentPrinter().SetSinkForTesting(sink);
    Window().show();
    Window().TbrButton(6)->trigger();
    ASSERT_EQ(sink->Ended().size(), 1);
    EXPECT_EQ(sink->Ended()[0].pictures.size(), 1);
    EXPECT_TRUE(sink->Ended()[0].lines.join("\n").contains(ui::UserInfoLine()));
    printing::CurrentPrinter().SetSinkForTesting(std::make_shared<printing::RecordingSink>());
}

// Host texts cannot lead the file out of its folder.
TEST_F(DownloadTest, HostileNamesStayInTheFolder)
{
    struct Case {
        QString program, number, file;
    };
    // Nor hide it: a name never starts with a dot.
    for (const Case& c : {Case{"../../etc", "123456", "___.._etc-123456.pdf"},
                          Case{"AR/100", "12\\34", "AR_100-12_34.pdf"},
                          Case{"A\nB", QString("1") + QChar(0) + "2", "A_B-1_2.pdf"},
                          Case{"..", "..", "__-...pdf"}}) {
        UnloadAllForms();
        Grid(c.program, c.number);
        EXPECT_EQ(Name(), folder_ + c.file) << c.file.toStdString();
        EXPECT_EQ(QFileInfo(Name()).absolutePath() + "/", folder_);
    }
}

TEST_F(DownloadTest, TheNameIsCheckedBeforeAnythingIsSent)
{
    // No link at all: a "No" sends nothing and says nothing.
    const QString name = folder_ + "AR100-004711.pdf";
    ASSERT_TRUE(pdftest::WriteFile(name, "OLD"));
    MsgBoxes().Answer(shell::ResultNo);
    Window().cmdDownload_Click();
    ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(MsgBoxes().Shown()[0].prompt, "File Already Exists. Would you like to overwrite existing file?");
    EXPECT_EQ(MsgBoxes().Shown()[0].title, "File Name Exists");
    EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::YesNo);
    EXPECT_EQ(pdftest::ReadFile(name), "OLD");

    // A folder that is not there.
    MsgBoxes().Reset();
    testsupport::FileDialogs().Answer(dir_.filePath("missing/x.pdf"));
    Window().cmdSelect_Click();
    MsgBoxes().Answer(shell::ResultYes);
    Window().cmdDownload_Click();
    ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(MsgBoxes().Shown()[0].prompt,
              "Error creating file with this name.  Maybe invalid charaters.  Try a different name.");
    EXPECT_EQ(MsgBoxes().Shown()[0].title, "File Name Error");
    EXPECT_EQ(MsgBoxes().Shown()[0].buttons, shell::YesNo);
    EXPECT_EQ(FolderEntries(), QStringList{"AR100-004711.pdf"}) << "no trial file left";
}

// The names the folder was told of as made in it, read from an inotify watch.
QStringList CreatedNames(int watch)
{
    QStringList names;
    alignas(struct inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            if (event->len > 0)
                names << QFile::decodeName(event->name);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
    return names;
}

// The name is probed as the download writes: with a file that has no name while it is there,
// or, where nameless files are not to be had, under the writer's marked name, noted for the
// next start first; a process ended on the way leaves nothing unknown in the person's folder.
// The probe still says no for a folder that takes no file (root writes where a mode forbids,
// so that case runs as an ordinary account) and for a name whose writer's temporary name
// would not fit.
TEST_F(DownloadTest, TheNameProbeLeavesNoNameInTheFolder)
{
    const QString notes = rt::DataFolder() + "/" + QLatin1String(rt::kNotedWritesName);
    const struct {
        const char* what;
        bool writable;
        int length;  // of the file name, in bytes
        bool accepted;
    } cases[] = {
        {"a folder that takes files", true, 16, true},
        {"a folder that takes no file", false, 16, false},
        {"a name with no room for the writer's temporary name", true, 250, false},
    };
    for (const bool nameless : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(nameless ? "nameless: " : "named: ") + c.what);
            rt::SetNamelessWritesForTesting(nameless);
            QFile::remove(notes);
            const QString name = folder_ + QString(c.length - 4, 'a') + ".pdf";
            testsupport::FileDialogs().Answer(name);
            Window().cmdSelect_Click();
            ASSERT_EQ(Name(), name);
            std::optional<testsupport::OrdinaryAccount> account;
            if (!c.writable) {
                ASSERT_TRUE(testsupport::OrdinaryAccount::Own(dir_.path()));
                ASSERT_TRUE(testsupport::OrdinaryAccount::Own(folder_));
                ASSERT_TRUE(QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
                account.emplace();
                ASSERT_TRUE(account->Acting()) << "could not act as an ordinary account";
            }
            const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder_).constData(), IN_CREATE | IN_MOVED_TO), 0);
            MsgBoxes().Reset();
            MsgBoxes().Answer(shell::ResultOK);
            Window().cmdDownload_Click();  // no host link: an accepted name goes on to fail there
            account.reset();
            const QStringList created = CreatedNames(watch);
            ::close(watch);
            ASSERT_TRUE(QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner));
            ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
            if (c.accepted) {
                EXPECT_EQ(MsgBoxes().Shown()[0].prompt, "The PDF could not be downloaded: the host could not send it.");
            } else {
                EXPECT_EQ(MsgBoxes().Shown()[0].title, "File Name Error");
            }
            if (nameless) {
                EXPECT_EQ(created, QStringList());
            }
            const QByteArray noted = testsupport::ReadFile(notes);
            for (const QString& entry : created) {
                EXPECT_TRUE(rt::IsOwnTemporaryName(entry)) << entry.toStdString();
                EXPECT_TRUE(noted.contains(QFile::encodeName(QFileInfo(folder_).canonicalFilePath() + "/" + entry) + '\0'))
                    << entry.toStdString();
            }
            EXPECT_EQ(FolderEntries(), QStringList());
            UnloadAllForms();
        }
    rt::SetNamelessWritesForTesting(true);
}

// A download to a name that is a chain of links writes the file at the chain's end and
// replaces no link; the name checked and opened is the one given.
TEST_F(DownloadTest, ADownloadThroughAChainOfLinksWritesTheFileItNames)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    ASSERT_TRUE(StartHost());
    QString number;
    const QByteArray original = HostPdf(&number);
    Grid("AR100", number);
    const QString real = folder_ + "real/cur.pdf";
    const QString top = folder_ + "top.pdf";
    ASSERT_TRUE(testsupport::WriteFile(real, "OLD PDF"));
    ASSERT_EQ(::symlink("mid.pdf", QFile::encodeName(top).constData()), 0);
    ASSERT_EQ(::symlink("real/cur.pdf", QFile::encodeName(folder_ + "mid.pdf").constData()), 0);

    QPointer<frmDownloadPDF> w(&Window());
    w->show();
    testsupport::FileDialogs().Answer(top);
    w->cmdSelect_Click();
    MsgBoxes().Answer(shell::ResultYes);  // the file is there: overwrite?
    w->cmdDownload_Click();
    testsupport::SettleDeferredDeletes();

    EXPECT_EQ(pdftest::ReadFile(real), original);
    EXPECT_EQ(QFile::symLinkTarget(top), folder_ + "mid.pdf");
    EXPECT_EQ(QFile::symLinkTarget(folder_ + "mid.pdf"), real);
    EXPECT_EQ(QDir(folder_ + "real").entryList(QDir::Files | QDir::Hidden), QStringList{"cur.pdf"});
    EXPECT_EQ(opened_, QStringList{top});
    ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(MsgBoxes().Shown()[0].title, "File Name Exists");
}

// ShowPDFStatus step by step: the bar, the texts and when they change.
TEST_F(DownloadTest, ShowPDFStatusTable)
{
    rt::ScopedTestClock clock;
    registry::SaveSetting(kApp, kSection, "AUTOCLOSE", "0");
    frmDownloadPDF& w = Window();
    w.show();
    // Without a host link the download fails at once; its clock has started.
    MsgBoxes().Answer(shell::ResultOK);
    w.cmdDownload_Click();
    ASSERT_EQ(MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(MsgBoxes().Shown()[0].prompt, "The PDF could not be downloaded: the host could not send it.");
    const QString initial = Status();
    EXPECT_EQ(initial, MsgBoxes().Shown()[0].prompt);
    MsgBoxes().Reset();

    // The first block moves the bar, the label stays.
    w.ShowPDFStatus(20000, 1, false);
    EXPECT_EQ(Bar(), 40);
    EXPECT_EQ(Status(), initial);
    // One block a reply: the label first shows the totals at the 51st call.
    for (int recs = 2; recs <= 50; ++recs)
        w.ShowPDFStatus(2000000, recs, false);
    EXPECT_EQ(Bar(), 40) << "no update between the fiftieth calls";
    clock->Advance(4000);
    w.ShowPDFStatus(2000000, 51, false);
    EXPECT_EQ(Bar(), 20);
    EXPECT_EQ(Status(), "Total:2000000  Transferred: 408000  Bytes Per/Sec:102000");

    // More than the size shows 100; counts past 32 bits pass.
    w.ShowPDFStatus(10000, 2, true);
    EXPECT_EQ(Bar(), 100);
    EXPECT_EQ(Status(), "Complete.  File Size:10000   Bytes Per/Sec:4000   Seconds: 4");
    w.ShowPDFStatus(3000000000LL, 1, false);
    w.ShowPDFStatus(3000000000LL, 300000, true);
    EXPECT_TRUE(Status().startsWith("Complete.  File Size:3000000000   Bytes Per/Sec:600000000")) << Status().toStdString();
    EXPECT_EQ(Bar(), 100);

    // A size of 0 leaves the bar alone and raises no box.
    w.ShowPDFStatus(0, 1, false);
    EXPECT_EQ(Bar(), 100);
    w.ShowPDFStatus(0, 1, false);
    EXPECT_TRUE(Status().startsWith("Total:0  Transferred: 8000")) << Status().toStdString();
    EXPECT_TRUE(MsgBoxes().Shown().empty());
    EXPECT_EQ(opened_.size(), 2) << "each completion opened the PDF";
}

// The program's close met while the last block's status lets events run: the PDF is not
// opened and the window does not go on with it.
TEST_F(DownloadTest, TheLastBlockMetByTheProgramsCloseOpensNothing)
{
    frmDownloadPDF& w = Window();
    w.show();
    QTimer::singleShot(0, [] { util::Util().gbooClosing = true; });
    w.ShowPDFStatus(10000, 2, true);
    util::Util().gbooClosing = false;
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_FALSE(Status().startsWith("Complete.")) << Status().toStdString();
}

// A whole download from the host: the request's fields, the file byte for byte over the
// old one, then the PDF opened and the window closed by itself, its settings saved.
TEST_F(DownloadTest, AMultiBlockPdfArrivesByteIdentical)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    ASSERT_TRUE(StartHost());
    QString number;
    const QByteArray original = HostPdf(&number);
    ASSERT_GT(original.size(), 16000) << "three blocks at least";
    Grid("AR100", number);
    const QString name = folder_ + "AR100-" + number + ".pdf";
    ASSERT_TRUE(pdftest::WriteFile(name, "OLD PDF"));

    QPointer<frmDownloadPDF> w(&Window());
    w->show();
    MsgBoxes().Answer(shell::ResultYes);
    w->cmdDownload_Click();
    testsupport::SettleDeferredDeletes();

    EXPECT_EQ(pdftest::ReadFile(name), original);
    EXPECT_TRUE(testsupport::QpdfAccepts(name)) << "the host's PDF";
    EXPECT_EQ(FolderEntries(), QStringList{QFileInfo(name).fileName()});
    EXPECT_EQ(opened_, QStringList{name}) << "opened as soon as it was whole";
    EXPECT_TRUE(w.isNull()) << "closed by itself";
    EXPECT_EQ(registry::GetSetting(kApp, kSection, "Folder"), folder_);
    EXPECT_EQ(MsgBoxes().Shown().size(), 1u) << "only the overwrite question";

    const std::vector<QJsonObject> requests = PdfRequests();
    ASSERT_EQ(requests.size(), 1u);
    const QJsonObject fields = requests[0].value("fields").toObject();
    for (const auto& [field, value] :
         std::vector<std::pair<const char*, QString>>{{"Task_App", "VOSK"}, {"Task_Module", "TOLQA"},
                                                      {"Task_Task", "GENERAL"}, {"cmd", "15"}, {"OptionIn", "00"},
                                                      {"status", "00"}, {"Message", number}, {"Encrypt", ""},
                                                      {"ParamA", ""}, {"ParamH", ""}, {"RecordWidth", ""}})
        EXPECT_EQ(fields.value(field).toString(), value) << field;
}

// The file the window checks is the file written and opened: a "\" is a letter of its name,
// never a folder the name seems to hold, whether or not such a folder exists. A read-only PDF
// is replaced once the user said Yes; the question came before the request. Root writes what a
// mode forbids, so as root that case runs as an ordinary account.
TEST_F(DownloadTest, TheFileCheckedIsTheFileWrittenAndOpened)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    ASSERT_TRUE(StartHost());
    QString number;
    const QByteArray original = HostPdf(&number);
    Grid("AR100", number);
    const QString lookalike = folder_ + "Reports/May.pdf";
    const QString readOnly = folder_ + "AR100-" + number + ".pdf";
    const struct {
        const char* what;
        QString name;
        bool reportsFolder;  // holding a May.pdf of its own
        bool readOnlyOld;    // a read-only PDF under the name, to be replaced after Yes
    } cases[] = {
        {"a name with a backslash beside the folder it seems to name", folder_ + "Reports\\May.pdf", true, false},
        {"a name with a backslash and no such folder", folder_ + "Reports\\May.pdf", false, false},
        {"a read-only PDF", readOnly, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder_));
        if (c.reportsFolder) {
            ASSERT_TRUE(testsupport::WriteFile(lookalike, "THEIRS"));
        }
        std::optional<testsupport::OrdinaryAccount> account;
        if (c.readOnlyOld) {
            ASSERT_TRUE(testsupport::OrdinaryAccount::Own(dir_.path()));
            ASSERT_TRUE(testsupport::OrdinaryAccount::Own(folder_));
            account.emplace();
            ASSERT_TRUE(account->Acting()) << "could not act as an ordinary account";
            ASSERT_TRUE(pdftest::WriteFile(c.name, "OLD PDF"));
            ASSERT_TRUE(QFile::setPermissions(c.name, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        MsgBoxes().Reset();
        if (c.readOnlyOld)
            MsgBoxes().Answer(shell::ResultYes);
        opened_.clear();

        QPointer<frmDownloadPDF> w(&Window());
        w->show();
        testsupport::FileDialogs().Answer(c.name);
        w->cmdSelect_Click();
        ASSERT_EQ(Name(), c.name);
        w->cmdDownload_Click();
        testsupport::SettleDeferredDeletes();

        EXPECT_EQ(pdftest::ReadFile(c.name), original);
        EXPECT_EQ(opened_, QStringList{c.name}) << "the file written is the one opened";
        EXPECT_TRUE(w.isNull()) << "closed by itself after a whole download";
        EXPECT_EQ(MsgBoxes().Shown().size(), c.readOnlyOld ? 1u : 0u);
        if (c.readOnlyOld && !MsgBoxes().Shown().empty()) {
            EXPECT_EQ(MsgBoxes().Shown()[0].title, "File Name Exists");
        }
        if (c.reportsFolder) {
            EXPECT_EQ(pdftest::ReadFile(lookalike), "THEIRS");
        }
        EXPECT_EQ(QFileInfo::exists(folder_ + "Reports"), c.reportsFolder);
        UnloadAllForms();
        account.reset();
    }
}

// Each way a download can break ends with one message, the PDF an honest download left
// byte for byte as it was and no partial file; a reply that comes late is dropped.
struct FaultCase {
    const char* name;
    QByteArray faults;
    bool testClock;      // the wait's 180 seconds pass on a test clock
    bool limitFileSize;  // writing the second block fails
    QString message;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DownloadFaultTest : public DownloadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadFaultTest, EndsWithTheMessageAndTheOldFileIntact)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    const FaultCase& c = GetParam();
    ASSERT_TRUE(StartHost());
    QString number;
    const QByteArray original = HostPdf(&number);
    ASSERT_GT(original.size(), 16000);
    Grid("AR100", number);
    const QString name = folder_ + "AR100-" + number + ".pdf";
    {
        // The honest download whose PDF the user has; its window closes by itself.
        Window().show();
        Window().cmdDownload_Click();
        testsupport::SettleDeferredDeletes();
        ASSERT_EQ(pdftest::ReadFile(name), original);
        opened_.clear();
    }
    ASSERT_TRUE(host_->SetFaults(c.faults));
    MsgBoxes().Answer(shell::ResultYes);  // overwrite?
    MsgBoxes().Answer(shell::ResultOK);   // the failure

    QPointer<frmDownloadPDF> w(&Window());
    w->show();
    std::optional<rt::ScopedTestClock> clock;
    QTimer advance;
    bool asked = false;  // the request has reached the host
    if (c.testClock) {
        // The clock stands still until the first block is in. A host that sends nothing is
        // awaited in real time until the test, which knows it will not answer, moves the
        // clock on by hand once the request has reached it.
        clock.emplace();
        (*clock)->SetAdvanceOnPump(false);
        const bool blockExpected = c.faults.contains("stop_after");
        const size_t requestsBefore = PdfRequests().size();
        QElapsedTimer real;
        real.start();
        QObject::connect(&advance, &QTimer::timeout, [&, blockExpected, requestsBefore, real] {
            if (blockExpected) {
                if ((w && Bar() > 0) || real.elapsed() > 30000)
                    (*clock)->SetAdvanceOnPump(true);
                return;
            }
            asked = asked || PdfRequests().size() > requestsBefore;
            if (asked)
                (*clock)->Advance(1000);
        });
        advance.start(5);
    }
    {
        std::optional<pdftest::FileSizeLimit> limit;
        if (c.limitFileSize)
            limit.emplace(10000);
        w->cmdDownload_Click();
    }
    advance.stop();
    ASSERT_FALSE(w.isNull());
    ASSERT_EQ(MsgBoxes().Shown().size(), 2u);
    const QString message = QString(c.message).replace("<file>", QFileInfo(name).fileName());
    EXPECT_EQ(MsgBoxes().Shown()[1].prompt, message);
    EXPECT_EQ(MsgBoxes().Shown()[1].title, "Download PDF");
    EXPECT_EQ(Status(), message);
    EXPECT_EQ(pdftest::ReadFile(name), original);
    EXPECT_EQ(FolderEntries(), QStringList{QFileInfo(name).fileName()});
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(w->isVisible()) << "the window stays";
    EXPECT_TRUE(w->isEnabled()) << "and takes commands again";
    clock.reset();

    // Whatever the host still sends is dropped: no file, no second message.
    sockettest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(pdftest::ReadFile(name), original);
    EXPECT_EQ(MsgBoxes().Shown().size(), 2u);
    EXPECT_EQ(PdfRequests().size(), 2u) << "the honest download's and this one";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DownloadFaultTest,
    ::testing::Values(FaultCase{"HostRefuses", R"([{"cmd": "15", "act": "status", "value": "04"}])", false, false,
                                "The PDF could not be downloaded: the host could not send it."},
                      FaultCase{"HostStopsAfterABlock", R"([{"cmd": "15", "act": "stop_after", "value": "1"}])", true,
                                false, "The PDF could not be downloaded: the host did not answer in time."},
                      FaultCase{"HostDoesNotAnswer", R"([{"cmd": "15", "act": "no_reply"}])", true, false,
                                "The PDF could not be downloaded: the host did not answer in time."},
                      FaultCase{"FileCannotBeWritten", "", false, true,
                                "The PDF could not be downloaded: the file could not be written (File too large)."},
                      // The end reply comes, but what came is not what was announced.
                      FaultCase{"HostDropsABlock", R"([{"cmd": "15", "act": "drop_block", "value": "2"}])", false,
                                false, "The PDF could not be downloaded: the host sent only part of <file>."},
                      FaultCase{"HostHalvesEveryBlock", R"([{"cmd": "15", "act": "halve_block"}])", false, false,
                                "The PDF could not be downloaded: the host sent only part of <file>."},
                      FaultCase{"HostSendsANegativeWidth", R"([{"cmd": "15", "act": "negative_width"}])", false,
                                false, "The PDF could not be downloaded: the host sent only part of <file>."},
                      // All that was announced came, but it is no PDF.
                      FaultCase{"HostAnnouncesNoBlock", R"([{"cmd": "15", "act": "empty_pdf"}])", false, false,
                                "The PDF could not be downloaded: the host could not send it."},
                      FaultCase{"HostSendsAZeroBytePdf", R"([{"cmd": "15", "act": "empty_pdf", "value": "1"}])",
                                false, false, "The PDF could not be downloaded: the host could not send it."}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A wait already running (for another request) refuses to nest: that is no time-out, the
// transfer goes on and the window still completes it, closing itself once nothing of it runs;
// its answer ends no other request's wait.
TEST_F(DownloadTest, AWaitThatRefusedToNestLetsTheTransferGoOn)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    ASSERT_TRUE(StartHost());
    QString number;
    const QByteArray original = HostPdf(&number);
    Grid("AR100", number);
    const QString name = folder_ + "AR100-" + number + ".pdf";
    QPointer<frmDownloadPDF> w(&Window());
    w->show();
    QTimer::singleShot(0, w, [&] {
        w->cmdDownload_Click();
        EXPECT_TRUE(w->isVisible()) << "the refused wait ended nothing";
    });
    HostLink().gbooServerReplied = false;
    HostLink().glngAwaitedRequest = 0;
    // The other request's answer comes once the download is done, not before.
    bool releasedEarly = false, released = false;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (released)
            return;
        releasedEarly = HostLink().gbooServerReplied;
        if (pdftest::ReadFile(name) == original || releasedEarly)
            released = HostLink().gbooServerReplied = true;
    });
    done.start(20);
    int32_t seconds = 180;
    EXPECT_TRUE(ui::WaitForServer(HostLink().gbooServerReplied, true, seconds, nullptr, false, "", "", "", "", "test",
                                  false, true));
    done.stop();
    EXPECT_TRUE(released && !releasedEarly) << "the download's answer ended another request's wait";
    testsupport::SettleDeferredDeletes();
    EXPECT_EQ(pdftest::ReadFile(name), original);
    EXPECT_TRUE(MsgBoxes().Shown().empty()) << "no time-out told";
    EXPECT_EQ(opened_, QStringList{name});
    EXPECT_TRUE(w.isNull()) << "closed by itself after the completion";
}

}  // namespace

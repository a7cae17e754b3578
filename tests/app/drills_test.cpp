// Fault drills against the real stand-ins: the program, started as the demo starts it and
// driven by control name, meets a host that misbehaves in the middle of a retrieve, a PDF
// download and a list. After each drill nothing in the print-file folder
// is lost, half written or left in clear text, the user has been told, and the program is
// usable again or has ended the orderly way.

#include "AfterDrill.h"
#include "CupsdProcess.h"
#include "DemoRun.h"
#include "SecretScan.h"
#include "SmallDisk.h"

#include "app/CloseDown.h"
#include "app/CommandSeams.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "browser/GridColumns.h"
#include "browser/Reload.h"
#include "hostd/Content.h"
#include "hostd/DataFolder.h"
#include "hostd/Records.h"
#include "hostfiles/HostFiles.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/PrintLineConverter.h"
#include "output/OutputRun.h"
#include "output/RawPrint.h"
#include "pdf/frmDownloadPDF.h"
#include "platform/printing/Spooler.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "platform/shell/MsgBox.h"
#include "printing/frmPrint.h"
#include "printing/frmPrintOptions.h"
#include "ui/Wait.h"
#include "util/Cipher.h"
#include "util/StringBuilder.h"
#include "viewer/frmView.h"
#include "viewer/rtbView.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <iostream>
#include <optional>
#include <utility>

using apptest::PumpUntil;

namespace {

constexpr int kChainMs = 90000;

enum class Road { Retrieve, Pdf, List };

const char* RoadName(Road road)
{
    switch (road) {
    case Road::Retrieve: return "retrieve";
    case Road::Pdf: return "PDF download";
    case Road::List: return "list";
    }
    return "";
}

// The host's command that each road starts with.
QByteArray RoadCommand(Road road)
{
    switch (road) {
    case Road::Retrieve: return "05";
    case Road::Pdf: return "15";
    case Road::List: return "04";
    }
    return {};
}

struct Drill {
    const char* act;
    const char* value;
    Road road;
    // The link is lost: the program tells the user and ends by its CloseDown.
    bool ends = false;
    // The host stops answering: only the connection wait time ends the wait.
    bool stalls = false;
    // The road fails, so the user must be told.
    bool fails = true;
};

class HostFaultDrills : public apptest::DemoRunTest {
protected:
    void SetUp() override
    {
        DemoRunTest::SetUp();
        // Everything the program can write about itself is written, so that the scan after
        // the drills has it all to read: traces with their arguments, the circular log, the
        // captured errors and the diagnostic log's status lines.
        ASSERT_TRUE(programFolder_.isValid());
        QFile settings(programFolder_.filePath(QStringLiteral("FSCLIENT.INI")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Log File]\nCircularLog=1\nWrite To Disk=1\nCapture To Disk=1\n"
                       "[include]\nArguments=1\nResources=0\nMemory=0\nUser=1\n");
        settings.close();
        // The program folder with that settings file beside the programs of the build.
        savedProgramPath_ = rt::App().Path;
        for (const char* program : {"hostd", "suited", "zrvnetutl", "skarnel"})
            QFile::link(savedProgramPath_ + QLatin1Char('/') + QLatin1String(program),
                        programFolder_.filePath(QLatin1String(program)));
        rt::SetAppPathForTesting(programFolder_.path());
        const QString logFolder = rt::DataFolder() + QStringLiteral("/Log");
        ASSERT_TRUE(QDir().mkpath(logFolder));
        QFile marker(logFolder + QStringLiteral("/LOGGINGON.txt"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write("on");
        // A person at the keyboard answers each box with its default button.
        shell::SetMsgBoxHandler([this](const shell::MsgBoxCall& call) {
            told_ << call.prompt;
            return shell::DefaultAnswer(call);
        });
    }
    // Once the program has closed down after the drills, nothing it wrote holds a secret of
    // the run, and the host was sent no key string or sentinel.
    void TearDown() override
    {
        DemoRunTest::TearDown();
        testsupport::UseScriptedMsgBoxes();
        rt::SetAppPathForTesting(savedProgramPath_);
        if (!district_ || !district_->Started())
            return;
        EXPECT_EQ(testsupport::FindSecrets(qEnvironmentVariable("APPDATA"), apptest::ClientSecrets()), QStringList());
        EXPECT_EQ(testsupport::FindSecrets(district_->Host().LogPath(), apptest::HostSecrets()), QStringList());
    }

    bool StartDistrict()
    {
        testsupport::HostdProcess::Options options = Reports(600);
        options.users = 10;
        if (!DemoRunTest::StartDistrict(options, apptest::DistinctSecrets))
            return false;
        data_.emplace(district_->Host().DataFolder());
        QString error;
        return data_->Load(&error);
    }
    // One run of the program up to its shown main window with its report rows, settled.
    app::frmMain* Start()
    {
        EndsOfRun() = 0;
        app::frmMain* frm = StartProgram(Until::Settled);
        if (!frm || !PumpUntil(
                        [&] {
                            return testsupport::FindControl<controls::ZRVDataGrid>(frm, QStringLiteral("qdegItems(0)"))
                                           ->RowTotal() > 3 &&
                                   Idle();
                        },
                        kChainMs))
            return nullptr;
        return frm;
    }
    // The program's next start after it ended.
    app::frmMain* Restart()
    {
        apptest::SettleReleased();
        Reset();
        session::gZRVClass = nullptr;
        modMain::SetEndOfRun(&CountEndOfRun);
        return Start();
    }

    // What the windows' status bars show now.
    static QStringList StatusTexts()
    {
        QStringList texts;
        for (controls::Form* form : controls::LoadedForms())
            for (controls::StatusBar* bar : form->findChildren<controls::StatusBar*>())
                for (int i = 1; i <= bar->PanelCount(); ++i)
                    texts << bar->Panel(i).Text();
        return texts;
    }
    // The boxes shown since the drill began and the status texts that are new since `before`.
    QStringList Told(const QStringList& statusBefore) const
    {
        QStringList told = told_;
        for (const QString& text : StatusTexts())
            if (!statusBefore.contains(text))
                told << text;
        return told;
    }

    static bool Idle()
    {
        return !ui::WaitingForServer() && !browser::ReloadRunning() &&
               (!hostlink::gSocketPVRT ||
                (!hostlink::gSocketPVRT->Gate().Running() && hostlink::gSocketPVRT->Gate().Waiting() == 0));
    }

    // The plain text a whole local copy of this report holds: the host's two header lines
    // and the content, converted as the link converts them (a copy's padding to the width
    // it was asked at is left to the comparison).
    std::optional<QByteArray> HostText(const QString& fileName)
    {
        for (const QByteArray& r : data_->reports) {
            const QByteArray number = hostd::Get(r, hostd::report::FileNum);
            if (fileName != hostfiles::Get_File_Name(QLatin1String("P0") + QString::fromLatin1(number)) + QLatin1String(".txt"))
                continue;
            const auto content = data_->ReportContent(r);
            if (!content)
                return std::nullopt;
            util::StringBuilder received, converted;
            received.Add(" P0" + number + "." + hostd::Get(r, hostd::report::Group).trimmed());
            received.Add(" " + hostd::Get(r, hostd::report::Program) + " " + hostd::Get(r, hostd::report::ReportTitle));
            for (qint64 i = 0; i < content->Count(); ++i)
                received.Add(content->Line(i));
            hostlink::ConverterState state;
            hostlink::ConverterContext ctx;
            ctx.nebu = true;
            hostlink::RunConversionPass(received, converted, state, ctx, true);
            return converted.ToString();
        }
        return std::nullopt;
    }

    // A report row of the grid whose file the host can send and that has no local copy yet.
    int FreshRow(controls::ZRVDataGrid* grid, bool withPdf = false)
    {
        for (int row = 1; row < grid->RowTotal(); ++row) {
            const QByteArray number = grid->CellValue(row, browser::kColFileNum).trimmed();
            if (number.isEmpty() || used_.contains(number) || grid->CellValue(row, browser::kColPFile) != "Exists" ||
                (withPdf && grid->CellValue(row, browser::kColPdf) != "Yes"))
                continue;
            used_ << number;
            return row;
        }
        return 0;
    }

    void Trigger(app::frmMain* frm, const char* option)
    {
        QAction* action = testsupport::FindControl<QAction>(frm, QString::fromLatin1(option));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << option;
        action->trigger();
    }

    // Runs one road on the shown program; returns when the road has ended.
    void RunRoad(app::frmMain* frm, Road road, const QString& pdfTarget)
    {
        auto* grid = testsupport::FindControl<controls::ZRVDataGrid>(frm, QStringLiteral("qdegItems(0)"));
        switch (road) {
        case Road::Retrieve: {
            const int row = FreshRow(grid);
            ASSERT_GT(row, 0);
            grid->SetCurrentCell(row, 1);
            Trigger(frm, "mnuOptions(2)");
            break;
        }
        case Road::List:
            Trigger(frm, "mnuOptions(17)");
            break;
        case Road::Pdf: {
            const int row = FreshRow(grid, true);
            ASSERT_GT(row, 0);
            grid->SetCurrentCell(row, 1);
            // The window is modal: it is driven from inside its own loop.
            QTimer::singleShot(0, frm, [this, pdfTarget] {
                for (controls::Form* form : controls::LoadedForms())
                    if (auto* download = qobject_cast<pdf::frmDownloadPDF*>(form)) {
                        download->findChild<controls::ZRVTextBox*>(QStringLiteral("txtDownloadName"))->SetText(pdfTarget);
                        download->findChild<controls::ZRVChkBox*>(QStringLiteral("chkOpen"))->SetValue(0);
                        download->cmdDownload_Click();
                        // What the window said about its download, before the person closes it.
                        told_ << testsupport::FindControl<QLabel>(download, QStringLiteral("lblStatus"))->text();
                        if (download->IsLoaded())
                            download->cmdExit_Click();
                    }
            });
            app::Seams().ShowDownloadPDF();
            break;
        }
        }
    }

    // Runs each drill on one district, starting the program again after a drill that ends it.
    void RunDrills(const std::vector<Drill>& drills)
    {
        ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
        app::frmMain* frm = Start();
        ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
        QTemporaryDir pdfs;
        ASSERT_TRUE(pdfs.isValid());
        for (const Drill& d : drills) {
            const QString name = QStringLiteral("%1 %2 during a %3").arg(QLatin1String(d.act), QLatin1String(d.value),
                                                                         QLatin1String(RoadName(d.road)));
            SCOPED_TRACE(name.toStdString());
            if (!frm) {
                frm = Restart();
                ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
            }
            testsupport::AfterDrill after;
            after.printFolder = hostlink::HostLink().gPrintFileFolder;
            after.before = testsupport::SnapshotFolder(after.printFolder);
            after.hostText = [this](const QString& file) { return HostText(file); };
            told_.clear();
            const QStringList statusBefore = StatusTexts();
            const int shutdownsBefore = district_->ShutdownRequests();
            const qsizetype logBefore = qsizetype(district_->Host().Log().size());
            ASSERT_TRUE(district_->Host().SetFaults(QByteArray(R"([{"cmd": ")") + RoadCommand(d.road) +
                                                    R"(", "act": ")" + d.act + R"(", "value": ")" + d.value + R"("}])"));

            // A host that stops answering is waited for on the test clock, moved on by the
            // connection wait time once the request has reached the host. A lost link ends the
            // program, whose own waits then pass on the test clock too.
            std::optional<rt::ScopedTestClock> clock;
            if (d.stalls || d.ends)
                clock.emplace();
            if (d.stalls)
                (*clock)->SetAdvanceOnPump(false);
            QTimer stall;
            if (d.stalls) {
                QObject::connect(&stall, &QTimer::timeout, [&] {
                    if (Idle())
                        return;
                    const auto log = district_->Host().Log();
                    for (qsizetype i = logBefore; i < qsizetype(log.size()); ++i)
                        if (apptest::IsRequest(log[size_t(i)]) && apptest::Code(log[size_t(i)]).startsWith(RoadCommand(d.road)))
                            return (*clock)->Advance(31 * 1000);
                });
                stall.start(100);
            }
            const QString pdfTarget = pdfs.filePath(QStringLiteral("drill.pdf"));
            QFile::remove(pdfTarget);
            RunRoad(frm, d.road, pdfTarget);
            const bool settled = PumpUntil([&] { return EndsOfRun() > 0 || (Idle() && !output::RunActive()); }, kChainMs);
            stall.stop();
            EXPECT_TRUE(settled) << "the road did not end";
            district_->Host().SetFaults({});
            after.told = Told(statusBefore);
            after.mustTell = d.fails;
            after.alive = !d.ends;
            after.closeDowns = EndsOfRun();
            after.linkUp = false;
            after.shutdownRequests = district_->ShutdownRequests() - shutdownsBefore;
            testsupport::ExpectNothingLost(after, name);
            // A PDF is absent or whole, never cut short.
            if (QFile pdf(pdfTarget); pdf.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = pdf.readAll();
                EXPECT_TRUE(bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF")) << "a cut PDF";
            }
            for (int slot = 1; slot <= 9; ++slot)
                if (viewer::frmView* v = viewer::ViewerOfSlot(slot))
                    v->Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (d.ends) {
                PumpUntil([] { return !app::mainwindow::Loaded(); }, kChainMs);
                frm = nullptr;
            }
        }
    }

    // The person answers the question of which files of the report's job to take with its
    // default ("this file only"), while the timer runs.
    void AnswerJobFileQuestions(QTimer& timer)
    {
        QObject::connect(&timer, &QTimer::timeout, [] {
            for (controls::Form* form : controls::LoadedForms())
                if (auto* question = qobject_cast<printing::frmPrintOptions*>(form); question && question->isVisible())
                    question->cmdOK()->click();
        });
        timer.start(50);
    }

    QTemporaryDir programFolder_;
    QString savedProgramPath_;
    std::optional<hostd::DataFolder> data_;
    QStringList told_;
    QList<QByteArray> used_;
};

TEST_F(HostFaultDrills, EveryRoadEndsWithNothingLostWhenTheHostMisbehaves)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    RunDrills({
        {"status", "04", Road::Retrieve},
        {"count_above", "3", Road::Retrieve},
        {"tiny_blocks", "", Road::Retrieve, false, false, false},
        {"delay", "300", Road::Retrieve, false, false, false},
        {"stop_after", "5", Road::Retrieve, false, true},
        {"no_reply", "", Road::Retrieve, false, true},
        {"status", "04", Road::Pdf},
        {"stop_after", "1", Road::Pdf, false, true},
        {"no_reply", "", Road::Pdf, false, true},
        {"delay", "300", Road::Pdf, false, false, false},
        {"close", "", Road::Retrieve, true},
        {"garbage", "", Road::Retrieve, true},
        {"close", "", Road::Pdf, true},
    });
}

// Open: a list the host refuses or cuts short is not told, and one that stalls keeps every
// window disabled under the hourglass.
TEST_F(HostFaultDrills, AListEndsWithNothingLostWhenTheHostMisbehaves)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    RunDrills({
        {"status", "04", Road::List},
        {"count_above", "3", Road::List},
        {"stop_after", "5", Road::List, false, true},
    });
}

// A local copy, a download file or a PDF that cannot be written whole: on a full disk, and
// through the writers' failing-write seam.
TEST_F(HostFaultDrills, AFullDiskLosesNothing)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::SmallDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why().toStdString();
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    const QString ownFolder = hostlink::HostLink().gPrintFileFolder;
    // A copy from before on the full disk stays as it was.
    {
        QFile kept(disk.Path() + QStringLiteral("/P0999999.txt"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write(util::StringEncryptORDecrypt("KEPT\r\n", util::eEncrypt));
    }
    disk.Fill();
    struct Case {
        Road road;
        bool fullDisk;  // else the failing-write seam
    };
    for (const Case& c : {Case{Road::Retrieve, true}, Case{Road::Pdf, true}, Case{Road::Retrieve, false}}) {
        const QString name = QStringLiteral("%1 on %2").arg(QLatin1String(RoadName(c.road)),
                                                            c.fullDisk ? QStringLiteral("a full disk") : QStringLiteral("a failing write"));
        SCOPED_TRACE(name.toStdString());
        const QString folder = c.fullDisk ? disk.Path() + QStringLiteral("/") : ownFolder;
        hostlink::HostLink().gPrintFileFolder = folder;
        if (!c.fullDisk)
            rt::SetAtomicWriteFailureForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
        testsupport::AfterDrill after;
        after.printFolder = folder;
        after.before = testsupport::SnapshotFolder(folder);
        after.hostText = [this](const QString& file) { return HostText(file); };
        told_.clear();
        const QStringList statusBefore = StatusTexts();
        const QString pdfTarget = disk.Path() + QStringLiteral("/drill.pdf");
        RunRoad(frm, c.road, pdfTarget);
        EXPECT_TRUE(PumpUntil([&] { return EndsOfRun() > 0 || (Idle() && !output::RunActive()); }, kChainMs));
        rt::SetAtomicWriteFailureForTesting({});
        after.told = Told(statusBefore);
        after.mustTell = true;
        after.closeDowns = EndsOfRun();
        testsupport::ExpectNothingLost(after, name);
        EXPECT_FALSE(QFile::exists(pdfTarget)) << "a PDF cut short by the full disk";
        for (int slot = 1; slot <= 9; ++slot)
            if (viewer::frmView* v = viewer::ViewerOfSlot(slot))
                v->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    hostlink::HostLink().gPrintFileFolder = ownFolder;
}

// A printer that fails in the middle of a job: the user is told, and the report is neither
// deleted nor marked printed on the host; its local copy stays as it was.
TEST_F(HostFaultDrills, APrinterFailingMidJobDeletesAndMarksNothing)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    if (const QString why = testsupport::CupsdProcess::Unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString queue = QStringLiteral("drill_queue");
    testsupport::CupsdProcess cups({queue}, queue);
    ASSERT_TRUE(cups.Started()) << cups.Error().toStdString();
    printing::SetSpoolerForTesting(nullptr);
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();

    // The report's local copy first, as the user would have it before printing.
    auto* grid = testsupport::FindControl<controls::ZRVDataGrid>(frm, QStringLiteral("qdegItems(0)"));
    const int row = FreshRow(grid);
    ASSERT_GT(row, 0);
    grid->SetCurrentCell(row, 1);
    Trigger(frm, "mnuOptions(2)");
    ASSERT_NE(apptest::ArrivedInSlotOne(kChainMs), nullptr);
    const QByteArray number = grid->CellValue(row, browser::kColFileNum).trimmed();
    for (int slot = 1; slot <= 9; ++slot)
        if (viewer::frmView* v = viewer::ViewerOfSlot(slot))
            v->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(cups.FailJobs(queue, 100));
    QTimer jobFiles;
    AnswerJobFileQuestions(jobFiles);

    // Deleted after printing, or marked printed: neither may follow a failed print.
    for (const char* deleteAfter : {"Yes", "No"}) {
        SCOPED_TRACE(deleteAfter);
        testsupport::AfterDrill after;
        after.printFolder = hostlink::HostLink().gPrintFileFolder;
        after.before = testsupport::SnapshotFolder(after.printFolder);
        after.hostText = [this](const QString& file) { return HostText(file); };
        told_.clear();
        const QStringList statusBefore = StatusTexts();
        const size_t logBefore = district_->Host().Log().size();
        grid->SetCurrentCell(row, 1);
        ASSERT_EQ(grid->CellValue(row, browser::kColFileNum).trimmed(), number);
        // The dialog is modal: it is driven from inside its own loop.
        bool printed = false;
        QTimer::singleShot(0, frm, [&] {
            for (controls::Form* form : controls::LoadedForms())
                if (auto* dialog = qobject_cast<printing::frmPrint*>(form)) {
                    controls::ZRVDropList* printers = dialog->ZRVDropList1(0);
                    for (int i = 1; i <= printers->ListCount(); ++i)
                        if (printers->List(i) == queue)
                            printers->SetListIndex(i);
                    dialog->ZRVDLFormat()->SetListIndex(2);
                    ASSERT_EQ(dialog->ZRVDLFormat()->Text(), QLatin1String(output::kRawEntry));
                    controls::ZRVDropList* del = dialog->ZRVDropList1(8);
                    for (int i = 1; i <= del->ListCount(); ++i)
                        if (del->List(i) == QLatin1String(deleteAfter))
                            del->SetListIndex(i);
                    printed = true;
                    dialog->mnuPrint()->trigger();
                }
        });
        Trigger(frm, "mnuOptions(4)");
        EXPECT_TRUE(PumpUntil([&] { return printed && Idle() && !output::RunActive(); }, kChainMs));
        ASSERT_TRUE(printed) << "no print dialog";
        after.told = Told(statusBefore);
        after.mustTell = true;
        after.closeDowns = EndsOfRun();
        testsupport::ExpectNothingLost(after, QStringLiteral("a printer failing mid-job"));
        EXPECT_TRUE(after.told.filter(QStringLiteral("Error sending file to printer.")).size() == 1)
            << after.told.join('\n').toStdString();
        // The print run may have fetched the report again; it deleted or marked nothing.
        const auto log = district_->Host().Log();
        for (size_t i = logBefore; i < log.size(); ++i) {
            if (apptest::IsRequest(log[i])) {
                EXPECT_FALSE(apptest::Code(log[i]).startsWith(QLatin1String("05/"))) << apptest::Code(log[i]).toStdString();
            }
        }
        EXPECT_TRUE(cups.Jobs(queue).isEmpty());
        EXPECT_TRUE(cups.MendJobs(queue) && cups.FailJobs(queue, 100));
    }
}

// The designer's copy of a report, the download file a hand-off writes, cannot be written
// whole: on a full disk, and through the failing-append seam once the copy has begun. The
// user is told, no part of the copy stays behind, and the report's local copy is as it was.
TEST_F(HostFaultDrills, ADownloadFileThatCannotBeWrittenLeavesNoPartBehind)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::SmallDisk disk;
    ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
    app::frmMain* frm = Start();
    ASSERT_NE(frm, nullptr) << district_->Codes().join(' ').toStdString();
    const QString ownFolder = hostlink::HostLink().gPrintFileFolder;

    // The report's local copy first: the hand-off starts from it.
    auto* grid = testsupport::FindControl<controls::ZRVDataGrid>(frm, QStringLiteral("qdegItems(0)"));
    const int row = FreshRow(grid);
    ASSERT_GT(row, 0);
    grid->SetCurrentCell(row, 1);
    Trigger(frm, "mnuOptions(2)");
    ASSERT_NE(apptest::ArrivedInSlotOne(kChainMs), nullptr);
    for (int slot = 1; slot <= 9; ++slot)
        if (viewer::frmView* v = viewer::ViewerOfSlot(slot))
            v->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString copyName = hostfiles::Get_File_Name(QStringLiteral("P0") + QString::fromLatin1(grid->CellValue(row, browser::kColFileNum).trimmed())) +
                             QStringLiteral(".txt");
    ASSERT_TRUE(QFile::exists(ownFolder + copyName)) << copyName.toStdString();
    if (disk.Mounted()) {
        ASSERT_TRUE(QFile::copy(ownFolder + copyName, disk.Path() + QStringLiteral("/") + copyName));
        disk.Fill();
    } else {
        std::cout << "the full-disk case is left out: cannot mount a small file system here: "
                  << disk.Why().toStdString() << std::endl;
    }

    QTimer jobFiles;
    AnswerJobFileQuestions(jobFiles);
    for (const bool fullDisk : {true, false}) {
        if (fullDisk && !disk.Mounted())
            continue;
        const QString name = fullDisk ? QStringLiteral("a download file on a full disk")
                                      : QStringLiteral("a download file whose writes fail");
        SCOPED_TRACE(name.toStdString());
        const QString folder = fullDisk ? disk.Path() + QStringLiteral("/") : ownFolder;
        hostlink::HostLink().gPrintFileFolder = folder;
        // The copy is made; what is written into it after that fails.
        if (!fullDisk)
            rt::SetAppendFailureForTesting([made = false](const QString& path) mutable {
                if (!QFileInfo(path).fileName().startsWith(QLatin1String("Designer_")) || !std::exchange(made, true))
                    return QString();
                return QStringLiteral("No space left on device");
            });
        testsupport::AfterDrill after;
        after.printFolder = folder;
        after.before = testsupport::SnapshotFolder(folder);
        after.hostText = [this](const QString& file) { return HostText(file); };
        told_.clear();
        const QStringList statusBefore = StatusTexts();
        grid->SetCurrentCell(row, 1);
        Trigger(frm, "mnuOptions(6)");
        EXPECT_TRUE(PumpUntil([&] { return Idle() && !output::RunActive() && !told_.isEmpty(); }, kChainMs));
        rt::SetAppendFailureForTesting({});
        after.told = Told(statusBefore);
        after.mustTell = true;
        after.closeDowns = EndsOfRun();
        testsupport::ExpectNothingLost(after, name);
        EXPECT_TRUE(told_.contains(QStringLiteral("The file has not been downloaded to your local machine."))) << told_.join('\n').toStdString();
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Designer_*")}, QDir::Files), QStringList());
    }
    hostlink::HostLink().gPrintFileFolder = ownFolder;
}

}  // namespace

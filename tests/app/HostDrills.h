#pragma once
// The fault drills' fixture: the demo district's stand-ins and the program started on them as
// the demo starts it, the roads a person takes through the main window, and one run of drills
// that each change the host's faults, take a road and check with ExpectNothingLost.

#include "AfterDrill.h"
#include "DemoRun.h"
#include "SecretScan.h"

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
#include "output/frmOrder.h"
#include "pdf/frmDownloadPDF.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "platform/shell/MsgBox.h"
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
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <optional>


namespace apptest {

// A PDF run and a print run fetch the chosen files with the content request, then hand them
// on: to the text-to-PDF window, to the printer.
enum class Road { Retrieve, Pdf, List, PdfRun, PrintRun };

inline const char* RoadName(Road road)
{
    switch (road) {
    case Road::Retrieve: return "retrieve";
    case Road::Pdf: return "PDF download";
    case Road::List: return "list";
    case Road::PdfRun: return "PDF run";
    case Road::PrintRun: return "print run";
    }
    return "";
}

// The host's command that each road starts with.
inline QByteArray RoadCommand(Road road)
{
    switch (road) {
    case Road::Retrieve: return "05";
    case Road::Pdf: return "15";
    case Road::List: return "04";
    case Road::PdfRun:
    case Road::PrintRun: return "09";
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
    // The fault hits only this request of the road's command (0: every one).
    int occurrence = 0;
};

class HostDrillTest : public DemoRunTest {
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
        // And the output's windows: the question about the other files of a chosen file's
        // job with its OK, the order of the files to combine as it stands.
        QObject::connect(&outputQuestions_, &QTimer::timeout, [this] {
            if (auto* question = qobject_cast<printing::frmPrintOptions*>(
                    controls::FindLoadedForm(QStringLiteral("frmPrintOptions"))); question && question->isVisible())
                question->cmdOK_Click();
            if (auto* order = qobject_cast<output::frmOrder*>(controls::FindLoadedForm(QStringLiteral("frmOrder")));
                order && order->isVisible())
                order->mnuProcess_Click();
            // The text-to-PDF window opens modal: seen, then closed.
            if (controls::Form* converter = controls::FindLoadedForm(QStringLiteral("frmText2PDF"));
                converter && converter->isVisible()) {
                converterShown_ = true;
                converter->Unload();
            }
        });
        outputQuestions_.start(20);
    }
    void TearDown() override
    {
        outputQuestions_.stop();
        DemoRunTest::TearDown();
        testsupport::UseScriptedMsgBoxes();
        rt::SetAppPathForTesting(savedProgramPath_);
        // Once the program has closed down after the drills, nothing it wrote holds a secret
        // of the run, and the host was sent no key string or sentinel.
        if (!district_ || !district_->Started())
            return;
        EXPECT_EQ(testsupport::FindSecrets(qEnvironmentVariable("APPDATA"), apptest::ClientSecrets()), QStringList());
        EXPECT_EQ(testsupport::FindSecrets(district_->Host().LogPath(), apptest::HostSecrets()), QStringList());
    }

    QStringList BoxesShown() const override { return told_; }

    bool StartDistrict()
    {
        testsupport::HostdProcess::Options options = Reports(600);
        options.users = districtUsers_;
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
        SettleReleased();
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
    // A drill begins: the after-drill check gets the folder as it is now and the host's
    // texts; the boxes and status texts shown so far are forgotten.
    testsupport::AfterDrill BeginDrill(const QString& folder)
    {
        testsupport::AfterDrill after;
        after.printFolder = folder;
        after.before = testsupport::SnapshotFolder(folder);
        after.hostText = [this](const QString& file) { return HostText(file); };
        told_.clear();
        statusBefore_ = StatusTexts();
        return after;
    }
    // The boxes shown since the drill began and the status texts that are new since then.
    QStringList Told() const
    {
        QStringList told = told_;
        for (const QString& text : StatusTexts())
            if (!statusBefore_.contains(text))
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
            // Cut or padded as the host serves them; a width up to 134 keeps its trailing blanks.
            const auto served = [&](const QByteArray& line) {
                return servedWidth_ > 0 ? line.left(servedWidth_).leftJustified(servedWidth_, ' ') : line;
            };
            received.Add(served(" P0" + number + "." + hostd::Get(r, hostd::report::Group).trimmed()));
            received.Add(served(" " + hostd::Get(r, hostd::report::Program) + " " + hostd::Get(r, hostd::report::ReportTitle)));
            for (qint64 i = 0; i < content->Count(); ++i)
                received.Add(served(content->Line(i)));
            hostlink::ConverterState state;
            hostlink::ConverterContext ctx;
            ctx.nebu = true;
            hostlink::RunConversionPass(received, converted, state, ctx, true);
            return converted.ToString();
        }
        return std::nullopt;
    }

    // A report row of the grid whose file the host can send and that has no local copy yet.
    int FreshRow(controls::ZRVDataGrid* grid, bool withPdf = false, bool ready = false)
    {
        for (int row = 1; row < grid->RowTotal(); ++row) {
            const QByteArray number = grid->CellValue(row, browser::kColFileNum).trimmed();
            if (number.isEmpty() || used_.contains(number) || grid->CellValue(row, browser::kColPFile) != "Exists" ||
                (withPdf && grid->CellValue(row, browser::kColPdf) != "Yes") ||
                (ready && grid->CellValue(row, browser::kColReady) != "Y"))
                continue;
            used_ << number;
            return row;
        }
        return 0;
    }

    // A fresh report retrieved into a viewer, as the user would have its local copy before
    // printing or handing it on, and the viewers closed again; 0 when none arrived.
    int RetrieveAndClose(app::frmMain* frm, controls::ZRVDataGrid* grid)
    {
        const int row = FreshRow(grid);
        if (row <= 0)
            return 0;
        grid->SetCurrentCell(row, 1);
        Trigger(frm, "mnuOptions(2)");
        if (!apptest::ArrivedInSlotOne(kChainMs))
            return 0;
        UnloadOutputWindows();
        return row;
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
        case Road::PdfRun:
        case Road::PrintRun: {
            // Two files chosen, none else; the first one current.
            for (int row = 1; row < grid->RowTotal(); ++row)
                grid->SetCellValue(row, browser::kColSlct, "N");
            const int first = FreshRow(grid, false, true), second = FreshRow(grid, false, true);
            ASSERT_GT(second, 0);
            for (int row : {first, second})
                grid->SetCellValue(row, browser::kColSlct, "Y");
            grid->SetCurrentCell(first, 1);
            Trigger(frm, road == Road::PdfRun ? "mnuOptions(7)" : "mnuOptions(4)");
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
            testsupport::AfterDrill after = BeginDrill(hostlink::HostLink().gPrintFileFolder);
            converterShown_ = false;
            servedWidth_ = QByteArray(d.act) == "odd_width" ? QByteArray(d.value).toInt() : 0;
            const int shutdownsBefore = district_->ShutdownRequests();
            const qsizetype logBefore = qsizetype(district_->Host().Log().size());
            // A later occurrence counts the requests that start a transfer.
            const QByteArray start = d.occurrence > 0 ? R"(", "option": "01)" : "";
            ASSERT_TRUE(district_->Host().SetFaults(QByteArray(R"([{"cmd": ")") + RoadCommand(d.road) + start +
                                                    R"(", "act": ")" + d.act + R"(", "value": ")" + d.value +
                                                    R"(", "occurrence": )" + QByteArray::number(d.occurrence) + "}]"));

            // A host that stops answering is waited for on the test clock, moved on by the
            // connection wait time once the request the fault hits has reached the host (the
            // ones before it are answered, in real time). A lost link ends the program, whose
            // own waits then pass on the test clock too; while the host is still to answer,
            // the clock stands.
            std::optional<rt::ScopedTestClock> clock;
            if (d.stalls || d.ends)
                clock.emplace();
            if (d.stalls)
                (*clock)->SetAdvanceOnPump(false);
            QTimer stall;
            if (d.stalls) {
                const QString hit = QString::fromLatin1(RoadCommand(d.road)) + (d.occurrence > 0 ? "/01" : "");
                QObject::connect(&stall, &QTimer::timeout, [&, hit] {
                    if (Idle())
                        return;
                    const auto log = district_->Host().Log();
                    int asked = 0;
                    for (qsizetype i = logBefore; i < qsizetype(log.size()); ++i)
                        if (IsRequest(log[size_t(i)]) && Code(log[size_t(i)]).startsWith(hit))
                            ++asked;
                    if (asked >= std::max(1, d.occurrence))
                        (*clock)->Advance(31 * 1000);
                });
                stall.start(100);
            }
            const QString pdfTarget = pdfs.filePath(QStringLiteral("drill.pdf"));
            QFile::remove(pdfTarget);
            RunRoad(frm, d.road, pdfTarget);
            // The road has ended once the program is idle again and what the drill checks has
            // come: the text-to-PDF window of a run that must open it, the telling of a failure
            // (which may follow the reply that ended the run).
            const bool wantsConverter = d.road == Road::PdfRun && !d.ends && !d.fails;
            const bool settled = PumpUntil(
                [&] {
                    return EndsOfRun() > 0 || (Idle() && !output::RunActive() && (!wantsConverter || converterShown_) &&
                                               (!d.fails || !Told().isEmpty()));
                },
                kChainMs);
            stall.stop();
            EXPECT_TRUE(settled) << "the road did not end";
            district_->Host().SetFaults({});
            // The converter's plain copy of the combined files goes with the program's close.
            if (d.road == Road::PdfRun)
                for (const QString& name : QDir(after.printFolder).entryList({QStringLiteral("CF*.txt")}, QDir::Files))
                    if (!after.before.count(name))
                        QFile::remove(after.printFolder + name);
            after.told = Told();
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
            // The converter opens on whole files only.
            if (d.road == Road::PdfRun && !d.ends) {
                EXPECT_EQ(converterShown_, !d.fails) << "the text-to-PDF window; the history:\n"
                                                     << HistoryHead(frm, 40).toStdString();
            }
            UnloadOutputWindows();
            if (d.ends) {
                PumpUntil([] { return !app::mainwindow::Loaded(); }, kChainMs);
                frm = nullptr;
            }
        }
    }

    // The newest lines of the main window's history, for a failure's message.
    static QString HistoryHead(app::frmMain* frm, int lines)
    {
        const auto* history = testsupport::FindControl<QPlainTextEdit>(frm, QStringLiteral("txtHistory"));
        return history ? history->toPlainText().section(QLatin1Char('\n'), 0, lines - 1) : QString();
    }

    // Closes the viewers a road left open.
    static void UnloadOutputWindows()
    {
        for (int slot = 1; slot <= 9; ++slot)
            if (viewer::frmView* v = viewer::ViewerOfSlot(slot))
                v->Unload();
        testsupport::SettleDeferredDeletes();
    }

    QTemporaryDir programFolder_;
    QString savedProgramPath_;
    std::optional<hostd::DataFolder> data_;
    QStringList statusBefore_;
    QTimer outputQuestions_;
    bool converterShown_ = false;
    // The width the host cuts or pads its lines to in this drill (0: their own).
    int servedWidth_ = 0;
    // The district's host users; the generator gives private printer profiles to the first eight.
    int districtUsers_ = 10;
    QStringList told_;
    QList<QByteArray> used_;
};

}  // namespace apptest

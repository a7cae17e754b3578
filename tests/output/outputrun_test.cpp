// The output runs against fakes of the main window and its neighbours: which files a print
// run prints and which of them go on to be marked printed, the combined file and its order,
// the hand-off copies, and the refusals.

#include "BrowserTestSupport.h"
#include "FakeHost.h"
#include "FileSizeLimit.h"
#include "HostFilesTestSupport.h"
#include "RecordingPorts.h"
#include "TakenNames.h"

#include "errortrap/DavuZedi.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "output/OutputInternal.h"
#include "output/OutputRun.h"
#include "output/OutputState.h"
#include "platform/printing/Printer.h"
#include "platform/printing/Spooler.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Paths.h"
#include "platform/shell/MsgBox.h"
#include "printing/PrintState.h"
#include "util/Cipher.h"
#include "util/FileUtils.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

namespace {

using browsertest::ListOf;
using browsertest::Report;

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

using outputtest::DesignerFake;
using outputtest::PdfFake;

// Two report files with scrambled local copies, both selected, ready and present on the
// host; drawn printing on a recording printer named "Queue1".
class OutputRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        h_.reset();  // a case of a table starts afresh
        unloads_ = clears_ = errorWindows_ = 0;
        h_ = std::make_unique<hostfilestest::Harness>();
        output::ResetOutputForTesting();
        printing::ResetPrintStateForTesting();
        hostlink::HostLinkState& g = hostlink::HostLink();
        g.gPrintFileFolder = dir_.path() + "/";
        g.gShownPrintFiles = ListOf({Report({.file = "000101", .job = "J00001"}), Report({.file = "000102", .job = "J00002"})});
        g.gPrintFiles = g.gShownPrintFiles;
        controls::ZRVDataGrid& grid = h_->w->Fill(0);
        for (int row = 1; row <= 2; ++row) {
            grid.SetCellText(row, 3, "Y");
            grid.SetCellText(row, 4, "Y");
            grid.SetCellText(row, 17, "Exists");
        }
        texts_ = {"FIRST REPORT LINE ONE\r\nfirst report line two\r\n", "SECOND REPORT LINE ONE\r\nsecond report line two\r\n"};
        for (int i = 0; i < 2; ++i)
            Write(Copy(i), util::StringEncryptORDecrypt(texts_[i], util::eEncrypt));

        sink_ = std::make_shared<printing::RecordingSink>();
        sink_->SetPrinters({"Queue1"}, "Queue1");
        printing::CurrentPrinter().SetSinkForTesting(sink_);
        printing::PrintSettings& p = printing::Print().Settings;
        p.Printer = "Queue1";
        p.FormatIndex = printing::kFormatNone;
        p.FormatText = "** No format file selected **";
        p.Copies = "1";

        output::OutputHooks& hooks = output::State().hooks;
        hooks.unloadPrintDialog = [this] { ++unloads_; };
        hooks.showPrintDialog = [] {};
        hooks.clearSelection = [this] { ++clears_; };
        hostlink::InstallPdf(std::make_unique<PdfFake>(&converted_));
        hostlink::InstallDesigner(std::make_unique<DesignerFake>(&designed_));
        // A link to a host that takes the requests and answers none within the test: marking a
        // file printed goes to it and stands until it answers. (Without a link the mark would
        // be an error for the error window; a request that cannot go counts as refused.)
        host_ = std::make_unique<sockettest::FakeHost>();
        auto link = std::make_unique<hostlink::CSocketPVRT>();
        link->Let_Server(QStringLiteral("127.0.0.1"));
        link->Let_Port(host_->PortText());
        link->MakeConnection();
        hostlink::InstallSocketPVRT(std::move(link));
        ASSERT_TRUE(sockettest::PumpUntil([&] { return host_->Accepted() == 1; }));
        errortrap::ResetForTesting();
        errortrap::SetErrorDialogHandler([this] {
            ++errorWindows_;
            return int16_t(errortrap::ACTION_NONE);
        });
    }
    void TearDown() override
    {
        EXPECT_EQ(errorWindows_, 0) << errortrap::DavuZedi().fsLastError.Procedure.toStdString();
        errortrap::SetErrorDialogHandler({});
        hostlink::ReleaseSocketPVRT();
        testsupport::SettleDeferredDeletes();
        host_.reset();
        output::ResetOutputForTesting();
        printing::ResetPrintStateForTesting();
        h_.reset();
        testsupport::UseScriptedMsgBoxes();  // the harness left real message boxes behind
    }
    QString Copy(int i) const
    {
        return dir_.path() + "/" + hostfiles::Get_File_Name(i == 0 ? "P0000101" : "P0000102") + ".txt";
    }
    QByteArray Printed(int i) const { return hostlink::HostLink().gShownPrintFiles[size_t(i + 1)].Printed(); }
    // A PDF run of the selected files that asks the host for each of them (the host never
    // answers here); its number, 0 when it did not start.
    uint64_t StartPdfRunOnTheHost()
    {
        output::InstallOutputPort();
        h_->w->useLocalCopy = 2;
        output::State().glngOutputFilesMode = 3;
        output::ProcessPDFFiles(true);
        return output::RunActive() ? output::State().lngRun : 0;
    }
    bool HistoryHas(const QString& part) const
    {
        for (const QString& line : h_->history)
            if (line.contains(part))
                return true;
        return false;
    }

    QTemporaryDir dir_;
    std::unique_ptr<sockettest::FakeHost> host_;
    std::unique_ptr<hostfilestest::Harness> h_;
    std::shared_ptr<printing::RecordingSink> sink_;
    QList<QByteArray> texts_;
    int unloads_ = 0;
    int clears_ = 0;
    int errorWindows_ = 0;
    QStringList converted_;
    QStringList designed_;
};

TEST_F(OutputRunTest, APrintRunOfLocalCopiesPrintsEachCopyAndMarksOnlyWholeFiles)
{
    struct Case {
        const char* what;
        const char* copies;
        const char* printer;
        bool failEnd;       // the printer fails the first document's end
        int documents;      // ended documents
        const char* marks;  // printed flag of each file afterwards
        int boxes;
        const char* firstText = nullptr;  // the first file's text, when not the usual one
    } cases[] = {
        {"one copy each", "1", "Queue1", false, 2, "YY", 0},
        {"three copies each: three documents per file", "3", "Queue1", false, 6, "YY", 0},
        {"a printer by another name", "1", "Queue", false, 0, "NN", 1},
        {"no printer chosen", "1", "", false, 0, "NN", 1},
        {"the first file's copy fails at its end", "1", "Queue1", true, 1, "NY", 1},
        {"a file of form feeds only has no page to print", "2", "Queue1", false, 2, "NY", 0, "\f\r\n\f\r\n\f\r\n\f\r\n\f\r\n\f\r\n\f\r\n\f\r\n\f\r\n\f\r\n\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.firstText)
            Write(Copy(0), util::StringEncryptORDecrypt(c.firstText, util::eEncrypt));
        printing::Print().Settings.Copies = c.copies;
        printing::Print().Settings.Printer = c.printer;
        printing::Print().Settings.DeleteAfterPrint = "No";
        if (c.failEnd)
            sink_->FailNext(printing::RecordingSink::Step::EndDoc);
        output::ProcessPrintFiles(true);
        EXPECT_EQ(sink_->Ended().size(), c.documents);
        EXPECT_EQ(Printed(0) + Printed(1), QByteArray(c.marks));
        EXPECT_EQ(h_->boxes.size(), c.boxes) << h_->boxes.join("\n").toStdString();
        EXPECT_FALSE(output::RunActive());
        EXPECT_EQ(unloads_, 1);
        EXPECT_EQ(clears_, 1);
        EXPECT_TRUE(HistoryHas("Start printing file(s)..."));
        EXPECT_EQ(HistoryHas("Not printed whole"), QByteArray(c.marks) != "YY");
        // Said once, on the status line and in the history, with the file's name.
        const QString noPage = "No page to print, nothing printed: " + Copy(0);
        EXPECT_EQ(h_->w->messages.count(noPage), c.firstText ? 1 : 0) << h_->w->messages.join("\n").toStdString();
        EXPECT_EQ(h_->history.count(noPage), c.firstText ? 1 : 0);
        // Each copy was unscrambled in memory; the copies on disk stay scrambled.
        if (c.documents > 0) {
            // After the line holding one blank that opens each document.
            EXPECT_EQ(sink_->Ended().back().lines.join("\r\n").toLatin1() + "\r\n", " \r\n" + texts_[1]);
        }
        EXPECT_TRUE(Read(Copy(0)).startsWith(util::kCipherMarker));
        TearDown();
    }
}

// A local copy gone between the run finding it and its printing is no silent skip: the print
// says it cannot open it, the file is neither deleted nor marked printed, and the next prints.
TEST_F(OutputRunTest, ACopyGoneBeforeItPrintsIsToldAndMarksNothing)
{
    printing::Print().Settings.DeleteAfterPrint = "No";
    output::State().glngOutputFilesMode = 3;
    ASSERT_TRUE(QFile::remove(Copy(0)));
    output::PrintSelectedFiles();
    EXPECT_EQ(h_->boxes, QStringList({"Print the file|Unable to open print file"}));
    EXPECT_EQ(sink_->Ended().size(), 1);
    EXPECT_EQ(Printed(0) + Printed(1), QByteArray("NY"));
    EXPECT_TRUE(HistoryHas("Not printed whole, neither deleted nor marked printed: P0000101"));
    EXPECT_FALSE(HistoryHas("missing"));
}

// Each failure of an output run is told once, where it is met, with its reason: one box or
// one line. No later step tells it again, neither once for each file nor by a second road for
// a file already named. The run's record of a file kept from the host is no telling.
TEST_F(OutputRunTest, EachFailureOfAnOutputRunIsToldOnceWithItsReason)
{
    enum class Road { Print, Download, CombinedPdf, Word };
    struct Case {
        const char* what;
        Road road;
        std::function<void()> arrange;
        QString told;       // the one box ("title|prompt") or line; the start of it
        bool looked;        // the run looked for a file: it started
        int unloads;        // of the print dialog
        int documents;      // ended on the printer
        const char* marks;  // printed flag of each report file afterwards
    };
    const QString copies = QStringLiteral("Print the file|The number of copies must be from 1 to 99.");
    const QString missing = "Local copy missing, skipped: " + Copy(0);
    // Both copies listed on the local-copies tab, selected; the first is gone.
    const auto localCopiesTab = [this] {
        browser::Browser().gLocalTQPLFiles = {QString(), QFileInfo(Copy(0)).fileName(), QFileInfo(Copy(1)).fileName()};
        controls::ZRVDataGrid& grid = h_->w->Fill(2);
        for (int row = 1; row <= 2; ++row)
            grid.SetCellText(row, 3, "Y");
        ASSERT_TRUE(QFile::remove(Copy(0)));
        h_->w->tab = 2;  // the copies' names are those of the report tab
        output::State().hooks.orderEntries = [](const QStringList& entries) { return entries; };
    };
    const Case cases[] = {
        {"copies blank: refused before a file is looked for", Road::Print,
         [] { printing::Print().Settings.Copies = ""; }, copies, false, 0, 0, "NN"},
        {"copies 0", Road::Print, [] { printing::Print().Settings.Copies = "0"; }, copies, false, 0, 0, "NN"},
        {"copies 100", Road::Print, [] { printing::Print().Settings.Copies = "100"; }, copies, false, 0, 0, "NN"},
        {"the printer gone: told at the first file, no other tried", Road::Print,
         [] { printing::Print().Settings.Printer = "Queue"; }, rt::App().Title + "|Printer error", true, 1, 0, "NN"},
        {"a raw print to a queue the spooler does not know", Road::Print,
         [] {
             auto spooler = std::make_shared<printing::RecordingSpooler>();
             spooler->SetPrinters({"Other"});
             printing::SetSpoolerForTesting(spooler);
             printing::Print().Settings.FormatIndex = printing::kFormatRaw;
             printing::Print().Settings.FormatText = "** No format file and bypass Windows printing (RAW) **";
         },
         rt::App().Title + "|The Printer Name you typed wasn't recognized.", true, 1, 0, "NN"},
        {"a failing copy ends its file's copies", Road::Print,
         [this] {
             h_->w->grids(0)->SetCellText(2, 3, "N");
             printing::Print().Settings.Copies = "3";
             sink_->FailNext(printing::RecordingSink::Step::EndDoc, 3);
         },
         "Print file Error|Error sending file to printer. (PrintRTFText)", true, 1, 0, "NN"},
        {"a missing copy on the local-copies print batch is not printed", Road::Print, localCopiesTab, missing, true, 1,
         1, "NN"},
        {"a missing copy on the local-copies download is not named again", Road::Download, localCopiesTab, missing, true,
         0, 0, "NN"},
        {"a copy that is there but cannot be opened, in a combined PDF", Road::CombinedPdf,
         [this] {
             QFile::remove(Copy(0));
             QDir().mkpath(Copy(0));
             output::State().hooks.orderEntries = [](const QStringList& entries) { return entries; };
             h_->answers = {shell::ResultYes};  // one combined PDF
         },
         "Local copy could not be opened, skipped: " + Copy(0) + ": ", true, 0, 0, "NY"},
        {"no free name for the word processor's copy", Road::Word,
         [this] { testsupport::TakeEveryName(dir_.path() + "/", "Word", ".txt"); },
         "Output file|No free name is left for a new Word.txt file in the print-file folder.", false, 0, 0, "NN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        converted_.clear();
        designed_.clear();
        printing::Print().Settings.DeleteAfterPrint = "No";
        c.arrange();
        h_->status.clear();  // what setting up the grids said
        switch (c.road) {
        case Road::Print: output::ProcessPrintFiles(true); break;
        case Road::Download:
            hostlink::HostLink().gOutputMode = 2;
            output::ProcessDownLoadFiles(true);
            break;
        case Road::CombinedPdf:
            hostlink::HostLink().gOutputMode = 1;
            output::State().glngOutputFilesMode = 3;
            output::ProcessPDFFiles(true);
            break;
        case Road::Word: output::SendFileToo(2, -1); break;
        }
        printing::SetSpoolerForTesting(nullptr);
        // Questions and progress are no telling.
        QStringList told = h_->status;
        for (const QString& box : h_->boxes)
            if (!box.endsWith(QLatin1Char('?')))
                told << box;
        for (const QString& line : h_->history + h_->w->messages) {
            bool progress = false;
            for (const char* p : {"Open file:", "Start ", "Printing file: ", "Adding file: ", "Output file: ",
                                  "Now Printing page:", "Not printed whole, "})
                progress = progress || line.startsWith(QLatin1String(p));
            if (!progress)
                told << line;
        }
        EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
        EXPECT_TRUE(!told.isEmpty() && told[0].startsWith(c.told)) << told.join("\n").toStdString();
        EXPECT_EQ(HistoryHas("Open file:"), c.looked);
        EXPECT_EQ(unloads_, c.unloads);
        EXPECT_EQ(sink_->Ended().size(), c.documents);
        EXPECT_EQ(Printed(0) + Printed(1), QByteArray(c.marks));
        EXPECT_FALSE(output::RunActive());
        // What the combined outputs got holds the second file alone.
        for (const QString& path : converted_ + designed_)
            EXPECT_EQ(Read(path), texts_[1]);
        EXPECT_EQ(converted_.size() + designed_.size(), c.road == Road::Download || c.road == Road::CombinedPdf ? 1 : 0);
        h_->w->tab = 0;
        if (QFileInfo(Copy(0)).isDir())
            QDir().rmdir(Copy(0));
        TearDown();
    }
}

TEST_F(OutputRunTest, TheDialogsMarginsPlaceEachDrawnCopyAndAreUndoneAfterIt)
{
    struct Case {
        const char* top;
        const char* left;
        double topTwips;
        double leftTwips;
    } cases[] = {
        {".5", "1.0", 720, 1440},
        {".12", ".125", 172.8, 180},
        {"", "none", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.top) + " / " + c.left);
        SetUp();
        printing::CurrentPrinter().SetMarginTop(15);
        printing::CurrentPrinter().SetMarginLeft(25);
        printing::Print().Settings.MarginTop = c.top;
        printing::Print().Settings.MarginLeft = c.left;
        printing::Print().Settings.Copies = "2";
        output::ProcessPrintFiles(true);
        EXPECT_EQ(sink_->Ended().size(), 4);
        for (const printing::RecordingSink::Document& doc : sink_->Ended()) {
            EXPECT_NEAR(doc.marginTop, c.topTwips, 1e-9);
            EXPECT_NEAR(doc.marginLeft, c.leftTwips, 1e-9);
        }
        EXPECT_EQ(printing::CurrentPrinter().MarginTop(), 15);
        EXPECT_EQ(printing::CurrentPrinter().MarginLeft(), 25);
        printing::CurrentPrinter().SetMarginTop(0);
        printing::CurrentPrinter().SetMarginLeft(0);
        TearDown();
    }
}

// Each page that ends in a form feed is named once in the history, drawn or raw; a copy
// whose format file has not arrived is drawn once, by the raw print, and its file is
// marked printed as a drawn one is.
TEST_F(OutputRunTest, EachPrintedPageGoesIntoTheHistoryOnce)
{
    struct Case {
        const char* what;
        int format;
        const char* formatText;
        int drawn;  // drawn documents; the rest of the four are raw
    } cases[] = {
        {"drawn", printing::kFormatNone, "** No format file selected **", 4},
        {"raw", printing::kFormatRaw, "** No format file and bypass Windows printing (RAW) **", 0},
        {"a format file not yet arrived", printing::kFixedFormatEntries + 1, "INVOICE", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto spooler = std::make_shared<printing::RecordingSpooler>();
        spooler->SetPrinters({"Queue1"});
        printing::SetSpoolerForTesting(spooler);
        Write(Copy(0), util::StringEncryptORDecrypt("PAGE 1\r\na\fb\fc\r\n", util::eEncrypt));
        printing::Print().Settings.FormatIndex = c.format;
        printing::Print().Settings.FormatText = c.formatText;
        printing::Print().Settings.Copies = "2";
        printing::Print().Settings.DeleteAfterPrint = "No";
        printing::gbooFormatFileReceived() = false;
        output::ProcessPrintFiles(true);
        EXPECT_EQ(sink_->Ended().size(), c.drawn);
        EXPECT_EQ(spooler->Documents().size(), 4 - c.drawn);
        EXPECT_EQ(h_->history.filter("Now Printing page:"),
                  QStringList({"Now Printing page: 1", "Now Printing page: 2", "Now Printing page: 1",
                               "Now Printing page: 2"}));
        EXPECT_EQ(Printed(0) + Printed(1), QByteArray("YY"));
        EXPECT_FALSE(HistoryHas("Not printed whole"));
        printing::SetSpoolerForTesting(nullptr);
        TearDown();
    }
}

TEST_F(OutputRunTest, AskUsesTheLocalCopyOnlyWhenTheUserSaysYes)
{
    h_->w->useLocalCopy = 1;
    h_->answers = {shell::ResultYes, shell::ResultYes};
    output::ProcessPrintFiles(true);
    EXPECT_EQ(h_->boxes.count("Found local copy of requested file|Use local copy of file?"), 2);
    EXPECT_EQ(sink_->Ended().size(), 2);
    // No: the file must come from the host, which cannot be reached here; nothing prints.
    SetUp();
    hostlink::ReleaseSocketPVRT();
    h_->w->useLocalCopy = 1;
    h_->answers = {shell::ResultNo};
    output::ProcessPrintFiles(true);
    EXPECT_EQ(sink_->Ended().size(), 0);
    EXPECT_FALSE(output::RunActive());
}

TEST_F(OutputRunTest, ARunThatCannotReachTheHostEndsAndIsToldOnce)
{
    h_->w->useLocalCopy = 2;  // never the local copy: the first file must be fetched
    hostlink::ReleaseSocketPVRT();
    output::ProcessPrintFiles(true);
    EXPECT_FALSE(output::RunActive());
    EXPECT_EQ(sink_->Ended().size(), 0);
    EXPECT_EQ(unloads_, 1);
    ASSERT_FALSE(h_->status.isEmpty());
    EXPECT_TRUE(h_->status.back().contains("ERROR in ProcessPrintFiles. ")) << h_->status.back().toStdString();
    EXPECT_EQ(Printed(0) + Printed(1), "NN");
}

// Each batch traces its flag as declared, whatever the caller passed.
TEST_F(OutputRunTest, TheBatchesTraceTheirFlagAsDeclared)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    errortrap::ResetForTesting();
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    h_->w->useLocalCopy = 2;
    hostlink::ReleaseSocketPVRT();
    output::ProcessPrintFiles(true);
    output::ProcessPDFFiles(true);
    output::ProcessDownLoadFiles(true);
    testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile),
                                      {QStringLiteral("modMain : Sub ProcessPrintFiles : (booInit=<Boolean = False>)"),
                                       QStringLiteral("modMain : Sub ProcessPDFFiles : (booInit=<Boolean = False>)"),
                                       QStringLiteral("modMain : Sub ProcessDownLoadFiles : (booInit=<Boolean = False>)")});
    errortrap::ResetForTesting();
}

TEST_F(OutputRunTest, CombinedOutputWritesTheFilesInTheChosenOrder)
{
    QStringList offered;
    output::State().hooks.orderEntries = [&](const QStringList& entries) {
        offered = entries;
        return QStringList{entries[1], entries[0]};
    };
    h_->answers = {shell::ResultYes};  // combine into one PDF
    output::State().glngOutputFilesMode = 3;
    hostlink::HostLink().gOutputMode = 1;
    output::ProcessPDFFiles(true);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_TRUE(offered[0].startsWith("000101 - J00001 - ")) << offered[0].toStdString();
    ASSERT_EQ(converted_.size(), 1);
    EXPECT_TRUE(QFileInfo(converted_[0]).fileName().startsWith("CF"));
    EXPECT_EQ(Read(converted_[0]), texts_[1] + "\f \r\n" + texts_[0]);
    EXPECT_TRUE(Read(Copy(0)).startsWith(util::kCipherMarker));
    EXPECT_EQ(Printed(0) + Printed(1), "YY");
    EXPECT_FALSE(output::RunActive());

    // Download: the same files to the designer; a name in use gets "_2".
    designed_.clear();
    hostlink::HostLink().gOutputMode = 2;
    output::ProcessDownLoadFiles(true);
    ASSERT_EQ(designed_.size(), 1);
    EXPECT_NE(designed_[0], converted_[0]);

    // Leaving the order dialog writes nothing and opens nothing.
    output::State().hooks.orderEntries = [](const QStringList&) { return QStringList(); };
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
    output::ProcessDownLoadFiles(true);
    EXPECT_EQ(designed_.size(), 1);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), before);
}

TEST_F(OutputRunTest, PerFilePdfAndTheSingleFile)
{
    h_->answers = {shell::ResultNo};  // one PDF per file
    output::State().glngOutputFilesMode = 3;
    output::ProcessPDFFiles(true);
    EXPECT_EQ(converted_, QStringList({Copy(0), Copy(1)}));
    EXPECT_EQ(Printed(0) + Printed(1), "YY");

    // One file selected: the PDF command hands it over without a batch.
    converted_.clear();
    h_->w->grids(0)->SetCellText(2, 3, "N");
    h_->w->grids(0)->SetCurrentCell(1, 1);
    output::PrintPDFFile();
    EXPECT_EQ(converted_, QStringList({Copy(0)}));
}

// What a fetch brings back belongs to the run that asked for it: a run that has ended, or given
// way to another, is neither continued nor failed (no box, no cancel) by it; its own run is.
TEST_F(OutputRunTest, AFetchsOutcomeReachesOnlyTheRunThatAskedForIt)
{
    const uint64_t first = StartPdfRunOnTheHost();
    ASSERT_NE(first, 0u);
    // The first run is cancelled and a second one starts; the first one's fetch then ends.
    output::CancelRun();
    output::ProcessPDFFiles(true);
    ASSERT_TRUE(output::RunActive());
    const uint64_t second = output::State().lngRun;
    ASSERT_NE(first, second);
    h_->boxes.clear();
    hostlink::Output().FailRun(QStringLiteral("The host could not send the file P0000101."), first);
    hostlink::Output().ContinueRun(1, first);
    testsupport::SettleDeferredDeletes();
    EXPECT_TRUE(h_->boxes.isEmpty()) << h_->boxes.join('\n').toStdString();
    EXPECT_TRUE(output::RunActive(second)) << "the second run goes on";
    EXPECT_TRUE(converted_.isEmpty());
    // Its own run's failure ends it and is told.
    hostlink::Output().FailRun(QStringLiteral("The host could not send the file P0000101."), second);
    EXPECT_FALSE(output::RunActive());
    EXPECT_EQ(h_->boxes, QStringList{"Output|The host could not send the file P0000101."});
}

// A run's fetch fails inside a reply; its failure is told once the reply has been handled.
// An output command the user gives before that finds the failure noted: it is told first,
// once, and the failed run ends, rather than the new command ending it without a word.
TEST_F(OutputRunTest, ARunsFailureNotedBeforeANewCommandIsToldFirstAndOnce)
{
    const uint64_t run = StartPdfRunOnTheHost();
    ASSERT_NE(run, 0u);
    h_->boxes.clear();
    const QString failure = QStringLiteral("The host could not send the file P0000101.");
    output::NoteFailure(run, failure);
    output::PrintPDFFile();
    ASSERT_FALSE(h_->boxes.isEmpty());
    EXPECT_EQ(h_->boxes.front(), "Output|" + failure);
    EXPECT_FALSE(output::RunActive(run));
    // The call that was to tell it after the reply finds it told.
    output::TellFailure(run);
    EXPECT_EQ(h_->boxes.count("Output|" + failure), 1);
    output::CancelRun();
}

// A converter whose window met the program's close.
class ClosingPdf : public hostlink::PdfPort {
public:
    explicit ClosingPdf(QStringList* into) : into_(into) {}
    void ConvertToPdf(const QString& path, int32_t) override
    {
        into_->append(path);
        util::Util().gbooClosing = true;
    }

private:
    QStringList* into_;
};

// The program's close met while a run lets events run: what was not output yet is not, no
// file is left half written, and the host is told nothing (no file is marked printed).
TEST_F(OutputRunTest, TheProgramsCloseEndsARunWhereItStands)
{
    enum class Road { PrintingACopy, TheLocalCopyQuestion, OnePdfPerFile, TheOrderDialog, TheCombineQuestion };
    struct Case {
        const char* what;
        Road road;
        int conversions;
    } cases[] = {
        {"the first copy's events", Road::PrintingACopy, 0},
        {"the local-copy question", Road::TheLocalCopyQuestion, 0},
        {"the first file's converter", Road::OnePdfPerFile, 1},
        {"the order dialog", Road::TheOrderDialog, 0},
        {"the download's combine question", Road::TheCombineQuestion, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        converted_.clear();
        designed_.clear();
        switch (c.road) {
        case Road::PrintingACopy:
            QMetaObject::invokeMethod(qApp, [] { util::Util().gbooClosing = true; }, Qt::QueuedConnection);
            output::ProcessPrintFiles(true);
            break;
        case Road::TheLocalCopyQuestion:
            // The box closes with the program and gives its escape answer.
            h_->w->useLocalCopy = 1;
            shell::SetMsgBoxHandler([](const shell::MsgBoxCall&) {
                util::Util().gbooClosing = true;
                return int(shell::ResultNo);
            });
            output::ProcessPrintFiles(true);
            break;
        case Road::OnePdfPerFile:
            hostlink::InstallPdf(std::make_unique<ClosingPdf>(&converted_));
            h_->answers = {shell::ResultNo};  // one PDF per file
            output::State().glngOutputFilesMode = 3;
            output::ProcessPDFFiles(true);
            break;
        case Road::TheOrderDialog:
            output::State().hooks.orderEntries = [](const QStringList& entries) {
                util::Util().gbooClosing = true;
                return entries;
            };
            h_->answers = {shell::ResultYes};  // one combined PDF
            output::State().glngOutputFilesMode = 3;
            output::ProcessPDFFiles(true);
            break;
        case Road::TheCombineQuestion:
            shell::SetMsgBoxHandler([](const shell::MsgBoxCall&) {
                util::Util().gbooClosing = true;
                return int(shell::ResultNo);
            });
            output::PrintDownLoadFile();
            break;
        }
        EXPECT_TRUE(sink_->Ended().isEmpty());
        EXPECT_EQ(converted_.size(), c.conversions);
        EXPECT_TRUE(designed_.isEmpty());
        EXPECT_EQ(Printed(0) + Printed(1), "NN");
        EXPECT_FALSE(output::RunActive());
        // No request was tried: a run reaching for the host finds no link here and says so.
        EXPECT_TRUE(h_->status.filter("ERROR in Process").isEmpty()) << h_->status.join("\n").toStdString();
        EXPECT_TRUE(QDir(dir_.path()).entryList({"CF*"}, QDir::Files | QDir::Hidden).isEmpty());
        TearDown();
    }
}

TEST(CombineTexts, LinesEndInCrLfAndFilesAfterTheFirstWrittenGetOneSeparator)
{
    struct Case {
        const char* what;
        QList<QByteArray> texts;
        QByteArray combined;
    } cases[] = {
        {"two files", {"a\r\nb\r\n", "c\r\n"}, "a\r\nb\r\n\f \r\nc\r\n"},
        {"a last line without its end gets one", {"a", "b"}, "a\r\n\f \r\nb\r\n"},
        {"a first line with a form feed needs none", {"a\r\n", "\fc\r\nd"}, "a\r\n\fc\r\nd\r\n"},
        {"a lone CR or LF stays in its line", {"a\rb\nc\r\n"}, "a\rb\nc\r\n"},
        {"an empty first file: nothing was written, no separator", {"", "x\r\n"}, "x\r\n"},
        {"an empty later file adds nothing", {"x\r\n", "", "y"}, "x\r\n\f \r\ny\r\n"},
        {"blank lines are kept", {"\r\n\r\n"}, "\r\n\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(output::CombineTexts(c.texts), c.combined) << c.what;
}

// The combined file written from the copies a piece at a time must hold the same bytes as the
// texts joined whole, wherever the pieces split a first line, a CR LF or a cipher key.
TEST(WriteCombinedFile, PiecesOfAnySizeGiveTheBytesOfTheWholeTexts)
{
    const QByteArray longLine(70, 'x');
    struct Case {
        const char* what;
        QList<QByteArray> texts;  // "<missing>": no such copy
    } cases[] = {
        {"separator lines between files", {"REPORT ONE LINE ONE\r\nline two\r\n", "REPORT TWO LINE ONE\r\nline two"}},
        {"a form feed late in a long first line", {"first file of thirty bytes and more\r\n", longLine + "\f" + "\r\nnext"}},
        {"a form feed after the first line", {"first file of thirty bytes and more\r\n", longLine + "\r\n\fnext line\r\n"}},
        {"no CR LF at all", {longLine + "\r" + longLine + "\n", longLine}},
        {"a lone CR at the end", {"the first file ends in a lone CR\r", "the second file as well, long enough\r"}},
        {"short and empty copies stay plain", {"", "short\r\n", "", "tiny"}},
        {"a missing copy writes nothing", {"<missing>", "only this file is there, long enough\r\n", "<missing>"}},
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : {1, 2, 3, 7, 1 << 20}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            QTemporaryDir dir;
            QStringList copies;
            QList<QByteArray> present;
            for (int i = 0; i < c.texts.size(); ++i) {
                copies << dir.path() + QStringLiteral("/copy%1.txt").arg(i);
                if (c.texts[i] == "<missing>")
                    continue;
                present << c.texts[i];
                // Every other copy plain, as older folders hold them.
                Write(copies.back(), i % 2 ? c.texts[i] : util::StringEncryptORDecrypt(c.texts[i], util::eEncrypt));
            }
            QList<qsizetype> added, missing;
            output::CombineSteps steps;
            steps.adding = [&](qsizetype n) { added << n; };
            steps.skipped = [&](qsizetype n, output::CopySkipped why, const QString&) {
                if (why == output::CopySkipped::Missing)
                    missing << n;
            };
            steps.pieceSize = piece;
            const QString name = dir.path() + "/combined.txt";
            ASSERT_TRUE(output::WriteCombinedFile(copies, name, steps));
            EXPECT_EQ(Read(name), output::CombineTexts(present));
            EXPECT_EQ(added.size(), copies.size());
            EXPECT_EQ(missing.size(), copies.size() - present.size());
        }
    }
}

TEST(WriteCombinedFile, ACopyNotReadToItsEndIsLeftOutWholeAndAnUnwritableFileLeavesNothing)
{
    QTemporaryDir dir;
    const QList<QByteArray> texts = {"FIRST FILE, SOME LINES\r\nline two\r\n", "SECOND FILE\r\n" + QByteArray(200, 's'),
                                     "THIRD FILE, LAST ONE\r\nline two\r\n"};
    QStringList copies;
    for (int i = 0; i < 3; ++i) {
        copies << dir.path() + QStringLiteral("/copy%1.txt").arg(i);
        Write(copies.back(), util::StringEncryptORDecrypt(texts[i], util::eEncrypt));
    }
    // The second copy shrinks while it is read: events run between pieces.
    output::CombineSteps steps;
    steps.pieceSize = 16;
    steps.adding = [&](qsizetype n) {
        if (n == 1)
            QMetaObject::invokeMethod(
                qApp, [&] { QFile(copies[1]).resize(60); }, Qt::QueuedConnection);
    };
    QList<qsizetype> unread;
    steps.skipped = [&](qsizetype n, output::CopySkipped why, const QString&) {
        if (why == output::CopySkipped::NotRead)
            unread << n;
    };
    const QString name = dir.path() + "/combined.txt";
    ASSERT_TRUE(output::WriteCombinedFile(copies, name, steps));
    EXPECT_EQ(unread, QList<qsizetype>{1});
    EXPECT_EQ(Read(name), output::CombineTexts({texts[0], texts[2]}));

    // A folder that is not there: told why, and no file of any name is left.
    QString error;
    EXPECT_FALSE(output::WriteCombinedFile(copies, dir.path() + "/none/combined.txt", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);

    // A write cut short by the file-size limit: told why, not "Unknown error", and no file left.
    rt::MakeOversizeWritesFail();
    {
        testsupport::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Set());
        EXPECT_FALSE(output::WriteCombinedFile(copies, dir.path() + "/big.txt", {}, &error));
    }
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// The program's close met between two pieces: the file is not finished, so none is left.
TEST(WriteCombinedFile, TheProgramsCloseMetWhileWritingLeavesNoFile)
{
    QTemporaryDir dir;
    QStringList copies;
    for (int i = 0; i < 2; ++i) {
        copies << dir.path() + QStringLiteral("/copy%1.txt").arg(i);
        Write(copies.back(), util::StringEncryptORDecrypt("REPORT LINE ONE\r\nline two\r\n", util::eEncrypt));
    }
    output::CombineSteps steps;
    steps.pieceSize = 8;
    steps.adding = [](qsizetype n) {
        if (n == 0)
            QMetaObject::invokeMethod(qApp, [] { util::Util().gbooClosing = true; }, Qt::QueuedConnection);
    };
    const bool written = output::WriteCombinedFile(copies, dir.path() + "/combined.txt", steps);
    util::Util().gbooClosing = false;
    EXPECT_FALSE(written);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(CombinedFileName, StampsTheTimeAndNeverReusesAName)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QDateTime at(QDate(2024, 12, 5), QTime(14, 3, 9));
    EXPECT_EQ(output::CombinedFileName(folder, at), folder + "CF120524140309.txt");
    Write(folder + "CF120524140309.txt", "x");
    Write(folder + "CF120524140309_2.txt", "x");
    EXPECT_EQ(output::CombinedFileName(folder, at), folder + "CF120524140309_3.txt");
}

// A net utility in a program folder of its own whose starts are only recorded.
struct FakeNetUtility {
    QTemporaryDir program;
    const QString appPath = rt::App().Path;
    QStringList started;

    FakeNetUtility()
    {
        rt::SetAppPathForTesting(program.path());
        Write(program.path() + "/zrvnetutl", "#!/bin/sh\n");
        QFile::setPermissions(program.path() + "/zrvnetutl", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        util::SetDetachedStarterForTesting([this](const QString&, const QStringList& args) {
            started << args;
            return true;
        });
    }
    ~FakeNetUtility()
    {
        util::SetDetachedStarterForTesting({});
        rt::SetAppPathForTesting(appPath);
    }
};

TEST_F(OutputRunTest, HandOffsWriteAPlainCopyAndLeaveTheLocalCopyScrambled)
{
    FakeNetUtility net;
    QStringList& started = net.started;
    struct Case {
        int kind;
        const char* suffix;
        const char* command;
    } cases[] = {{2, "Word.txt", "cmd=wordopen;"}, {3, "Excel.xls", "cmd=excelopen;"}, {4, "ExcelW.xls", "cmd=excelwizopen;"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        started.clear();
        h_->w->grids(0)->SetCurrentCell(1, 1);
        output::SendFileToo(c.kind, -1);
        ASSERT_EQ(started.size(), 1);
        EXPECT_TRUE(started[0].startsWith(c.command)) << started[0].toStdString();
        const QString copy = started[0].section("filefrom=", 1).section(';', 0, 0);
        EXPECT_TRUE(copy.endsWith(c.suffix)) << copy.toStdString();
        EXPECT_EQ(Read(copy), texts_[0]);
        EXPECT_TRUE(hostlink::HostLink().gstrSendFileTo.isEmpty());
    }
    EXPECT_TRUE(Read(Copy(0)).startsWith(util::kCipherMarker));
    EXPECT_EQ(Printed(0), "Y");
    // Designer and converter get the local copy itself.
    output::SendFileToo(1, -1);
    output::SendFileToo(5, -1);
    EXPECT_EQ(designed_, QStringList({Copy(0)}));
    EXPECT_EQ(converted_, QStringList({Copy(0)}));
}

// A local-copy row whose name holds a "\" is printed, made a PDF of and handed off by that
// very name, of either kind, whether or not a copy with a blank in its place lies beside it.
TEST_F(OutputRunTest, EveryOutputOfALocalCopyRowActsOnThatCopy)
{
    FakeNetUtility net;
    const QByteArray own = "OWN COPY LINE ONE\r\nown copy line two\r\n";
    const QByteArray theirs = "LOOK-ALIKE LINE ONE\r\nlook-alike line two\r\n";
    const std::vector<hostfilestest::LocalCopyKind> kinds = hostfilestest::LocalCopyKinds();
    printing::Print().Settings.DeleteAfterPrint = "No";
    h_->w->tab = 2;
    for (const hostfilestest::LocalCopyKind& k : kinds) {
        for (const bool beside : {true, false}) {
            SCOPED_TRACE(k.name.toStdString() + (beside ? " beside its look-alike" : " alone"));
            const QString path = dir_.path() + "/" + k.name;
            const QString other = dir_.path() + "/" + k.lookalike;
            Write(path, util::StringEncryptORDecrypt(own, util::eEncrypt));
            QFile::remove(other);
            *k.list = {QString()};
            if (beside) {
                Write(other, util::StringEncryptORDecrypt(theirs, util::eEncrypt));
                k.list->push_back(k.lookalike);
            }
            k.list->push_back(k.name);
            h_->w->fileType = k.fileType;
            const int row = int(k.list->size()) - 1;
            controls::ZRVDataGrid& grid = h_->w->Fill(k.grid);
            grid.SetCurrentCell(row, 1);
            h_->boxes.clear();

            // Print: the row chosen, the copy printed.
            grid.SetCellText(row, 3, "Y");
            const auto printed = sink_->Ended().size();
            output::ProcessPrintFiles(true);
            ASSERT_EQ(sink_->Ended().size(), printed + 1);
            EXPECT_EQ(sink_->Ended().back().lines.join("\r\n").toLatin1() + "\r\n", " \r\n" + own);
            grid.SetCellText(row, 3, "N");
            grid.SetCurrentCell(row, 1);

            // The single file's PDF and download.
            converted_.clear();
            designed_.clear();
            output::SendFileToo(5, -1);
            output::SendFileToo(1, -1);
            EXPECT_EQ(converted_, QStringList{path});
            EXPECT_EQ(designed_, QStringList{path});

            // Word, Excel and the Excel wizard get a plain copy of it.
            for (const int kind : {2, 3, 4}) {
                SCOPED_TRACE(kind);
                net.started.clear();
                output::SendFileToo(kind, -1);
                ASSERT_EQ(net.started.size(), 1);
                EXPECT_EQ(Read(net.started[0].section("filefrom=", 1).section(';', 0, 0)), own);
            }
            EXPECT_TRUE(h_->boxes.isEmpty()) << h_->boxes.join(" | ").toStdString();
            EXPECT_TRUE(hostlink::HostLink().gstrSendFileTo.isEmpty());
        }
    }
}

// A local copy that is there but cannot be read (a folder in its place) is no missing copy:
// the hand-off to Word or Excel ends in the error window with the reason, starts nothing and
// marks nothing printed.
TEST_F(OutputRunTest, AHandOffOfACopyThatCannotBeReadIsToldWithItsReason)
{
    FakeNetUtility net;
    QStringList& started = net.started;
    QStringList told;
    errortrap::SetErrorDialogHandler([&] {
        told << errortrap::DavuZedi().fsErrorInfo[0].Description;
        return int16_t(errortrap::ACTION_NONE);
    });
    ASSERT_TRUE(QFile::remove(Copy(0)));
    ASSERT_TRUE(QDir().mkpath(Copy(0)));
    for (const int kind : {2, 3, 4}) {
        SCOPED_TRACE(kind);
        told.clear();
        started.clear();
        h_->history.clear();
        // Each case meets the error trap afresh: the same error twice ends the program.
        errortrap::DavuZedi().fsLastError = errortrap::LastError{};
        h_->w->grids(0)->SetCurrentCell(1, 1);
        output::SendFileToo(kind, -1);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith("The local copy " + Copy(0) + " could not be ")) << told[0].toStdString();
        EXPECT_FALSE(HistoryHas("missing"));
        EXPECT_TRUE(started.isEmpty());
        EXPECT_TRUE(hostlink::HostLink().gstrSendFileTo.isEmpty());
        EXPECT_NE(Printed(0), "Y");
    }
    errortrap::SetErrorDialogHandler([this] {
        ++errorWindows_;
        return int16_t(errortrap::ACTION_NONE);
    });
}

}  // namespace

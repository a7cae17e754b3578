// Output runs against the host daemon stand-in: files fetched one transfer at a time, then
// printed and marked printed or deleted as the dialog chose; the local-copy preference; a
// file the host refuses; and a combined PDF of fetched files.

#include "ChainFixture.h"
#include "HostFilesTestSupport.h"
#include "RecordingPorts.h"

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "output/NetUtility.h"
#include "output/OutputRun.h"
#include "output/OutputState.h"
#include "platform/printing/Printer.h"
#include "platform/shell/MsgBox.h"
#include "printing/PrintState.h"
#include "util/Cipher.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

namespace {

using hostlink::HostLink;
using linktest::Code;
using linktest::Field_;
using outputtest::DesignerFake;
using outputtest::PdfFake;

// Open builds the whole scene: the daemon, the connection, two chosen files, a recording printer
// and fakes for the PDF and designer ports. The tests start output runs and judge them by the
// daemon's request log, the ended print jobs and the lists the fakes fill.
class OutputHostd : public linktest::ChainTest {
protected:
    // This is not SetUp because a test first decides whether to skip, and may pass its own daemon
    // options, such as faults.
    void Open(testsupport::HostdProcess::Options options = {})
    {
        Start(options);
        ASSERT_TRUE(folder_.isValid());
        h_.emplace(false);
        output::ResetOutputForTesting();
        printing::ResetPrintStateForTesting();
        HostLink().gPrintFileFolder = folder_.path() + "/";
        hostlink::gSocketPVRT->MakeConnection();
        // The file list is needed next, so the test waits until the main window is up, pumping
        // events for at most a minute.
        ASSERT_TRUE(
            sockettest::PumpUntil([] { return HostLink().gbooMainShown || hostlink::MainWindow().Visible(); }, 60000))
            << Dump();
        hostlink::HostLinkState& g = HostLink();
        // Grid rows and entries of the shown list are used with the same index from here on, so
        // the list has to be in place before the grid is filled.
        g.gShownPrintFiles = g.gPrintFiles;
        controls::ZRVDataGrid& grid = h_->w->Fill(0);
        // Two files the host can send, chosen, ready and present.
        for (size_t i = 1; i < g.gShownPrintFiles.size() && rows_.size() < 2; ++i) {
            const hostlink::typPrintFileEntry& r = g.gShownPrintFiles[i];
            // Missing files, empty ones and those of 2000 lines or more are passed over, which
            // keeps the transfers short.
            if (r.PFileMissing() != "Y" && r.LineCountValue() > 0 && r.LineCountValue() < 2000)
                rows_.push_back(int(i));
        }
        ASSERT_EQ(rows_.size(), 2u);
        // Every row is unchosen first, so a run takes exactly the two rows marked below.
        for (int row = 1; row < grid.RowTotal(); ++row)
            grid.SetCellText(row, 3, "N");
        for (int row : rows_) {
            grid.SetCellText(row, 3, "Y");
            grid.SetCellText(row, 4, "Y");
            grid.SetCellText(row, 17, "Exists");
        }
        grid.SetCurrentCell(rows_[0], 1);
        // The refresh is made to do nothing, so it cannot change the list while the tests hold on
        // to row numbers.
        hostfiles::State().seams.RefreshFiles = [](bool) {};

        sink_ = std::make_shared<printing::RecordingSink>();
        sink_->SetPrinters({"Queue1"}, "Queue1");
        printing::CurrentPrinter().SetSinkForTesting(sink_);
        printing::PrintSettings& p = printing::Print().Settings;
        p.Printer = "Queue1";
        p.FormatIndex = printing::kFormatNone;
        p.Copies = "1";
        output::OutputHooks& hooks = output::State().hooks;
        // The count shows that a run closes the print dialog once, not once per file.
        hooks.unloadPrintDialog = [this] { ++unloads_; };
        hooks.clearSelection = [] {};
        hooks.showPrintDialog = [] {};
        // The fakes write into lists owned by the fixture, which the tests read after the ports
        // have taken the fakes over.
        hostlink::InstallPdf(std::make_unique<PdfFake>(&converted_));
        hostlink::InstallDesigner(std::make_unique<DesignerFake>(&designed_));
        output::InstallOutputPort();
    }
    void TearDown() override
    {
        // The output and print state are reset while the harness still exists; the harness goes
        // next, and the base class ends last.
        output::ResetOutputForTesting();
        printing::ResetPrintStateForTesting();
        h_.reset();
        testsupport::UseScriptedMsgBoxes();  // the harness left real message boxes behind
        ChainTest::TearDown();
    }
    // k is 0 or 1, a place in rows_ and not a grid row.
    QByteArray Number(int k) const { return HostLink().gShownPrintFiles[size_t(rows_[size_t(k)])].FileNum(); }
    QByteArray Framed(int k) const
    {
        const hostlink::typPrintFileEntry& r = HostLink().gShownPrintFiles[size_t(rows_[size_t(k)])];
        // This is the message a content request is expected to carry: the file number after "P0",
        // a dot and the trimmed group, between two ampersands.
        return "&P0" + r.FileNum() + "." + r.Group().trimmed() + "&";
    }
    std::vector<QJsonObject> Of(const QString& code)
    {
        std::vector<QJsonObject> out;
        // The log is read afresh on each call and covers the whole test, so counts add up over
        // several runs.
        for (const QJsonObject& r : Requests())
            if (Code(r) == code)
                out.push_back(r);
        return out;
    }
    bool WaitFor(const QString& code, size_t n, int ms = 20000)
    {
        // The entries passed in are ignored, since Of reads the log itself. At least n is enough
        // here; an exact count needs its own check afterwards.
        return host_->WaitForLog([&](const std::vector<QJsonObject>&) { return Of(code).size() >= n; }, ms);
    }
    // A run moves on through events, so it ends only while they are pumped. False means it was
    // still active after a minute.
    bool RunEnds() { return sockettest::PumpUntil([] { return !output::RunActive(); }, 60000); }

    QTemporaryDir folder_;
    std::optional<hostfilestest::Harness> h_;
    std::vector<int> rows_;
    std::shared_ptr<printing::RecordingSink> sink_;
    int unloads_ = 0;
    QStringList converted_;
    QStringList designed_;
};

TEST_P(OutputHostd, APrintRunFetchesOneFileAtATimeThenMarksOrDeletes)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    printing::Print().Settings.DeleteAfterPrint = "No";
    output::ProcessPrintFiles(true);
    // The first request goes at once; a second output meanwhile is refused.
    ASSERT_TRUE(WaitFor("09/01/01", 1)) << Dump();
    EXPECT_TRUE(output::RunActive());
    // The run is still waiting for its first file, so this call has to be turned away with a
    // message and must not disturb it.
    output::PrintDownLoadFile();
    EXPECT_TRUE(h_->boxes.join("\n").contains("Output running|")) << h_->boxes.join("\n").toStdString();
    ASSERT_TRUE(RunEnds()) << Dump();

    // One transfer at a time: the second request follows the first file's whole transfer.
    std::vector<QString> codes;
    // The 09 requests are collected in the order they were sent, because the order is what shows
    // that transfers do not overlap.
    for (const QJsonObject& r : Requests())
        if (Code(r).startsWith("09/"))
            codes.push_back(Code(r) + " " + QString::fromLatin1(Field_(r, "Message")));
    const std::vector<QJsonObject> fetches = Of("09/01/01");
    ASSERT_EQ(fetches.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(Field_(fetches[size_t(k)], "Message"), Framed(k));
        EXPECT_EQ(Field_(fetches[size_t(k)], "ParamD"), "0134");
    }
    ASSERT_GE(codes.size(), 3u);
    EXPECT_TRUE(codes.front().startsWith("09/01/01 "));
    // Something else of the first transfer has to come between the two content requests. Two of
    // them in a row would mean that the second file was asked for too early.
    EXPECT_FALSE(codes[1].startsWith("09/01/01 ")) << codes[1].toStdString();
    EXPECT_EQ(sink_->Ended().size(), 2);
    EXPECT_EQ(unloads_, 1);
    ASSERT_TRUE(WaitFor("05/05/01", 2)) << Dump();
    // The first eight characters are "P0" and the six of the file number, so this also shows that
    // the first file was reported first.
    EXPECT_EQ(Field_(Of("05/05/01")[0], "Message").left(8), "P0" + Number(0));
    // With deletion off, only 05/05/01 goes out for the printed files; the 05/03/01 requests
    // appear in the next run, where deletion is on.
    EXPECT_TRUE(Of("05/03/01").empty());

    // Again with "Never" the local copy: both fetched anew; now deleted after printing.
    h_->w->useLocalCopy = 2;
    printing::Print().Settings.DeleteAfterPrint = "Yes";
    // The rows are chosen again before each further run.
    for (int row : rows_)
        h_->w->grids(0)->SetCellText(row, 3, "Y");
    output::ProcessPrintFiles(true);
    ASSERT_TRUE(RunEnds()) << Dump();
    // The totals include the first run: 2 + 2 requests, and likewise 2 + 2 finished jobs.
    EXPECT_EQ(Of("09/01/01").size(), 4u);
    EXPECT_EQ(sink_->Ended().size(), 4);
    ASSERT_TRUE(WaitFor("05/03/01", 2)) << Dump();

    // "Always" with both copies present: nothing is fetched.
    h_->w->useLocalCopy = 0;
    printing::Print().Settings.DeleteAfterPrint = "No";
    for (int row : rows_)
        h_->w->grids(0)->SetCellText(row, 3, "Y");
    output::ProcessPrintFiles(true);
    // With nothing to fetch there is nothing to wait for, so the run is over when the call returns
    // and no events need pumping.
    EXPECT_FALSE(output::RunActive());
    EXPECT_EQ(Of("09/01/01").size(), 4u);
    // Two more jobs were printed from the local copies, 4 + 2 = 6, while the requests stay at 4.
    EXPECT_EQ(sink_->Ended().size(), 6);
}

TEST_P(OutputHostd, AFileTheHostRefusesEndsTheRunAndNothingIsPrintedOrDeleted)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    // Refuse every content request; the first file of the run is enough.
    options.faults = R"([{"cmd": "09", "option": "01", "status": "01", "act": "status", "value": "04"}])";
    Open(options);
    printing::Print().Settings.DeleteAfterPrint = "Yes";
    output::ProcessPrintFiles(true);
    ASSERT_TRUE(RunEnds()) << Dump();
    // The run stops at the first refusal, so the second file is never asked for.
    EXPECT_EQ(Of("09/01/01").size(), 1u);
    EXPECT_EQ(sink_->Ended().size(), 0);
    EXPECT_EQ(unloads_, 1);
    EXPECT_TRUE(h_->boxes.join("\n").contains("could not send the file")) << h_->boxes.join("\n").toStdString();
    EXPECT_TRUE(Of("05/03/01").empty());
    EXPECT_TRUE(Of("05/05/01").empty());
    // The next output is not refused.
    h_->boxes.clear();
    // The refused run has to have cleared its active state, or this call would be turned away as
    // well.
    output::PrintPrintFile();
    EXPECT_FALSE(h_->boxes.join("\n").contains("Output running"));
}

TEST_P(OutputHostd, ACombinedPdfOfFetchedFiles)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    // One Yes is laid ready for the question the PDF output asks.
    h_->answers = {shell::ResultYes};
    // The order hook hands the entries back unchanged, so the order dialog does not open.
    output::State().hooks.orderEntries = [](const QStringList& entries) { return entries; };
    output::PrintPDFFile();
    ASSERT_TRUE(RunEnds()) << Dump();
    EXPECT_EQ(Of("09/01/01").size(), 2u);
    ASSERT_EQ(converted_.size(), 1);
    QFile combined(converted_[0]);
    ASSERT_TRUE(combined.open(QIODevice::ReadOnly));
    const QByteArray bytes = combined.readAll();
    // Local copies begin with the cipher marker, as the hand-off test checks, but the combined
    // file must hold plain text.
    EXPECT_FALSE(bytes.startsWith(util::kCipherMarker));
    // The separator stands only between files: two files, one separator.
    EXPECT_EQ(bytes.count("\f \r\n"), 1) << bytes.left(200).toStdString();
    // Each file reached its output once: marked printed, and the host told.
    ASSERT_TRUE(WaitFor("05/05/01", 2)) << Dump();
    EXPECT_EQ(Of("05/05/01").size(), 2u);

    // A download run of the same files, now local: nothing fetched, one file to the designer.
    for (int row : rows_)
        h_->w->grids(0)->SetCellText(row, 3, "Y");
    h_->answers = {shell::ResultYes};  // combine into one download file
    output::PrintDownLoadFile();
    ASSERT_TRUE(RunEnds()) << Dump();
    // The count has not moved since the PDF run, so both files came from their local copies.
    EXPECT_EQ(Of("09/01/01").size(), 2u);
    ASSERT_EQ(designed_.size(), 1);
    EXPECT_NE(designed_[0], converted_[0]);
    QFile download(designed_[0]);
    ASSERT_TRUE(download.open(QIODevice::ReadOnly));
    // The two outputs are separate files, but combining the same two entries has to give the same
    // bytes.
    EXPECT_EQ(download.readAll(), bytes);
}

TEST_P(OutputHostd, HandOffsWithAndWithoutALocalCopyReachTheNetUtility)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    if (!QFileInfo(output::NetUtilProgram()).isExecutable())
        GTEST_SKIP() << "no zrvnetutl in the program folder";
    Open();
    const QString data = testsupport::TestAppData() + QStringLiteral("/zrv");
    util::Util().strDataFolder = data;
    QDir().mkpath(data + QStringLiteral("/Log"));
    const QString log = data + QStringLiteral("/Log/zrvnetutl.log");
    QFile::remove(log);
    // Events are pumped between looks at the log, because the fetch that comes before the hand-off
    // needs them to go on.
    const auto logged = [&](const QByteArray& part) {
        return sockettest::PumpUntil([&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(part);
        }, 30000);
    };
    const QByteArray folder = folder_.path().toUtf8() + "/";
    // No local copy: the file is fetched first and the host link finishes the hand-off.
    output::SendFileToo(2, -1);
    EXPECT_TRUE(hostlink::HostLink().gstrSendFileTo.isEmpty());
    ASSERT_TRUE(logged("cmd=wordopen;filefrom=" + folder)) << Dump();
    ASSERT_TRUE(WaitFor("05/01/01", 1));
    // With the copy now local: straight to the spreadsheet, nothing fetched.
    output::SendFileToo(3, -1);
    ASSERT_TRUE(logged("cmd=excelopen;filefrom=" + folder));
    // The count is still 1 from the word hand-off, so the second one used the copy that the first
    // had left behind.
    EXPECT_EQ(Of("05/01/01").size(), 1u);
    const QString local = folder_.path() + "/" + hostfiles::Get_File_Name("P0" + QString::fromLatin1(Number(0))) + ".txt";
    QFile copy(local);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().startsWith(util::kCipherMarker));
    // The copies made for other programs are told apart by their Word.txt and Excel.xls endings.
    // They have to be plain, while the local copy checked above stays enciphered.
    for (const QString& name : QDir(folder_.path()).entryList({"*Word.txt", "*Excel.xls"}, QDir::Files)) {
        QFile plain(folder_.path() + "/" + name);
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        EXPECT_FALSE(plain.readAll().startsWith(util::kCipherMarker)) << name.toStdString();
    }
    util::Util().strDataFolder.clear();
}

// Each test of the fixture runs once for each value listed here, so another host kind would repeat
// them all.
INSTANTIATE_TEST_SUITE_P(HostKinds, OutputHostd, ::testing::Values("MPE"));

}  // namespace

// Runs from the designer's grids on a small report: the quick report in the viewer, the
// Word, Excel and PDF files in the print-file folder and what opens them, and runs that
// are refused, fail, meet a second command or a close.
#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmAskGroupAndLine.h"
#include "designer/frmReport.h"
#include "errortrap/DavuZedi.h"
#include "extract/DownloadFileWriter.h"
#include "extract/view/frmViewDownloadFile.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "output/NetUtility.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "ui/SmallProcs.h"
#include "util/Cipher.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"
#include "viewer/rtbView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <vector>

namespace {

using designer::frmReport;
using testsupport::ReadFile;
using Row = std::vector<QByteArray>;

// Two lines match the mask HDR and the NOTE line between them does not. Counted from 1, the number
// stands in column 5 and the name in columns 7 to 11.
const QByteArray kSmallReport = "HDR 1 Smith\r\n"
                                "NOTE hello\r\n"
                                "HDR 2 Jones\r\n";

// The recipe: group A on "HDR" lines, its number and name; the fourth column row comes
// after an empty one and takes no part.
const std::vector<Row> kRecipeGroups{{"A", "1", "Include", "HDR", "No", "1", "3"}};
// Each row gives group, line, first and last column, option and header. Upshift is what turns
// Smith into SMITH in the expected output.
const std::vector<Row> kRecipeColumns{{"A", "1", "5", "5", "", "Num"},
                                      {"A", "1", "7", "11", "Upshift", "Name"},
                                      {},
                                      {"A", "1", "1", "3", "", "Late"}};
// The heading line is unquoted and ends in a delimiter; the data lines are quoted and have none at
// the end.
const QByteArray kCommaRows = "Num,Name,\r\n\"1\",\"SMITH\"\r\n\"2\",\"JONES\"\r\n";

// 3 December 2026, 9:05:07: month, day, year, hour, month, hour, minute, second.
const QString kStamp = QStringLiteral("1232026912957");

// Takes the place of the PDF window. The port is handed over to hostlink, so it writes its
// findings through pointers into the fixture, which the tests can still read afterwards.
struct FakePdf : hostlink::PdfPort {
    std::vector<std::pair<QString, int32_t>>* calls = nullptr;
    QByteArray* seen = nullptr;
    // The file is read during the call, so the test sees what was on disk at the moment of
    // conversion.
    void ConvertToPdf(const QString& path, int32_t autoCreate) override
    {
        calls->emplace_back(path, autoCreate);
        *seen = ReadFile(path);
    }
};

// Gives each test a designer window with the small report loaded, the recipe in its grids and the
// comma chosen, ready for a run. Files go to a temporary folder and PDF calls to the fake. The
// tests press the toolbar buttons and then look at the viewer, the print-file folder and the
// message boxes.
class DesignerRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        testsupport::MsgBoxes().Reset();
        hostlink::ResetPortsForTesting();
        viewer::ResetHooksForTesting();
        designer::ResetHooksForTesting();
        // The slash at the end is needed because file names are simply appended to the folder, as
        // in PrintFile.
        hostlink::HostLink().gPrintFileFolder = folder_.filePath(QStringLiteral("PrintFiles")) + QLatin1Char('/');
        // The value the PDF port is expected to receive as its second argument.
        hostlink::HostLink().glngAutoCreatePDF = 1;
        auto pdf = std::make_unique<FakePdf>();
        // Both pointers are set before the port is moved away and can no longer be reached from
        // here.
        pdf->calls = &pdfCalls_;
        pdf->seen = &pdfText_;
        hostlink::InstallPdf(std::move(pdf));
        window_ = new frmReport();
        window_->Load();
        const QString local = folder_.filePath(QStringLiteral("report.txt"));
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // LoadFileFromMain expects the report encrypted on disk, so the plain text is encrypted as
        // it is written.
        file.write(util::StringEncryptORDecrypt(kSmallReport, util::eEncrypt));
        file.close();
        window_->SetFormCaption(local);
        ASSERT_TRUE(window_->LoadFileFromMain(local));
        Fill(kRecipeGroups, kRecipeColumns);
        window_->qddDelimiter()->SetListIndex(2);
        // With preview mode on, a run would first ask about the line limit.
        Control<controls::ZRVChkBox>("qcbPreviewMode")->SetValue(0);
    }
    void TearDown() override
    {
        util::Util().gbooClosing = true;  // nothing of the windows is saved
        // The failure function is kept statically by the writer class and would fail the runs of
        // later tests too.
        extract::DownloadFileWriter::SetOutputFailureForTesting({});
        if (window_)
            window_->Unload();
        // The viewer is a form of its own and stays loaded when the designer goes, so it is looked
        // up by name and unloaded separately.
        if (controls::Form* viewer = controls::FindLoadedForm(QStringLiteral("frmViewDownloadFile")))
            viewer->Unload();
        util::Util().gbooClosing = false;
        // Lets go of the fake PDF port, whose pointers lead into this fixture, before the fixture
        // is destroyed.
        hostlink::ResetPortsForTesting();
        designer::ResetHooksForTesting();
        hostlink::HostLink().glngAutoCreatePDF = 0;
        testsupport::SettleDeferredDeletes();
    }

    template <class T>
    T* Control(const char* name) const
    {
        return testsupport::FindControl<T>(window_, QString::fromLatin1(name));
    }
    controls::ZRVDataGrid* Grid(int index) const { return window_->qgrdSpecifications(index); }
    QString Status() const { return ui::GetStatusBarMessage(window_->sbrReport(0)); }

    // Resets both grids before writing, so rows of an earlier recipe do not remain, and an empty
    // entry really is an empty row.
    void Fill(const std::vector<Row>& groups, const std::vector<Row>& columns)
    {
        Grid(0)->ResetGrid(8, 24);
        Grid(1)->ResetGrid(7, 48);
        for (int index : {0, 1}) {
            const std::vector<Row>& rows = index == 0 ? groups : columns;
            for (size_t r = 0; r < rows.size(); ++r)
                for (size_t c = 0; c < rows[r].size(); ++c)
                    Grid(index)->SetCellValue(int(r) + 1, int(c) + 1, rows[r][c]);
        }
    }

    // Null when no viewer is loaded, which is how the tests check that nothing was opened.
    extract::frmViewDownloadFile* Viewer() const
    {
        return qobject_cast<extract::frmViewDownloadFile*>(controls::FindLoadedForm(QStringLiteral("frmViewDownloadFile")));
    }
    // The files of the print-file folder other than the window's own plain copy.
    QStringList HandOffFiles() const
    {
        // A folder that does not exist lists as empty, so this also works before a run has written
        // anything.
        QStringList files = QDir(hostlink::HostLink().gPrintFileFolder).entryList(QDir::Files, QDir::Name);
        files.removeAll(QFileInfo(window_->OriginalFileName()).fileName());
        return files;
    }
    QString PrintFile(const QString& name) const { return hostlink::HostLink().gPrintFileFolder + name; }
    // The default output files of writers that are still about.
    static QStringList LeftOverDefaults()
    {
        return QDir(rt::DataFolder()).entryList({QStringLiteral("ZRVTempReportFile*")}, QDir::Files);
    }

    // Declared first and so destroyed last, after the other members.
    QTemporaryDir folder_;
    QPointer<frmReport> window_;
    std::vector<std::pair<QString, int32_t>> pdfCalls_;
    QByteArray pdfText_;
};

TEST_F(DesignerRunTest, QuickReportShowsTheRowsInTheViewerAndKeepsNoFile)
{
    // Compared with the same listing after the run, so files that were there already do not
    // matter.
    const QStringList before = LeftOverDefaults();
    // Preview mode asks first; No processes the whole report and the box comes back ticked.
    Control<controls::ZRVChkBox>("qcbPreviewMode")->SetValue(1);
    // The blanks are dropped: the question below speaks of 2 lines.
    Control<QLineEdit>("txtLines")->setText(QStringLiteral(" 2 "));
    testsupport::MsgBoxes().Answer(shell::ResultNo);
    window_->SSTab1()->setCurrentIndex(1);
    window_->tbrDownButton(4)->trigger();

    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("Only process the first 2 lines of the report?"));
    extract::frmViewDownloadFile* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->rtbViewReport()->Text(), kCommaRows);
    // Named after the file the run wrote, which went with the run: the window holds the only copy.
    const QFileInfo written(viewer->Caption());
    EXPECT_EQ(written.absolutePath(), QFileInfo(rt::DataFolder()).absoluteFilePath());
    EXPECT_TRUE(extract::DownloadFileWriter::IsWorkingFileName(written.fileName())) << written.fileName().toStdString();
    EXPECT_FALSE(written.exists());
    EXPECT_EQ(LeftOverDefaults(), before);
    EXPECT_EQ(Control<controls::ZRVChkBox>("qcbPreviewMode")->Value(), 1);
    EXPECT_EQ(Control<QLabel>("lblLinesProcessed")->text(), QString());
    EXPECT_EQ(window_->SSTab1()->currentIndex(), 1);
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_FALSE(window_->Busy());

    // Answered Yes, the limit holds; a second run reuses the viewer.
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    // Two lines are the first HDR line and the NOTE line, so only the row for Smith comes out.
    window_->tbrDown_ButtonClick(4);
    EXPECT_EQ(Viewer(), viewer);
    EXPECT_EQ(viewer->rtbViewReport()->Text(), QByteArray("Num,Name,\r\n\"1\",\"SMITH\"\r\n"));
    // The second run wrote a working file under a new name, and the reused viewer takes that name
    // as its caption.
    EXPECT_NE(viewer->Caption(), written.filePath());
    EXPECT_TRUE(extract::DownloadFileWriter::IsWorkingFileName(QFileInfo(viewer->Caption()).fileName()));
}

TEST_F(DesignerRunTest, ThePreviewLimitTextGoesStraightIntoThePassWithoutAnError)
{
    // The box is never left, so its own check does not run first.
    int errors = 0;
    // Counts errors instead of showing a dialog; the test expects none to get here.
    errortrap::SetErrorDialogHandler([&] {
        ++errors;
        return int16_t(0);
    });
    const QByteArray firstLine = "Num,Name,\r\n\"1\",\"SMITH\"\r\n";
    struct Case {
        const char* text;
        QByteArray rows;
    };
    // Numbers beyond the report's length, even 1E999, give the whole report. Negative, unreadable
    // and empty texts still process the first line but stop before Jones on the third.
    const Case cases[] = {
        {"1E999", kCommaRows}, {"999999", kCommaRows}, {"-1E999", firstLine},
        {"-1", firstLine},     {"abc", firstLine},     {"", firstLine},
    };
    Control<controls::ZRVChkBox>("qcbPreviewMode")->SetValue(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Reset for each text, so that the trap's state after one case has no effect on the next.
        errortrap::ResetForTesting();
        errortrap::DavuZedi().fsDisabled = 0;
        Control<QLineEdit>("txtLines")->setText(QString::fromLatin1(c.text));
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultYes);
        window_->tbrDown_ButtonClick(4);
        EXPECT_EQ(errors, 0);
        ASSERT_NE(Viewer(), nullptr);
        EXPECT_EQ(Viewer()->rtbViewReport()->Text(), c.rows);
        // The run reads the text but does not correct it in the box.
        EXPECT_EQ(Control<QLineEdit>("txtLines")->text(), QString::fromLatin1(c.text));
    }
    // The handler refers to the local counter, so it is removed before the test ends.
    errortrap::SetErrorDialogHandler({});
    errortrap::ResetForTesting();
}

TEST_F(DesignerRunTest, ARunStartedWhileTheReportComesInReadsAllOfIt)
{
    // Some megabytes: more than the box takes before the window is shown.
    const QByteArray filler(100, ' ');
    QByteArray big;
    // Even numbers give an HDR line of 113 bytes and odd ones a NOTE line of 112, line ends
    // included. That makes 10000 of each and about 2.25 million bytes, with Jones on the very last
    // line.
    for (int i = 0; i < 20000; ++i)
        big += (i % 2 ? "NOTE hello" + filler : "HDR 1 Smith" + filler) + "\r\n";
    big += "HDR 2 Jones\r\n";
    const QString local = folder_.filePath(QStringLiteral("big.txt"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(util::StringEncryptORDecrypt(big, util::eEncrypt));
    file.close();
    ASSERT_TRUE(window_->LoadFileFromMain(local));
    // The case under test: if the report were already in, the run would have nothing to wait for.
    ASSERT_TRUE(window_->rtbReport()->Loading());

    window_->tbrDown_ButtonClick(4);
    ASSERT_NE(Viewer(), nullptr);
    const QByteArray rows = Viewer()->rtbViewReport()->Text();
    EXPECT_EQ(rows.count("\"1\",\"SMITH\"\r\n"), 10000);
    // Jones appears only if the run read through to the end of the report.
    EXPECT_TRUE(rows.endsWith("\"1\",\"SMITH\"\r\n\"2\",\"JONES\"\r\n"));
    EXPECT_FALSE(window_->rtbReport()->Loading());
}

TEST_F(DesignerRunTest, GroupsAreTakenAfterTheSortUpToTheFirstEmptyMask)
{
    // Sorted, the unlettered row without a mask comes first: the run has no group and
    // copies every line with text, columns or not.
    Fill({kRecipeGroups[0], {"", "1", "Include", ""}}, kRecipeColumns);
    window_->tbrDown_ButtonClick(4);
    ASSERT_NE(Viewer(), nullptr);
    // The heading line is still written, but the report's lines follow unchanged, without quotes
    // or delimiters.
    EXPECT_EQ(Viewer()->rtbViewReport()->Text(), "Num,Name,\r\n" + kSmallReport);
    // The sort stays visible in the grid: the row without a mask is now first and group A has
    // moved to row 2.
    EXPECT_EQ(Grid(0)->CellValue(1, 4), QByteArray());
    EXPECT_EQ(Grid(0)->CellValue(2, 1), QByteArray("A"));
}

TEST_F(DesignerRunTest, EachHandOffWritesItsFileInThePrintFolderAndOpensIt)
{
    // The file names carry the time, so the clock is held still to make them predictable and to
    // let two runs meet on one name.
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 12, 3), QTime(9, 5, 7)));
    const QString data = testsupport::TestAppData() + QStringLiteral("/zrv");
    util::Util().strDataFolder = data;
    QDir().mkpath(data + QStringLiteral("/Log"));
    const QString log = data + QStringLiteral("/Log/zrvnetutl.log");
    // The entries are counted below, so those of an earlier test run must be gone.
    QFile::remove(log);
    // The hand-offs start the real net utility, which therefore has to be built before this test
    // can pass.
    ASSERT_TRUE(QFileInfo(output::NetUtilProgram()).isExecutable()) << "build zrvnetutl first";

    struct Case {
        int button;
        const char* file;
        QByteArray text;   // tab without the wizard, the chosen delimiter otherwise
        const char* command;  // the net utility's command; empty: the PDF window
    };
    // Buttons 6 and 7 write the same file name, so the wizard's comma file replaces the tab file
    // of the case before it. Their commands differ, which keeps the log entries apart.
    const Case cases[] = {
        {8, "TempWord", kCommaRows, "cmd=wordopen;filefrom="},
        {6, "TempExcel", "Num\tName\t\r\n1\tSMITH\r\n2\tJONES\r\n", "cmd=excelopen;filefrom="},
        {7, "TempExcel", kCommaRows, "cmd=excelwizopen;filefrom="},
        {5, "TempPDF", kCommaRows, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QLatin1String(c.file) + kStamp + (c.button == 6 || c.button == 7 ? ".xls" : ".txt");
        const QString path = PrintFile(name);
        // Run twice in the same second: the second file replaces the first.
        for (int run = 0; run < 2; ++run)
            window_->tbrDown_ButtonClick(c.button);
        EXPECT_EQ(ReadFile(path), c.text);
        EXPECT_EQ(Viewer(), nullptr);
        EXPECT_TRUE(window_->isEnabled());
        // The PDF goes to the fake port in this process and not through the net utility, so there
        // is no log entry to wait for.
        if (!*c.command) {
            ASSERT_EQ(pdfCalls_.size(), 2u);
            EXPECT_EQ(pdfCalls_[1], std::make_pair(path, 1));
            EXPECT_EQ(pdfText_, c.text);
            continue;
        }
        const QByteArray wanted = QByteArray(c.command) + path.toUtf8() + ";filefrompath=;";
        QByteArray logged;
        // The utility is a separate process and may still be writing its log when the button call
        // returns. The file is read again every 50 ms until both runs are there, for 30 seconds at
        // the longest.
        for (QDeadlineTimer deadline(30000); !deadline.hasExpired() && logged.count(wanted) < 2; QThread::msleep(50))
            logged = ReadFile(log);
        EXPECT_EQ(logged.count(wanted), 2) << logged.toStdString();
    }
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
    util::Util().strDataFolder.clear();
}

TEST_F(DesignerRunTest, AMaskAndAColumnMarkedInTheReportEndInTheOutput)
{
    Fill({}, {});
    // Selects text in the report and then has the designer take note of the selection, which the
    // toolbar commands work from.
    auto mark = [&](int start, int length) {
        window_->rtbReport()->SetSelStart(start);
        window_->rtbReport()->SetSelLength(length);
        window_->GetCursorStatus();
    };
    // "HDR" on the first line becomes group A's raw mask.
    mark(0, 3);
    // The selection covers offsets 0 to 2, the letters HDR.
    window_->tbrDown_ButtonClick(19);
    ASSERT_EQ(Grid(0)->CellValue(1, 4), QByteArray("HDR"));
    // The window chooses the letter itself, so it is read from the grid and used for the column
    // below.
    const QByteArray letter = Grid(0)->CellValue(1, 1);
    ASSERT_FALSE(letter.trimmed().isEmpty());

    // "Smith" becomes a column of that group's first line, chosen in the dialog.
    mark(6, 5);
    // The button call below stays in the dialog until it is answered. The answer is therefore
    // queued first and runs once the dialog handles events.
    QTimer::singleShot(0, [letter] {
        designer::frmAskGroupAndLine& d = controls::FormInstance<designer::frmAskGroupAndLine>();
        // List 0 holds the group letters and list 1 the lines. indexOf counts from 0 and the list
        // index from 1, so the item found at 0 is chosen with 1.
        for (const auto& [index, item] : {std::pair{0, QString::fromLatin1(letter)}, std::pair{1, QStringLiteral("1")}})
            d.qddGroupColumnData(index)->SetListIndex(int(d.qddGroupColumnData(index)->ListAsArray().indexOf(item)) + 1);
        d.tbrAddCol_ButtonClick(1);
    });
    window_->tbrDown_ButtonClick(23);
    ASSERT_EQ(Grid(1)->CellValue(1, 1), letter);
    // Offsets count from 0 and grid columns from 1: a selection of 5 from offset 6 becomes columns
    // 7 to 11.
    ASSERT_EQ(Grid(1)->CellValue(1, 3), QByteArray("7"));
    ASSERT_EQ(Grid(1)->CellValue(1, 4), QByteArray("11"));

    window_->tbrDown_ButtonClick(4);
    ASSERT_NE(Viewer(), nullptr) << Status().toStdString();
    const QByteArray out = Viewer()->rtbViewReport()->Text();
    // The names keep their case because this column has no Upshift option. Only the end is
    // compared, which leaves the heading line out.
    EXPECT_TRUE(out.endsWith("\"Smith\"\r\n\"Jones\"\r\n")) << out.toStdString();
    EXPECT_FALSE(out.contains("hello")) << out.toStdString();
}

TEST_F(DesignerRunTest, RefusedGridsWriteNothingAndOpenNothing)
{
    // A SubSet row without an Include row for the same letter is refused before any line is
    // processed.
    Fill({{"B", "1", "SubSet", "M"}}, kRecipeColumns);
    window_->tbrDown_ButtonClick(4);
    EXPECT_EQ(Viewer(), nullptr);
    EXPECT_EQ(Status(), QStringLiteral("You cannot define a Subset option without an Include option for group B"));
    // A hand-off says there is no data after the message in the status line.
    struct Case {
        int button;
        const char* title;
    };
    // The quick report above only sets the status line; these buttons also show a box, so an
    // answer has to be ready.
    for (const Case& c : {Case{8, "Create Word Document"}, Case{6, "Create Excel document"}, Case{5, "Create PDF"}}) {
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        window_->tbrDown_ButtonClick(c.button);
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u) << c.button;
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("No data in file.")) << c.button;
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QLatin1String(c.title)) << c.button;
    }
    EXPECT_TRUE(HandOffFiles().isEmpty()) << HandOffFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(pdfCalls_.empty());
}

TEST_F(DesignerRunTest, AnOutputThatCannotBeWrittenIsToldAndOpensNothing)
{
    // Makes each write of the output report this error, as a full disk would. TearDown takes it
    // off again.
    extract::DownloadFileWriter::SetOutputFailureForTesting(
        [](const QString&, qint64) { return QStringLiteral("No space left on device"); });
    for (int button : {4, 8, 6, 5}) {
        SCOPED_TRACE(button);
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        window_->tbrDown_ButtonClick(button);
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("Write File"));
        EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.endsWith(QStringLiteral("Error:No space left on device")));
        EXPECT_TRUE(window_->isEnabled());
        // The window must be free again after each failure, as the next button is pressed on the
        // same one.
        EXPECT_FALSE(window_->Busy());
    }
    EXPECT_EQ(Viewer(), nullptr);
    EXPECT_TRUE(HandOffFiles().isEmpty()) << HandOffFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(pdfCalls_.empty());
}

TEST_F(DesignerRunTest, AnOldFileThatCannotBeDeletedEndsTheHandOff)
{
    rt::ScopedTestClock clock(QDateTime(QDate(2026, 12, 3), QTime(9, 5, 7)));
    // Stands for a file another program holds open: the delete fails and the file stays. TearDown
    // resets the hook.
    designer::Hooks().removeFile = [](const QString&) { return false; };
    QDir().mkpath(hostlink::HostLink().gPrintFileFolder);
    struct Case {
        int button;
        const char* name;
    };
    for (const Case& c : {Case{8, "TempWord"}, Case{6, "TempExcel"}, Case{5, "TempPDF"}}) {
        SCOPED_TRACE(c.name);
        // Has to be exactly the name the hand-off will build under the fixed clock, or it would
        // find no old file to delete.
        const QString path = PrintFile(QLatin1String(c.name) + kStamp + (c.button == 6 ? ".xls" : ".txt"));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old rows\r\n");
        old.close();
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        window_->tbrDown_ButtonClick(c.button);
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt,
                  QStringLiteral("Unable to delete previous file: ") + path + QStringLiteral("\r\nIs file open?"));
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("Unable to delete previous file"));
        // The refused hand-off must not have written over the old rows.
        EXPECT_EQ(ReadFile(path), QByteArray("old rows\r\n"));
    }
    EXPECT_TRUE(pdfCalls_.empty());
}

// Commands while a pass runs: the pass lets events run before its first line.
TEST_F(DesignerRunTest, ASecondCommandDuringARunDoesNothing)
{
    int tried = 0;
    // Queued, not called: it waits until the run started below handles events, and so lands in the
    // middle of the pass.
    QMetaObject::invokeMethod(
        window_.data(),
        [this, &tried] {
            ++tried;
            EXPECT_TRUE(window_->Busy());
            window_->tbrDown_ButtonClick(8);
            window_->tbrDown_ButtonClick(11);
        },
        Qt::QueuedConnection);
    window_->tbrDown_ButtonClick(4);
    // Shows that the queued commands really were tried; without it the checks below would also
    // pass if the pass had handled no events.
    EXPECT_EQ(tried, 1);
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_EQ(Viewer()->rtbViewReport()->Text(), kCommaRows);
    EXPECT_TRUE(HandOffFiles().isEmpty());
    EXPECT_EQ(Grid(0)->CellValue(1, 1), QByteArray("A"));  // Clear Form did not run
}

TEST_F(DesignerRunTest, ACloseDuringAPassStopsItThenCloses)
{
    // The stopped run has to remove its working file too, so the folder is compared with this
    // listing.
    const QStringList before = LeftOverDefaults();
    QMetaObject::invokeMethod(
        window_.data(),
        [this] {
            window_->close();
            EXPECT_TRUE(window_->IsLoaded());  // not while the pass runs
        },
        Qt::QueuedConnection);
    window_->tbrDown_ButtonClick(4);
    // By now the window may be only unloaded or already deleted, in which case the QPointer is
    // null.
    EXPECT_TRUE(!window_ || !window_->IsLoaded());
    EXPECT_EQ(Viewer(), nullptr);
    EXPECT_EQ(LeftOverDefaults(), before);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

// The close lets events run with the windows still up: a command asked for then, and a pass
// running when the close begins, write nothing, open nothing and say nothing.
TEST_F(DesignerRunTest, TheProgramsCloseEndsARunQuietly)
{
    for (const bool during : {false, true})
        for (const int button : {4, 8, 6, 5}) {
            SCOPED_TRACE(std::string(during ? "begun during the pass, button " : "begun before, button ") +
                         std::to_string(button));
            // True at once for a command given after the close began. Otherwise false, and the
            // queued call sets it once the pass handles events.
            util::Util().gbooClosing = !during;
            if (during)
                QMetaObject::invokeMethod(
                    window_.data(), [] { util::Util().gbooClosing = true; }, Qt::QueuedConnection);
            window_->tbrDown_ButtonClick(button);
            EXPECT_EQ(Viewer(), nullptr);
            EXPECT_TRUE(HandOffFiles().isEmpty()) << HandOffFiles().join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(pdfCalls_.empty());
            EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
            // The flag only ends the run. Unloading the windows is left to the close itself, so
            // the same window serves all eight rounds.
            EXPECT_TRUE(window_->IsLoaded());
            EXPECT_FALSE(window_->Busy());
        }
}

// Closing the download file viewer lets no events run: a run ending meanwhile would have put
// its rows into the closing window, and they would have gone with it.
TEST_F(DesignerRunTest, ARunEndingAsTheViewerClosesShowsItsRowsInANewViewer)
{
    window_->tbrDown_ButtonClick(4);
    // A QPointer, since the viewer is about to close and may be deleted.
    QPointer<extract::frmViewDownloadFile> first = Viewer();
    ASSERT_NE(first, nullptr);
    QMetaObject::invokeMethod(
        window_.data(), [this] { window_->tbrDown_ButtonClick(4); }, Qt::QueuedConnection);
    // The second run is already queued but needs the event loop. Because closing handles no
    // events, the run can begin only at processEvents below, when the first viewer is unloaded and
    // a new one has to be made.
    first->TbrButton(2)->trigger();
    EXPECT_FALSE(first->IsLoaded());
    QCoreApplication::processEvents();
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_TRUE(Viewer()->isVisible());
    EXPECT_EQ(Viewer()->rtbViewReport()->Text(), kCommaRows);
}

}  // namespace

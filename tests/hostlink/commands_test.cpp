// Replies 10 (server command output), 14 (format file) and 15 (PDF download): against the
// scripted host of LinkTest, then against the host daemon stand-in.

#include "ChainFixture.h"
#include "LinkFixture.h"

#include "HostdProcess.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/resource.h>
#include <vector>

namespace linktest {
namespace {

using hostlink::HostLink;
using hostlink::HostLinkState;

// The console as the replies see it: the panel texts in order, the results box, and how
// often Execute was enabled and the Parameters box cleared.
struct ConsoleLog : hostlink::ConsolePort {
    // Holds the panel texts in call order, so a test can check the last one, their number, or that
    // some text never appeared.
    QStringList panel;
    // Empty until the first call, so a comparison with false passes only if the box was really
    // hidden, not if nobody touched it.
    std::optional<bool> resultsVisible;
    // The starting text is one no reply sends. It tells a box that was set to an empty text from a
    // box that was never set.
    QByteArray results = "(untouched)";
    int enables = 0;
    int parameterClears = 0;
    void SetResultsVisible(bool visible) override { resultsVisible = visible; }
    void SetResultsText(const QByteArray& text) override { results = text; }
    void ClearParameters() override { ++parameterClears; }
    void EnableExecute() override { ++enables; }
    void SetMessagePanel(const QString& text) override { panel << text; }
};

// Keeps each busy-pointer call in order instead of the last state. A test can then demand exactly
// one switch on and one switch off, {true, false}, and a doubled or missing call shows up.
struct PointerFeedback : RecordingFeedback {
    std::vector<bool> busy;
    void SetBusyPointer(bool b) override { busy.push_back(b); }
};

// A PDF window under the test's control: shown and wanted are the answers the link gets when it
// asks, and the vectors record what the link reports. DropDownload comes from the port itself. A
// test sees it set while a download is being written and empty once the download has failed.
struct PdfWindow : hostlink::PdfPort {
    struct Status {
        qint64 size, blocks;
        bool done;
        // Lets whole vectors of statuses be compared in one expectation, so order, count and
        // values are checked together.
        bool operator==(const Status&) const = default;
    };
    bool shown = true;
    bool wanted = true;
    std::vector<Status> statuses;
    std::vector<DownloadFailure> failures;
    // Grows in step with failures: the same index in both belongs to one DownloadFailed call.
    QStringList reasons;
    bool DownloadWindowShown() override { return shown; }
    void ShowPDFStatus(qint64 size, qint64 blocks, bool done) override { statuses.push_back({size, blocks, done}); }
    void DownloadFailed(DownloadFailure why, const QString& reason) override
    {
        failures.push_back(why);
        reasons << reason;
    }
    bool DownloadWanted() override { return wanted; }
};

using Failure = hostlink::PdfPort::DownloadFailure;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PdfWindow. Without it a failed comparison would print a status as raw bytes.
void PrintTo(const PdfWindow::Status& s, std::ostream* os)
{
    *os << "(" << s.size << ", " << s.blocks << ", " << (s.done ? "done" : "running") << ")";
}

// A file that cannot be opened gives a marker text instead of an empty array, so a missing file is
// not mistaken for an empty one and a failed comparison says what happened.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Opening with WriteOnly truncates, so the old content of an existing file is gone. The result is
// false when the file cannot be opened, for example because a folder has its name.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Hidden entries are listed too, so a leftover temporary file is noticed even if its name begins
// with a dot. Folders count as well, which the test of a failed rename relies on.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Ordinary output lines of `width` characters: "L<n>" and blanks.
QByteArray NumberedLines(int from, int count, int width)
{
    // The label is padded but never cut, so width must be at least its length. NumberedLines(10,
    // 2, 12) gives "L10" and nine blanks, then "L11" and nine blanks: 24 characters with no
    // separator, as records lie in a reply.
    QByteArray text;
    for (int n = from; n < from + count; ++n)
        text += ("L" + QByteArray::number(n)).leftJustified(width, ' ');
    return text;
}

// Each port gets a recording object before every test. The link side owns these objects, and the
// fixture keeps plain pointers to read them, which hold only as long as the ports stay installed.
class CommandsTest : public LinkTest {
protected:
    void SetUp() override
    {
        // The base goes first, so the three ports installed below are the ones in place when the
        // test body runs.
        LinkTest::SetUp();
        auto feedback = std::make_unique<PointerFeedback>();
        // The pointer is taken before the move, because the unique_ptr is null afterwards. The
        // same order holds for the console and the PDF window below.
        feedback_ = feedback.get();
        hostlink::InstallFeedback(std::move(feedback));
        auto console = std::make_unique<ConsoleLog>();
        console_ = console.get();
        hostlink::InstallConsole(std::move(console));
        auto pdf = std::make_unique<PdfWindow>();
        pdf_ = pdf.get();
        hostlink::InstallPdf(std::move(pdf));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test writes
        // to a path without a folder behind it.
        ASSERT_TRUE(dir_.isValid());
        target_ = dir_.filePath("report.pdf");
        HostLink().gstrPDFDownloadName = target_;
        HostLink().gbooServerReplied = false;
    }

    // Builds the header of a reply 15. ParamH carries the announced size and ParamF the block
    // count, both as decimal text. A width above zero announces one record of that width, the
    // block itself; width 0 announces none, as for a start, an end or an empty block.
    sockets::udtMessageHeader Pdf(const QByteArray& status, int width = 0, qint64 size = 0, qint64 blocks = 0)
    {
        sockets::udtMessageHeader MH = Header("15", "00", status, width, width > 0 ? 1 : 0);
        MH.ParamH = QByteArray::number(size);
        MH.ParamF = QByteArray::number(blocks);
        return MH;
    }

    PointerFeedback* feedback_ = nullptr;
    ConsoleLog* console_ = nullptr;
    PdfWindow* pdf_ = nullptr;
    // Deletes the folder and what is in it when the fixture is destroyed, so tests need no
    // clean-up of their own.
    QTemporaryDir dir_;
    QString target_;
};

// ---- 10: server command output

TEST_F(CommandsTest, OutputIsCollectedAndEveryTenthReplyShowsTheCounts)
{
    // The sequence here is status 01 for the start, 02 for each batch of output and 03 for the
    // end. The lines are gathered across the 02 replies and reach the box only with the 03.
    Ask("10", "01");
    Reply(Header("10", "01", "01"));
    EXPECT_EQ(console_->panel, QStringList{"Processing command."});
    EXPECT_EQ(console_->resultsVisible, false);
    EXPECT_EQ(console_->results, "");
    EXPECT_EQ(feedback_->busy, std::vector<bool>{true});

    QByteArray expected;
    // Twenty-five replies of three lines pass two tenths, at 10 replies with 30 lines and at 20
    // with 60. The last five pass none, so the panel must still show the counts of the twentieth
    // before the end.
    for (int r = 1; r <= 25; ++r) {
        // Three lines a reply, the last one of blanks: the lines are kept as they came.
        const QByteArray text = NumberedLines(r * 10, 2, 12) + QByteArray(12, ' ');
        // The header announces three records of 12 characters and the text has exactly those 36.
        // Each record becomes one line ending in CR LF, the blank one included.
        Reply(Header("10", "01", "02", 12, 3), text);
        for (int k = 0; k < 3; ++k)
            expected += text.mid(k * 12, 12) + "\r\n";
        if (r == 9) {
            EXPECT_EQ(console_->panel.size(), 1) << "the ninth reply changes nothing";
        }
        if (r == 10) {
            EXPECT_EQ(console_->panel.last(), "Processing command - Received: 10  Total lines: 30");
        }
    }
    // The three texts are the one from the start and the counts at replies 10 and 20.
    EXPECT_EQ(console_->panel.size(), 3);
    EXPECT_EQ(console_->panel.last(), "Processing command - Received: 20  Total lines: 60");
    EXPECT_EQ(console_->results, "") << "nothing shown before the end";

    Reply(Header("10", "01", "03"));
    EXPECT_EQ(console_->results, expected);
    EXPECT_EQ(console_->resultsVisible, true);
    EXPECT_EQ(console_->panel.last(), "Command complete.");
    EXPECT_EQ(console_->enables, 1);
    EXPECT_EQ(console_->parameterClears, 1);
    EXPECT_EQ(feedback_->busy, (std::vector<bool>{true, false}));
}

// Blanks replace bytes one for one, so columns stay aligned: "A", tab, "B", DEL, "C", 0x80, 0xFF,
// blank becomes "A B C" and three blanks, still eight characters. The literals are given with
// their length because one holds a NUL, and are split after \x7f because the "C" would otherwise
// be read as part of the hex escape.
TEST_F(CommandsTest, ControlCharactersAndHighBytesBecomeBlanksAndNothingIsTrimmed)
{
    Ask("10", "01");
    Reply(Header("10", "01", "01"));
    // A tab, DEL, 0x80, 0xFF, a NUL and a form feed; the last record is cut short by the text.
    const QByteArray text = QByteArray("A\tB\x7f" "C\x80\xff ", 8) + QByteArray("\0x\x0c     ", 8) + "zz";
    // Three records of 8 would need 24 characters, but the text has 18. The third record is
    // therefore just "zz", and it comes out as it is, without padding.
    Reply(Header("10", "01", "02", 8, 3), text);
    Reply(Header("10", "01", "03"));
    EXPECT_EQ(console_->results, QByteArray("A B C   \r\n x      \r\nzz\r\n"));
}

TEST_F(CommandsTest, ANewCommandStartsEmptyAndAnEndWithoutOutputShowsAnEmptyBox)
{
    Ask("10", "01");
    Reply(Header("10", "01", "01"));
    // Seven stays below the tenth reply that shows the counts, while the seven of this command and
    // the seven of the next would pass it together. A counter that was not reset would so betray
    // itself in the panel.
    for (int r = 0; r < 7; ++r)
        Reply(Header("10", "01", "02", 4, 1), "OLD ");
    Reply(Header("10", "01", "03"));
    // Makes sure the first command did show its lines; otherwise the empty box expected at the end
    // would prove nothing.
    ASSERT_FALSE(console_->results.isEmpty());

    // The counters start again too: seven more replies reach no tenth.
    Ask("10", "01");
    Reply(Header("10", "01", "01"));
    for (int r = 0; r < 7; ++r)
        Reply(Header("10", "01", "02", 4, 1), "NEW ");
    // A second start with no end before it throws away the seven NEW lines as well, so the end
    // that follows has nothing to show.
    Reply(Header("10", "01", "01"));
    Reply(Header("10", "01", "03"));
    EXPECT_EQ(console_->results, "");
    EXPECT_EQ(console_->resultsVisible, true);
    EXPECT_EQ(console_->panel.last(), "Command complete.");
    // Joined into one string, so a count text is found wherever it stands in the panel's history.
    EXPECT_FALSE(console_->panel.join("|").contains("Received")) << console_->panel.join("|").toStdString();
}

// The empty box comes from the start, which sets it to an empty text; the two partial lines are
// dropped. Execute and the pointer must be released on failure just as on success, or the console
// would stay locked after a bad command.
TEST_F(CommandsTest, AFailedCommandShowsTheEmptyBoxAndGivesExecuteAndThePointerBack)
{
    Ask("10", "01");
    Reply(Header("10", "01", "01"));
    Reply(Header("10", "01", "02", 4, 2), "ONE TWO ");
    Reply(Header("10", "01", "04"), "Command not available.");
    EXPECT_EQ(console_->results, "") << "the partial output is not shown";
    EXPECT_EQ(console_->resultsVisible, true);
    EXPECT_EQ(console_->panel.last(), "Command failed");
    EXPECT_EQ(console_->enables, 1);
    // Success clears the Parameters box, failure leaves it alone, so what was typed is still
    // there.
    EXPECT_EQ(console_->parameterClears, 0);
    EXPECT_EQ(feedback_->busy, (std::vector<bool>{true, false}));
}

// ---- 14: format file

TEST_F(CommandsTest, FormatFileKeepsBlankLinesAndSkipsOnlySlicesPastTheText)
{
    HostLinkState& g = HostLink();
    Await("14", "01");
    // Leftovers of an earlier file, a line and a set flag, which the start reply has to clear.
    g.gFormatFileLines = {QByteArray(), "stale"};
    g.gbooFormatFileReceived = true;
    Reply(Header("14", "01", "01"));
    EXPECT_FALSE(g.gbooFormatFileReceived);
    // A start leaves one empty element at index 0, so the lines of the file begin at index 1. The
    // expectations below all carry that element.
    EXPECT_EQ(g.gFormatFileLines, std::vector<QByteArray>{QByteArray()});

    const QByteArray first = QByteArray("* FORMAT FILE").leftJustified(70, ' ');
    const QByteArray blank(70, ' ');
    // The literal is split after \x1b because "E" is a hex digit and would be taken into the
    // escape. Unlike command output, format lines keep escape and high bytes unchanged.
    const QByteArray escapes = QByteArray("+\x1b" "E\x1b&l1O\x80\xff").leftJustified(70, ' ');
    Reply(Header("14", "01", "02", 70, 3), first + blank + escapes);
    // Five announced, two there.
    Reply(Header("14", "01", "02", 70, 5), escapes + first);
    // Lines alone do not end the wait; that is left to the end reply of option 01.
    EXPECT_FALSE(g.gbooServerReplied);
    Reply(Header("14", "02", "03"));
    EXPECT_FALSE(g.gbooFormatFileReceived) << "only option 01 is a format file";
    Reply(Header("14", "01", "03"));
    // The second batch announced five records, 350 characters, and brought 140. It adds two lines
    // and no blank ones for the three records past the text, while the blank line that was really
    // sent stays.
    EXPECT_EQ(g.gFormatFileLines, (std::vector<QByteArray>{QByteArray(), first, blank, escapes, escapes, first}));
    EXPECT_TRUE(g.gbooFormatFileReceived);
    EXPECT_TRUE(g.gbooServerReplied);
}

// Each line comes from its own record: a narrow record is blank-padded, never filled from
// the next one, and a wide one is cut at 70.
TEST_F(CommandsTest, FormatFileLinesComeFromTheirOwnRecordOnly)
{
    HostLinkState& g = HostLink();
    struct Case {
        int width;
        QByteArray records;
        std::vector<QByteArray> lines;
    };
    // In the first case 15 characters under width 10 give a full record and a half one, both
    // padded to 70. In the second, records of 80 are cut to 70 but still counted by 80; slicing by
    // 70 would start the second line with ten "x".
    const Case cases[] = {
        {10, QByteArray("AAAAAAAAAA") + "BBBBB", {QByteArray("AAAAAAAAAA").leftJustified(70, ' '),
                                                QByteArray("BBBBB").leftJustified(70, ' ')}},
        {80, QByteArray(80, 'x') + QByteArray(80, 'y'), {QByteArray(70, 'x'), QByteArray(70, 'y')}},
        {70, QByteArray(70, 'z'), {QByteArray(70, 'z')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Ask("14", "01");
        Reply(Header("14", "01", "01"));
        Reply(Header("14", "01", "02", c.width, int(c.lines.size())), c.records);
        // The expected list begins with the empty element a start leaves at index 0.
        std::vector<QByteArray> expected{QByteArray()};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(g.gFormatFileLines, expected);
        Reply(Header("14", "01", "03"));
    }
}

// Status 04 after a line has already come: the wait ends, the received flag stays false and the
// partial lines are taken back, so a caller woken by the reply cannot take half a file for a whole
// one.
TEST_F(CommandsTest, AFormatFileTheHostCannotSendReleasesTheWaitWithoutAFile)
{
    HostLinkState& g = HostLink();
    Await("14", "01");
    Reply(Header("14", "01", "01"));
    Reply(Header("14", "01", "02", 70, 1), QByteArray(70, '+'));
    Reply(Header("14", "01", "04"), "Format file not found.");
    EXPECT_TRUE(g.gbooServerReplied);
    EXPECT_FALSE(g.gbooFormatFileReceived);
    EXPECT_EQ(g.gFormatFileLines, std::vector<QByteArray>{QByteArray()});
}

// ---- 15: PDF download

// Every byte value, so nothing is decoded, translated or cut at a NUL, EOF or form feed.
QByteArray PdfBytes(int size)
{
    // After the nine header bytes the values step by 7 modulo 256, beginning with 0x1A. As 7 and
    // 256 share no factor, 256 steps meet each value once, so from 265 bytes on the result holds
    // them all. The final cut matters for sizes below nine.
    QByteArray bytes("%PDF-1.4\n");
    for (int i = 0; bytes.size() < size; ++i)
        bytes += char((i * 7 + 0x1A) & 0xFF);
    return bytes.left(size);
}

TEST_F(CommandsTest, APdfIsWrittenByteExactAndReplacesTheOldOneOnlyWhenWhole)
{
    Await("15", "00");
    ASSERT_TRUE(WriteAll(target_, "OLD PDF"));
    // 17234 bytes: two full blocks of 8000 and a last one of 1234.
    const QByteArray pdf = PdfBytes(8000 * 2 + 1234);
    Reply(Pdf("01", 0, pdf.size(), 0));
    pdf_->shown = true;
    Reply(Pdf("02", 8000, pdf.size(), 1), pdf.mid(0, 8000));
    // With the window hidden, the second block is written but not reported. That is why the
    // statuses below go from block 1 to block 3.
    pdf_->shown = false;
    // Only the first RecordWidth bytes of the text count.
    Reply(Pdf("02", 8000, pdf.size(), 2), pdf.mid(8000, 8000) + "TRAILING");
    pdf_->shown = true;
    Reply(Pdf("02", 1234, pdf.size(), 3), pdf.mid(16000));
    EXPECT_EQ(ReadAll(target_), "OLD PDF") << "the old PDF stays until the new one is whole";
    EXPECT_FALSE(HostLink().gbooServerReplied);
    Reply(Pdf("03", 0, pdf.size(), 3));

    EXPECT_EQ(ReadAll(target_), pdf);
    EXPECT_EQ(FolderEntries(dir_.path()), QStringList{"report.pdf"}) << "no temporary file left";
    EXPECT_TRUE(HostLink().gbooServerReplied);
    const qint64 size = pdf.size();
    // The start reports nothing, each block shown reports a running status, and the end repeats
    // the last count with done set.
    EXPECT_EQ(pdf_->statuses, (std::vector<PdfWindow::Status>{{size, 1, false}, {size, 3, false}, {size, 3, true}}));
}

TEST_F(CommandsTest, APdfIsWrittenWhileTheWindowIsClosed)
{
    Await("15", "00");
    pdf_->shown = false;
    Reply(Pdf("01"));
    // The start announced size 0, while this block and the end name 5. The five bytes that came
    // match the end, and the file is accepted.
    Reply(Pdf("02", 5, 5, 1), "%PDF-");
    Reply(Pdf("03", 0, 5, 1));
    EXPECT_EQ(ReadAll(target_), "%PDF-");
    EXPECT_TRUE(pdf_->statuses.empty());
    EXPECT_TRUE(HostLink().gbooServerReplied);
}

// The file-size limit of this process, lowered for a while: writes beyond it fail, for
// root as well.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, since by default SIGXFSZ ends the
    // process; ignored, the write fails with an error instead. Just the soft limit changes, which
    // is what allows raising it again without privileges. The limit holds for the whole process,
    // so an instance should live no longer than the write it is meant to break.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Undone in reverse: the limit goes back up first, so no write can raise the signal once the
    // old handler is back.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // False when the limit could not be lowered; the test has to stop then, as the write would
    // succeed.
    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST_F(CommandsTest, AFailedDownloadKeepsTheOldPdfReleasesTheWaitAndTellsTheWindowOnce)
{
    enum class Fault { HostEnds, WriteFails, CommitFails, Short };
    struct Case {
        const char* what;
        Fault fault;
        Failure told;
    };
    for (const Case& c : {Case{"the host ends it", Fault::HostEnds, Failure::HostCouldNotSend},
                          Case{"a write fails", Fault::WriteFails, Failure::FileNotWritten},
                          Case{"the file cannot be put in place", Fault::CommitFails, Failure::FileNotWritten},
                          Case{"the end comes short of what was announced", Fault::Short, Failure::Incomplete}}) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the records, the reply flag and the folder are set back
        // for each.
        pdf_->statuses.clear();
        pdf_->failures.clear();
        pdf_->reasons.clear();
        status_.clear();
        HostLink().gbooServerReplied = false;
        // Takes the folder itself away too, hence the mkpath further down. It is needed because
        // the rename case leaves a folder at the target's place, where the next case has to write
        // a file.
        QDir(dir_.path()).removeRecursively();
        Await("15", "00");
        QDir().mkpath(dir_.path());
        ASSERT_TRUE(WriteAll(target_, "OLD PDF"));

        Reply(Pdf("01", 0, 20000, 0));
        EXPECT_TRUE(bool(pdf_->DropDownload)) << "the window can give up while it is written";
        Reply(Pdf("02", 100, 20000, 1), PdfBytes(100));
        if (c.fault == Fault::HostEnds) {
            Reply(Pdf("04"), "PDF not found.");
        } else if (c.fault == Fault::WriteFails) {
            {
                // The 8000 bytes exceed the limit of 1024. The inner braces lift it again right
                // after this reply, before the test or GoogleTest writes anything else.
                FileSizeLimit limit(1024);
                ASSERT_TRUE(limit.Ok());
                Reply(Pdf("02", 8000, 20000, 2), PdfBytes(8000));
            }
            EXPECT_TRUE(HostLink().gbooServerReplied) << "released at the failure";
            EXPECT_EQ(FolderEntries(dir_.path()), QStringList{"report.pdf"}) << "the temporary file is gone at once";
            // What follows is dropped without a second word.
            HostLink().gbooServerReplied = false;
            // The flag was just set to false to play a later request that is still waiting.
            // Neither this block nor the end that follows may set it.
            Reply(Pdf("02", 100, 20000, 3), PdfBytes(100));
            Reply(Pdf("03", 0, 20000, 3));
            EXPECT_FALSE(HostLink().gbooServerReplied) << "a later request's wait is not released";
            // Puts back the value already checked above, so the expectations common to all faults
            // hold for this one too.
            HostLink().gbooServerReplied = true;
        } else if (c.fault == Fault::CommitFails) {
            // The target's place is taken by a folder that is not empty: the rename fails.
            ASSERT_TRUE(QFile::remove(target_));
            ASSERT_TRUE(QDir().mkpath(target_ + "/inside"));
            // The end names 100 bytes, exactly what came, instead of the 20000 of the start. The
            // download counts as complete, and the failure told is that of the rename and not
            // Incomplete.
            Reply(Pdf("03", 0, 100, 1));
        } else {
            Reply(Pdf("03", 0, 20000, 1));  // 100 bytes came of 20000
        }

        EXPECT_TRUE(HostLink().gbooServerReplied);
        EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty()) << "the window tells the user, not the link";
        // Exactly one failure of the right kind. In the write case this also shows that the
        // replies after the failure added no second one.
        EXPECT_EQ(pdf_->failures, std::vector<Failure>{c.told});
        EXPECT_FALSE(bool(pdf_->DropDownload));
        ASSERT_FALSE(status_.empty());
        if (c.fault == Fault::HostEnds) {
            EXPECT_TRUE(status_.back().contains("PDF not found.")) << status_.back().toStdString();
        }
        // This is the system's own text for a write beyond the file-size limit.
        if (c.fault == Fault::WriteFails) {
            EXPECT_TRUE(status_.back().endsWith("File too large")) << status_.back().toStdString();
        }
        // The window is given the reason of a file that could not be written, and only that.
        ASSERT_EQ(pdf_->reasons.size(), 1);
        if (c.fault == Fault::WriteFails)
            EXPECT_EQ(pdf_->reasons[0], "File too large");
        else if (c.fault == Fault::CommitFails)
            EXPECT_FALSE(pdf_->reasons[0].isEmpty());
        else
            EXPECT_TRUE(pdf_->reasons[0].isEmpty()) << pdf_->reasons[0].toStdString();
        // The first block may have left a running status; only a done one would be wrong.
        for (const PdfWindow::Status& s : pdf_->statuses)
            EXPECT_FALSE(s.done) << "no completion shown";
        // Here the old PDF was removed on purpose, so the check is that the folder in its place
        // survived and no temporary file lies beside it.
        if (c.fault == Fault::CommitFails) {
            EXPECT_EQ(FolderEntries(dir_.path()), QStringList{"report.pdf"});
            EXPECT_TRUE(QFileInfo(target_).isDir());
        } else {
            EXPECT_EQ(ReadAll(target_), "OLD PDF");
            EXPECT_EQ(FolderEntries(dir_.path()), QStringList{"report.pdf"});
        }
    }
}

// What the host announced came whole, but it is no PDF: nothing at all, an empty block, or
// bytes that do not begin as a PDF does. The old PDF stays, as when the host cannot send it.
TEST_F(CommandsTest, ADownloadThatIsNoPdfKeepsTheOldOne)
{
    struct Case {
        const char* what;
        QList<QByteArray> blocks;
    };
    for (const Case& c : {Case{"no block", {}}, Case{"one empty block", {""}},
                          Case{"a text in its place", {"<html>PDF not ready</html>"}},
                          Case{"a PDF's start cut in two", {"%PD", "F-1.3"}}}) {
        SCOPED_TRACE(c.what);
        pdf_->failures.clear();
        HostLink().gbooServerReplied = false;
        ASSERT_TRUE(WriteAll(target_, "OLD PDF"));
        Await("15", "00");
        // The announced size is the size really sent, so no case can fail as Incomplete and the
        // content alone decides.
        const qint64 size = c.blocks.join().size();
        Reply(Pdf("01", 0, size, 0));
        qint64 sent = 0;
        // Blocks are numbered from 1, and with no block the end reports 0. The empty block has
        // width 0, so its header announces no record.
        for (const QByteArray& block : c.blocks)
            Reply(Pdf("02", int(block.size()), size, ++sent), block);
        Reply(Pdf("03", 0, size, sent));
        // The last case is the counterpart: "%PD" and "F-1.3" join to a proper start, so the file
        // must be accepted. Looking at the first block alone would reject it.
        const bool pdf = c.blocks.join().startsWith("%PDF-");
        EXPECT_TRUE(HostLink().gbooServerReplied);
        EXPECT_EQ(ReadAll(target_), pdf ? c.blocks.join() : QByteArray("OLD PDF"));
        EXPECT_EQ(pdf_->failures, pdf ? std::vector<Failure>{} : std::vector<Failure>{Failure::HostCouldNotSend});
        EXPECT_EQ(FolderEntries(dir_.path()), QStringList{"report.pdf"});
    }
}

TEST_F(CommandsTest, APdfThatCannotBeOpenedIsToldAndItsBlocksAreDropped)
{
    // The folder is never created, so opening fails at the start reply. That reply already ends
    // the wait and tells the window, and no drop hook is left behind.
    const QString missing = dir_.filePath("no such folder/report.pdf");
    HostLink().gstrPDFDownloadName = missing;
    Await("15", "00");
    Reply(Pdf("01", 0, 10, 0));
    EXPECT_TRUE(HostLink().gbooServerReplied);
    EXPECT_EQ(pdf_->failures, std::vector<Failure>{Failure::FileNotWritten});
    EXPECT_FALSE(bool(pdf_->DropDownload));

    // Counted after the failure was logged, so any further line would come from the two late
    // replies.
    const size_t statusLines = status_.size();
    Reply(Pdf("02", 10, 10, 1), "0123456789");
    Reply(Pdf("03", 0, 10, 1));
    EXPECT_TRUE(pdf_->statuses.empty());
    EXPECT_EQ(pdf_->failures.size(), 1u);
    EXPECT_EQ(status_.size(), statusLines) << "blocks of a download already told are dropped quietly";
    // The folder is still empty, so the missing subfolder was not created either.
    EXPECT_EQ(FolderEntries(dir_.path()), QStringList{});
}

// The window gave up (its wait timed out): nothing more is written or told, the partial
// file goes at once, and a later request's wait is not released by the late replies.
TEST_F(CommandsTest, ADownloadNobodyWaitsForIsDroppedWithItsPartialFile)
{
    struct Case {
        const char* what;
        int givesUpAfterBlocks;  // -1: before the start
        bool byHook;             // the window drops it at once, else the next reply finds out
    };
    for (const Case& c : {Case{"before the start", -1, false}, Case{"after a block, at once", 1, true},
                          Case{"after a block, at the next reply", 1, false}}) {
        SCOPED_TRACE(c.what);
        pdf_->statuses.clear();
        pdf_->failures.clear();
        pdf_->wanted = true;
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        ASSERT_TRUE(WriteAll(target_, "OLD PDF"));
        HostLink().gbooServerReplied = false;
        Await("15", "00");

        // In this case the start reply itself finds that nobody wants the download, so no block is
        // ever reported.
        if (c.givesUpAfterBlocks < 0)
            pdf_->wanted = false;
        Reply(Pdf("01", 0, 300, 0));
        if (c.givesUpAfterBlocks >= 0) {
            Reply(Pdf("02", 100, 300, 1), PdfBytes(100));
            pdf_->wanted = false;
            if (c.byHook) {
                // The hook is moved to a local and the port's copy is emptied before the call, so
                // the function that runs is not the one stored in the port. The explicit null is
                // needed because a moved-from callable need not be empty.
                auto hook = std::move(pdf_->DropDownload);
                pdf_->DropDownload = nullptr;
                ASSERT_TRUE(bool(hook));
                hook();
                EXPECT_EQ(FolderEntries(dir_.path()), QStringList{"report.pdf"}) << "gone at once";
            }
        }
        // The rest of the answer arrives as if nothing had happened, then a failure reply as well.
        // None of it may write, report or release anything, whichever way the download was
        // dropped.
        Reply(Pdf("02", 100, 300, 2), PdfBytes(100));
        Reply(Pdf("02", 100, 300, 3), PdfBytes(100));
        Reply(Pdf("03", 0, 300, 3));
        Reply(Pdf("04"));

        EXPECT_EQ(ReadAll(target_), "OLD PDF");
        EXPECT_EQ(FolderEntries(dir_.path()), QStringList{"report.pdf"});
        EXPECT_FALSE(HostLink().gbooServerReplied);
        EXPECT_TRUE(pdf_->failures.empty());
        // One status for the block that came before the window gave up, and none when it gave up
        // before the start: max(-1, 0) is 0.
        EXPECT_EQ(pdf_->statuses.size(), size_t(std::max(c.givesUpAfterBlocks, 0)));
    }
    pdf_->wanted = true;
}

// A request whose wait ended before its answer came (the host slow, the wait over) and a later
// request waited for now. The host answers in the order asked, so the late answer is known
// for the earlier request's: it ends no other wait and fills nothing of the later request's,
// and the later request's own answer ends its wait with its own result.
TEST_F(CommandsTest, ALateAnswerEndsNoOtherWaitAndFillsNothingOfIt)
{
    HostLinkState& g = HostLink();
    const QByteArray oldLine = QByteArray("* OLD FORMAT").leftJustified(70, ' ');
    const QByteArray newLine = QByteArray("* NEW FORMAT").leftJustified(70, ' ');
    // PdfBytes(300) is the beginning of PdfBytes(500). The four bytes replaced at offset 100 make
    // the two differ inside the common part, so old bytes at the head of the new file would be
    // noticed.
    const QByteArray oldPdf = PdfBytes(300), newPdf = PdfBytes(500).replace(100, 4, "NEW!");
    struct Case {
        const char* name;
        QByteArray earlier, earlierOption;      // the request whose answer comes late
        std::function<void()> late;             // its answer
        QByteArray waited, waitedOption;        // the request waited for now
        std::function<void()> own;              // its answer
        std::function<void()> check;            // what the waited request must have got
    };
    // Returns a function that sends a whole answer when called. The line is captured by value
    // because the calls come later, in the loop, when the argument may be gone; the download
    // helper does the same with its bytes.
    const auto formatFile = [&](const QByteArray& line) {
        return [this, line] {
            Reply(Header("14", "01", "01"));
            Reply(Header("14", "01", "02", 70, 1), line);
            Reply(Header("14", "01", "03"));
        };
    };
    const auto download = [&](const QByteArray& bytes) {
        return [this, bytes] {
            Reply(Pdf("01", 0, bytes.size(), 0));
            Reply(Pdf("02", int(bytes.size()), bytes.size(), 1), bytes);
            Reply(Pdf("03", 0, bytes.size(), 1));
        };
    };
    const auto ownFormat = [&] {
        EXPECT_TRUE(g.gbooFormatFileReceived);
        EXPECT_EQ(g.gFormatFileLines, (std::vector<QByteArray>{QByteArray(), newLine}));
    };
    const auto ownPdf = [&] { EXPECT_EQ(ReadAll(target_), newPdf); };
    // The cases pair different commands and also the same command with itself. In the latter,
    // command and option cannot tell the two answers apart, so only the order of the requests can.
    const Case cases[] = {
        {"an owner change's answer during a format file's wait", "05", "07",
         [this] { Reply(Header("05", "07", "03")); }, "14", "01", formatFile(newLine), ownFormat},
        {"a new-files check's answer during an owner change's wait", "07", "01",
         [this] { Reply(Header("07", "01", "03"), "20250102 10:00:00 000005"); }, "05", "07",
         [this] { Reply(Header("05", "07", "03")); }, [] {}},
        {"a format file's during the next format file's wait", "14", "01", formatFile(oldLine), "14", "01",
         formatFile(newLine), ownFormat},
        {"a PDF's during the next PDF's wait", "15", "00", download(oldPdf), "15", "00", download(newPdf), ownPdf},
        {"a PDF's during a format file's wait", "15", "00", download(oldPdf), "14", "01", formatFile(newLine),
         ownFormat},
        {"a format file's during a PDF's wait", "14", "01", formatFile(oldLine), "15", "00", download(newPdf), ownPdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAll(target_, "OLD PDF"));
        g.gbooFormatFileReceived = false;
        g.gFormatFileLines.assign(1, QByteArray());
        // The earlier request's wait ended without its answer.
        Await(c.earlier, c.earlierOption);
        // Gives up the earlier request while its id is still the awaited one; the next Await is
        // for another request.
        link_->GiveUp(g.glngAwaitedRequest);
        Await(c.waited, c.waitedOption);
        // The late answer comes complete, from start to end, and before the own one, because the
        // host answers in the order asked.
        c.late();
        EXPECT_FALSE(g.gbooServerReplied) << "the wait goes on";
        EXPECT_EQ(ReadAll(target_), "OLD PDF") << "nothing written for the request waited for";
        EXPECT_EQ(g.gFormatFileLines, std::vector<QByteArray>{QByteArray()}) << "no lines for it";
        c.own();
        EXPECT_TRUE(g.gbooServerReplied);
        c.check();
        // A late PDF is let go silently: it is not reported as a failed download.
        EXPECT_TRUE(pdf_->failures.empty());
    }
}

TEST_F(CommandsTest, ABlockBeforeAnyStartIsLoggedAndDropped)
{
    Ask("15", "00");
    // The request is open but no start has come, so there is no file to write to. The block leaves
    // the wait open as well, and the same request can still run a proper download below.
    Reply(Pdf("02", 10, 10, 1), "0123456789");
    EXPECT_FALSE(QFile::exists(target_));
    EXPECT_TRUE(pdf_->statuses.empty());
    EXPECT_FALSE(HostLink().gbooServerReplied);
    ASSERT_FALSE(status_.empty());
    EXPECT_TRUE(status_.back().contains("no download open")) << status_.back().toStdString();
    EXPECT_FALSE(status_.back().contains("0123456789")) << "the data itself is not logged";

    // A finished download settles its request: a late block answers nothing and is dropped.
    Reply(Pdf("01"));
    Reply(Pdf("02", 5, 5, 1), "%PDF-");
    Reply(Pdf("03", 0, 5, 1));
    Reply(Pdf("02", 4, 4, 2), "MORE");
    EXPECT_EQ(ReadAll(target_), "%PDF-");
    EXPECT_TRUE(status_.back().contains("let go")) << status_.back().toStdString();
    EXPECT_FALSE(status_.back().contains("MORE")) << "the data itself is not logged";
}

// ---- Against the host daemon stand-in

class CommandsWithHostd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body, but TearDown still runs, as it does after a
        // failed assertion in this function.
        if (!testsupport::HostdProcess::Available())
            GTEST_SKIP() << "no hostd in the program folder";
        // Built in place only now, so no daemon is started when the program is not available.
        host_.emplace(testsupport::HostdProcess::Options{});
        ASSERT_TRUE(host_->Started()) << host_->Error().toStdString();
        Events().lines.clear();
        // State and ports are reset before the recording ports go in, so nothing of an earlier
        // test is left when the connection starts.
        hostlink::ResetHostLinkForTesting();
        hostlink::ResetPortsForTesting();
        hostlink::InstallFeedback(std::make_unique<RecordingFeedback>());
        auto console = std::make_unique<ConsoleLog>();
        console_ = console.get();
        hostlink::InstallConsole(std::move(console));
        auto pdf = std::make_unique<PdfWindow>();
        pdf_ = pdf.get();
        hostlink::InstallPdf(std::move(pdf));
        // The global points into this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        session::gZRVClass = &session_;
        hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
        hostlink::gSocketPVRT->Let_Server(QStringLiteral("127.0.0.1"));
        hostlink::gSocketPVRT->Let_Port(host_->PortText());
        // Server and port must be set by now. From here the real socket and the event loop do the
        // work, which is why the tests below pump events instead of calling Reply.
        hostlink::gSocketPVRT->MakeConnection();
        // Open once the user list, the last list the chain asks for by itself, is in.
        ASSERT_TRUE(sockettest::PumpUntil([] { return Events().Has("splash 40 Skarnel - Done receiving users..."); },
                                          60000))
            << Events().lines.join("\n").toStdString();
    }
    void TearDown() override
    {
        // The socket goes first, while the session and the ports it may still call are in place.
        hostlink::ReleaseSocketPVRT();
        // The condition is never true, so the loop runs its full time and lets events still queued
        // after the release be handled before the rest is taken down.
        sockettest::PumpUntil([] { return false; }, 50);
        session::gZRVClass = nullptr;
        hostlink::ResetPortsForTesting();
        hostlink::ResetHostLinkForTesting();
    }
    QByteArray DataFile(const QString& name) { return ReadAll(host_->DataFolder() + "/" + name); }
    // The lines of a data file, line ends taken off.
    QList<QByteArray> DataLines(const QString& name)
    {
        QList<QByteArray> lines;
        for (QByteArray l : DataFile(name).split('\n')) {
            if (l.endsWith('\r'))
                l.chop(1);
            lines.append(l);
        }
        // A final line end leaves one empty piece after the split, and only that one is removed.
        // "a\r\n\r\n" gives "a" and an empty line, so blank lines at the end of a file are kept.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // As a command that waits for its answer sends its request.
    void Send(const QByteArray& cmd, const QByteArray& option, const QByteArray& status, const QByteArray& message)
    {
        // The id of the request is stored as the awaited one, so that its answer is the one that
        // ends the wait.
        HostLink().glngAwaitedRequest =
            hostlink::gSocketPVRT->Send(hostlink::HostRequest::Standard(cmd, option, status).Message(message));
    }

    std::optional<testsupport::HostdProcess> host_;
    FakeSession session_;
    ConsoleLog* console_ = nullptr;
    PdfWindow* pdf_ = nullptr;
};

TEST_F(CommandsWithHostd, CannedOutputAFailingCommandAFormatFileAndAPdf)
{
    // A listed command: its canned output, each line as wide as the widest.
    const QList<QByteArray> commands = DataLines("commands.txt");
    ASSERT_FALSE(commands.isEmpty());
    const QList<QByteArray> output = DataLines("commands/1.txt");
    ASSERT_FALSE(output.isEmpty());
    qsizetype width = 1;
    for (const QByteArray& l : output)
        width = qMax(width, l.size());
    QByteArray expected;
    for (const QByteArray& l : output)
        expected += l.leftJustified(width, ' ') + "\r\n";
    Send("10", "01", "01", commands[0] + " ");
    // The end is recognised by the panel text. The panel is cleared before the next command, so no
    // old text can end that wait early.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return console_->panel.contains("Command complete."); }, 30000));
    EXPECT_EQ(console_->results, expected);
    EXPECT_EQ(hostlink::gSocketPVRT->lngCommandLines, output.size());

    // Anything else fails; the host never runs it.
    console_->panel.clear();
    console_->results = "(untouched)";
    Send("10", "01", "01", "rm -rf /tmp/nothing ");
    ASSERT_TRUE(sockettest::PumpUntil([&] { return console_->panel.contains("Command failed"); }, 30000));
    EXPECT_EQ(console_->resultsVisible, true);
    // A start would have set the box to an empty text, so the marker still being there shows that
    // the refusal came without one.
    EXPECT_EQ(console_->results, "(untouched)");

    // The first format file of the list: 70-character lines, escapes and all.
    const QByteArray formats = DataFile("formats.dat");
    // The request names the format by the 30 characters from offset 30, so the data must have at
    // least 60.
    ASSERT_GE(formats.size(), 60);
    std::vector<QByteArray> lines{QByteArray()};
    for (const QByteArray& l : DataLines("formats/1.fmt"))
        lines.push_back(l.left(70).leftJustified(70, ' '));
    ASSERT_GT(lines.size(), 1u);
    // The flag has to be false before the request goes out; a true left from before would end the
    // pump at once, before the answer came.
    HostLink().gbooServerReplied = false;
    Send("14", "01", "00", formats.mid(30, 30));
    ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gbooServerReplied; }, 30000));
    EXPECT_TRUE(HostLink().gbooFormatFileReceived);
    EXPECT_EQ(HostLink().gFormatFileLines, lines);

    // An unknown one releases the wait without a file.
    HostLink().gbooServerReplied = false;
    Send("14", "01", "00", QByteArray("NO SUCH FORMAT").leftJustified(30, ' '));
    ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gbooServerReplied; }, 30000));
    EXPECT_FALSE(HostLink().gbooFormatFileReceived);

    // The largest host PDF (more than one block), byte for byte.
    QString largest;
    // Sorting by size puts the largest file first, and the empty check keeps the loop from
    // replacing it.
    for (const QFileInfo& f : QDir(host_->DataFolder() + "/pdfs").entryInfoList({"P0*.pdf"}, QDir::Files, QDir::Size))
        if (largest.isEmpty())
            largest = f.filePath();
    ASSERT_FALSE(largest.isEmpty());
    const QByteArray original = ReadAll(largest);
    ASSERT_GT(original.size(), 8000);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    HostLink().gstrPDFDownloadName = out.filePath("download.pdf");
    HostLink().gbooServerReplied = false;
    // The host is asked by the name without its first two characters and its extension:
    // "P0123.pdf" becomes "123".
    Send("15", "00", "00", QFileInfo(largest).baseName().mid(2).toLatin1());
    ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gbooServerReplied; }, 30000));
    EXPECT_EQ(ReadAll(HostLink().gstrPDFDownloadName), original);
    ASSERT_FALSE(pdf_->statuses.empty());
    // Rounds up to whole blocks of 8000: 16000 bytes make 2 blocks, 16001 make 3.
    const qint64 blocks = (original.size() + 7999) / 8000;
    EXPECT_EQ(pdf_->statuses.back(), (PdfWindow::Status{original.size(), blocks, true}));
    // One running status for each block and the done one at the end.
    EXPECT_EQ(pdf_->statuses.size(), size_t(blocks) + 1);

    // What the host was asked, in order, after the chain's own requests.
    QStringList asked;
    for (const QJsonObject& line : host_->Log())
        if (line.value("type").toString() == "request")
            asked << Code(line);
    // Starts at the first command request, which cuts off what the connection chain asked before.
    // The refused command and the unknown format are listed too, since both did reach the host.
    EXPECT_EQ(asked.mid(asked.indexOf("10/01/01")),
              (QStringList{"10/01/01", "10/01/01", "14/01/00", "14/01/00", "15/00/00"}));
}

}  // namespace
}  // namespace linktest

// Raw printing on the recording spooler: the bytes of each write, where the spooler pages
// begin, page numbering and range, the stamp, format-file sequences and every failure.

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "output/RawPrint.h"
#include "platform/printing/Printer.h"
#include "platform/printing/Spooler.h"
#include "platform/runtime/Clock.h"
#include "platform/shell/MsgBox.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>
#include <memory>
#include <vector>

using output::RawPrintOptions;
using output::RawPrintResult;
using printing::RecordingSpooler;
using PageWrites = QList<QList<QByteArray>>;

namespace {

const QString kPrinter = QStringLiteral("LaserRaw");
// Must agree with the time clock_ is set to below; change both together.
const QByteArray kStamp = "Printed: 01/15/2026 10:30:00";
const QString kSendError = QStringLiteral("Error sending file to printer. (PrintRTFTextRaw)");

// Five pages, the first marked "PAGE 1".
const QByteArray kFivePages = "PAGE 1\r\n\fPAGE 2\r\n\fPAGE 3\r\n\fPAGE 4\r\n\fPAGE 5\r\n";

// The recorder is installed before a test and taken out after it. Tests that loop over cases swap
// in a fresh recorder for each case and must install it again with SetSpoolerForTesting: assigning
// spooler_ alone would leave the old one in use.
class RawPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        spooler_->SetPrinters({kPrinter});
        printing::SetSpoolerForTesting(spooler_);
    }
    void TearDown() override { printing::SetSpoolerForTesting(nullptr); }

    output::RawPrintOutcome Print(const QByteArray& text, RawPrintOptions options = {})
    {
        // Overwrites a callback the caller set, so tests that need their own call
        // PrintRTFTextRawOn directly. Lines add up in progress_ over several prints of one test.
        options.showProgress = [this](const QString& line) { progress_.append(line); };
        return output::PrintRTFTextRawOn(kPrinter, text, options);
    }
    // The pages of the one document, each as its writes.
    PageWrites PagesOf(int document = 0) const
    {
        PageWrites pages;
        // A missing document gives no pages at all, which differs from {{}}, one page with no
        // writes, so a test can't mistake one for the other.
        if (document >= spooler_->Documents().size())
            return pages;
        for (const RecordingSpooler::Page& page : spooler_->Documents()[document].pages)
            pages.append(page.writes);
        return pages;
    }

    // Stands still unless a test calls Advance, which fixes the time in the stamp and keeps the 50
    // ms limit from being reached by chance.
    rt::ScopedTestClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0))};
    std::shared_ptr<RecordingSpooler> spooler_ = std::make_shared<RecordingSpooler>();
    QStringList progress_;
};

TEST_F(RawPrint, WritesEachPageWholeAndOpensPagesWithTheFormFeed)
{
    struct Case {
        const char* name;
        QByteArray text;
        PageWrites pages;
    };
    // The text is cut at its form feeds, and a form feed is the first write of the page it opens,
    // followed by the page's text in one write. Up to two CR or LF bytes after it are dropped:
    // "A\f\r\r\nB" loses both CRs and its second page is "\f", "\nB". A form feed at the very
    // start opens no further page and isn't sent, but the bytes after it are dropped as usual:
    // "\f\r\n\r\nX" leaves "\r\nX". The byte case needs its length of 9 given, as the literal
    // holds a zero byte.
    const QList<Case> cases = {
        {"two lines, no form feed", "A\r\nB\r\n", {{"A\r\nB\r\n"}}},
        {"line ends pass as they are", "A\rB\nC\r\n\nD", {{"A\rB\nC\r\n\nD"}}},
        {"the rest after the last line end", "A\r\nBCD", {{"A\r\nBCD"}}},
        {"CR LF after a form feed dropped", "L1\r\n\f\r\nL2", {{"L1\r\n"}, {"\f", "L2"}}},
        {"at most two CR or LF dropped", "A\f\r\r\nB", {{"A"}, {"\f", "\nB"}}},
        {"a leading form feed counts and sends nothing", "\f\r\n\r\nX", {{"\r\nX"}}},
        {"a text ending in a form feed", "A\r\n\f", {{"A\r\n"}, {"\f"}}},
        {"an empty page between two form feeds", "A\f\fB", {{"A"}, {"\f"}, {"\f", "B"}}},
        {"bytes pass unchanged", QByteArray("\x1b(s3B\0\xe9\r\n", 9), {{QByteArray("\x1b(s3B\0\xe9\r\n", 9)}}},
        {"an empty text", "", {{}}},
    };
    for (const Case& c : cases) {
        spooler_ = std::make_shared<RecordingSpooler>();
        printing::SetSpoolerForTesting(spooler_);
        const output::RawPrintOutcome outcome = Print(c.text);
        EXPECT_EQ(outcome.result, RawPrintResult::Printed) << c.name;
        ASSERT_EQ(spooler_->Documents().size(), 1) << c.name;
        const RecordingSpooler::Document& document = spooler_->Documents().front();
        EXPECT_TRUE(document.ended) << c.name;
        EXPECT_EQ(document.title, QStringLiteral("TVN Skarnel")) << c.name;
        EXPECT_EQ(document.printer, kPrinter) << c.name;
        EXPECT_EQ(PagesOf(), c.pages) << c.name;
        EXPECT_EQ(outcome.bytes, document.Bytes().size()) << c.name;
        EXPECT_EQ(outcome.reportSent, !document.Bytes().isEmpty()) << c.name;
        EXPECT_FALSE(spooler_->IsOpen()) << c.name << ": the printer is let go";
    }
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

TEST_F(RawPrint, PageNumbersAndRangeDecideThePagesSent)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* from;
        const char* to;
        QByteArray bytes;
        QStringList progress;
    };
    // Without a PAGE marker numbering starts at 1: here a is page 1, b is 2 and c is 3.
    const QByteArray unnumbered = "a\fb\fc";
    // A progress line goes with a page's closing form feed, so the last page gives none: five
    // pages, four lines. The form feed that closes a page in range is sent, the one before the
    // first page in range isn't. The number is read from at most nine characters after PAGE: "
    // 12345678" of "PAGE 1234567890", so the next page is 12345679. A first PAGE without a digit
    // ends the search, so "PAGE 7" on the second page counts as page 2.
    const QList<Case> cases = {
        {"no range", kFivePages, "", "", kFivePages, {" 1", " 2", " 3", " 4"}},
        {"2 to 3 stops when 4 comes up", kFivePages, "2", "3", "PAGE 2\r\n\fPAGE 3\r\n\f", {" 2", " 3"}},
        {"from 4 with no end takes the last page too", kFivePages, "4", " ", "PAGE 4\r\n\fPAGE 5\r\n", {" 4"}},
        {"to 2", kFivePages, "", "2", "PAGE 1\r\n\fPAGE 2\r\n\f", {" 1", " 2"}},
        {"the last page alone", kFivePages, "5", "5", "PAGE 5\r\n", {}},
        {"the last page obeys To", "PAGE 1\fPAGE 2\fPAGE 3", "", "2", "PAGE 1\fPAGE 2\f", {" 1", " 2"}},
        {"nothing in range", kFivePages, "9", "", "", {}},
        {"no number: the first page is 1", unnumbered, "1", "1", "a\f", {" 1"}},
        {"no number: the last page is 3", unnumbered, "3", "", "c", {}},
        {"a leading form feed counts no page", "\f" + unnumbered, "2", "2", "b\f", {" 2"}},
        {"any case, blanks before the digits", "page   12\fx\fy", "13", "13", "x\f", {" 13"}},
        {"the first PAGE without a digit wins", "PAGES of it\fPAGE 7\fz", "2", "2", "PAGE 7\f", {" 2"}},
        {"nine characters after PAGE at most", "PAGE 1234567890\fx", "12345679", "", "x", {}},
        {"number 0 is page 0", "PAGE 0\fx\fy\fz", "", "1", "PAGE 0\fx\f", {" 0", " 1"}},
        {"a number as From's text starts", kFivePages, "3rd", "3.9", "PAGE 3\r\n\f", {" 3"}},
    };
    for (const Case& c : cases) {
        spooler_ = std::make_shared<RecordingSpooler>();
        printing::SetSpoolerForTesting(spooler_);
        progress_.clear();
        RawPrintOptions options;
        options.fromText = QString::fromLatin1(c.from);
        options.toText = QString::fromLatin1(c.to);
        const output::RawPrintOutcome outcome = Print(c.text, options);
        EXPECT_EQ(outcome.result, RawPrintResult::Printed) << c.name;
        // A range that matches nothing still ends its document, without bytes, and counts as
        // Printed.
        ASSERT_EQ(spooler_->Ended().size(), 1) << c.name;
        EXPECT_EQ(spooler_->Ended().front().Bytes(), c.bytes) << c.name;
        QStringList want;
        for (const QString& n : c.progress)
            want.append(QStringLiteral("Now Printing page:") + n);
        EXPECT_EQ(progress_, want) << c.name;
    }
}

TEST_F(RawPrint, TheStampFollowsWhatWasSentOrStandsOnAPageOfItsOwn)
{
    struct Case {
        const char* name;
        int stamp;
        const char* from;
        PageWrites pages;
    };
    // Stamp 1 goes on the last page sent, stamp 2 opens a further page with a form feed; both send
    // a line end first. With From 7 the two-page text sends nothing, so even stamp 2 is left out
    // and the one page stays without writes.
    const QList<Case> cases = {
        {"none", 0, "", {{"A\r\n"}, {"\f", "B"}}},
        {"after the text", 1, "", {{"A\r\n"}, {"\f", "B", "\r\n" + kStamp}}},
        {"on its own page", 2, "", {{"A\r\n"}, {"\f", "B"}, {"\f", "\r\n" + kStamp}}},
        {"nothing sent, no stamp", 2, "7", {{}}},
    };
    for (const Case& c : cases) {
        spooler_ = std::make_shared<RecordingSpooler>();
        printing::SetSpoolerForTesting(spooler_);
        RawPrintOptions options;
        options.printDateTimeStamp = c.stamp;
        options.fromText = QString::fromLatin1(c.from);
        EXPECT_EQ(Print("A\r\n\fB", options).result, RawPrintResult::Printed) << c.name;
        EXPECT_EQ(PagesOf(), c.pages) << c.name;
    }
}

TEST_F(RawPrint, AFormatFileWrapsTheReportInItsSequences)
{
    // The start line "+![E" sends the two bytes 1B 45.
    const std::vector<QByteArray> lines = {"",          "+![E",          "+AB   ",       "x not a sequence",
                                           "-![&l0H",  QByteArray("+C\0D", 4),     "+   ",          QByteArray("-tail  \0more", 12),
                                           "+![![!(",  "",              "-"};
    // The sign picks the lines: "+" for the start, "-" for the end; lines with neither are
    // ignored. The rest is cut at the first zero byte, then loses its trailing blanks, so "-tail
    // \0more" gives "tail", and a line with nothing left is skipped. "![" turns into ESC wherever
    // it stands, while a "!" without the bracket stays: "+![![!(" gives ESC ESC !(.
    EXPECT_EQ(output::FormatFilePayloads(lines, true),
              (QList<QByteArray>{"\x1b" "E", "AB", "C", "\x1b\x1b!("}));
    EXPECT_EQ(output::FormatFilePayloads(lines, false), (QList<QByteArray>{"\x1b&l0H", "tail"}));

    // On an open document each payload is one write; a refused write is reported.
    RecordingSpooler direct;
    ASSERT_EQ(direct.Open(kPrinter), printing::OpenResult::Opened);
    ASSERT_TRUE(direct.StartDoc(QStringLiteral("T")));
    EXPECT_TRUE(output::SendFormatFile(direct, false, lines));
    // The skip counts from this call, not from the writes before it: one start payload, ESC E,
    // still goes through and "AB" is refused. The refused payload isn't recorded.
    direct.FailAt(RecordingSpooler::Step::Write, 1);
    EXPECT_FALSE(output::SendFormatFile(direct, true, lines));
    EXPECT_EQ(direct.Documents().front().Writes(), (QList<QByteArray>{"\x1b&l0H", "tail", "\x1b" "E"}));

    RawPrintOptions options;
    options.formatEntry = QStringLiteral("INVOICE");
    options.formatFileLines = lines;
    options.formatFileReady = true;
    options.printDateTimeStamp = 1;
    options.fromText = QStringLiteral("2");
    ASSERT_EQ(Print("PAGE 1\r\n\fPAGE 2\r\n\fPAGE 3", options).result, RawPrintResult::Printed);
    // The start payloads go ahead of the first page in range, though page 1 is skipped, and the
    // end payloads follow the stamp as the last writes on the last page.
    EXPECT_EQ(PagesOf(), (PageWrites{{"\x1b" "E", "AB", "C", "\x1b\x1b!(", "PAGE 2\r\n"},
                                     {"\f", "PAGE 3", "\r\n" + kStamp, "\x1b&l0H", "tail"}}));

    // An empty report still gets its sequences; copies are documents of their own.
    ASSERT_EQ(Print("", options).result, RawPrintResult::Printed);
    ASSERT_EQ(Print("", options).result, RawPrintResult::Printed);
    ASSERT_EQ(spooler_->Ended().size(), 3);
    // Document 0 is the print above. No stamp is wanted here, though option 1 is still set,
    // because no report text was sent. The literal is split after \x1b because E, A, B and C are
    // hex digits.
    for (int i : {1, 2})
        EXPECT_EQ(spooler_->Ended()[i].Bytes(), QByteArray("\x1b" "EABC\x1b\x1b!(\x1b&l0Htail"));
}

// The copy traces the seven arguments its caller passes, the printer as its type; the
// format file's handle is the open document's number.
TEST_F(RawPrint, TheCopyAndTheFormatFileTraceTheirArguments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The trace state outlives a test, so it is reset at both ends to keep entries and call depth
    // of one test out of another.
    errortrap::ResetForTesting();
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    RawPrintOptions options;
    options.formatEntry = QStringLiteral("INVOICE");
    options.formatFileLines = {"", "+![E", "-![&l0H"};
    options.formatFileReady = true;
    ASSERT_EQ(Print("PAGE 1\r\n", options).result, RawPrintResult::Printed);
    ASSERT_EQ(Print("PAGE 1\r\n", options).result, RawPrintResult::Printed);
    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {QStringLiteral("modMain : Sub PrintRTFTextRaw : (prn=<Printer>, strRTF=<8 bytes>, LeftMarginWidth=720, "
                        "TopMarginHeight=720, RightMarginWidth=720, BottomMarginHeight=720, Preview=False)"),
         QStringLiteral("modMain : Sub SendFormatFile : (lhPrinter=1, booStartOfFile=True)"),
         QStringLiteral("modMain : Sub SendFormatFile : (lhPrinter=2, booStartOfFile=False)")});
    errortrap::ResetForTesting();
}

TEST_F(RawPrint, TheSpecialFormGoesInOneWriteWithNothingAdded)
{
    // Range, stamp and format-file lines are set to show that this entry ignores them: From 9
    // would otherwise send nothing. The leading form feed and the line end after the second one,
    // which the RAW entry drops, are wanted unchanged here.
    RawPrintOptions options;
    options.formatEntry = QString::fromLatin1(output::kSpecialFormEntry);
    options.formatFileLines = {"", "+START", "-END"};
    options.formatFileReady = true;
    options.printDateTimeStamp = 2;
    options.fromText = QStringLiteral("9");
    const QByteArray text = "\fPAGE 1\r\n\f\r\nline\r\n";
    const output::RawPrintOutcome outcome = Print(text, options);
    EXPECT_EQ(outcome.result, RawPrintResult::Printed);
    EXPECT_EQ(outcome.bytes, text.size());
    EXPECT_EQ(PagesOf(), (PageWrites{{text}}));
    EXPECT_TRUE(progress_.isEmpty());
}

// A printer object that keeps the call stack as it stands when the first line is drawn.
class StackSink : public printing::RecordingSink {
public:
    void Line(const QString& text) override
    {
        // Later lines leave the first picture of the stack alone. Entries start at index 1, and
        // the second bound keeps the read inside the array if the depth counted goes past its
        // size.
        if (stack.isEmpty()) {
            const errortrap::State& s = errortrap::DavuZedi();
            for (int depth = 1; depth <= s.fsDepth && depth < errortrap::kStackSize; ++depth)
                stack.append(s.fsCallStack[static_cast<size_t>(depth)].Text());
        }
        RecordingSink::Line(text);
    }
    QStringList stack;
};

// The copy is drawn from inside the raw print, with the range, stamp and progress it was
// given, so a trace or a crash report shows the drawing nested in it; the spooler is never
// opened and the copy is drawn once.
TEST_F(RawPrint, AFormatFileNotYetArrivedIsDrawnInsideTheRawPrint)
{
    auto sink = std::make_shared<StackSink>();
    printing::CurrentPrinter().SetSinkForTesting(sink);
    errortrap::ResetForTesting();
    RawPrintOptions options;
    options.formatEntry = QStringLiteral("INVOICE");
    options.formatFileLines = {"", "+START"};
    // This flag sends the copy down the drawing path; the same entry prints raw in the tests where
    // it is true.
    options.formatFileReady = false;
    options.fromText = QStringLiteral("2");
    options.printDateTimeStamp = 1;
    const QByteArray text = "PAGE 1\r\none\fPAGE 2\r\ntwo\fPAGE 3\r\nthree";
    const output::RawPrintOutcome outcome = Print(text, options);
    EXPECT_EQ(outcome.result, RawPrintResult::Drawn);
    EXPECT_EQ(outcome.drawn, output::DrawResult::Printed);
    EXPECT_TRUE(spooler_->Calls().isEmpty()) << "the spooler is not even opened";
    ASSERT_EQ(sink->Ended().size(), 1);
    EXPECT_EQ(sink->Ended().front().lines,
              (QStringList{" ", "PAGE 2", "two", "PAGE 3", "three", "", QString::fromLatin1(kStamp)}));
    EXPECT_EQ(progress_, QStringList{QStringLiteral("Now Printing page: 2")});
    const QString args = QStringLiteral("(prn=<Printer>, strRTF=<%1 bytes>").arg(text.size());
    EXPECT_EQ(sink->stack,
              (QStringList{QStringLiteral(" 1 : modMain : Sub PrintRTFTextRaw : ") + args +
                               QStringLiteral(", LeftMarginWidth=720, TopMarginHeight=720, RightMarginWidth=720, "
                                              "BottomMarginHeight=720, Preview=False)"),
                           QStringLiteral(" 2 : \tmodMain : Sub PrintRTFText : ") + args + QStringLiteral(")")}));
    EXPECT_EQ(errortrap::DavuZedi().fsDepth, 0);
    errortrap::ResetForTesting();

    // A drawing that finds no page says so.
    options.fromText = QStringLiteral("9");
    options.toText = QStringLiteral("9");
    EXPECT_EQ(Print(text, options).drawn, output::DrawResult::NoPage);
    EXPECT_EQ(sink->Ended().size(), 1);

    // The fixed entries never wait for a format file.
    for (const char* entry : {output::kRawEntry, output::kSpecialFormEntry}) {
        // formatFileReady is still false and the range 9 to 9 still set. Printed here means the
        // raw path was taken, even with no page to send.
        options.formatEntry = QString::fromLatin1(entry);
        EXPECT_EQ(Print("text", options).result, RawPrintResult::Printed) << entry;
    }
    EXPECT_EQ(sink->Ended().size(), 1);
}

TEST_F(RawPrint, AnUnknownPrinterIsToldForEveryCopyAndPrintsNothing)
{
    // The name differs from the listed one in case alone. An answer is queued for each copy, as a
    // refusal isn't remembered and the box comes up again.
    for (int copy = 0; copy < 3; ++copy) {
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        const output::RawPrintOutcome outcome = output::PrintRTFTextRawOn(QStringLiteral("laserraw"), "x", {});
        EXPECT_EQ(outcome.result, RawPrintResult::UnknownPrinter);
    }
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 3u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("The Printer Name you typed wasn't recognized."));
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].buttons, shell::OKOnly);
    EXPECT_TRUE(spooler_->Documents().isEmpty());
}

TEST_F(RawPrint, EveryFailingSpoolerCallCancelsTheJobAndIsReported)
{
    using Step = RecordingSpooler::Step;
    struct Case {
        const char* name;
        Step step;
        // How many calls of that kind succeed before one fails. For writes the order is 0 "S", 1
        // "one", 2 form feed, 3 "two", 4 form feed, 5 "three", 6 stamp, 7 "E", so skip 4 refuses
        // the form feed that opens the third page.
        int skip;
    };
    // The text makes three pages, so every kind of call happens more than once.
    const QList<Case> cases = {
        {"the spooler unreachable", Step::Open, 0},
        {"the document refused", Step::StartDoc, 0},
        {"the first page", Step::StartPage, 0},
        {"a later page", Step::StartPage, 2},
        {"a page end", Step::EndPage, 1},
        {"the start sequence", Step::Write, 0},
        {"a line", Step::Write, 3},
        {"a form feed", Step::Write, 4},
        {"the stamp", Step::Write, 6},
        {"the end sequence", Step::Write, 7},
        {"the end of the document", Step::EndDoc, 0},
    };
    for (const Case& c : cases) {
        spooler_ = std::make_shared<RecordingSpooler>();
        printing::SetSpoolerForTesting(spooler_);
        spooler_->FailAt(c.step, c.skip);
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        RawPrintOptions options;
        options.formatEntry = QStringLiteral("FORM");
        options.formatFileLines = {"", "+S", "-E"};
        options.formatFileReady = true;
        options.printDateTimeStamp = 1;
        const output::RawPrintOutcome outcome = Print("one\r\n\ftwo\r\n\fthree", options);
        EXPECT_EQ(outcome.result, RawPrintResult::Failed) << c.name;
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u) << c.name;
        const shell::MsgBoxCall& box = testsupport::MsgBoxes().Shown().front();
        EXPECT_EQ(box.prompt, kSendError) << c.name;
        EXPECT_EQ(box.title, QStringLiteral("Print file Error")) << c.name;
        EXPECT_EQ(box.icon, shell::Critical) << c.name;
        EXPECT_TRUE(spooler_->Ended().isEmpty()) << c.name;
        // When the failure comes before a document exists, there is nothing to abort and the loop
        // checks nothing.
        for (const RecordingSpooler::Document& document : spooler_->Documents())
            EXPECT_TRUE(document.aborted) << c.name;
        EXPECT_FALSE(spooler_->IsOpen()) << c.name;
        // A failed copy still reports the bytes the spooler took before the failure.
        EXPECT_EQ(outcome.bytes, spooler_->BytesWritten()) << c.name;
    }
    // Without failures the same copy makes exactly those writes: the skips above hit what
    // their names say.
    spooler_ = std::make_shared<RecordingSpooler>();
    printing::SetSpoolerForTesting(spooler_);
    RawPrintOptions options;
    options.formatEntry = QStringLiteral("FORM");
    options.formatFileLines = {"", "+S", "-E"};
    options.formatFileReady = true;
    options.printDateTimeStamp = 1;
    ASSERT_EQ(Print("one\r\n\ftwo\r\n\fthree", options).result, RawPrintResult::Printed);
    EXPECT_EQ(PagesOf(), (PageWrites{{"S", "one\r\n"}, {"\f", "two\r\n"}, {"\f", "three", "\r\n" + kStamp, "E"}}));
}

// The test clock stands still unless the test moves it, so events run only after every
// 1000 lines or 50 ms, at a page end, and not at every page.
TEST_F(RawPrint, EventsRunEveryThousandLinesOrFiftyMillisecondsNotAtEveryPage)
{
    QByteArray text;
    // One line and one form feed per page, so pages and lines count alike and the limit of 1000
    // lines falls at page 1000.
    for (int page = 0; page < 2500; ++page)
        text += "line\r\n\f";
    bool fired = false;
    QList<bool> firedAt;  // by page, from page 1
    RawPrintOptions options;
    // A zero timer fires once events are processed, so the flag recorded for each page shows when
    // the print first let them run.
    options.showProgress = [&](const QString&) {
        // Armed once the print runs: its first steps may let events run on their own.
        if (firedAt.isEmpty())
            QTimer::singleShot(0, [&] { fired = true; });
        firedAt.append(fired);
    };
    ASSERT_EQ(output::PrintRTFTextRawOn(kPrinter, text, options).result, RawPrintResult::Printed);
    ASSERT_EQ(firedAt.size(), 2500);
    // Index 998 is page 999 and index 1000 is page 1001. Page 1000 in between isn't checked, since
    // its value would hang on whether events run before or after the progress call.
    EXPECT_FALSE(firedAt[998]) << "events ran before 1000 lines";
    EXPECT_TRUE(firedAt[1000]) << "no events after 1000 lines";

    // 50 ms on the monotonic clock let them run too, at the next page end.
    bool late = false;
    QList<bool> lateAt;
    options.showProgress = [&](const QString&) {
        // On page 5 the timer is armed and the clock moved 60 ms, past the limit of 50. That call
        // still records false; page 6, index 5, is the first to see the event.
        if (lateAt.size() == 4) {
            QTimer::singleShot(0, [&] { late = true; });
            clock_->Advance(60);
        }
        lateAt.append(late);
    };
    // A page is 7 bytes here, so this keeps 10 pages and stays far below 1000 lines: time alone
    // can trigger the events.
    ASSERT_EQ(output::PrintRTFTextRawOn(kPrinter, text.left(10 * 7), options).result, RawPrintResult::Printed);
    ASSERT_EQ(lateAt.size(), 10);
    EXPECT_FALSE(lateAt[4]);
    EXPECT_TRUE(lateAt[5]) << "50 ms passed without events";
}

// The program's close met while events run between pages: the job is withdrawn with what
// it had, no later page is sent and nobody is told.
TEST_F(RawPrint, TheProgramsCloseMetBetweenPagesWithdrawsTheJobQuietly)
{
    RawPrintOptions options;
    options.showProgress = [&](const QString&) {
        // progress_ serves as the mark of the first page, so the close is queued once; it is
        // filled by hand because this test doesn't go through Print.
        if (progress_.isEmpty()) {
            QTimer::singleShot(0, [] { util::Util().gbooClosing = true; });
            clock_->Advance(60);  // events run at the next page end
        }
        progress_.append(QStringLiteral("page"));
    };
    const output::RawPrintOutcome outcome = output::PrintRTFTextRawOn(kPrinter, kFivePages, options);
    // This flag is global and is put back before the checks, because a failing ASSERT leaves the
    // test at once and later tests would see the program closing.
    util::Util().gbooClosing = false;
    // The result is the same as for a refused spooler call, but no message box is shown; a caller
    // can't tell the two apart by the result alone.
    EXPECT_EQ(outcome.result, RawPrintResult::Failed);
    ASSERT_EQ(spooler_->Documents().size(), 1);
    EXPECT_TRUE(spooler_->Documents().front().aborted);
    EXPECT_TRUE(spooler_->Ended().isEmpty());
    EXPECT_FALSE(spooler_->Documents().front().Bytes().contains("PAGE 3"));
    EXPECT_FALSE(spooler_->IsOpen());
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

// A number of 0 or more has a blank where a negative one has its minus sign, so -1 follows the
// colon directly.
TEST(RawPrintHelpers, ProgressTextHasItsSignBlank)
{
    EXPECT_EQ(output::PageProgressText(3), QStringLiteral("Now Printing page: 3"));
    EXPECT_EQ(output::PageProgressText(0), QStringLiteral("Now Printing page: 0"));
    EXPECT_EQ(output::PageProgressText(-1), QStringLiteral("Now Printing page:-1"));
}

}  // namespace

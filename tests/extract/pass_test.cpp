// The pass through the headless host: the download file byte for byte for every kind of
// row, the preview question and limit, the pump, and the report's own bytes (line ends,
// form feeds, lone CRs, NUL and high bytes, a last line without an end).

#include "ExtractTestSupport.h"

#include "extract/ZRVMask.h"

namespace {

using namespace extracttest;
using extract::DownloadFileWriter;

class Pass : public ExtractTest {};

TEST_F(Pass, WithoutGroupsEveryLineWithTextIsCopied)
{
    const QByteArray bytes = Bytes("ONE\r\n\r\n   \r\n\fPAGE\r\n\f\r\n\r\r\nTWO\n\rX\r\nN\0\xE9\xFF\r\nA\rB\r\nlast");
    const QByteArray copied = Bytes("ONE\r\n\fPAGE\r\nTWO\r\n\rX\r\nN\0\xE9\xFF\r\nA\rB\r\nlast\r\n");
    EXPECT_EQ(Extract(bytes, {}), copied);
    // Blank lines become empty rows when blank lines are not skipped; a form feed or a lone
    // CR stays out either way.
    const QByteArray kept = Bytes("ONE\r\n\r\n\r\n\fPAGE\r\nTWO\r\n\rX\r\nN\0\xE9\xFF\r\nA\rB\r\nlast\r\n");
    EXPECT_EQ(Extract(bytes, {}, nullptr, false), kept);
    EXPECT_TRUE(host.statuses.empty());
}

// Without groups a line is judged blank-looking after its blanks are trimmed; what is kept is
// still the line as it stands.
TEST_F(Pass, WithoutGroupsBlankLookingLinesAreTrimmedFirst)
{
    struct Case {
        QByteArray report;
        QByteArray skipped;  // blank lines skipped
        QByteArray kept;     // blank lines kept as empty rows
    };
    const Case cases[] = {
        {" \f \r\n", "", ""},
        {"\f ", "", ""},
        {"  \f", "", ""},
        {" \r", "", ""},
        {" \r\r\n", "", ""},
        {"\f", "", ""},
        {"\r\r\n", "", ""},
        {"   \r\n", "", "\r\n"},
        {" TEXT \r\n", " TEXT \r\n", " TEXT \r\n"},
        {" \f x \r\n", " \f x \r\n", " \f x \r\n"},
        {" \f\f \r\n", " \f\f \r\n", " \f\f \r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extract(c.report, {}), c.skipped) << c.report.toPercentEncoding().toStdString();
        EXPECT_EQ(Extract(c.report, {}, nullptr, false), c.kept) << c.report.toPercentEncoding().toStdString();
    }
}

TEST_F(Pass, EmptyReportWritesOnlyTheHeader)
{
    host.includeHeaders = 1;
    EXPECT_EQ(Extract("", {}, Columns({{"", 1, 1, 3, presets::NoOption, "Code"}})), "Code,\r\n");
    EXPECT_EQ(host.caption, "");
    // A header of blanks only is not written.
    EXPECT_EQ(Extract("", {}, Columns({{"", 1, 1, 3, presets::NoOption, " "}}, presets::DelimiterNone)), "");
}

TEST_F(Pass, UnletteredGroupsTakeOrDropWholeLines)
{
    const QByteArray bytes = "HDR 1\nDET A\nDET B\nXX\n";
    EXPECT_EQ(Extract(bytes, {Group("", "I", "DET", 1)}), "DET A\r\nDET B\r\n");
    EXPECT_EQ(host.statuses, std::vector<QString>{"Last group not found."});
    host.statuses.clear();
    // An include mask that takes no line needs no last group: nothing is reported.
    EXPECT_EQ(Extract(bytes, {Group("", "I", "NOPE", 1)}), "");
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_EQ(Extract(bytes, {Group("", "I", "DET", 1), Group("", "X", "DET B", 1)}), "DET A\r\n");
    // Columns cut the unlettered records, tab-delimited.
    EXPECT_EQ(Extract(bytes, {Group("", "I", "DET", 1)},
                      Columns({{"", 1, 5, 5}, {"", 1, 1, 3}}, presets::DelimiterTab)),
              "A\tDET\r\nB\tDET\r\n");
}

TEST_F(Pass, ColumnRowsQuotedUnderAHeaderRowThatIsNot)
{
    host.includeHeaders = 1;
    const QByteArray bytes = "HDR 1 Smith, J\nNOTE hello\nHDR 2 O\"Hara\n";
    EXPECT_EQ(Extract(bytes, {Group("A", "I", "HDR", 1, 3), Group("", "I", "NOTE", 1)},
                      Columns({{"A", 1, 5, 5, presets::NoOption, "Num"}, {"A", 1, 7, 20, presets::Upshift, "Name"}})),
              "Num,Name,\r\n\"1\",\"SMITH, J\"\r\nNOTE hello\r\n\"2\",\"OHARA\"\r\n");
}

// The blank test trims blanks only, and skipping blank lines lets blank rows through.
TEST_F(Pass, BlankRowsAndTheBlankTest)
{
    struct Case {
        presets::PresetDelimiter delimiter;
        bool skip;
        QByteArray written;
    };
    const Case cases[] = {
        {presets::DelimiterNone, true, "    \r\nx   \r\n"},
        {presets::DelimiterNone, false, "x   \r\n"},
        {presets::DelimiterTab, false, "  \t  \r\nx \t  \r\n"},
    };
    for (const Case& c : cases) {
        const auto columns = c.delimiter == presets::DelimiterNone ? Columns({{"", 1, 5, 8}}, c.delimiter)
                                                                   : Columns({{"", 1, 5, 6}, {"", 1, 7, 8}}, c.delimiter);
        EXPECT_EQ(Extract("DET     \nDET x   \n", {Group("", "I", "DET", 1)}, columns, c.skip), c.written)
            << c.delimiter << ' ' << c.skip;
    }
}

// Two include levels without columns: each group's values once after they were last set.
TEST_F(Pass, IncludeLevelsWithoutColumnsWriteValuesOnce)
{
    EXPECT_EQ(Extract("A1\nB1\nB2\nA2\nB3\n", {Group("A", "I", "A", 1, 2), Group("B", "I", "B", 1, 2)}),
              "A1\r\nB1\r\nB2\r\nA2\r\nB3\r\n");
    // One include group: a row for every line it takes, values repeated or not.
    EXPECT_EQ(Extract("A1\nA1\nzz\nA1\n", {Group("A", "I", "A", 1, 2)}, Columns({{"A", 1, 2, 2}})),
              "\"1\"\r\n\"1\"\r\n\"1\"\r\n");
}

TEST_F(Pass, AnExcludeGroupVetoesItsRecord)
{
    const auto groups = [] {
        return std::vector<PresetGroupPtr>{Group("A", "I", "A", 1, 1), Group("B", "I", "B", 1, 1),
                                           Group("B", "X", "BAD", 1)};
    };
    const auto columns = [] { return Columns({{"A", 1, 2, 2}, {"B", 1, 2, 2}}); };
    EXPECT_EQ(Extract("A1\nB1\nBAD\nB2\n", groups(), columns()), "\"1\",\"1\"\r\n\"1\",\"2\"\r\n");
    // The veto leaves its groups printed: the same values do not come again until they pass.
    auto w = Writer("A1\nB1\nBAD\n", groups(), columns());
    EXPECT_EQ(Extract(*w), "\"1\",\"1\"\r\n");
    EXPECT_TRUE(w->SubSetClearRule1());
}

TEST_F(Pass, SubsetsInTheWindowDecideTheRecord)
{
    // A record of A is written only when a line two below it holds "OK".
    const std::vector<PresetGroupPtr> groups = {Group("A", "I", "REC", 1, 5), Group("A", "S", "OK", 1, 2, "3")};
    EXPECT_EQ(Extract("REC 1\nx\nOK\nREC 2\nx\nNO\nREC 3\n", groups, Columns({{"A", 1, 5, 5}})), "\"1\"\r\n");
}

TEST_F(Pass, RecordsAtTheReportsEnd)
{
    // A column past the last line: the whole matched line, the columns not cut empty.
    auto w = Writer("H12\nxx\n", {Group("A", "I", "H", 1)}, Columns({{"A", 1, 2, 3}, {"A", 3, 1, 2}}));
    EXPECT_EQ(Extract(*w), "H12,\r\n");
    EXPECT_EQ(w->LinesProcessed(), 1);
    // A group three lines deep without columns takes what the report still holds.
    w = Writer("H1\nx", {Group("A", "I", "H", 1, 1, "3")});
    EXPECT_EQ(Extract(*w), "H1\r\nx\r\n");
    EXPECT_EQ(w->LinesProcessed(), 1);
}

TEST_F(Pass, AGroupWithoutARecordEndsTheRowOnce)
{
    EXPECT_EQ(Extract("A1\nA2\n", {Group("A", "I", "A", 1, 2), Group("B", "X", "Q", 1)},
                      Columns({{"A", 1, 2, 2}, {"B", 1, 1, 1}, {"A", 1, 1, 1}})),
              "\"1\",\r\n\"2\",\r\n");
    EXPECT_EQ(host.statuses, std::vector<QString>{"Error 13 (probably on line 170 of GetWholeLine)"});
}

TEST_F(Pass, PreviewAnswersAndLimit)
{
    QByteArray bytes;
    for (int i = 1; i <= 250; ++i)
        bytes += "L" + QByteArray::number(i) + "\n";
    const auto lines = [](const QByteArray& file) { return file.count("\r\n"); };
    struct Case {
        bool show;
        int answer;  // 0: no question
        const char* limit;
        long written;
    };
    const Case cases[] = {
        {true, shell::ResultYes, "120", 120},
        {true, shell::ResultNo, "120", 250},
        {false, 0, "120", 250},
        {true, shell::ResultYes, "abc", 1},
        {true, shell::ResultYes, " 7 lines", 7},
    };
    for (const Case& c : cases) {
        host.previewMode = 1;
        host.lineLimit = QString::fromLatin1(c.limit);
        host.captions.clear();
        testsupport::MsgBoxes().Reset();
        if (c.answer)
            testsupport::MsgBoxes().Answer(c.answer);
        int previewDuringPass = -1;
        host.onPump = [&](extract::HeadlessExtractionHost& h) {
            previewDuringPass = h.previewMode;
            return true;
        };
        auto w = Writer(bytes, {});
        EXPECT_EQ(lines(Extract(*w, c.show)), c.written) << c.limit;
        EXPECT_EQ(host.previewMode, 1);
        EXPECT_EQ(previewDuringPass, c.answer == shell::ResultNo ? 0 : 1);
        EXPECT_EQ(host.captions.back(), "");
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            const shell::MsgBoxCall& box = testsupport::MsgBoxes().Shown()[0];
            EXPECT_EQ(box.title, "Preview Mode checked");
            EXPECT_EQ(box.prompt, "Only process the first " + QString::fromLatin1(c.limit).trimmed() +
                                      " lines of the report?");
            EXPECT_EQ(box.icon, shell::Information);
            EXPECT_EQ(box.buttons, shell::YesNo);
        }
    }
    host.onPump = nullptr;
}

TEST_F(Pass, ThePumpRunsEveryHundredLinesAndMayChangeTheLimit)
{
    QByteArray bytes;
    for (int i = 1; i <= 350; ++i)
        bytes += "L\n";
    host.previewMode = 1;
    host.lineLimit = QStringLiteral("1000");
    host.onPump = [](extract::HeadlessExtractionHost& h) {
        if (h.pumps == 3)
            h.lineLimit = QStringLiteral("240");
        return true;
    };
    testsupport::MsgBoxes().Answer(shell::ResultYes);
    auto w = Writer(bytes, {});
    EXPECT_EQ(Extract(*w, true).count("\r\n"), 240);
    EXPECT_EQ(host.pumps, 3);
    EXPECT_EQ(host.captions, (std::vector<QString>{"Line: 100", "Line: 200", ""}));
}

TEST_F(Pass, NoMaskObjectIsMadeDuringAPass)
{
    const int64_t before = extract::ZRVMask::Made();
    EXPECT_EQ(Extract("A1\nB1\n", {Group("A", "I", "A", 1, 2), Group("B", "I", "B", 1, 2)}), "A1\r\nB1\r\n");
    EXPECT_EQ(extract::ZRVMask::Made(), before);
}

}  // namespace

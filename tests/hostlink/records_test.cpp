// The host link's two record types: their byte layouts, how a reply's slice becomes a
// record, and the rewrites each record gets on arrival.

#include "TestSupport.h"

#include "hostlink/HostText.h"
#include "hostlink/typPrintFileEntry.h"
#include "hostlink/typSpoolFileEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QLocale>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

using hostlink::typPrintFileEntry;
using hostlink::typSpoolFileEntry;

// The size is given by the caller because the binary values below hold code 0. Read as a plain C
// string, "\x00\x01\x00\x02" would end before its first character.
QByteArray Bytes(const char* text, qsizetype size) { return QByteArray(text, size); }

// A text of `size` characters, each telling its own position.
QByteArray Numbered(qsizetype size)
{
    QByteArray text(size, Qt::Uninitialized);
    // Codes run from 33 to 122, so the text holds neither a blank nor a code 0, and padding in a
    // record can't be mistaken for copied text. Position 0 gives '!' and position 160 gives 'g'
    // (160 % 90 = 70), so the first and second record of a reply begin differently.
    for (qsizetype k = 0; k < size; ++k)
        text[k] = static_cast<char>('!' + k % 90);
    return text;
}

// Blanks are skipped even between digits, and reading stops at the first other character: "12a3"
// gives 12, while a sign, a letter or a tab in front gives 0. A number too large for qint64 stays
// at the maximum instead of wrapping.
TEST(NumericValue, ReadsDigitsSkippingBlanks)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // The last rows overflow at different steps. "9223372036854775808" still fits after its first
    // 18 digits are multiplied by ten and passes the limit only when the final 8 is added;
    // "92233720368547758070" has already reached the maximum before its last digit.
    const struct {
        QByteArray text;
        qint64 value;
    } cases[] = {
        {"", 0},
        {"     ", 0},
        {"123", 123},
        {" 1 2 3 ", 123},
        {"007", 7},
        {"12a3", 12},
        {"a12", 0},
        {"-12", 0},
        {"+5", 0},
        {"1.5", 1},
        {"\t12", 0},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"99999999999999999999999 1", kMax},
        {"92233720368547758070", kMax},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostlink::NumericValue(c.text), c.value) << c.text.toStdString();
}

// ---------------------------------------------------------------------------------------

template <class Record>
struct FieldCase {
    const char* name;
    // Member pointers let one loop drive the setters and getters of either record type, so the
    // layout check is written once.
    void (Record::*set)(QByteArrayView);
    QByteArray (Record::*get)() const;
    qsizetype offset;
    qsizetype width;
};

// Writes every field with a letter of its own through its setter and checks that the
// fields lie side by side in table order, cover the record exactly, and read back.
template <class Record, size_t N>
void ExpectLayout(const FieldCase<Record> (&fields)[N])
{
    Record record;
    QByteArray expected;
    for (size_t k = 0; k < N; ++k) {
        const FieldCase<Record>& f = fields[k];
        // The bytes expected so far are the sum of the widths above this row, so a gap, an overlap
        // or a row out of order fails here under the field's own name.
        EXPECT_EQ(f.offset, expected.size()) << f.name;
        // The value fills the field, so padding plays no part. Each table has 22 rows, which gives
        // the letters 'A' to 'V' without a repeat.
        const QByteArray value(f.width, static_cast<char>('A' + k));
        (record.*f.set)(value);
        expected += value;
    }
    EXPECT_EQ(expected.size(), Record::kSize);
    // Compared only after the last setter has run, so a setter that writes back into an earlier
    // field leaves a wrong letter here.
    EXPECT_EQ(record.Bytes(), expected);
    // The getters run in a second pass, when the neighbouring fields hold other letters. A getter
    // that reads one byte too far returns a foreign letter.
    for (size_t k = 0; k < N; ++k)
        EXPECT_EQ((record.*fields[k].get)(), QByteArray(fields[k].width, static_cast<char>('A' + k))) << fields[k].name;
}

using P = typPrintFileEntry;
// Rows must stay in offset order, because ExpectLayout adds up the widths as it goes. Widening a
// field moves the offset of each row below it, and the last row has to end at the record size: 152
// + 8 = 160.
const FieldCase<P> kPrintFields[] = {
    {"FileNum", &P::SetFileNum, &P::FileNum, 0, 6},
    {"User", &P::SetUser, &P::User, 6, 8},
    {"Account", &P::SetAccount, &P::Account, 14, 8},
    {"Group", &P::SetGroup, &P::Group, 22, 8},
    {"Extra30", &P::SetExtra30, &P::Extra30, 30, 2},
    {"Extra32", &P::SetExtra32, &P::Extra32, 32, 2},
    {"Extra34", &P::SetExtra34, &P::Extra34, 34, 2},
    {"Extra36", &P::SetExtra36, &P::Extra36, 36, 2},
    {"JobNum", &P::SetJobNum, &P::JobNum, 38, 6},
    {"Program", &P::SetProgram, &P::Program, 44, 6},
    {"ProgramTitle", &P::SetProgramTitle, &P::ProgramTitle, 50, 50},
    {"ReportTitle", &P::SetReportTitle, &P::ReportTitle, 100, 30},
    {"BeginNum", &P::SetBeginNum, &P::BeginNum, 130, 2},
    {"EndNum", &P::SetEndNum, &P::EndNum, 132, 2},
    {"LineCount", &P::SetLineCount, &P::LineCount, 134, 4},
    {"Printed", &P::SetPrinted, &P::Printed, 138, 1},
    {"Ready", &P::SetReady, &P::Ready, 139, 1},
    {"HostValue", &P::SetHostValue, &P::HostValue, 140, 2},
    {"PdfFlag", &P::SetPdfFlag, &P::PdfFlag, 142, 1},
    {"PFileMissing", &P::SetPFileMissing, &P::PFileMissing, 143, 1},
    {"FileDate", &P::SetFileDate, &P::FileDate, 144, 8},
    {"FileTime", &P::SetFileTime, &P::FileTime, 152, 8},
};

TEST(PrintFileEntry, FieldsCoverTheRecordInTheHostLayout) { ExpectLayout(kPrintFields); }

// An untouched print record is code 0 throughout, while a setter pads with blanks. The two fillers
// therefore tell a field never set from one set to a short or empty text.
TEST(PrintFileEntry, NewRecordIsCodeZeroAndSettersKeepTheFieldWidth)
{
    typPrintFileEntry record;
    EXPECT_EQ(record.Bytes(), QByteArray(160, '\0'));

    // Ten characters for a field of eight: the last two must be dropped, not spill into Account at
    // offset 14.
    record.SetUser("ABCDEFGHIJ");
    record.SetGroup("ab");
    // An empty text is still a write and turns the code 0 at offset 138 into a blank.
    record.SetPrinted("");
    QByteArray expected(160, '\0');
    expected.replace(6, 8, "ABCDEFGH");
    expected.replace(22, 8, "ab      ");
    expected[138] = ' ';
    EXPECT_EQ(record.Bytes(), expected);
}

// The most significant byte comes first and its top bit is the sign. 0x0102 reads as 1 * 256 + 2 =
// 258, 0xFFFF as -1, and 0x00010002 as 65536 + 2 = 65538.
TEST(PrintFileEntry, BinaryFieldsReadBigEndianWithSign)
{
    typPrintFileEntry record;
    record.SetBeginNum(Bytes("\x01\x02", 2));
    record.SetEndNum(Bytes("\xFF\xFF", 2));
    record.SetLineCount(Bytes("\x00\x01\x00\x02", 4));
    record.SetHostValue(Bytes("\x7F\xFF", 2));
    EXPECT_EQ(record.BeginNumValue(), 258);
    EXPECT_EQ(record.EndNumValue(), -1);
    EXPECT_EQ(record.LineCountValue(), 65538);
    EXPECT_EQ(record.HostValueValue(), 32767);

    // Only the sign bit is set, which is the lowest value four bytes can hold.
    record.SetLineCount(Bytes("\x80\x00\x00\x00", 4));
    EXPECT_EQ(record.LineCountValue(), std::numeric_limits<int32_t>::min());
}

// Three zones make up the result: characters of the slice up to the width, blanks from the slice's
// end to the width, and code 0 from the width to the record's end. Whatever lies beyond 160 is
// dropped.
TEST(PrintFileEntry, SliceOfAnIndexReplyBecomesARecord)
{
    const QByteArray text = Numbered(320);
    QByteArray zeroTail = text.left(150);
    zeroTail += QByteArray(10, '\0');
    QByteArray shortSlice = text.mid(160, 40);
    shortSlice += QByteArray(120, ' ');
    QByteArray shortWidth = text.left(20);
    shortWidth += QByteArray(140, '\0');
    // With 10 characters at width 50 the zones are 10 of text, 40 blanks and 110 of code 0.
    QByteArray padded = text.left(10);
    padded += QByteArray(40, ' ');
    padded += QByteArray(110, '\0');

    const struct {
        const char* what;
        QByteArray slice;
        qint64 width;
        QByteArray bytes;
    } cases[] = {
        {"first of two full records", text.left(160), 160, text.left(160)},
        {"second of two full records", text.mid(160, 160), 160, text.mid(160, 160)},
        {"second record of a 200-character text", text.mid(160, 40), 160, shortSlice},
        {"width 150 keeps code 0 beyond it", text.left(150), 150, zeroTail},
        {"width 20", text.left(20), 20, shortWidth},
        {"slice shorter than the width", text.left(10), 50, padded},
        {"width over 160 keeps the first 160", text.left(200), 200, text.left(160)},
    };
    for (const auto& c : cases) {
        const std::optional<typPrintFileEntry> record = typPrintFileEntry::TryFromSlice(c.slice, c.width);
        // An assertion that ends the test, because the next line dereferences the optional.
        ASSERT_TRUE(record.has_value()) << c.what;
        EXPECT_EQ(record->Bytes(), c.bytes) << c.what;
        EXPECT_EQ(typPrintFileEntry::FromSlice(c.slice, c.width).Bytes(), c.bytes) << c.what;
    }
}

// With a width of 0 or less, or no text, TryFromSlice returns nothing and FromSlice falls back to
// a new record of code 0. A null array counts the same as an empty one.
TEST(PrintFileEntry, SliceWithoutWidthOrTextIsRefused)
{
    const struct {
        QByteArray slice;
        qint64 width;
    } cases[] = {{"J123", 0}, {"J123", -1}, {"", 160}, {QByteArray(), 160}};
    for (const auto& c : cases) {
        EXPECT_FALSE(typPrintFileEntry::TryFromSlice(c.slice, c.width).has_value()) << c.width;
        EXPECT_EQ(typPrintFileEntry::FromSlice(c.slice, c.width), typPrintFileEntry()) << c.width;
    }
}

// The first character is kept as the kind, whatever it is, and the other five are read as digits
// with blanks skipped, then filled with zeros to five places. "J12A34" stops at the A and becomes
// "J00012"; six blanks become a blank and five zeros.
TEST(PrintFileEntry, JobNumBecomesKindAndFiveDigits)
{
    const struct {
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"J123  ", "J00123"}, {"S7    ", "S00007"}, {"JABC  ", "J00000"}, {"J12345", "J12345"},
        {"J 1 2 ", "J00012"}, {"J12A34", "J00012"}, {"      ", " 00000"}, {"i00005", "i00005"},
    };
    for (const auto& c : cases) {
        typPrintFileEntry record;
        record.SetJobNum(c.before);
        // Program starts at offset 44, right behind JobNum, and would show a rewrite that runs
        // past its field.
        record.SetProgram("PROG01");
        record.RewriteJobNum();
        EXPECT_EQ(record.JobNum(), c.after) << c.before.toStdString();
        EXPECT_EQ(record.Program(), "PROG01");
    }
}

TEST(PrintFileEntry, JobNumOfTheShortSecondRecordReadsTheTextsLastTwoCharacters)
{
    // 200 characters of text at width 160: the second record's JobNum holds characters
    // 199 and 200 and then blanks.
    QByteArray text = Numbered(200);
    // The second record starts at 160 and JobNum at offset 38 within it, so the field begins at
    // index 198. It holds "Q7" and four blanks of padding, which the rewrite skips.
    text[198] = 'Q';
    text[199] = '7';
    typPrintFileEntry record = typPrintFileEntry::FromSlice(QByteArrayView(text).sliced(160), 160);
    record.RewriteJobNum();
    EXPECT_EQ(record.JobNum(), "Q00007");
}

// ---------------------------------------------------------------------------------------

using S = typSpoolFileEntry;
// The same order rule holds as for the print table, and the last row ends at 162 + 5 = 167. Date
// and time occur twice, at 100 and 108 for the spool pair and at 154 and 162 for the listing pair;
// stamping reads the second and writes both.
const FieldCase<S> kSpoolFields[] = {
    {"Extra0", &S::SetExtra0, &S::Extra0, 0, 1},
    {"SpoolFileId", &S::SetSpoolFileId, &S::SpoolFileId, 1, 8},
    {"Extra9", &S::SetExtra9, &S::Extra9, 9, 1},
    {"JobNumber", &S::SetJobNumber, &S::JobNumber, 10, 10},
    {"FileDesc", &S::SetFileDesc, &S::FileDesc, 20, 10},
    {"Priority", &S::SetPriority, &S::Priority, 30, 2},
    {"Copies", &S::SetCopies, &S::Copies, 32, 7},
    {"Extra39", &S::SetExtra39, &S::Extra39, 39, 1},
    {"Device", &S::SetDevice, &S::Device, 40, 9},
    {"State", &S::SetState, &S::State, 49, 7},
    {"Extra56", &S::SetExtra56, &S::Extra56, 56, 6},
    {"Owner", &S::SetOwner, &S::Owner, 62, 18},
    {"Extra80", &S::SetExtra80, &S::Extra80, 80, 10},
    {"Lines", &S::SetLines, &S::Lines, 90, 10},
    {"SpoolDate", &S::SetSpoolDate, &S::SpoolDate, 100, 8},
    {"SpoolTime", &S::SetSpoolTime, &S::SpoolTime, 108, 8},
    {"Extra116", &S::SetExtra116, &S::Extra116, 116, 18},
    {"JobName", &S::SetJobName, &S::JobName, 134, 8},
    {"Records", &S::SetRecords, &S::Records, 142, 7},
    {"Pages", &S::SetPages, &S::Pages, 149, 5},
    {"ListDate", &S::SetListDate, &S::ListDate, 154, 8},
    {"ListTime", &S::SetListTime, &S::ListTime, 162, 5},
};

TEST(SpoolFileEntry, FieldsCoverTheRecordInTheDaemonLayout) { ExpectLayout(kSpoolFields); }

// Unlike a print record, a new spool entry is filled with blanks, so a field never set and a field
// set to an empty text are the same bytes.
TEST(SpoolFileEntry, FreshEntryIsBlankAndSettersKeepTheFieldWidth)
{
    typSpoolFileEntry entry;
    EXPECT_EQ(entry.Bytes(), QByteArray(167, ' '));
    entry.SetOwner("A.VERY.LONG.OWNER.NAME");
    entry.SetPages("12");
    QByteArray expected(167, ' ');
    expected.replace(62, 18, "A.VERY.LONG.OWNER.");
    expected.replace(149, 2, "12");
    EXPECT_EQ(entry.Bytes(), expected);
}

// Nothing is refused here: an empty slice, or a width of 0 or less, gives a blank entry. The
// number of characters copied is the smallest of the slice's length, the width and 167.
TEST(SpoolFileEntry, SliceIsCopiedUpToTheWidthThenBlanks)
{
    const QByteArray text = Numbered(200);
    const auto blanksAfter = [&text](qsizetype n) { return text.left(n) + QByteArray(167 - n, ' '); };
    const struct {
        const char* what;
        QByteArray slice;
        qint64 width;
        QByteArray bytes;
    } cases[] = {
        {"full width", text.left(167), 167, text.left(167)},
        {"width over 167", text, 200, text.left(167)},
        {"width under 167", text.left(167), 100, blanksAfter(100)},
        {"slice shorter than the width", text.left(50), 167, blanksAfter(50)},
        {"empty slice", QByteArray(), 167, QByteArray(167, ' ')},
        {"width 0", text, 0, QByteArray(167, ' ')},
        {"negative width", text, -5, QByteArray(167, ' ')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typSpoolFileEntry::FromSlice(c.slice, c.width).Bytes(), c.bytes) << c.what;
}

// Leading blanks are dropped, the next character is kept as the kind, and the rest becomes five
// digits in a field of ten. "123" loses its 1 to the kind and gives "100023", "J1234567" keeps
// only its first five digits, and the S in "#S12" stops the number at 0.
TEST(SpoolFileEntry, JobNumberIsNormalisedInTwoPasses)
{
    const struct {
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"J123", "J00123    "},     {"J1234567", "J12345    "}, {"123", "100023    "},
        {"", " 00000    "},         {"  J42  ", "J00042    "},  {"J 12", "J00012    "},
        {"#S12", "#00000    "},     {"J00123", "J00123    "},
    };
    for (const auto& c : cases) {
        typSpoolFileEntry entry;
        entry.SetJobNumber(c.before);
        entry.SetFileDesc("$STDLIST");
        entry.NormaliseJobNumber();
        EXPECT_EQ(entry.JobNumber(), c.after) << c.before.toStdString();
        EXPECT_EQ(entry.FileDesc(), "$STDLIST  ");
    }
}

TEST(SpoolFileEntry, UndatedListingIsStampedWithTodayJustBeforeMidnight)
{
    // The separator stays "/" whatever the locale.
    const QLocale previous;
    // German dates are normally written with dots, so a stamp that followed the default locale
    // would show here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // Both listing fields must be blank and today must be valid before an entry is stamped; one
    // given field is enough to leave it alone.
    const struct {
        const char* what;
        QByteArray listDate;
        QByteArray listTime;
        QDate today;
        bool stamped;
    } cases[] = {
        {"both blank", "", "", QDate(2026, 1, 15), true},
        {"both blank, another year", "        ", "     ", QDate(1999, 12, 31), true},
        {"date given", "01/14/26", "", QDate(2026, 1, 15), false},
        {"time given", "", "10:00", QDate(2026, 1, 15), false},
        {"no today", "", "", QDate(), false},
    };
    for (const auto& c : cases) {
        typSpoolFileEntry entry;
        // An older spool date and time are filled in first, so the stamped cases prove that they
        // are overwritten and the others that they are kept.
        entry.SetSpoolDate("20200101");
        entry.SetSpoolTime("08:00:00");
        entry.SetListDate(c.listDate);
        entry.SetListTime(c.listTime);
        entry.SetJobName("NIGHTLY");
        const typSpoolFileEntry before = entry;
        EXPECT_EQ(entry.StampIfUndated(c.today), c.stamped) << c.what;
        if (!c.stamped) {
            EXPECT_EQ(entry, before) << c.what;
            continue;
        }
        // Built from the copy taken before the call, so JobName and the other fields must come
        // through unchanged.
        typSpoolFileEntry expected = before;
        expected.SetListDate(c.today.toString(QStringLiteral("MM/dd/yy")).toLatin1());
        expected.SetSpoolDate(c.today.toString(QStringLiteral("yyyyMMdd")).toLatin1());
        expected.SetSpoolTime("23:59:01");
        // ListTime is five characters wide and has no room for the seconds that SpoolTime carries.
        expected.SetListTime("23:59");
        EXPECT_EQ(entry, expected) << c.what;
    }
    EXPECT_EQ(typSpoolFileEntry().StampIfUndated(QDate(2026, 1, 15)), true);

    // The default locale belongs to the whole process and must be put back for later tests. The
    // checks above are EXPECT and not ASSERT, so a failed one can't return before this line.
    QLocale::setDefault(previous);
}

// The user part ends at the first dot or blank and must match as a whole, without regard to case,
// including accented Latin-1 letters (0xC0 against 0xE0). Trailing blanks in the given user don't
// count. An empty user part owns nothing, which is why an owner field with a leading blank fails
// and an empty user never matches.
TEST(SpoolFileEntry, OwnerIsTheUserPartOfTheOwnerField)
{
    const struct {
        QByteArray owner;
        QByteArray user;
        bool owns;
    } cases[] = {
        {"MGR.ACCT", "MGR", true},
        {"MGR.ACCT", "mgr     ", true},
        {"mgr ACCT", "MGR", true},
        {"MGR", "MGR", true},
        {"\xC0LF.X", "\xE0lf", true},
        {"MGRX.ACCT", "MGR", false},
        {"MGR.ACCT", "MGRX", false},
        {"MGR.ACCT", "MGR.ACCT", false},
        {"ACCT.MGR", "MGR", false},
        {" MGR.ACCT", "MGR", false},
        {"", "", false},
        {"MGR.ACCT", "   ", false},
    };
    for (const auto& c : cases) {
        typSpoolFileEntry entry;
        entry.SetOwner(c.owner);
        EXPECT_EQ(entry.OwnerIs(c.user), c.owns) << c.owner.toStdString() << " / " << c.user.toStdString();
    }
}

TEST(SpoolFileEntry, UserNamedElsewhereInTheListingOwnsNothing)
{
    typSpoolFileEntry entry;
    entry.SetOwner("JOHN.SMITH");
    entry.SetFileDesc("MGR");
    entry.SetJobName("MGR");
    entry.SetExtra116("MGR.ACCT");
    // Shows that the name really is in the entry, so the refusal below can only come from looking
    // at the owner field alone.
    EXPECT_TRUE(entry.Bytes().contains("MGR"));
    EXPECT_FALSE(entry.OwnerIs("MGR"));
}

}  // namespace

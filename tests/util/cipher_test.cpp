/*
 * Checks a text cipher against a slow reference of its layout, then checks its key table, its file
 * form and how unusual files are refused. Many tests pin the three drawn numbers with Fix,
 * scramble a generated text, compare the result with Reference and turn it back; others let the
 * draw run free and read the numbers out of the header with FieldsOf. The fixture restores the
 * process-wide state that the tests replace: draw source, file replacer, status display, program
 * folder and loaded keys. Tests that change the program folder call ReloadCipherKeys afterwards,
 * because the table is read once and then kept.
 */
#include "TestSupport.h"

#include "platform/runtime/App.h"
#include "util/Cipher.h"
#include "util/PackageFile.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <set>
#include <sys/stat.h>

using namespace util;

namespace {

const QByteArray kMarker(kCipherMarker);

// Pads to two characters so the three header fields stay at fixed places: 4 becomes "04". A value
// above 99 would not be cut and would shift everything behind it.
QByteArray TwoDigits(int v) { return QByteArray::number(v).rightJustified(2, '0'); }

// The layout written out the slow way, byte by byte, straight from its description.
QByteArray Reference(const QByteArray& t, CipherDraw d, const CipherKeyTable& keys = BuiltInCipherKeys())
{
    // Eight marker bytes, six digits and the first L bytes of the text, so the header is 14 + L
    // bytes long. With L = 10 the body starts at offset 24.
    QByteArray h = kMarker + TwoDigits(d.R) + TwoDigits(d.O) + TwoDigits(d.L) + t.left(d.L);
    // p counts from one. The marker stays readable, and bytes 9 to 14 + L are masked with row 30
    // from its start. At L = 30 that takes 36 of the row's 60 characters.
    for (qsizetype p = 9; p <= 14 + d.L; ++p)
        h[p - 1] = static_cast<char>(h[p - 1] ^ keys.Row(30)[p - 9]);
    // The key is O bytes of row R followed by the text's own first L bytes, and it repeats every O
    // + L bytes. Texts under 30 bytes are not scrambled and L is at most 30, so the prefix is
    // complete.
    const QByteArray k = QByteArray(keys.Row(d.R), d.O) + t.left(d.L);
    QByteArray c = t;
    // XOR is its own inverse, so the same key stream turns the body back once the header has given
    // up R, O, L and the prefix.
    for (qsizetype i = 0; i < c.size(); ++i)
        c[i] = static_cast<char>(c[i] ^ k[i % k.size()]);
    return h + c;
}

// Gives 256 * repeats + 5 bytes. The tail holds a NUL between two line ends, and its length is
// passed explicitly because a literal without one would stop at that NUL.
QByteArray AllBytes(int repeats)
{
    QByteArray t;
    for (int r = 0; r < repeats; ++r)
        for (int b = 0; b < 256; ++b)
            t.append(static_cast<char>(b));
    return t + QByteArray("\r\n\0\r\n", 5);
}

// The same seed gives the same bytes, so a failing case can be repeated.
QByteArray RandomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray t(n, Qt::Uninitialized);
    for (char& c : t)
        c = static_cast<char>(gen.bounded(256));
    return t;
}

// Report-like text: lines of figures, CR LF, a form feed now and then.
QByteArray ReportText(qsizetype n)
{
    QByteArray t;
    t.reserve(n + 100);
    // Whole lines are added until n is reached and the surplus is cut off, so the size is exactly
    // n. Since lines depend only on their number, a shorter text is a prefix of a longer one.
    for (int line = 0; t.size() < n; ++line) {
        if (line % 60 == 0)
            t.append('\f');
        t.append("  " + QByteArray::number(line).rightJustified(8, ' ') + "  ACCOUNT SUMMARY   "
                 + QByteArray::number(line * 37 % 100000).rightJustified(10, ' ') + ".00\r\n");
    }
    t.truncate(n);
    return t;
}

// The three fields of a scrambled text, read back through the mask.
CipherDraw FieldsOf(const QByteArray& s, const CipherKeyTable& keys = BuiltInCipherKeys())
{
    // The fields sit at offsets 8 to 13, right behind the marker, and use the first six characters
    // of row 30 as their mask. Text scrambled under another table needs that table passed in.
    QByteArray f = s.mid(8, 6);
    for (int i = 0; i < 6; ++i)
        f[i] = static_cast<char>(f[i] ^ keys.Row(30)[i]);
    return {f.mid(0, 2).toInt(), f.mid(2, 2).toInt(), f.mid(4, 2).toInt()};
}

class CipherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is saved before a test can point the program folder at a temporary directory;
        // TearDown needs it to go back.
        savedAppPath = rt::App().Path;
        ResetUtilForTesting();
        // The note about a refused key file is shown at level 6 and held back at 5, so the tests
        // start at the level that lets it through.
        Util().intStatusDisplayLevel = 6;
        SetStatusDisplay([this](const QString& line) { notes.push_back(line); });
        ReloadCipherKeys();
    }
    void TearDown() override
    {
        // Empty functions take out the test hooks. The status display captures this fixture and
        // some replacers capture a test's locals, so neither may outlive the test.
        SetCipherDrawForTesting({});
        SetFileReplacerForTesting({});
        SetStatusDisplay({});
        // The path must be back before the reload, or the keys would be looked up in the test's
        // temporary folder instead of the usual one.
        rt::SetAppPathForTesting(savedAppPath);
        ReloadCipherKeys();
        ResetUtilForTesting();
    }
    // Makes each later scramble use this draw until Fix is called again or TearDown clears it. The
    // lambda holds its own copy of d, because it is called after Fix has returned.
    void Fix(CipherDraw d)
    {
        SetCipherDrawForTesting([d] { return d; });
    }
    QStringList notes;
    QString savedAppPath;
};

// ---- Decision ----

TEST_F(CipherTest, DecisionTableBothForms)
{
    const CipherDraw d{7, 33, 12};
    Fix(d);
    const QByteArray plain30 = ReportText(30);
    const QByteArray plain29 = ReportText(29);
    // Long enough for a full header and for more than one turn of the key: 33 + 12 = 45 bytes
    // against a body of 80.
    const QByteArray plain80 = ReportText(80);
    const QByteArray scrambled = Reference(plain80, d);
    // 8 + 21 = 29 bytes: the marker is there, but the text is one byte under the minimum, so it
    // must stay as it is.
    const QByteArray marked29 = kMarker + plain29.left(21);
    // One character off the marker: not scrambled.
    const QByteArray nearMarker = "~!@#$%^*" + scrambled.mid(8);

    // Direction 1 only scrambles and 2 only unscrambles. The other values tried here (3, 0 and -1)
    // toggle, and the marker decides which way.
    enum Expect { Same, Scrambles, Unscrambles };
    struct Case {
        const char* name;
        QByteArray text;
        int direction;
        Expect expect;
        QByteArray plain;  // what Unscrambles gives
    };
    const Case cases[] = {
        {"empty, scramble", {}, 1, Same, {}},
        {"empty, unscramble", {}, 2, Same, {}},
        {"29 plain, scramble", plain29, 1, Same, {}},
        {"29 plain, toggle", plain29, 3, Same, {}},
        {"29 with marker, unscramble", marked29, 2, Same, {}},
        {"30 plain, scramble", plain30, 1, Scrambles, {}},
        {"30 plain, unscramble", plain30, 2, Same, {}},
        {"30 plain, toggle 3", plain30, 3, Scrambles, {}},
        {"30 plain, toggle 0", plain30, 0, Scrambles, {}},
        {"scrambled, scramble", scrambled, 1, Same, {}},
        {"scrambled, unscramble", scrambled, 2, Unscrambles, plain80},
        {"scrambled, toggle 3", scrambled, 3, Unscrambles, plain80},
        {"scrambled, toggle -1", scrambled, -1, Unscrambles, plain80},
        {"near marker, unscramble", nearMarker, 2, Same, {}},
        {"near marker, scramble", nearMarker, 1, Scrambles, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scrambling is compared with the slow layout under the fixed draw, unscrambling with the
        // known plain text.
        const QByteArray want = c.expect == Same ? c.text : c.expect == Scrambles ? Reference(c.text, d) : c.plain;
        EXPECT_EQ(StringEncryptORDecrypt(c.text, c.direction), want);

        QByteArray buffer = c.text;
        // Without its own storage the buffer would share c.text's, and a mere detach inside the
        // call would move it. The pointer comparison below would then fail although no byte had
        // changed.
        buffer.detach();
        const char* storage = buffer.constData();
        StringEncryptORDecryptSameVar(buffer, c.direction);
        EXPECT_EQ(buffer, want);
        if (c.expect == Same) {
            EXPECT_EQ(buffer.constData(), storage) << "an unchanged text keeps its buffer";
        }
    }
}

TEST_F(CipherTest, PlainTextBeginningWithTheMarkerIsLeftByScrambleAndNeverReadPastItsEnd)
{
    // A plain text that happens to start with the marker: direction 1 leaves it; direction 2
    // finds no valid header behind the marker and leaves it too.
    const QByteArray text = kMarker + "REPORT OF THE MONTH, PAGE 1\r\n";
    // The text is 37 bytes long. Under 30 it would be left alone for its length, and the test
    // would say nothing about the marker or the header check.
    ASSERT_GE(text.size(), 30);
    EXPECT_EQ(StringEncryptORDecrypt(text, 1), text);
    EXPECT_EQ(StringEncryptORDecrypt(text, 2), text);
}

// ---- Layout ----

TEST_F(CipherTest, LayoutOfAScrambledText)
{
    // With this draw the size is 14 + 10 + 100 = 124, and the key repeats every 20 + 10 = 30
    // bytes.
    Fix({5, 20, 10});
    const QByteArray t = ReportText(100);
    const QByteArray s = StringEncryptORDecrypt(t, 1);
    ASSERT_EQ(s.size(), 124);
    EXPECT_EQ(s.left(8), kMarker);
    const CipherDraw f = FieldsOf(s);
    EXPECT_EQ(f.R, 5);
    EXPECT_EQ(f.O, 20);
    EXPECT_EQ(f.L, 10);
    // The masked prefix is the text's first 10 bytes.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<char>(s[14 + i] ^ BuiltInCipherKeys().Row(30)[6 + i]), t[i]);
    // The body is the text under a 30-byte key: row 5's first 20 bytes, then the prefix.
    for (int i = 0; i < 100; ++i) {
        // Body byte 25 takes prefix byte 5, byte 30 starts again at row 5's first character, and
        // byte 50 takes prefix byte 0.
        const char k = i % 30 < 20 ? BuiltInCipherKeys().Row(5)[i % 30] : t[i % 30 - 20];
        ASSERT_EQ(static_cast<char>(s[24 + i] ^ k), t[i]) << "body byte " << i;
    }
}

TEST_F(CipherTest, ThirtyBytesGiveFortyEightToSeventyFour)
{
    const QByteArray t = ReportText(30);
    // The shortest text that is scrambled, with the smallest, a middle and the largest L: 30 + 14
    // + L gives 48, 61 and 74. At L = 30 the header holds the whole text.
    for (int L : {4, 17, 30}) {
        Fix({30, 60, L});
        const QByteArray s = StringEncryptORDecrypt(t, 1);
        EXPECT_EQ(s.size(), 44 + L);
        EXPECT_EQ(s, Reference(t, {30, 60, L}));
        EXPECT_EQ(StringEncryptORDecrypt(s, 2), t);
    }
}

// Every draw, against the slow layout, with lengths that end on every byte of a word.
TEST_F(CipherTest, EveryDrawMatchesTheLayoutAndRoundTrips)
{
    const QByteArray base = AllBytes(2);
    int count = 0;
    for (int R = 1; R <= 30; ++R)
        for (int O = 4; O <= 60; ++O)
            for (int L = 4; L <= 30; ++L) {
                const CipherDraw d{R, O, L};
                Fix(d);
                // The lengths cycle from 30 to 126 while the 30 * 57 * 27 = 46170 draws go by, so
                // draw and length vary together without a fourth loop.
                const QByteArray t = base.left(30 + (count++ % 97));
                const QByteArray s = StringEncryptORDecrypt(t, 1);
                ASSERT_EQ(s, Reference(t, d)) << R << " " << O << " " << L;
                ASSERT_EQ(StringEncryptORDecrypt(s, 2), t) << R << " " << O << " " << L;
            }
}

// ---- Round trips ----

TEST_F(CipherTest, EveryByteValueRoundTripsInBothForms)
{
    const QByteArray t = AllBytes(3);
    // No draw is fixed here, so each pass takes the cipher's own random numbers, and the two forms
    // are scrambled with separate draws.
    for (int i = 0; i < 50; ++i) {
        const QByteArray s = StringEncryptORDecrypt(t, 1);
        ASSERT_EQ(s.left(8), kMarker);
        EXPECT_EQ(StringEncryptORDecrypt(s, 2), t);

        QByteArray buffer = t;
        buffer.detach();
        StringEncryptORDecryptSameVar(buffer, 1);
        // The size can only be checked through the L read back from the header, since this draw is
        // not known beforehand.
        EXPECT_EQ(buffer.size(), t.size() + 14 + FieldsOf(buffer).L);
        StringEncryptORDecryptSameVar(buffer, 2);
        EXPECT_EQ(buffer, t);
    }
}

TEST_F(CipherTest, LargeRandomTextsRoundTripAndMatchTheLayout)
{
    // Sizes around the key stream's blocks and word boundaries, and a few megabytes.
    const qsizetype sizes[] = {4095, 4096, 4097, 4816, 65537, 3 * 1024 * 1024 + 5};
    quint32 seed = 1;
    for (qsizetype n : sizes) {
        const QByteArray t = RandomBytes(n, seed++);
        // The remainders keep each number in range: R in 1 to 30, O in 4 to 60, L in 4 to 30. The
        // seed has already been raised, so the first size uses seed 2 and the draw {3, 18, 26}.
        const CipherDraw d{int(seed % 30) + 1, int(seed * 7 % 57) + 4, int(seed * 11 % 27) + 4};
        Fix(d);
        const QByteArray s = StringEncryptORDecrypt(t, 1);
        ASSERT_EQ(s, Reference(t, d)) << n;

        QByteArray inPlace = t;
        // Gives the in-place form a buffer of its own, so t stays intact for the comparison after
        // the way back.
        inPlace.detach();
        StringEncryptORDecryptSameVar(inPlace, 1);
        ASSERT_EQ(inPlace, s) << n;
        StringEncryptORDecryptSameVar(inPlace, 2);
        ASSERT_EQ(inPlace, t) << n;
        ASSERT_EQ(StringEncryptORDecrypt(s, 2), t) << n;
    }
}

TEST_F(CipherTest, InPlaceFormNeverChangesAnotherHolderOfTheText)
{
    const QByteArray t = ReportText(5000);
    QByteArray buffer = t;  // shares t's storage
    StringEncryptORDecryptSameVar(buffer, 1);
    // Compared with a freshly made text: a write through the shared storage would change t itself,
    // and only an independent copy can show that.
    EXPECT_EQ(t, ReportText(5000));
    const QByteArray scrambled = buffer;  // shares again
    StringEncryptORDecryptSameVar(buffer, 2);
    EXPECT_EQ(buffer, t);
    EXPECT_EQ(scrambled.left(8), kMarker);
    EXPECT_EQ(StringEncryptORDecrypt(scrambled, 2), t);

    // The function form leaves its argument alone.
    const QByteArray before = scrambled;
    StringEncryptORDecrypt(scrambled, 2);
    EXPECT_EQ(scrambled, before);
}

// Received text is data whatever it starts with, so this entry point does not take the marker as a
// sign that the work is done. Direction 1 would have left the same 48 bytes alone.
TEST_F(CipherTest, ReceivedTextIsScrambledEvenWithTheMarker)
{
    const QByteArray received = kMarker + ReportText(40);
    QByteArray buffer = received;
    EXPECT_TRUE(ScrambleReceivedSameVar(buffer));
    EXPECT_NE(buffer, received);
    EXPECT_EQ(buffer.size(), received.size() + 14 + FieldsOf(buffer).L);
    EXPECT_EQ(StringEncryptORDecrypt(buffer, 2), received);

    QByteArray shortText = kMarker + "short";
    // The 30-byte minimum still holds: 13 bytes are left unchanged, and the false result tells the
    // caller that the text is still plain.
    EXPECT_FALSE(ScrambleReceivedSameVar(shortText));
    EXPECT_EQ(shortText, kMarker + "short");
}

// ---- Draws ----

TEST_F(CipherTest, DrawsCoverTheirWholeRangesAndDifferCallToCall)
{
    const QByteArray t = ReportText(30);
    std::set<int> Rs, Os, Ls;
    std::set<QByteArray> results;
    // O has the most values, 57, so with an even draw each is expected about 70 times in 4000
    // calls. A missing value then points to a wrong range and not to bad luck.
    for (int i = 0; i < 4000; ++i) {
        const QByteArray s = StringEncryptORDecrypt(t, 1);
        const CipherDraw f = FieldsOf(s);
        Rs.insert(f.R);
        Os.insert(f.O);
        Ls.insert(f.L);
        if (i < 20)
            results.insert(s);
    }
    // The count together with the lowest and highest value proves there are no gaps: 30 different
    // whole numbers between 1 and 30 are all of them.
    EXPECT_EQ(Rs.size(), 30u);
    EXPECT_EQ(*Rs.begin(), 1);
    EXPECT_EQ(*Rs.rbegin(), 30);
    EXPECT_EQ(Os.size(), 57u);
    EXPECT_EQ(*Os.begin(), 4);
    EXPECT_EQ(*Os.rbegin(), 60);
    EXPECT_EQ(Ls.size(), 27u);
    EXPECT_EQ(*Ls.begin(), 4);
    EXPECT_EQ(*Ls.rbegin(), 30);
    // Scrambles made within the same second still differ.
    EXPECT_GT(results.size(), 15u);
}

// ---- Damaged headers ----

TEST_F(CipherTest, DamagedHeadersComeBackUnchanged)
{
    const char* mask = BuiltInCipherKeys().Row(30);
    // A scrambled-looking text whose six field characters unmask to `fields`.
    auto withFields = [&](const QByteArray& fields, qsizetype length) {
        QByteArray s = kMarker + fields;
        for (int i = 0; i < 6; ++i)
            s[8 + i] = static_cast<char>(s[8 + i] ^ mask[i]);
        s.append(RandomBytes(length - 14, 99));
        return s;
    };
    struct Case {
        const char* name;
        QByteArray fields;
        qsizetype length;
    };
    // Each case spoils one thing. " 9" would pass as 9 with a lenient number reader, so both
    // characters must be digits. The last two are about length: 14 + 30 = 44 does not fit in 43
    // bytes, nor 14 + 20 = 34 in 33.
    const Case cases[] = {
        {"R not digits", "A12010", 60},
        {"O with a blank", "12 910", 60},
        {"L with a sign", "1220-4", 60},
        {"R zero", "002010", 60},
        {"R 31", "312010", 60},
        {"O 3", "120310", 60},
        {"O 61", "126110", 60},
        {"L 3", "122003", 60},
        {"L 31", "122031", 60},
        {"L 99", "122099", 60},
        {"prefix past the end", "122030", 43},
        {"prefix past the end by one", "122020", 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray s = withFields(c.fields, c.length);
        ASSERT_EQ(s.size(), c.length);
        EXPECT_EQ(StringEncryptORDecrypt(s, 2), s);
        // A toggle must not fall back to scrambling when the header is bad: the marker has already
        // settled the direction.
        EXPECT_EQ(StringEncryptORDecrypt(s, 3), s);
        QByteArray buffer = s;
        buffer.detach();
        StringEncryptORDecryptSameVar(buffer, 2);
        EXPECT_EQ(buffer, s);
    }
    // A prefix that ends exactly at the end leaves an empty text.
    EXPECT_EQ(StringEncryptORDecrypt(withFields("122020", 34), 2), QByteArray());
}

// ---- Key table ----

TEST_F(CipherTest, BuiltInTableHasItsShape)
{
    const CipherKeyTable& keys = BuiltInCipherKeys();
    std::set<QByteArray> rows;
    for (int r = 1; r <= 30; ++r) {
        const QByteArray row(keys.Row(r), 60);
        for (char c : row) {
            // The cast matters where char is signed: a code above 127 would turn negative and be
            // reported as a wrong number.
            EXPECT_GE(static_cast<unsigned char>(c), 32) << r;
            EXPECT_LE(static_cast<unsigned char>(c), 125) << r;
        }
        rows.insert(row);
    }
    EXPECT_EQ(rows.size(), 30u);
}

// Builds a valid table of 30 rows with 60 characters each, in codes 32 to 125. Row starts differ
// because 61 and 94 share no factor. The very first character is a blank, so a reader that trimmed
// lines would refuse this file.
QByteArray KeyFileText(const char* lineEnd = "\n", bool finalEnd = true)
{
    QByteArray text;
    for (int r = 0; r < 30; ++r) {
        QByteArray row;
        for (int i = 0; i < 60; ++i)
            row.append(static_cast<char>(32 + (r * 61 + i * 7) % 94));
        text += row;
        if (r < 29 || finalEnd)
            text += lineEnd;
    }
    return text;
}

TEST_F(CipherTest, KeyFileShapes)
{
    const QByteArray good = KeyFileText();
    struct Case {
        const char* name;
        QByteArray content;
        bool valid;
    };
    QByteArray badCode = good;
    // With "\n" each row takes 61 bytes, so offset 65 is the fifth character of row 2. "~" is code
    // 126, one above the highest allowed.
    badCode[65] = '~';
    QByteArray tab = good;
    tab[3] = '\t';
    QByteArray nul = good;
    nul[200] = '\0';
    const Case cases[] = {
        {"LF", good, true},
        {"CR LF", KeyFileText("\r\n"), true},
        {"no final line end", KeyFileText("\n", false), true},
        {"empty", {}, false},
        {"29 lines", good.left(29 * 61), false},
        {"31 lines", good + good.left(61), false},
        {"blank line after", good + "\n", false},
        {"short line", good.left(59) + good.mid(60), false},
        {"long line", good.left(60) + "x" + good.mid(60), false},
        {"code 126", badCode, false},
        {"tab", tab, false},
        {"NUL", nul, false},
    };
    for (const Case& c : cases) {
        QString reason;
        const auto table = ParseCipherKeyFile(c.content, &reason);
        EXPECT_EQ(table.has_value(), c.valid) << c.name << ": " << reason.toStdString();
        if (!c.valid) {
            EXPECT_FALSE(reason.isEmpty()) << c.name;
        }
    }
    // Also shows that the reason may be left out. Rows are counted from one, so row 2 starts at
    // offset 61.
    const auto table = ParseCipherKeyFile(good);
    ASSERT_TRUE(table);
    EXPECT_EQ(QByteArray(table->Row(2), 60), good.mid(61, 60));
}

TEST_F(CipherTest, KeyFileInTheProgramFolderReplacesTheBuiltInTable)
{
    QTemporaryDir folder;
    rt::SetAppPathForTesting(folder.path());
    // The name is in mixed case here and in lower case in the next test; both must be found.
    QFile file(folder.path() + QStringLiteral("/CipherKeys.TXT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(KeyFileText("\r\n"));
    file.close();
    ReloadCipherKeys();

    const auto expected = ParseCipherKeyFile(KeyFileText());
    ASSERT_TRUE(expected);
    EXPECT_EQ(ActiveCipherKeys(), *expected);
    EXPECT_TRUE(notes.isEmpty());

    const CipherDraw d{3, 50, 20};
    Fix(d);
    const QByteArray t = AllBytes(1);
    const QByteArray s = StringEncryptORDecrypt(t, 1);
    EXPECT_EQ(s, Reference(t, d, *expected));
    // Guards against a false pass: if the built-in table were still in use, the result would match
    // this reference instead.
    EXPECT_NE(s, Reference(t, d));
    EXPECT_EQ(StringEncryptORDecrypt(s, 2), t);
}

TEST_F(CipherTest, InvalidKeyFileIsRefusedWithANoteThatHoldsNoKey)
{
    QTemporaryDir folder;
    rt::SetAppPathForTesting(folder.path());
    QByteArray content = KeyFileText();
    // Cuts the final line end and one character of row 30; the line end is put back when the file
    // is written. The other 29 rows stay valid, so the whole table is refused for one short row.
    content.truncate(content.size() - 2);  // the last row one short
    QFile file(folder.path() + QStringLiteral("/cipherkeys.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content + "\n");
    file.close();

    Util().intStatusDisplayLevel = 5;
    ReloadCipherKeys();
    EXPECT_EQ(ActiveCipherKeys(), BuiltInCipherKeys());
    EXPECT_TRUE(notes.isEmpty()) << "the note is at level 6";

    Util().intStatusDisplayLevel = 6;
    ReloadCipherKeys();
    EXPECT_EQ(ActiveCipherKeys(), BuiltInCipherKeys());
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("cipherkeys.txt"))) << notes[0].toStdString();
    // Nothing of any row, the file's or the built-in ones, shows in the note.
    for (int r = 1; r <= 30; ++r)
        for (const char* row : {BuiltInCipherKeys().Row(r), content.constData() + (r - 1) * 61})
            for (int i = 0; i + 8 <= 59; i += 8)
                EXPECT_FALSE(notes[0].contains(QString::fromLatin1(row + i, 8))) << r;

    // Read once: the note is not repeated on later scrambles.
    StringEncryptORDecrypt(ReportText(40), 1);
    EXPECT_EQ(notes.size(), 1);
}

TEST_F(CipherTest, NoKeyFileMeansTheBuiltInTableWithoutANote)
{
    QTemporaryDir folder;
    rt::SetAppPathForTesting(folder.path());
    ReloadCipherKeys();
    EXPECT_EQ(ActiveCipherKeys(), BuiltInCipherKeys());
    EXPECT_TRUE(notes.isEmpty());
}

// ---- DecryptFile ----

class DecryptFileTest : public CipherTest {
protected:
    QString Write(const QString& name, const QByteArray& content)
    {
        // QFile closes when f goes out of scope, so the content is on disk before the caller
        // passes the path on.
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    QTemporaryDir dir;
};

TEST_F(DecryptFileTest, ScrambledFileBecomesPlain)
{
    const QByteArray plain = AllBytes(4);
    const QString path = Write(QStringLiteral("copy.txt"), StringEncryptORDecrypt(plain, 1));
    FileCipherOutcome outcome{};
    // The path comes back whatever the outcome, so callers learn of success or failure through the
    // outcome argument.
    EXPECT_EQ(DecryptFile(path, &outcome), path);
    EXPECT_EQ(outcome, FileCipherOutcome::Replaced);
    EXPECT_EQ(Read(path), plain);
    EXPECT_TRUE(notes.isEmpty());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("copy.txt")});
}

TEST_F(DecryptFileTest, PlainAndShortFilesAreLeftAlone)
{
    int writes = 0;
    // This replacer only counts. An unchanged content alone would not show whether the file had
    // been rewritten with the same bytes.
    SetFileReplacerForTesting([&](const QString&, const QByteArray&, QString*) {
        ++writes;
        return true;
    });
    // The last content has the marker but no valid header behind it, so it counts as plain and not
    // as a failure.
    for (const QByteArray& content : {ReportText(500), ReportText(29), QByteArray(), kMarker + ReportText(100)}) {
        const QString path = Write(QStringLiteral("plain.txt"), content);
        FileCipherOutcome outcome{};
        EXPECT_EQ(DecryptFile(path, &outcome), path);
        EXPECT_EQ(outcome, FileCipherOutcome::Unchanged);
        EXPECT_FALSE(FileCipherFailed(outcome));
        EXPECT_EQ(Read(path), content);
    }
    EXPECT_EQ(writes, 0);
}

TEST_F(DecryptFileTest, MissingFileStaysMissing)
{
    const QString path = dir.path() + QStringLiteral("/gone.txt");
    FileCipherOutcome outcome{};
    EXPECT_EQ(DecryptFile(path, &outcome), path);
    EXPECT_EQ(outcome, FileCipherOutcome::Missing);
    EXPECT_TRUE(FileCipherFailed(outcome));
    // A failed call must not create the file it was asked to read.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    const QString inMissingFolder = dir.path() + QStringLiteral("/no/such/copy.txt");
    EXPECT_EQ(DecryptFile(inMissingFolder, &outcome), inMissingFolder);
    EXPECT_EQ(outcome, FileCipherOutcome::Missing);
}

TEST_F(DecryptFileTest, FolderInPlaceOfAFileIsUnreadable)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("copy.txt")));
    FileCipherOutcome outcome{};
    DecryptFile(dir.path() + QStringLiteral("/copy.txt"), &outcome);
    EXPECT_EQ(outcome, FileCipherOutcome::Unreadable);
    ASSERT_EQ(notes.size(), 1);
}

TEST_F(DecryptFileTest, FileThatCannotBeReplacedKeepsItsContentAndSaysSo)
{
    const QByteArray scrambled = StringEncryptORDecrypt(ReportText(300), 1);
    const QString path = Write(QStringLiteral("copy.txt"), scrambled);
    // Plays a full disk. The error text it sets must reach the note, and the scrambled content
    // must survive, since it is the only copy.
    SetFileReplacerForTesting([](const QString&, const QByteArray&, QString* error) {
        *error = QStringLiteral("No space left on device");
        return false;
    });
    FileCipherOutcome outcome{};
    EXPECT_EQ(DecryptFile(path, &outcome), path);
    EXPECT_EQ(outcome, FileCipherOutcome::NotReplaced);
    EXPECT_EQ(Read(path), scrambled);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("could not be unscrambled"))) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("No space left on device")));
}

}  // namespace

// A FIFO or an oversized file under the key file's or the package file's name is refused
// at once; the built-in keys and an empty section stand.
TEST_F(CipherTest, KeyAndPackageFilesThatAreNoFilesOrTooLargeAreRefusedAtOnce)
{
    QTemporaryDir folder;
    rt::SetAppPathForTesting(folder.path());
    const QString keys = folder.path() + QStringLiteral("/cipherkeys.txt");
    const QString package = folder.path() + QStringLiteral("/package.txt");
    const QByteArray section = "$Package\r\nSkarnel\r\n";
    for (const bool fifo : {true, false}) {
        // The first pass leaves FIFOs under both names, and opening one for writing would wait for
        // a reader, so they have to go before the second pass.
        QFile::remove(keys);
        QFile::remove(package);
        if (fifo) {
            // A plain open of a FIFO for reading waits until someone writes. Nobody does here, so
            // a reader that did not refuse it would hang the test.
            ASSERT_EQ(::mkfifo(QFile::encodeName(keys).constData(), 0600), 0);
            ASSERT_EQ(::mkfifo(QFile::encodeName(package).constData(), 0600), 0);
        } else {
            QFile k(keys), p(package);
            ASSERT_TRUE(k.open(QIODevice::WriteOnly) && p.open(QIODevice::WriteOnly));
            k.write(KeyFileText() + QByteArray(1 << 20, '\n'));
            // The section itself is well formed, so the empty result below comes from the 2 MiB of
            // blanks behind it.
            p.write(section + QByteArray(2 << 20, ' '));
        }
        ReloadCipherKeys();
        EXPECT_EQ(ActiveCipherKeys(), BuiltInCipherKeys()) << (fifo ? "FIFO" : "large");
        EXPECT_EQ(GetPackageSection(package, QStringLiteral("$Package")), QString()) << (fifo ? "FIFO" : "large");
    }
    QFile::remove(package);
    QFile p(package);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(section);
    p.close();
    // The same section in a small regular file is found, which shows that the refusals above were
    // about the kind and size of the file.
    EXPECT_EQ(GetPackageSection(package, QStringLiteral("$Package")), QStringLiteral("Skarnel"));
}

/*
 * Checks helpers that turn outside data into numbers, names and yes-or-no answers: big-endian
 * integer fields, loosely typed settings, dotted program.type.member names and a file test. The
 * two number readers run through tables of input and expected value, with emphasis on short,
 * malformed and out-of-range input, which must give a defined result instead of an error. The name
 * and file tests build their expectations from the running program's own path and from a temporary
 * folder.
 */
#include "TestSupport.h"

#include "util/ConversionRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// Takes codes as ints so that zeros and values above 127 can be listed plainly; each is narrowed
// to one byte.
QByteArray Bytes(std::initializer_list<int> codes)
{
    QByteArray out;
    for (int c : codes)
        out.append(static_cast<char>(c));
    return out;
}

TEST(HPComptoIntelLong, ReadsBigEndianFieldsOfTwoOrFourBytes)
{
    struct Case {
        int16_t numbytes;
        QByteArray datain;
        int32_t expected;
    };
    // A missing byte counts as a blank, 0x20, so the single byte 1 reads as 0x01202020 and an
    // empty two-byte field as 0x2020 = 8224. The top bit is the sign: 255, 254 is 65534 - 65536 =
    // -2. The count -4 shows that only exactly 4 reads four bytes, which would have given 256
    // instead of 0.
    const Case cases[] = {
        {4, Bytes({0, 0, 1, 0}), 256},
        {4, Bytes({255, 255, 255, 255}), -1},
        {4, Bytes({0x80, 0, 0, 0}), INT_MIN},
        {4, Bytes({0x7f, 0xff, 0xff, 0xff}), INT_MAX},
        {4, Bytes({0x12, 0x34, 0x56, 0x78}), 0x12345678},
        {4, Bytes({0, 0, 0, 5, 0xff, 0xff}), 5},          // bytes past the field are ignored
        {4, QByteArray(), 0x20202020},                    // missing bytes are blanks
        {4, Bytes({1}), 0x01202020},
        {2, Bytes({1, 0}), 256},
        {2, Bytes({255, 254}), -2},
        {2, Bytes({0x80, 0}), -32768},
        {2, Bytes({0x7f, 0xff}), 32767},
        {2, Bytes({0, 7, 0xff, 0xff}), 7},
        {2, QByteArray(), 8224},
        {2, Bytes({0}), 32},
        {3, Bytes({1, 0, 0xff}), 256},                    // any count but 4 reads two bytes
        {0, Bytes({255, 254}), -2},
        {-4, Bytes({0, 0, 1, 0}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "numbytes " << c.numbytes << " datain " << c.datain.toHex().constData());
        EXPECT_EQ(util::HPComptoIntelLong(c.numbytes, c.datain), c.expected);
    }
}

TEST(SafeCLng, ReadsWholeNumbersAndNeverRaises)
{
    struct Case {
        QVariant value;
        int32_t expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Text must be a number as a whole, so "12abc" gives 0 and not 12. A comma only groups digits,
    // and one behind the decimal point spoils the text. Rounding comes before the range check:
    // 2147483647.4 still fits, while 2147483648 gives 0 instead of wrapping round.
    const Case cases[] = {
        {QVariant(12), 12},
        {QVariant(QStringLiteral("12")), 12},
        {QVariant(QByteArray("12")), 12},
        {QVariant(12.0), 12},
        {QVariant(), 0},
        {QVariant(QString()), 0},
        {QVariant(QStringLiteral(" ")), 0},               // a cleared setting
        {QVariant(QStringLiteral("12abc")), 0},
        {QVariant(QStringLiteral("abc")), 0},
        {QVariant(QStringLiteral(" 42 ")), 42},
        {QVariant(QStringLiteral("-7")), -7},
        {QVariant(QStringLiteral("1,234")), 1234},
        {QVariant(QStringLiteral("1.234,5")), 0},
        {QVariant(QStringLiteral("&H10")), 16},
        {QVariant(2.5), 2},                               // halves go to the even neighbour
        {QVariant(3.5), 4},
        {QVariant(-2.5), -2},
        {QVariant(QStringLiteral("2.5")), 2},
        {QVariant(QStringLiteral("1E3")), 1000},
        {QVariant(2147483647.4), INT_MAX},
        {QVariant(QStringLiteral("2147483647")), INT_MAX},
        {QVariant(QStringLiteral("-2147483648")), INT_MIN},
        {QVariant(QStringLiteral("2147483648")), 0},      // beyond 32 bits
        {QVariant(3e10), 0},
        {QVariant(qlonglong{5000000000}), 0},
        {QVariant(QStringLiteral("1E400")), 0},
        {QVariant(nan), 0},
        {QVariant(inf), 0},
        {QVariant(true), 0},                              // "True" is not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(util::SafeCLng(c.value), c.expected);
    }
}

// A machine set up with "," as its decimal mark reads settings the same way.
TEST(SafeCLng, NumberFormatIgnoresTheLocale)
{
    // Keeps the current default, which is process-wide and would otherwise stay German for later
    // tests. The checks use EXPECT because a failed ASSERT would leave before the restore at the
    // end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(util::SafeCLng(QStringLiteral("2.5")), 2);
    // Read the German way this would be 1.234 and round to 1.
    EXPECT_EQ(util::SafeCLng(QStringLiteral("1,234")), 1234);
    // A number held as a double must not pick up a decimal comma on its way through text. 1234.5
    // goes down to the even 1234, while 1.5 goes up to 2.
    EXPECT_EQ(util::SafeCLng(QVariant(1234.5)), 1234);
    EXPECT_EQ(util::SafeCLng(QVariant(1.5)), 2);
    QLocale::setDefault(before);
}

TEST(JoinTypeAndMember, JoinsProgramTypeAndMemberWithFullStops)
{
    // Taken from the running program, so the test holds whatever the test binary is called.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_EQ(util::JoinTypeAndMember(QStringLiteral("MFProxy"), QStringLiteral("strSettingsValue")),
              program + QStringLiteral(".MFProxy.strSettingsValue"));
    EXPECT_EQ(util::JoinTypeAndMember(QStringLiteral("MStringSortRoutines"), QString()),
              program + QStringLiteral(".MStringSortRoutines"));
    // A blank member is dropped together with its full stop, just like an empty one.
    EXPECT_EQ(util::JoinTypeAndMember(QStringLiteral("MFProxy"), QStringLiteral("   ")),
              program + QStringLiteral(".MFProxy"));
    EXPECT_EQ(util::JoinTypeAndMember(QStringLiteral("MFProxy"), QStringLiteral(" SetupMF ")),
              program + QStringLiteral(".MFProxy. SetupMF ")) << "a member that is not blank stays untrimmed";
}

TEST(TheFileExists, TrueOnlyForARegularFileWithContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    const QString one = dir.filePath(QStringLiteral("LOGGINGON.txt"));
    // Opening for writing is enough to create the file; nothing is written, so its size stays 0.
    QFile(empty).open(QIODevice::WriteOnly);
    {
        // The inner scope closes the file, so its one byte is on disk before the size is looked
        // at.
        QFile f(one);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    // Gives the folder something to hold, so it is refused for being a folder and not for being
    // empty.
    QFile(dir.filePath(QStringLiteral("folder/inside.txt"))).open(QIODevice::WriteOnly);
    QFile::link(one, dir.filePath(QStringLiteral("link.txt")));
    // The target is never created, so this link leads nowhere. The link above points at a file
    // with content and counts as that file.
    QFile::link(dir.filePath(QStringLiteral("gone.txt")), dir.filePath(QStringLiteral("dangling.txt")));

    EXPECT_TRUE(util::TheFileExists(one));
    EXPECT_TRUE(util::TheFileExists(dir.filePath(QStringLiteral("link.txt"))));
    EXPECT_FALSE(util::TheFileExists(empty));
    EXPECT_FALSE(util::TheFileExists(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(util::TheFileExists(dir.filePath(QStringLiteral("no-such-folder/LOGGINGON.txt"))));
    EXPECT_FALSE(util::TheFileExists(dir.filePath(QStringLiteral("folder"))));
    EXPECT_FALSE(util::TheFileExists(dir.filePath(QStringLiteral("dangling.txt"))));
    EXPECT_FALSE(util::TheFileExists(QString()));
    // The name is taken as given; callers find a person's file whatever its case first.
    EXPECT_FALSE(util::TheFileExists(dir.filePath(QStringLiteral("loggingon.TXT"))));
}

}  // namespace

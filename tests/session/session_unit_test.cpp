// The session's pure pieces: key padding, the next fiscal year, the package reader, the
// answers while rights are unavailable, and the traces of the log and message parameters.

#include "TestSupport.h"

#include "session/ZRVClass.h"
#include "session/modTVNLogging.h"
#include "session/modZRVEXERequired.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(SessionPadToWidth, Table)
{
    // A true left flag keeps the text at the left, filling with blanks or cutting on the right;
    // false does both on the left side. So ABCDEFG at width 3 gives EFG. A width of zero or less
    // returns the text unchanged.
    struct Row {
        const char* text;
        int width;
        bool left;
        const char* expected;
    } rows[] = {
        {"BRANTEL", 16, true, "BRANTEL         "},
        {"ABCDEFGHIJKLMNOPQRS", 16, true, "ABCDEFGHIJKLMNOP"},
        {"AB", 5, false, "   AB"},
        {"ABCDEFG", 3, false, "EFG"},
        {"AB", 0, true, "AB"},
        {"AB", -4, false, "AB"},
        {"", 3, true, "   "},
    };
    for (const Row& r : rows)
        EXPECT_EQ(session::PadToWidth(QString::fromLatin1(r.text), r.width, r.left), QString::fromLatin1(r.expected))
            << r.text << " " << r.width;
}

TEST(SessionNextFiscalYear, Table)
{
    // The result is always two digits or empty: 99 wraps to 00, and the blank in " 5" is ignored
    // before the sum is padded to 06. Text that is no number gives an empty result.
    struct Row {
        const char* year;
        const char* next;
    } rows[] = {{"24", "25"}, {"9", "10"}, {"99", "00"}, {"00", "01"}, {" 5", "06"}, {"AB", ""}, {"", ""}};
    for (const Row& r : rows)
        EXPECT_EQ(session::NextFiscalYear(QString::fromLatin1(r.year)), QString::fromLatin1(r.next)) << r.year;
}

TEST(SessionRightsUnavailable, RefusesWhereNRefuses)
{
    for (int position = 1; position <= 40; ++position) {
        // Positions 8, 14 to 21, 32 and 35 must answer N. The others answer empty, and since
        // QString's == treats null and empty alike, this check doesn't tell them apart.
        const bool refusing = position == 8 || (position >= 14 && position <= 21) || position == 32 || position == 35;
        EXPECT_EQ(session::RightsUnavailableAnswer(QStringLiteral("MAIN"), position, 1, false),
                  refusing ? QStringLiteral("N") : QString())
            << position;
    }
    // Position 8 was refused in the loop, so this line and the next show that the last argument or
    // another name alone lifts the refusal.
    EXPECT_EQ(session::RightsUnavailableAnswer(QStringLiteral("MAIN"), 8, 1, true), QString());
    EXPECT_EQ(session::RightsUnavailableAnswer(QStringLiteral("SPOOLSTDLIST"), 8, 1, false), QString());
    EXPECT_EQ(session::RightsUnavailableAnswer(QStringLiteral("MAIN"), 10, 2, false), QString());
}

TEST(SessionPackageSection, Table)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The key matches in either case and anywhere in its line. The section runs to the next line
    // starting with $ or to the end of the file, and its lines are rejoined with CR LF, without a
    // final one.
    struct Row {
        const char* name;
        // Held as raw bytes, because the lone byte E9 is not valid UTF-8; the reader must turn it
        // into é.
        QByteArray content;
        const char* expected;
    } rows[] = {
        {"sections", "head\r\nkey $version here\r\n2.1\r\n\r\nBuild 7\r\n$next\r\nafter\r\n", "2.1\r\n\r\nBuild 7"},
        {"leading blank lines dropped", "$VERSION\n\n\n2.1\n$x\n", "2.1"},
        {"no key", "2.1\nBuild 7\n", ""},
        {"to the end", "$version\nA\nB", "A\r\nB"},
        {"bytes kept", "$version\ncaf\xe9\n", "caf\u00e9"},
    };
    for (const Row& r : rows) {
        const QString path = dir.filePath(QString::fromLatin1(r.name));
        QFile file(path);
        // Opened without the Text flag, so the line endings reach the disk exactly as the row
        // gives them.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(r.content);
        // Closing flushes the buffered bytes before the reader opens the same path.
        file.close();
        EXPECT_EQ(session::ZRVClass::ReadPackageSection(path, QStringLiteral("$version")), QString::fromUtf8(r.expected))
            << r.name;
    }
    // A path whose folder doesn't exist gives empty text, just as a missing key does.
    EXPECT_EQ(session::ZRVClass::ReadPackageSection(dir.filePath(QStringLiteral("missing/package.txt")),
                                                    QStringLiteral("$version")),
              QString());
}

// Setting a log or message parameter traces its arguments, the optional flag as declared.
TEST(SessionLogParameters, SettingOneTracesItsArgumentsWithTheDeclaredDefault)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    errortrap::ResetForTesting();
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    // True is passed for the flag, yet the expected trace shows the declared default, False, not
    // the value given.
    session::AddLogParm(QStringLiteral("Request"), QStringLiteral("Log"), true);
    session::AddMessageParm(QStringLiteral("Request"), QStringLiteral("Message"), true);
    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {QStringLiteral("modTVNLogging : Sub AddLogParm : (strParmName=Request, strParmValue=Log, "
                        "booClear=<Boolean = False>)"),
         QStringLiteral("modTVNLogging : Sub AddMessageParm : (strParmName=Request, strParmValue=Message, "
                        "booClear=<Boolean = False>)")});
    // The trace state outlives this test while its folder is deleted at the end, so it is reset
    // here.
    errortrap::ResetForTesting();
}

}  // namespace

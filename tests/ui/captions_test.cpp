/*
 * Checks how a window's caption is composed and spaced, which title bar fonts are available, and
 * how sections are read from the package file. BuildFormCaption takes program, district and suite
 * by reference, replaces placeholders with data from the installed session, and pads the gaps with
 * blanks according to the window's width and the measured text. The caption state, the session and
 * the utility state outlive a single test, so they are reset or released around the tests that use
 * them. Tests that need session data install a CaptionSession before they build a caption.
 */
#include "TestSupport.h"

#include "platform/controls/Form.h"
#include "session/SessionSeam.h"
#include "ui/Captions.h"
#include "util/UtilState.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

namespace {

// The user and district names end in blanks like fixed-width fields, so the expected captions also
// show that these are trimmed.
class CaptionSession : public session::SessionServices {
public:
    QString strServer() override { return QStringLiteral("hp3000"); }
    QString strPort() override { return QStringLiteral("5001"); }
    QString strUserName() override { return QStringLiteral("JSMITH   "); }
    QString strUserDiNo() override { return QStringLiteral("05"); }
    QString strUserDiName() override { return QStringLiteral("North Valley   "); }
    QString strUserSite() override { return QStringLiteral("12"); }
    QString strUserYear() override { return QStringLiteral("24"); }
    QString strServerUserName() override { return QStringLiteral("MGR.ZRV"); }
    int32_t lngConnectionWaitTime() override { return 0; }
};

class Captions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this reset, widths remembered in an earlier test could make BuildFormCaption
        // skip its work in this one.
        ui::ResetCaptionStateForTesting();
        form = new controls::Form(QStringLiteral("frmMain"));
        form->resize(800, 400);
    }
    void TearDown() override
    {
        // This also runs after tests that installed no session, and after a failed ASSERT. The
        // fixture owns the form, which has no parent to delete it.
        session::ReleaseZRVClass();
        delete form;
        ui::ResetCaptionStateForTesting();
    }

    // The main window's call.
    QString Build(bool force = true, int32_t extra = 9)
    {
        // The three texts are set anew for each call because BuildFormCaption writes its results
        // back into them; a second call would otherwise start from texts already resolved.
        program = QStringLiteral("Skarnel");
        district = QStringLiteral("!DISTRICTNAME!");
        suite = QStringLiteral("!ZRV/VORDA!");
        return ui::BuildFormCaption(form, QStringLiteral("TOlqa"), program, district, suite, extra, true, force);
    }

    // The blanks between the program name and the district.
    int Gap(const QString& caption) const
    {
        // Counting starts behind the program name, so program must hold the trimmed text that the
        // caption begins with. When the district is empty, both gaps run together and are counted
        // as one.
        int n = 0;
        for (qsizetype i = program.size(); i < caption.size() && caption[i] == QLatin1Char(' '); ++i)
            ++n;
        return n;
    }

    controls::Form* form = nullptr;
    QString program, district, suite;
};

TEST_F(Captions, PlaceholdersResolveAndTheGapsAreEqual)
{
    session::InstallZRVClass(std::make_unique<CaptionSession>());
    const QString caption = Build();
    EXPECT_EQ(program, QStringLiteral("Skarnel"));
    EXPECT_EQ(district, QStringLiteral("05 North Valley"));
    EXPECT_EQ(suite, QStringLiteral("ZRV/VORDA"));
    const int n = Gap(caption);
    EXPECT_GE(n, 2);
    // The same string of blanks is used on both sides of the district, so the comparison fails if
    // the two gaps differ.
    const QString blanks(n, QLatin1Char(' '));
    EXPECT_EQ(caption, QStringLiteral("Skarnel") + blanks + QStringLiteral("05 North Valley") + blanks +
                           QStringLiteral("ZRV/VORDA"));

    // The padded caption fits the window with room for the title bar's furniture.
    const QFontMetrics metrics(*ui::GetNonClientFont(2));
    // The fonts are empty after the reset in SetUp, so this dereference relies on their having
    // been loaded by the time Build returns.
    EXPECT_LT(ui::MeasureTextWidth(metrics, caption), 800);
}

TEST_F(Captions, WithoutASessionTheDistrictIsEmptyAndTextsAreTrimmed)
{
    program = QStringLiteral("Skarnel   ");
    district = QStringLiteral("!DISTRICTNAME!");
    suite = QStringLiteral("Suite  ");
    // The caption is composed although force is false, because no width is remembered for this
    // window yet.
    const QString caption =
        ui::BuildFormCaption(form, QStringLiteral("TOlqa"), program, district, suite, 0, true, false);
    EXPECT_EQ(program, QStringLiteral("Skarnel"));
    EXPECT_EQ(district, QString());
    EXPECT_EQ(suite, QStringLiteral("Suite"));
    // Both gaps meet where the district would be.
    const int n = Gap(caption);
    EXPECT_EQ(n % 2, 0);
    EXPECT_GT(n, 2);
    EXPECT_EQ(caption, QStringLiteral("Skarnel") + QString(n, QLatin1Char(' ')) + QStringLiteral("Suite"));
}

TEST_F(Captions, TheWidthCacheSkipsAnUnchangedWidthUnlessForced)
{
    const QString first = Build(false);
    form->SetCaption(first);
    ASSERT_FALSE(first.isEmpty());

    // The text serves as a marker: when the width is unchanged, BuildFormCaption returns the
    // caption the window already has, so getting the marker back proves that nothing was composed.
    form->SetCaption(QStringLiteral("set by hand"));
    EXPECT_EQ(Build(false), QStringLiteral("set by hand"));  // same width: nothing measured
    EXPECT_EQ(Build(true), first);                            // forced: composed again

    // A new width leads to a new caption even without force, and it is remembered in turn, so the
    // next unforced call returns the window's own text again.
    form->resize(1000, 400);
    const QString wider = Build(false);
    EXPECT_GT(Gap(wider), Gap(first));
    form->SetCaption(QStringLiteral("again"));
    EXPECT_EQ(Build(false), QStringLiteral("again"));

    // Each window has its own entry.
    controls::Form other(QStringLiteral("frmMain"));
    // Name and width are the same as those of the first form, whose entry already holds 1000. If
    // the two shared an entry, the call would return this window's own caption.
    other.resize(1000, 400);
    program = QStringLiteral("Skarnel");
    district = QStringLiteral("D");
    suite = QStringLiteral("S");
    EXPECT_NE(ui::BuildFormCaption(&other, QStringLiteral("TOlqa"), program, district, suite, 0, true, false),
              other.Caption());
}

TEST_F(Captions, NarrowWindowsGetOneBlankAndExtraPixelsNarrowTheGaps)
{
    session::InstallZRVClass(std::make_unique<CaptionSession>());
    // The texts alone are wider than 40 pixels, yet each gap keeps one blank so that the parts
    // stay apart.
    form->resize(40, 400);
    EXPECT_EQ(Build(), QStringLiteral("Skarnel 05 North Valley ZRV/VORDA"));

    form->resize(900, 400);
    const int plain = Gap(Build(true, 0));
    EXPECT_EQ(Gap(Build(true, 9)), plain);  // 9 counts as 0
    // The extra pixels are taken from the room for blanks, so 300 of them leave smaller gaps.
    EXPECT_LT(Gap(Build(true, 300)), plain);
}

TEST_F(Captions, VeryWideWindowsStayWithin255Characters)
{
    form->resize(12000, 400);
    const QString caption = Build();
    // The names have 7 and 9 characters and the gaps are equal, so the length is even and its
    // excess over 255 odd. From 258, half of 3 is 1.5, rounded to 2, and 254 remain; from 260,
    // half of 5 is 2.5, also rounded to 2, and 256 remain.
    const int n = Gap(caption);
    EXPECT_EQ(n % 2, 0);
    EXPECT_EQ(caption, QStringLiteral("Skarnel") + QString(n, QLatin1Char(' ')) + QStringLiteral("ZRV/VORDA"));
    // Half the excess comes off each gap (halves to even), so at most one over.
    EXPECT_GE(caption.size(), 254);
    EXPECT_LE(caption.size(), 256);
}

TEST_F(Captions, MinimizedWindowsShowTheShortCaption)
{
    form->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(form->isMinimized());
    // Without a session: the texts as passed, two blanks apart.
    EXPECT_EQ(Build(), QStringLiteral("Skarnel  !DISTRICTNAME!  !ZRV/VORDA!"));

    session::InstallZRVClass(std::make_unique<CaptionSession>());
    // The short caption starts with the name passed as second argument and takes the rest from the
    // session, with the user name trimmed; program and suite do not appear.
    EXPECT_EQ(Build(), QStringLiteral("TOlqa U:JSMITH D:05 S:12 Y:24"));

    // Without the minimized-form switch the full caption is composed.
    program = QStringLiteral("Skarnel");
    district = QStringLiteral("D");
    suite = QStringLiteral("S");
    EXPECT_TRUE(ui::BuildFormCaption(form, QStringLiteral("TOlqa"), program, district, suite, 0, false, true)
                    .startsWith(QStringLiteral("Skarnel ")));
}

TEST(CaptionMeasure, TenPercentRoundedHalfToEven)
{
    // The halves show the rounding: 5 becomes 5.5 and then 6, 15 becomes 16.5 and then 16, 25
    // becomes 27.5 and then 28.
    const std::pair<int, int> cases[] = {{0, 0}, {50, 55}, {5, 6}, {15, 16}, {25, 28}, {10, 11}, {100, 110}};
    for (const auto& [pixels, expected] : cases)
        EXPECT_EQ(ui::WidthWithAllowance(pixels), expected) << pixels;

    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    EXPECT_EQ(ui::MeasureTextWidth(metrics, QString()), 0);
    const QString text = QStringLiteral("Skarnel");
    // With an advance of 0 the comparison below would hold without proving anything.
    ASSERT_GT(metrics.horizontalAdvance(text), 0);
    EXPECT_EQ(ui::MeasureTextWidth(metrics, text), ui::WidthWithAllowance(metrics.horizontalAdvance(text)));
}

TEST(CaptionFonts, OnlyNumbersOneToSixAfterTheyAreRead)
{
    // This test has no fixture, so it clears the caption state itself, first to see the fonts
    // missing and at the end to leave none behind.
    ui::ResetCaptionStateForTesting();
    EXPECT_FALSE(ui::GetNonClientFont(2).has_value());
    EXPECT_TRUE(ui::InitializeClient_NonClient_Metrics());
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(ui::GetNonClientFont(i).has_value()) << i;
    EXPECT_FALSE(ui::GetNonClientFont(0).has_value());
    EXPECT_FALSE(ui::GetNonClientFont(7).has_value());
    ui::ResetCaptionStateForTesting();
}

class PackageFile : public ::testing::Test {
protected:
    // A subfolder in the name must exist already, since only the file is created. The file is
    // closed when the function returns, so its content is complete before a test reads it.
    QString Write(const QByteArray& content, const QString& name = QStringLiteral("package.txt"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(PackageFile, Sections)
{
    // The byte E9 is expected back as the character with the same number, so the file is read as a
    // one-byte encoding and not as UTF-8.
    const QString path = Write(
        "$version\r\n5.2\r\n$Package\r\n\r\n\r\nFull install\r\n\r\nwith patches\r\n"
        "$Build Date And Time\r\n01/15/2026 10:30\r\n$Build\r\n1234\r\n$Install\r\nC:\\ZRV\xe9");
    // For "$Package" the two empty lines in front are dropped, the one in the middle stays as CR
    // LF, and no line end follows the last line. A key that does not occur gives an empty text.
    const std::pair<const char*, QString> cases[] = {
        {"$version", QStringLiteral("5.2")},
        {"$VERSION", QStringLiteral("5.2")},  // keys ignore case
        // Leading empty lines add nothing; the ones inside stay.
        {"$Package", QStringLiteral("Full install\r\n\r\nwith patches")},
        // "$Build" is also the start of an earlier key line, which it finds first.
        {"$Build", QStringLiteral("01/15/2026 10:30")},
        {"$Install", QStringLiteral("C:\\ZRV") + QChar(0xe9)},  // the last line needs no line end
        {"$Patch", QString()},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(ui::GetPackageSection(path, QString::fromLatin1(key)), expected) << key;

    // A missing file and an empty path are answered like a missing key, with an empty text and no
    // error.
    EXPECT_EQ(ui::GetPackageSection(dir.filePath(QStringLiteral("missing.txt")), QStringLiteral("$version")), QString());
    EXPECT_EQ(ui::GetPackageSection(QString(), QStringLiteral("$version")), QString());
}

TEST_F(PackageFile, LineFeedsAloneEndLinesToo)
{
    const QString path = Write("$version\n5.3\n$Package\nabc\n");
    EXPECT_EQ(ui::GetPackageSection(path, QStringLiteral("$version")), QStringLiteral("5.3"));
    EXPECT_EQ(ui::GetPackageSection(path, QStringLiteral("$Package")), QStringLiteral("abc"));
}

TEST_F(PackageFile, FoundWhateverItsCaseUnderTheDataFolder)
{
    util::ResetUtilForTesting();
    // PackageFilePath starts from this folder, so it has to be set after the reset and before the
    // call.
    util::Util().strDataFolder = dir.path();
    // Folder and file are written in differing case, so on a file system that tells case apart
    // they are found only by a search that ignores it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("UPDATES")));
    Write("$version\r\n6.0\r\n", QStringLiteral("UPDATES/Package.TXT"));
    EXPECT_EQ(ui::GetPackageSection(ui::PackageFilePath(), QStringLiteral("$version")), QStringLiteral("6.0"));
    util::ResetUtilForTesting();
}

}  // namespace

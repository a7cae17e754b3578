/*
 * Checks how the session's year becomes a four-digit text, and how comparing that text with a
 * reference year picks the background colour of one shared picture. A test installs a session that
 * reports a short year, may write one fixed-width registry string, and then reads the colour back.
 * The fixture pins the clock to January 2026, which fixes the reference year used when the
 * registry has none. Picture, setting and session outlive a test, so the fixture clears them
 * around it.
 */
#include "TestSupport.h"

#include "platform/controls/Colors.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Clock.h"
#include "session/SessionSeam.h"
#include "ui/FiscalYear.h"

namespace {

constexpr uint32_t kEarlier = 4210816;
constexpr uint32_t kSame = 12648384;
constexpr uint32_t kLater = 15218496;

class YearSession : public session::SessionServices {
public:
    explicit YearSession(QString year) : year_(std::move(year)) {}
    QString strServer() override { return {}; }
    QString strPort() override { return {}; }
    QString strUserName() override { return {}; }
    QString strUserDiNo() override { return {}; }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return {}; }
    QString strUserYear() override { return year_; }
    QString strServerUserName() override { return {}; }
    int32_t lngConnectionWaitTime() override { return 0; }

private:
    QString year_;
};

// The registry value, field by field: years at 1 and 5, the switch at 10, colours at 12,
// 22 and 32 (ten characters each).
QString YearValue(const QString& fiscal, const QString& student = QStringLiteral("    "),
                  const QString& pictureSwitch = QStringLiteral(" "), const QString& earlier = {},
                  const QString& same = {}, const QString& later = {})
{
    // Pads with blanks and, through the last argument, also cuts, so a value of the wrong length
    // cannot shift the fields behind it: "255" becomes 255 and seven blanks.
    auto field = [](const QString& s, int width) { return s.leftJustified(width, QLatin1Char(' '), true); };
    // The parts before the colours take 4 + 4 + 1 + 1 + 1 = 11 characters, which puts the first
    // colour at position 12 counted from 1.
    return field(fiscal, 4) + field(student, 4) + QStringLiteral(" ") + field(pictureSwitch, 1) + QStringLiteral(" ") +
           field(earlier, 10) + field(same, 10) + field(later, 10) + QStringLiteral("20240101") + QStringLiteral("   ");
}

class FiscalYear : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The picture lives for the whole run, so a colour left by an earlier test must go first.
        ui::ResetFiscalYearPictureForTesting();
        registry::DeleteSetting(QStringLiteral("ZRV"), QStringLiteral("COLOR"));
    }
    void TearDown() override
    {
        session::ReleaseZRVClass();
        registry::DeleteSetting(QStringLiteral("ZRV"), QStringLiteral("COLOR"));
    }

    static void SetValue(const QString& value)
    {
        registry::SaveSetting(QStringLiteral("ZRV"), QStringLiteral("COLOR"), QStringLiteral("YEAR"), value);
    }

    // The colour the indicator takes for a session year, and the picture switch.
    static uint32_t ColourFor(const QString& sessionYear, bool student = false, bool* show = nullptr)
    {
        // Replaces the session of the call before, so one test can step through several years.
        session::InstallZRVClass(std::make_unique<YearSession>(sessionYear));
        bool showAsPicture = false;
        ui::FiscalYearPicture* picture = ui::GetFiscalYearPicture(showAsPicture, student);
        EXPECT_NE(picture, nullptr);
        if (show)
            *show = showAsPicture;
        // The fallback equals none of the expected colours, so a null picture fails the caller's
        // comparison as well.
        return picture ? picture->BackColor() : 0xFFFFFFFFu;
    }

    rt::ScopedTestClock clock{QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0))};
};

TEST_F(FiscalYear, SessionYearText)
{
    EXPECT_EQ(ui::SessionYearText(), QStringLiteral("20xx"));
    // The pivot lies between 49 and 50: "49" becomes 2049 and "50" becomes 1950. Short input
    // counts as a small number, so "5" gives 2005 and an empty year 2000.
    const std::pair<const char*, const char*> cases[] = {
        {"24", "2024"}, {"99", "1999"}, {"49", "2049"}, {"50", "1950"}, {"5", "2005"}, {"", "2000"}};
    for (const auto& [year, text] : cases) {
        session::InstallZRVClass(std::make_unique<YearSession>(QString::fromLatin1(year)));
        EXPECT_EQ(ui::SessionYearText(), QString::fromLatin1(text)) << year;
    }
}

TEST_F(FiscalYear, WithoutAValueTheCurrentYearAndDefaultColours)
{
    bool show = false;
    EXPECT_EQ(ColourFor(QStringLiteral("26"), false, &show), kSame);
    EXPECT_TRUE(show);
    EXPECT_EQ(ColourFor(QStringLiteral("25")), kEarlier);
    EXPECT_EQ(ColourFor(QStringLiteral("27")), kLater);
    EXPECT_EQ(ColourFor(QStringLiteral("26"), true), kSame);  // the student year defaults alike
}

TEST_F(FiscalYear, ReferenceYearsComparedAsText)
{
    // The rows are picked so that a wrong choice of reference shows. With "1989" kept, 2024 would
    // be later; the fallback to 2026 makes it earlier. With "20  " rejected, 2024 would be earlier
    // than 2026; kept as text, it is later, because '2' sorts after a blank.
    const struct {
        const char* reference;
        const char* session;
        uint32_t colour;
    } cases[] = {
        {"2024", "24", kSame},  {"2024", "23", kEarlier}, {"2024", "25", kLater},
        {"1989", "24", kEarlier},  // out of range: the current year, 2026
        {"2091", "26", kSame},     {"abcd", "27", kLater},
        {"20  ", "24", kLater},    // lies between "1990" and "2090" as text, so it is kept
        {"1990", "90", kSame},     {"2090", "90", kEarlier},  // "1990" < "2090"
    };
    for (const auto& c : cases) {
        // The value is rewritten while the picture already exists, so this also requires the
        // setting to be read again on a later call.
        SetValue(YearValue(QString::fromLatin1(c.reference)));
        EXPECT_EQ(ColourFor(QString::fromLatin1(c.session)), c.colour) << c.reference << " / " << c.session;
    }
}

TEST_F(FiscalYear, StudentModeUsesTheSecondYear)
{
    SetValue(YearValue(QStringLiteral("2024"), QStringLiteral("2030")));
    EXPECT_EQ(ColourFor(QStringLiteral("24"), false), kSame);
    EXPECT_EQ(ColourFor(QStringLiteral("24"), true), kEarlier);
    EXPECT_EQ(ColourFor(QStringLiteral("30"), true), kSame);
}

TEST_F(FiscalYear, ColourFieldsAndThePictureSwitch)
{
    // Own colours; "abc" paints black; blanks take the default.
    SetValue(YearValue(QStringLiteral("2024"), {}, QStringLiteral("0"), QStringLiteral("255"), QStringLiteral("abc"),
                       QStringLiteral("          ")));
    bool show = true;
    EXPECT_EQ(ColourFor(QStringLiteral("24"), false, &show), 0u);
    EXPECT_FALSE(show);  // switched off, yet coloured and returned
    EXPECT_EQ(ColourFor(QStringLiteral("23")), 255u);
    EXPECT_EQ(ColourFor(QStringLiteral("25")), kLater);

    // A number that is no colour leaves the colour before it: the same-year one.
    SetValue(YearValue(QStringLiteral("2024"), {}, {}, QStringLiteral("99999999")));
    // The previous call left the picture at kLater, so kSame here shows that this call set the
    // same-year colour first and then skipped the unusable number.
    EXPECT_EQ(ColourFor(QStringLiteral("23")), kSame);

    // Eight characters only: the switch is on and the colours are the defaults.
    SetValue(QStringLiteral("20242024"));
    EXPECT_EQ(ColourFor(QStringLiteral("23"), false, &show), kEarlier);
    EXPECT_TRUE(show);
}

TEST_F(FiscalYear, WithoutASessionTheYearIsLater)
{
    // "20xx" sorts after any four-digit year.
    bool show = false;
    ui::FiscalYearPicture* picture = ui::GetFiscalYearPicture(show, false);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->BackColor(), kLater);
}

TEST_F(FiscalYear, OnePictureForTheRunPaintedInItsColour)
{
    bool show = false;
    session::InstallZRVClass(std::make_unique<YearSession>(QStringLiteral("23")));
    ui::FiscalYearPicture* first = ui::GetFiscalYearPicture(show, false);
    ui::FiscalYearPicture* second = ui::GetFiscalYearPicture(show, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // 315 twips are 21 pixels at 15 twips to the pixel, and the 1500 set below are 100, which
    // gives the image size expected further down.
    EXPECT_EQ(first->HeightTwips(), 315);
    EXPECT_TRUE(first->Font().bold());

    first->SetWidthTwips(1500);
    const QImage image = first->Image().toImage();
    ASSERT_EQ(image.size(), QSize(100, 21));
    EXPECT_EQ(image.pixelColor(50, 10), controls::ColorFromNumber(kEarlier));

    // Drawn text stays on the image; the image taken before does not change.
    const QPixmap before = first->Image();
    // QPixmap shares its data until one copy is painted on, so the copy taken above keeps the
    // plain background.
    first->DrawText(2, 2, QStringLiteral("Yr:2023"));
    bool inked = false;
    const QImage after = first->Image().toImage();
    // A single pixel off the background colour proves ink; scanning the whole image keeps the
    // check free of font metrics.
    for (int x = 0; x < after.width() && !inked; ++x)
        for (int y = 0; y < after.height() && !inked; ++y)
            inked = after.pixelColor(x, y) != controls::ColorFromNumber(kEarlier);
    EXPECT_TRUE(inked);
    EXPECT_EQ(before.toImage().pixelColor(5, 8), controls::ColorFromNumber(kEarlier));
}

}  // namespace

// The font mapping: each family the windows ask for, at the sizes they ask for it, goes to the
// installed face closest in metrics, at the same size; the twips scale that follows from the
// windows' face, and twips and pixels at a scale.

#include "platform/controls/FontMapping.h"
#include "platform/controls/Form.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QString>
#include <gtest/gtest.h>

namespace {

using controls::FaceChoice;

TEST(FontMapping, EachFamilyGoesToTheClosestInstalledFaceAtItsSize)
{
    const struct {
        const char* family;
        double points;
        const char* face;
        double widthRatio;
    } cases[] = {
        // The bitmap face: 323 pixels for the 52 letters at 8 points, a 13-pixel line.
        {"MS Sans Serif", 8, "DejaVu Sans Condensed", 0.983},
        {"MS Sans Serif", 8.25, "DejaVu Sans Condensed", 0.983},
        {"ms sans serif", 9.75, "DejaVu Sans Condensed", 0.972},
        {"Tahoma", 8.25, "DejaVu Sans Condensed", 1.014},
        // The three outline families whose widths the Liberation faces share.
        {"Arial", 8.25, "Liberation Sans", 1.0},
        {"Arial", 13.5, "Liberation Sans", 1.0},
        {"Courier New", 8.25, "Liberation Mono", 1.0},
        {"Times New Roman", 8.25, "Liberation Serif", 1.0},
        // A family the program does not know is left to the desktop.
        {"Wingdings", 8, "Wingdings", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.points));
        const FaceChoice choice = controls::ChooseFace(QString::fromLatin1(c.family), c.points);
        EXPECT_EQ(choice.face, QString::fromLatin1(c.face));
        EXPECT_EQ(choice.facePoints, c.points) << "the size stays, so the layouts keep their widths";
        EXPECT_NEAR(choice.widthRatio, c.widthRatio, 0.012);
        EXPECT_NEAR(choice.heightRatio, 1.0, 0.06);
    }
}

TEST(FontMapping, TheWindowsGetTheMappedFacesAndTheScaleFromTheirOwnFace)
{
    // The test program applied the mapping at start, as the program does.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("MS Sans Serif"))).family(), QStringLiteral("DejaVu Sans Condensed"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Arial"))).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Courier New"))).family(), QStringLiteral("Liberation Mono"));
    const QFont windows = QApplication::font();
    EXPECT_EQ(windows.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(windows.pointSizeF(), 8.0);

    const std::vector<FaceChoice> map = controls::FontMap();
    ASSERT_EQ(map.size(), 5u);
    EXPECT_EQ(map.front().family, QStringLiteral("MS Sans Serif"));
    EXPECT_DOUBLE_EQ(controls::TwipsScale(), controls::ScaleFor(map.front()));
    EXPECT_EQ(controls::TwipsScale(), 1.0) << "the stand-in is a little narrower than the original";

    EXPECT_EQ(controls::ScaleFor(FaceChoice{"A", 8, "B", 8, 0.9, 1}), 1.0) << "a narrower face never shrinks the layouts";
    EXPECT_EQ(controls::ScaleFor(FaceChoice{"A", 8, "B", 8, 1.2, 1}), 1.2);
}

TEST(TwipsScale, PixelsSurviveTheRoundTripAtEveryScale)
{
    const double before = controls::TwipsScale();
    const struct {
        double scale;
        int twips;
        int pixels;
    } cases[] = {
        {1.0, 1440, 96}, {1.0, 14, 0}, {1.0, -29, -1}, {1.0, 17160, 1144},
        {1.25, 1440, 120}, {1.25, 17160, 1430}, {1.014, 17160, 1160}, {1.014, 255, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.twips));
        controls::SetTwipsScale(c.scale);
        EXPECT_EQ(controls::TwipsToPixels(c.twips), c.pixels);
        for (int pixels : {0, 1, 17, 703, 1144, -5})
            EXPECT_EQ(controls::TwipsToPixels(controls::PixelsToTwips(pixels)), pixels);
    }
    controls::SetTwipsScale(before);
}

}  // namespace

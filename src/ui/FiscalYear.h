#pragma once
// The fiscal-year indicator: one off-screen picture for the whole run, coloured by how
// the session's fiscal year compares with a reference year kept in the user's registry
// (application "ZRV", section "COLOR", key "YEAR"), on which the status bars draw their
// login text and take its image.

#include <QImage>
#include <QPixmap>
#include <QString>
#include <cstdint>

class QFont;

namespace ui {

// A drawing surface with a persistent image: what is drawn stays and can be taken as a
// picture. Size in twips; changing the size or the back colour clears it to the colour.
class FiscalYearPicture {
public:
    FiscalYearPicture();

    int WidthTwips() const { return widthTwips_; }
    int HeightTwips() const { return heightTwips_; }
    void SetWidthTwips(int twips);
    void SetHeightTwips(int twips);

    // Old-style colour number (red in the lowest byte). A number that is no colour raises
    // 380 and leaves the colour as it was.
    uint32_t BackColor() const { return backColor_; }
    void SetBackColor(uint32_t color);
    uint32_t ForeColor() const { return foreColor_; }

    // Bold 8.25-point "Tahoma" (or the nearest font the desktop has).
    QFont Font() const;

    // Draws text with its top left corner at the pixel position, in the font and fore colour.
    void DrawText(int x, int y, const QString& text);
    // The persistent image.
    QPixmap Image() const;

private:
    void Clear();

    int widthTwips_ = 1440;
    int heightTwips_ = 315;
    uint32_t backColor_ = 0xF0F0F0;
    uint32_t foreColor_ = 0;
    QImage image_;
};

// The shared indicator picture, created on the first call and re-coloured on each: the
// same-year colour, the earlier-year colour when the session's year is lower than the
// reference year, the later-year colour when it is higher (compared as text).
// booShowAsPicture receives false when character 10 of the registry value is "0".
// booStudentMode chooses the student-mode reference year (characters 5-8) over the
// fiscal one (1-4). Nothing is returned when the picture could not be made.
FiscalYearPicture* GetFiscalYearPicture(bool& booShowAsPicture, bool booStudentMode);
// Drops the run's picture, so the next call makes a fresh one (tests).
void ResetFiscalYearPictureForTesting();

// The session's fiscal year as four characters ("24" gives "2024", "50" gives "1950"),
// "20xx" without a session.
QString SessionYearText();

}  // namespace ui

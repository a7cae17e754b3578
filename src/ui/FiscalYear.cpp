/*
 * Builds the shared fiscal-year picture and chooses its back colour. GetFiscalYearPicture takes
 * the session's year, reads the fixed-position registry value into YearSettings, creates the
 * picture if there is none, then compares the years as text and applies a colour. The picture
 * keeps its drawing in a QImage, which Clear rebuilds after an accepted change of size or colour,
 * so callers must draw their text after fetching the picture.
 */
#include "ui/FiscalYear.h"

#include "platform/controls/Colors.h"
#include "platform/controls/Form.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "session/SessionSeam.h"
#include "util/ConversionRoutines.h"
#include "util/SmallUtils.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <memory>

namespace ui {

namespace {

constexpr int kValueLength = 60;

// A ten-character colour field in the registry value: its one-based start and the decimal colour
// used when it is blank. For example, 4210816 is hex 404080, which with red in the lowest byte
// means red 128, green 64, blue 64.
struct ColourField {
    int start;
    const char* fallback;
};
constexpr ColourField kEarlier{12, "4210816"};
constexpr ColourField kSame{22, "12648384"};
constexpr ColourField kLater{32, "15218496"};

// The registry value's fields, as the indicator reads them.
struct YearSettings {
    QString fiscalYear;
    QString studentYear;
    bool showAsPicture = true;
    QString earlier;
    QString same;
    QString later;
};

// A reference year is kept when, as text, it lies between "1990" and "2090".
QString ReferenceYear(const QString& field)
{
    // Four blanks sort below "1990", so an empty field falls through to the current year.
    if (rt::StrComp(field, u"1990") >= 0 && rt::StrComp(field, u"2090") <= 0)
        return field;
    return rt::Format(static_cast<int64_t>(rt::Year(rt::Now())), QStringLiteral("0000"));
}

QString ColourText(const QString& value, const ColourField& field)
{
    const QString text = rt::Mid(value, field.start, 10);
    return util::IsBlank(text) ? QString::fromLatin1(field.fallback) : text;
}

YearSettings ReadYearSettings()
{
    QString value = registry::GetSetting(QStringLiteral("ZRV"), QStringLiteral("COLOR"), QStringLiteral("YEAR"));
    // Padding to a fixed length turns a short or empty value into blank fields, each of which then
    // takes its default.
    value = rt::Left(value + rt::Space(kValueLength), kValueLength);
    YearSettings s;
    s.fiscalYear = ReferenceYear(rt::Mid(value, 1, 4));
    s.studentYear = ReferenceYear(rt::Mid(value, 5, 4));
    // Just an exact "0" turns the picture off; a blank leaves it on.
    s.showAsPicture = rt::Mid(value, 10, 1) != QLatin1String("0");
    s.earlier = ColourText(value, kEarlier);
    s.same = ColourText(value, kSame);
    s.later = ColourText(value, kLater);
    return s;
}

// A colour field as a number: numeric text gives its value, anything else black.
uint32_t ColourNumber(const QString& text) { return static_cast<uint32_t>(util::SafeCLng(QVariant(text))); }

// Owns the picture for the whole run. Callers get a plain pointer that they must not delete, and
// that no longer holds after a reset.
std::unique_ptr<FiscalYearPicture>& SharedPicture()
{
    static std::unique_ptr<FiscalYearPicture> picture;
    return picture;
}

}  // namespace

void ResetFiscalYearPictureForTesting() { SharedPicture().reset(); }

// ---- FiscalYearPicture ----

FiscalYearPicture::FiscalYearPicture() { Clear(); }

void FiscalYearPicture::SetWidthTwips(int twips)
{
    // Zero is accepted: it leads to a null image, on which DrawText does nothing.
    if (twips < 0)
        rt::Raise(380, QStringLiteral("FiscalYearPicture"));
    widthTwips_ = twips;
    Clear();
}

void FiscalYearPicture::SetHeightTwips(int twips)
{
    if (twips < 0)
        rt::Raise(380, QStringLiteral("FiscalYearPicture"));
    heightTwips_ = twips;
    Clear();
}

void FiscalYearPicture::SetBackColor(uint32_t color)
{
    // Checked before anything is stored, so a refused colour leaves both the old colour and the
    // existing drawing in place.
    if (!controls::ColorFromNumber(color).isValid())
        rt::Raise(380, QStringLiteral("FiscalYearPicture"));
    backColor_ = color;
    Clear();
}

QFont FiscalYearPicture::Font() const
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    return font;
}

void FiscalYearPicture::DrawText(int x, int y, const QString& text)
{
    if (image_.isNull())
        return;
    QPainter painter(&image_);
    const QFont font = Font();
    painter.setFont(font);
    painter.setPen(controls::ColorFromNumber(foreColor_));
    // QPainter places text by its baseline, so the ascent is added to make y the top of the text.
    painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), text);
}

QPixmap FiscalYearPicture::Image() const { return QPixmap::fromImage(image_); }

void FiscalYearPicture::Clear()
{
    const QSize size(controls::TwipsToPixels(widthTwips_), controls::TwipsToPixels(heightTwips_));
    if (size.isEmpty()) {
        image_ = QImage();
        return;
    }
    image_ = QImage(size, QImage::Format_RGB32);
    image_.fill(controls::ColorFromNumber(backColor_));
}

// ---- GetFiscalYearPicture ----

QString SessionYearText()
{
    session::SessionServices* z = session::gZRVClass;
    if (!z)
        return QStringLiteral("20xx");
    const double year = rt::Val(z->strUserYear());
    // Years 50 and up belong to the 1900s: "49" gives "2049", and "5" is padded to "2005".
    return (year > 49 ? QStringLiteral("19") : QStringLiteral("20")) + rt::Format(year, QStringLiteral("00"));
}

FiscalYearPicture* GetFiscalYearPicture(bool& booShowAsPicture, bool booStudentMode)
{
    QString sessionYear;
    YearSettings settings;
    // The first three steps: an error 735 is passed over, any other ends the call empty-handed.
    const auto step = [](auto&& body) {
        // True means carry on. After error 735 the variables keep what they held, so sessionYear
        // may still be empty in the comparison below.
        try {
            body();
            return true;
        } catch (const rt::RuntimeError& e) {
            return e.Number() == 735;
        }
    };
    if (!step([&] { sessionYear = SessionYearText(); }))
        return nullptr;
    if (!step([&] {
            settings = ReadYearSettings();
            // Set before the picture is made, so the caller has the flag even if that later step
            // fails.
            booShowAsPicture = settings.showAsPicture;
        }))
        return nullptr;
    if (!step([&] {
            if (!SharedPicture())
                SharedPicture() = std::make_unique<FiscalYearPicture>();
        }))
        return nullptr;
    FiscalYearPicture* picture = SharedPicture().get();
    if (!picture)
        return nullptr;

    // From here a colour that cannot be applied leaves the one before.
    try {
        // The same-year colour goes on first, so it stands when the years are equal or the other
        // colour is refused.
        picture->SetBackColor(ColourNumber(settings.same));
    } catch (const rt::RuntimeError&) {
    }
    const QString& reference = booStudentMode ? settings.studentYear : settings.fiscalYear;
    // Without a session "20xx" is compared with, say, "2024"; the letter sorts after the digit, so
    // the later-year colour is chosen.
    const int order = rt::StrComp(sessionYear, reference);
    try {
        if (order < 0)
            picture->SetBackColor(ColourNumber(settings.earlier));
        else if (order > 0)
            picture->SetBackColor(ColourNumber(settings.later));
    } catch (const rt::RuntimeError&) {
    }
    return picture;
}

}  // namespace ui

#include "platform/controls/FontMapping.h"

#include "platform/controls/CaptionStyle.h"
#include "platform/controls/Form.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace controls {

namespace {

enum class Kind { Sans, Serif, Mono };

// A family as it was on the desktop the layouts were drawn on, at 96 dots per inch: the
// width of the 52 Latin letters and the line height, each per pixel of the em (the point
// size times 96/72, rounded to whole pixels as that desktop did). The bitmap face is given
// by its 8-point strike (an 11-pixel em: 323 pixels for the letters, a 13-pixel line);
// the outline faces by their design metrics.
struct Original {
    const char* family;
    Kind kind;
    double lettersPerEm;
    double linePerEm;
    double points;  // the size the windows use it at
    bool pixels;    // given in whole pixels as drawn, not by design metrics
};

// The windows' own font first.
constexpr Original kOriginals[] = {
    {"MS Sans Serif", Kind::Sans, 323.0 / 11, 13.0 / 11, 8, true},
    {"Tahoma", Kind::Sans, 313.0 / 11, 13.0 / 11, 8.25, true},
    {"Arial", Kind::Sans, 52 * 0.5835, 1.1172, 8.25, false},
    {"Courier New", Kind::Mono, 52 * 0.6001, 1.1328, 8.25, false},
    {"Times New Roman", Kind::Serif, 52 * 0.5630, 1.1074, 8.25, false},
};

// The faces of the packages the program installs, by kind.
struct Candidate {
    const char* face;
    Kind kind;
};

constexpr Candidate kCandidates[] = {
    {"Liberation Sans", Kind::Sans},   {"DejaVu Sans Condensed", Kind::Sans}, {"DejaVu Sans", Kind::Sans},
    {"Liberation Serif", Kind::Serif}, {"DejaVu Serif Condensed", Kind::Serif}, {"DejaVu Serif", Kind::Serif},
    {"Liberation Mono", Kind::Mono},   {"DejaVu Sans Mono", Kind::Mono},
};

// The desktop the layouts were drawn on fitted every glyph to whole pixels, so a character
// was as wide at a size as its hinted width, not its design width; the stand-in faces are
// drawn the same way, or a row of digits comes out a few pixels wider than its column.
constexpr QFont::HintingPreference kHinting = QFont::PreferFullHinting;

const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

const Original* OriginalOf(const QString& family)
{
    for (const Original& o : kOriginals)
        if (family.compare(QLatin1String(o.family), Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

bool Installed(const QString& face)
{
    static const QStringList families = QFontDatabase::families();
    return families.contains(face, Qt::CaseInsensitive);
}

FaceChoice Measure(const Original& original, const QString& face, double points)
{
    QFont font(face);
    font.setPointSizeF(points);
    // Like with like: whole pixels against whole pixels, design widths against design widths.
    font.setHintingPreference(original.pixels ? kHinting : QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    const double em = std::max(1.0, std::round(points * 96 / 72));
    FaceChoice choice;
    choice.family = QLatin1String(original.family);
    choice.points = points;
    choice.face = face;
    choice.facePoints = points;
    choice.widthRatio = metrics.horizontalAdvance(kLetters) / (original.lettersPerEm * em);
    choice.heightRatio = metrics.height() / (original.linePerEm * em);
    return choice;
}

double Distance(const FaceChoice& c) { return std::abs(std::log(c.widthRatio)) + std::abs(std::log(c.heightRatio)); }

}  // namespace

FaceChoice ChooseFace(const QString& family, double points)
{
    const Original* original = OriginalOf(family);
    if (!original)
        return FaceChoice{family, points, family, points, 1, 1};
    FaceChoice best;
    bool found = false;
    for (const Candidate& c : kCandidates) {
        const QString face = QLatin1String(c.face);
        if (c.kind != original->kind || !Installed(face))
            continue;
        const FaceChoice choice = Measure(*original, face, points);
        if (!found || Distance(choice) < Distance(best)) {
            best = choice;
            found = true;
        }
    }
    // Nothing of its kind installed: the desktop's own choice stands, measured all the same.
    return found ? best : Measure(*original, family, points);
}

std::vector<FaceChoice> FontMap()
{
    std::vector<FaceChoice> map;
    for (const Original& o : kOriginals)
        map.push_back(ChooseFace(QLatin1String(o.family), o.points));
    return map;
}

double ScaleFor(const FaceChoice& windowsFace) { return std::max(1.0, windowsFace.widthRatio); }

void ApplyFontMapping()
{
    const std::vector<FaceChoice> map = FontMap();
    for (const FaceChoice& c : map)
        if (c.face != c.family)
            QFont::insertSubstitution(c.family, c.face);
    QFont windows(QStringLiteral("MS Sans Serif"));
    windows.setPointSizeF(8);
    // Every font the windows make inherits this, so text everywhere keeps whole-pixel widths.
    windows.setHintingPreference(kHinting);
    QApplication::setFont(windows);
    QApplication::setStyle(new CaptionStyle);
    SetTwipsScale(ScaleFor(map.front()));
}

}  // namespace controls

#pragma once
// The windows ask for the faces of the desktop they were drawn on ("MS Sans Serif" 8 above
// all) and keep that desktop's twips. At start, before any window, each family they ask for
// is replaced by the installed face whose metrics come closest, at the same size, and one
// twips-to-pixel scale for the whole program grows the layouts where a stand-in face is wider
// than the face it replaces (a desktop set to larger fonts included), as the desktop itself
// grew them under larger fonts.

#include <QString>
#include <vector>

namespace controls {

struct FaceChoice {
    QString family;          // as the windows ask for it
    double points = 0;
    QString face;            // the installed face that stands in; the family itself when unknown
    double facePoints = 0;   // its size: the same points, so the layouts keep their widths
    double widthRatio = 1;   // the 52 Latin letters' width in the face over the original's
    double heightRatio = 1;  // the same for the line height
};

// The closest installed face for a family at a size, measured on this screen.
FaceChoice ChooseFace(const QString& family, double points);

// Each mapped family at the size the windows use it.
std::vector<FaceChoice> FontMap();

// The scale that keeps the windows' text inside its designed room: the width ratio of the
// face that stands in for the windows' own font ("MS Sans Serif" 8), never below 1.
double ScaleFor(const FaceChoice& windowsFace);

// Replaces the families, makes "MS Sans Serif" 8 the windows' own font, lets command
// buttons wrap their captions (CaptionStyle.h) and sets the scale.
// Call once, after the application object and before the first window.
void ApplyFontMapping();

}  // namespace controls

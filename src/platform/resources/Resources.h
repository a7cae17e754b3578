#pragma once
// Pictures and icons by name, as every window takes them: names ignore case; kind 0 is a
// picture and 1 an icon; a name ending in "_d" is the disabled look of the name without
// it, derived from the normal picture when there is no own one. An unknown name gives a
// null picture and no error, so every window still opens.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace resources {

enum PictureKind : int { Picture = 0, Icon = 1 };

// Names the program itself chooses: its own icon, the suite's edition icon (the splash
// window's icon) and the suite logo of the about box (182 by 99).
inline constexpr const char* kProgramIconName = "ZRVTOLQA";
inline constexpr const char* kEditionIconName = "ZRVSUITE";
inline constexpr const char* kSuiteLogoName = "ZRVLOGO";
// Appended to a name for its disabled look.
inline constexpr const char* kDisabledSuffix = "_d";

// The picture of that name at the size asked (width and height in pixels), drawn to fit
// and centred on a transparent ground. Kinds other than 0 and 1, sizes below 1 and
// unknown names give a null picture.
QPixmap GetPicture(const QString& name, int kind, int width, int height);
// The same as an icon (for window icons).
QIcon GetIcon(const QString& name, int width, int height);
// True when the set holds a picture of that name (or its normal form for "_d").
bool HasPicture(const QString& name);
// Every name the set maps.
QStringList PictureNames();

}  // namespace resources

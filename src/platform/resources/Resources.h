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

// The picture of that name at the size asked (width and height in pixels).
QPixmap GetPicture(const QString& name, int kind, int width, int height);
// The same as an icon (for window icons).
QIcon GetIcon(const QString& name, int width, int height);
// True when the set holds a picture of that name (or its normal form for "_d").
bool HasPicture(const QString& name);
// Every name the set maps.
QStringList PictureNames();

}  // namespace resources

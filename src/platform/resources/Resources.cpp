#include "platform/resources/Resources.h"

namespace resources {

QPixmap GetPicture(const QString&, int, int, int) { return {}; }
QIcon GetIcon(const QString&, int, int) { return {}; }
bool HasPicture(const QString&) { return false; }
QStringList PictureNames() { return {}; }

}  // namespace resources

/*
 * Passes Qt's clicked signal on as a Click without arguments, and fits the cool button's style to
 * its picture.
 */
#include "platform/controls/ZRVButtons.h"

namespace controls {

ZRVCommandButton::ZRVCommandButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] { emit Click(); });
}

ZRVCoolButton::ZRVCoolButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::clicked, this, [this] { emit Click(); });
}

void ZRVCoolButton::SetPicture(const QIcon& picture)
{
    setIcon(picture);
    // A null icon brings back the caption-only style set in the constructor.
    setToolButtonStyle(picture.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
}

}  // namespace controls

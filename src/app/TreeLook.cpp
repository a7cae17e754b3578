/*
 * Keeps a tree's look as dynamic properties on the widget and turns them into painting through one
 * proxy style that the trees share. Each setter first installs that style, then stores its number,
 * applies what Qt can do by itself (icon size, root decoration) and asks for a repaint. The style
 * reads the numbers back whenever it paints, and the getters read the same properties, with the
 * design values standing in for a number never set. Expanding and collapsing only walks the items
 * and leaves the look alone.
 */
#include "app/TreeLook.h"

#include <QApplication>
#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QProxyStyle>
#include <QRect>
#include <QSize>
#include <QStyle>
#include <QStyleOption>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVariant>

namespace app::treelook {

namespace {

// The setters write and the style reads under these names; a spelling that differed on one side
// would quietly give the default.
const char kStyle[] = "Style";
const char kLineStyle[] = "LineStyle";
const char kHotTracking[] = "HotTracking";

// 4 + 2 + 1 = 7.
constexpr int kDesignStyle = kLines | kPlusMinus | kPictures;
// Odd, so the box has a middle pixel: 9 / 2 = 4 leaves four pixels on each side of it for the
// strokes of the sign.
constexpr int kBoxSize = 9;

// A property never set comes back as an invalid QVariant, which keeps a stored 0 apart from no
// value at all. A null widget gives the default too.
int Number(const QWidget* widget, const char* name, int dflt)
{
    const QVariant value = widget ? widget->property(name) : QVariant();
    return value.isValid() ? value.toInt() : dflt;
}

// Draws what the tree's numbers ask for: dotted lines between nodes and boxed plus and
// minus signs, in place of the platform style's own branch decoration; hovering shows
// only with hot tracking. The other elements are the application style's.
class LookStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorBranch && qobject_cast<const QTreeWidget*>(widget)) {
            DrawBranch(Number(widget, kStyle, kDesignStyle), option, painter);
            return;
        }
        if (element == PE_PanelItemViewItem && qobject_cast<const QTreeWidget*>(widget) &&
            !Number(widget, kHotTracking, 1)) {
            QStyleOption plain(*option);
            plain.state &= ~State_MouseOver;
            QProxyStyle::drawPrimitive(element, &plain, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        if (element == CE_ItemViewItem && item && qobject_cast<const QTreeWidget*>(widget)) {
            // The caller's option is const, so hover is changed on a copy; the copy keeps the full
            // view-item type because font and palette are needed below.
            QStyleOptionViewItem shown(*item);
            if (!Number(widget, kHotTracking, 1)) {
                shown.state &= ~State_MouseOver;
            } else if (shown.state & State_MouseOver) {
                // The hovered node as a link: underlined, in the link colour.
                shown.font.setUnderline(true);
                // Setting a role without naming a colour group sets it in all groups, so the link
                // colour also holds in an inactive window.
                shown.palette.setColor(QPalette::Text, shown.palette.color(QPalette::Link));
            }
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // Draws from the middle of the cell outwards. For a 20 by 20 cell at 0,0 with a box, midH and
    // midV are 10 and half is 4: the line to the item starts at x 14, the line down at y 14, the
    // line up covers rows 0 to 5, and the box covers 6 to 14.
    static void DrawBranch(int style, const QStyleOption* option, QPainter* painter)
    {
        const QRect r = option->rect;
        const int midH = r.x() + r.width() / 2;
        const int midV = r.y() + r.height() / 2;
        const bool box = (style & kPlusMinus) && (option->state & State_Children);
        // Without a box the lines run on to the centre; with one they stop at its edge, so no dots
        // cross the sign.
        const int half = box ? kBoxSize / 2 : 0;
        if (style & kLines) {
            const QBrush dots(option->palette.dark().color(), Qt::Dense4Pattern);
            if (option->state & State_Item)
                painter->fillRect(midH + half, midV, r.right() - (midH + half) + 1, 1, dots);
            if (option->state & State_Sibling)
                painter->fillRect(midH, midV + half, 1, r.bottom() - (midV + half) + 1, dots);
            if (option->state & (State_Open | State_Children | State_Item | State_Sibling))
                painter->fillRect(midH, r.y(), 1, midV - half - r.y(), dots);
        }
        if (!box)
            return;
        const int left = midH - half;
        const int top = midV - half;
        // The view goes on painting with the same painter, so pen and brush must be put back.
        painter->save();
        painter->setPen(QPen(option->palette.dark().color()));
        painter->setBrush(option->palette.base());
        // A one-pixel pen makes the outline one pixel larger than the size given, so 8 covers 9
        // pixels.
        painter->drawRect(left, top, kBoxSize - 1, kBoxSize - 1);
        painter->setPen(QPen(option->palette.text().color()));
        painter->drawLine(left + 2, midV, left + kBoxSize - 3, midV);
        // The horizontal stroke alone is the minus of an open node; a closed one gets this second
        // stroke and becomes a plus.
        if (!(option->state & State_Open))
            painter->drawLine(midH, top + 2, midH, top + kBoxSize - 3);
        painter->restore();
    }
};

// One style serves every tree; it lives as long as the application.
QStyle* SharedStyle()
{
    // The pointer clears itself when the application deletes the style, so a later call makes a
    // new one instead of returning a dead pointer.
    static QPointer<LookStyle> style;
    if (!style) {
        style = new LookStyle;
        // QWidget::setStyle takes no ownership; the application as parent does, so it must exist
        // before the first call.
        style->setParent(qApp);
    }
    return style;
}

void Install(QTreeWidget* tree)
{
    // Setting a style again would make Qt polish the widget anew at each setter call.
    if (tree->style() == SharedStyle())
        return;
    tree->setStyle(SharedStyle());
    tree->setMouseTracking(true);
    tree->viewport()->setAttribute(Qt::WA_Hover, true);
}

void Refresh(QTreeWidget* tree)
{
    tree->viewport()->update();
}

}  // namespace

int Style(const QTreeWidget* tree) { return Number(tree, kStyle, kDesignStyle); }

void SetStyle(QTreeWidget* tree, int style)
{
    Install(tree);
    tree->setProperty(kStyle, style);
    const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    // QSize(0, 0) is a valid size to Qt and leaves no room for a picture; an invalid size would
    // bring back the default.
    tree->setIconSize((style & kPictures) ? QSize(icon, icon) : QSize(0, 0));
    Refresh(tree);
}

int LineStyle(const QTreeWidget* tree) { return Number(tree, kLineStyle, kRootLines); }

void SetLineStyle(QTreeWidget* tree, int lineStyle)
{
    Install(tree);
    tree->setProperty(kLineStyle, lineStyle);
    // Lines at the root: the top-level nodes get the branch decoration too.
    tree->setRootIsDecorated(lineStyle == kRootLines);
    Refresh(tree);
}

bool HotTracking(const QTreeWidget* tree) { return Number(tree, kHotTracking, 1) != 0; }

void SetHotTracking(QTreeWidget* tree, bool on)
{
    Install(tree);
    tree->setProperty(kHotTracking, on ? 1 : 0);
    Refresh(tree);
}

void ApplyViewChecks(QTreeWidget* tree, bool lines, bool roots, bool hotTracking, bool plusMinus)
{
    // Pictures stay on whatever the checks say: lines without plus and minus give 4 + 0 + 1 = 5.
    SetStyle(tree, (lines ? kLines : 0) | (plusMinus ? kPlusMinus : 0) | kPictures);
    SetLineStyle(tree, roots ? kRootLines : kTreeLines);
    SetHotTracking(tree, hotTracking);
}

namespace {

void ExpandBranches(QTreeWidget* tree, bool expand)
{
    const bool updates = tree->updatesEnabled();
    tree->setUpdatesEnabled(false);
    // The iterator also visits nodes inside collapsed branches, so nested branches change as well.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->childCount() > 0)
            (*it)->setExpanded(expand);
    // Back to the earlier setting, not simply to true, so a caller that had already stopped
    // updates keeps them stopped.
    tree->setUpdatesEnabled(updates);
}

}  // namespace

void ExpandAllBranches(QTreeWidget* tree) { ExpandBranches(tree, true); }
void CollapseAllBranches(QTreeWidget* tree) { ExpandBranches(tree, false); }

}  // namespace app::treelook

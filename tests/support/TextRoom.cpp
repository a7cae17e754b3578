/*
 * Measures a window for text that does not fit its control and for controls that the window cuts
 * off. TextOverflows walks the visible widgets and passes each to the measurer for its class; most
 * of these compare the size the text needs with the room the style leaves and let Check record a
 * shortfall, while Contents and Bar compare positions and record their own. ControlsOutsideWindow
 * descends from the window and compares controls with the rectangle from ControlArea. Geometry is
 * read as it stands, so the layout must be settled before either is called. The Describe functions
 * turn the findings into lines for a failure message.
 */
#include "TextRoom.h"

#include "platform/controls/ToolBar.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <climits>

namespace testsupport {

namespace {

// The text as drawn: "&&" is an ampersand, a single "&" only marks the key.
QString Shown(const QString& caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Stepping to the character after an "&" serves both cases: "&File" gives "File" and "A &&
        // B" gives "A & B". An "&" at the very end has nothing after it and stays.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

QString PathOf(const QWidget* w, const QWidget* window)
{
    QStringList names;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            names.prepend(p->objectName());
    // Unnamed parents are left out of the path, but an unnamed control still ends it with its
    // class name, so an unnamed label in "top" reads "top/QLabel" and is not mistaken for its
    // parent.
    if (names.isEmpty() || w->objectName().isEmpty())
        names.append(QString::fromLatin1(w->metaObject()->className()));
    return names.join(QLatin1Char('/'));
}

// The part of a rectangle of `w` (in its own coordinates) that its parents leave in view.
QRect InView(const QWidget* w, const QWidget* window, QRect r)
{
    // offset is the position of `w` inside the parent reached so far, so that parent's rectangle
    // in the coordinates of `w` starts at -offset. With `w` at (10,5) in a parent 100 wide, the
    // parent spans x from -10 to 89, and a 120-pixel rectangle starting at 0 is cut to 90. The
    // window itself is the last parent applied. A rectangle wholly out of view ends up empty, with
    // width 0.
    QPoint offset;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        offset += p->pos();
        const QWidget* parent = p->parentWidget();
        if (!parent)
            break;
        r &= QRect(-offset, parent->size());
    }
    return r;
}

// Blanks at the end draw nothing, so they may run past the box.
QString Drawn(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

// The size text needs in a box `width` wide: a line for each of its lines, or wrapped at
// words when the control wraps.
QSize Needed(const QFontMetrics& fm, const QString& text, int width, bool wrap)
{
    // Without wrapping the box is practically endless, so only the text's own line breaks count.
    // With wrapping the width is at least 1, because the room may have been clipped to nothing.
    const QRect box(0, 0, wrap ? std::max(width, 1) : INT_MAX / 2, INT_MAX / 2);
    return fm.boundingRect(box, wrap ? Qt::TextWordWrap : 0, Drawn(text)).size();
}

void Check(std::vector<Overflow>& out, const QString& control, const QString& text, const QSize& need, const QRect& room)
{
    // Each direction is judged alone and a surplus in one does not offset the other: a need of
    // 120x16 in a room of 100x20 is recorded as 20 across and 0 down.
    const int across = need.width() - room.width();
    const int down = need.height() - room.height();
    if (across > 0 || down > 0)
        out.push_back({control, text, std::max(across, 0), std::max(down, 0), need, room.size()});
}

void Label(std::vector<Overflow>& out, QLabel* label, const QWidget* window)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return;
    QString text = label->text();
    // Markup would otherwise be measured as if its tags were drawn. Only the plain text is kept,
    // and it is measured in the label's own font.
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    // A negative indent leaves the amount to Qt, and nothing is taken off for it here.
    if (label->indent() > 0)
        room.adjust(label->indent(), 0, 0, 0);
    room = InView(label, window, room);
    // QLabel treats "&" as a key marker only when the label has a buddy; otherwise the character
    // is drawn and has to be measured.
    const QString shown = label->buddy() ? Shown(text) : text;
    Check(out, PathOf(label, window), shown, Needed(label->fontMetrics(), shown, room.width(), label->wordWrap()), room);
}

void Button(std::vector<Overflow>& out, QAbstractButton* button, const QWidget* window)
{
    const QString text = Shown(button->text());
    if (text.isEmpty())
        return;
    QRect room;
    int iconRoom = 0;
    bool wrap = false;
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        // The option is filled by hand because the button's own initStyleOption is protected. The
        // default-button flags matter, since a style may set room aside for the default frame and
        // so shrink the contents rectangle.
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        // The icon and a gap of 4 pixels share the line with the caption, so a 16-pixel icon
        // leaves 20 pixels less for text.
        if (!push->icon().isNull())
            iconRoom = push->iconSize().width() + 4;
        // Command buttons wrap a caption that is wider than they are.
        wrap = true;
    } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const auto element =
            qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        // The style's contents rectangle leaves out the box or circle, so only the part beside it
        // counts as room.
        room = button->style()->subElementRect(element, &option, button);
    } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
        // Buttons of a tool bar are sized by the bar (see Bar below).
        if (qobject_cast<controls::ToolBar*>(tool->parentWidget()) || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        room = tool->rect().adjusted(3, 3, -3, -3);
        if (!tool->icon().isNull() && tool->toolButtonStyle() != Qt::ToolButtonTextOnly)
            iconRoom = tool->iconSize().width() + 4;
    } else {
        // Other kinds of button are not measured.
        return;
    }
    room.setWidth(room.width() - iconRoom);
    room = InView(button, window, room);
    // For a command button the remaining width is also the wrapping width, so a long caption
    // usually shows up as missing height. It is reported across only when a piece that cannot be
    // broken, such as one long word, is wider than the room.
    Check(out, PathOf(button, window), text, Needed(button->fontMetrics(), text, room.width(), wrap), room);
}

void Frame(std::vector<Overflow>& out, QGroupBox* box, const QWidget* window)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    // The size of this rectangle serves as the need, while its position fixes where the room
    // starts. With the caption at x 8 in a box 100 wide, the room is 100 - 8 - 1 = 91 pixels.
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The caption starts where the style puts it and may run to the frame's right edge.
    const QRect room = InView(box, window, QRect(label.left(), label.top(), box->width() - label.left() - 1, label.height()));
    Check(out, PathOf(box, window) + QStringLiteral(" (caption)"), Shown(box->title()), label.size(), room);
}

// The controls a frame holds start below its caption and its top line, inside the room the
// frame gives its contents.
void Contents(std::vector<Overflow>& out, QGroupBox* box, const QWidget* window)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    const QRect contents = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, box);
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden children and child windows of their own take no place in the frame.
        if (!child->isVisibleTo(box) || child->isWindow())
            continue;
        const QRect place = child->geometry();
        // Only the top edge is compared. With contents starting at 16, a child at y 10 that is 20
        // high is reported as 6 pixels down, with 14 of its rows left as room.
        if (place.top() < contents.top())
            out.push_back({PathOf(child, window) + QStringLiteral(" (in its frame)"), box->title(), 0,
                           contents.top() - place.top(), place.size(), QSize(place.width(), place.bottom() - contents.top() + 1)});
    }
}

// The text a closed drop list shows, against the room its box gives the text.
void Combo(std::vector<Overflow>& out, QComboBox* combo, const QWidget* window)
{
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    QRect room;
    // An editable box draws its text in its line edit, so that child's geometry gives the room;
    // otherwise the style is asked for the text field.
    if (const QLineEdit* edit = combo->lineEdit()) {
        room = edit->geometry();
        room.adjust(2, 0, -2, 0);  // the edit's own text margins
    } else {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = combo->hasFrame();
        option.currentText = text;
        room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    }
    room = InView(combo, window, room);
    // The same height is used for need and room below, so Check can only find a shortfall in
    // width.
    const QSize need(combo->fontMetrics().horizontalAdvance(Drawn(text)), combo->fontMetrics().height());
    // Across only: the box's height is the desktop's.
    Check(out, PathOf(combo, window) + QStringLiteral(" (shown item)"), text, need, QRect(0, 0, room.width(), need.height()));
}

void Tabs(std::vector<Overflow>& out, QTabBar* bar, const QWidget* window)
{
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    // Tabs are reported by their index from 0, whereas header and grid columns are reported from
    // 1. A hidden tab is skipped but keeps its index.
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QString text = Shown(bar->tabText(i));
        const QRect tab = InView(bar, window, bar->tabRect(i));
        const QSize need(bar->fontMetrics().horizontalAdvance(Drawn(text)) + space, bar->fontMetrics().height());
        Check(out, PathOf(bar, window) + QStringLiteral(" tab %1").arg(i), text, need, tab);
    }
}

void Header(std::vector<Overflow>& out, QHeaderView* header, const QWidget* window)
{
    // Only column headers are measured, and a header without a model has no texts to ask for.
    if (!header->model() || header->orientation() != Qt::Horizontal)
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    QFont font = header->font();
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
            continue;
        const QString text = header->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // A font supplied by the model for this section takes precedence over the header's own,
        // and a wider or bolder one changes the need.
        const QVariant sectionFont = header->model()->headerData(section, Qt::Horizontal, Qt::FontRole);
        const QFontMetrics fm(sectionFont.isValid() ? sectionFont.value<QFont>() : font);
        // The room is the whole section and is not clipped to the parents, so a column scrolled
        // out of view is no finding. The margin counts on both sides: with a margin of 4, a
        // 50-pixel text needs 58.
        const QRect room(0, 0, header->sectionSize(section), header->height());
        const QSize need(fm.horizontalAdvance(Drawn(text)) + 2 * margin, fm.height());
        Check(out, PathOf(header, window) + QStringLiteral(" column %1").arg(section + 1), text, need, room);
    }
}

// The cells of a grid, every data row: in each column whose texts all have one length (dates,
// numbers, flags: values of one form, which the column was made wide enough for), the widest
// text against the room the column gives it, at the font the column draws with. Free text of
// varying length, such as a title, may run past its column as it always could.
void Cells(std::vector<Overflow>& out, controls::ZRVDataGrid* grid, const QWidget* window)
{
    const QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0)
            continue;
        int widest = 0;
        QString text;
        // -1 means that no text has been seen yet, so the first non-empty cell sets the length.
        qsizetype length = -1;
        bool oneForm = true;
        for (int r = 0; r < model->rowCount() && oneForm; ++r) {
            const QModelIndex index = model->index(r, c);
            const QString shown = Drawn(model->data(index, Qt::DisplayRole).toString());
            if (shown.isEmpty())
                continue;
            // Compares with the previous non-empty cell, and blank cells do not count.
            // "01.02.2024" followed by "1.2.2024" has lengths 10 and 8, which ends the loop and
            // leaves the column unmeasured.
            oneForm = length < 0 || shown.size() == length;
            length = shown.size();
            const QVariant font = model->data(index, Qt::FontRole);
            const QFontMetrics fm(font.isValid() ? font.value<QFont>() : grid->font());
            // Texts of equal length can still differ in pixels, as "iii" and "WWW" do in a
            // proportional font, so every row is measured with its own font.
            if (const int need = fm.horizontalAdvance(shown); need > widest) {
                widest = need;
                text = shown;
            }
        }
        if (widest == 0 || !oneForm)
            continue;
        // CellTextRoom is given the column counted from 1, while the model and the view's column
        // calls count from 0.
        const QRect room(0, 0, grid->CellTextRoom(c + 1), grid->verticalHeader()->defaultSectionSize());
        Check(out, PathOf(grid, window) + QStringLiteral(" cells of column %1").arg(c + 1), text,
              QSize(widest, grid->fontMetrics().height()), room);
    }
}

// A tool bar shows every button it holds: each shown one lies whole inside the bar, and the
// bar inside the window.
void Bar(std::vector<Overflow>& out, controls::ToolBar* bar, const QWidget* window)
{
    // The bar's visible part is kept in the bar's own coordinates, the same ones its buttons'
    // geometry uses, so the two can be intersected directly.
    const QRect barInView = InView(bar, window, bar->rect());
    for (QAction* action : bar->actions()) {
        QWidget* w = action->isVisible() ? bar->widgetForAction(action) : nullptr;
        if (!w || action->isSeparator())
            continue;
        const QRect place = w->geometry();
        const QRect shown = place & barInView;
        // A button 24 wide at x 90 in a bar 100 wide shows 10 pixels and is recorded as 14 short.
        // The button's tool tip stands in as the text of the finding.
        if (shown != place)
            out.push_back({PathOf(bar, window) + QStringLiteral(" button ") +
                               (action->objectName().isEmpty() ? QString::number(bar->actions().indexOf(action) + 1)
                                                               : action->objectName()),
                           action->toolTip(), place.width() - shown.width(), place.height() - shown.height(),
                           place.size(), shown.size()});
    }
}

}  // namespace

std::vector<Overflow> TextOverflows(QWidget* window)
{
    std::vector<Overflow> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo also holds for a window that is not on screen itself, so long as the control
        // was not hidden inside it. The second test drops the controls of windows that are
        // children of this one.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        // The first class that fits decides, and a widget of a class not listed is passed over.
        // The children of a listed widget are still visited on their own, so a grid's column
        // header reaches Header besides the grid reaching Cells.
        if (auto* label = qobject_cast<QLabel*>(w))
            Label(out, label, window);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            Button(out, button, window);
        else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            Frame(out, box, window);
            Contents(out, box, window);
        } else if (auto* combo = qobject_cast<QComboBox*>(w))
            Combo(out, combo, window);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            Tabs(out, bar, window);
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            Header(out, header, window);
        else if (auto* grid = qobject_cast<controls::ZRVDataGrid*>(w))
            Cells(out, grid, window);
        else if (auto* bar = qobject_cast<controls::ToolBar*>(w))
            Bar(out, bar, window);
    }
    return out;
}

QRect ControlArea(QWidget* window)
{
    QRect inside = window->rect();
    // Only a bar touching the top of the area pushes it down: one at y 0 with height 22 has its
    // bottom at 21, so the area starts at 22. A bar lying lower leaves the area as it is.
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isVisibleTo(window) && bar->y() <= inside.top())
            inside.setTop(std::max(inside.top(), bar->geometry().bottom() + 1));
    return inside;
}

namespace {

// A bare panel draws nothing but its background: what the window cuts of it shows nothing,
// and the controls it holds are measured each.
bool BarePanel(const QWidget* w) { return w->metaObject() == &QWidget::staticMetaObject; }

void CutsBelow(QWidget* parent, QWidget* window, const QRect& inside, std::vector<Cut>& out)
{
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden controls, the window's own windows and its menu bars take no place inside it.
        if (!w->isVisibleTo(window) || w->isWindow() || qobject_cast<QMenuBar*>(w))
            continue;
        // A child's position is relative to its parent, so it is mapped to the window before being
        // compared with the area at any depth.
        const QRect place(w->mapTo(window, QPoint(0, 0)), w->size());
        // Judged against the window's area only, not against the parents between. In an area 300
        // wide, a control at x 280 that is 50 wide is reported with 20 pixels in view; one wholly
        // outside has an empty visible part.
        if (!inside.contains(place) && !BarePanel(w))
            out.push_back({PathOf(w, window), place, place & inside});  // what it holds is cut with it
        else
            CutsBelow(w, window, inside, out);
    }
}

}  // namespace

std::vector<Cut> ControlsOutsideWindow(QWidget* window)
{
    std::vector<Cut> out;
    // The window is both the parent to start from and the reference for coordinates; the recursion
    // changes only the first.
    CutsBelow(window, window, ControlArea(window), out);
    return out;
}

QString Describe(const QString& window, const std::vector<Overflow>& overflows)
{
    // Without findings the text is empty; otherwise there is one line for each, with no line break
    // after the last.
    QStringList lines;
    for (const Overflow& o : overflows)
        lines << QStringLiteral("%1: %2 \"%3\" needs %4 more pixels across, %5 down (text %6x%7, box %8x%9)")
                     .arg(window, o.control, o.text)
                     .arg(o.width)
                     .arg(o.height)
                     .arg(o.need.width())
                     .arg(o.need.height())
                     .arg(o.room.width())
                     .arg(o.room.height());
    return lines.join(QLatin1Char('\n'));
}

QString Describe(const QString& window, const QRect& inside, const std::vector<Cut>& cuts)
{
    QStringList lines;
    // Each arg call fills the lowest-numbered marker still left, so the calls must stay in the
    // order of the numbers, with the window first and the visible height last.
    for (const Cut& c : cuts)
        lines << QStringLiteral("%1 (inside %2x%3 from %4,%5): %6 at %7,%8 %9x%10 shows %11x%12")
                     .arg(window)
                     .arg(inside.width())
                     .arg(inside.height())
                     .arg(inside.left())
                     .arg(inside.top())
                     .arg(c.control)
                     .arg(c.place.left())
                     .arg(c.place.top())
                     .arg(c.place.width())
                     .arg(c.place.height())
                     .arg(c.inView.width())
                     .arg(c.inView.height());
    return lines.join(QLatin1Char('\n'));
}

}  // namespace testsupport

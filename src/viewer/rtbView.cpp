#include "viewer/rtbView.h"

#include "platform/controls/Form.h"
#include "platform/controls/KeyCodes.h"
#include "platform/runtime/Cp1252.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace viewer {

namespace {

// The first piece, taken before the box is first painted: many screens of report lines.
constexpr qint64 kFirstPiece = 1 << 20;
// Each later piece, between events: a few milliseconds of reading, unscrambling and indexing.
constexpr qint64 kPiece = 4 << 20;
constexpr qint64 kEverything = std::numeric_limits<qint64>::max();
// While pieces come in, the scroll range follows at most this often.
constexpr qint64 kFollowEveryMs = 50;

// What a person sees of a line's bytes: control characters (form feeds, tabs) as blanks,
// so that every byte keeps its one column.
QString Shown(QByteArrayView bytes)
{
    QString s = rt::FromCp1252(bytes);
    for (QChar& c : s)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    return s;
}

int ButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

}  // namespace

rtbView::rtbView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("rtbView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    viewport()->setCursor(Qt::IBeamCursor);
    QFont f;
    // The report font; the desktop's metric twin stands in where it is missing.
    f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSizeF(7.5);
    setFont(f);
    pieces_.setInterval(0);
    connect(&pieces_, &QTimer::timeout, this, [this] { LoadStep(kPiece); });
    Relayout();
}

void rtbView::StopLoading()
{
    pieces_.stop();
    loader_.reset();
}

void rtbView::Start(QByteArray text, std::unique_ptr<TextFileLoader> loader)
{
    StopLoading();
    // The pages an earlier text was shown from go only once nothing points into them.
    std::shared_ptr<FileView> view = loader ? loader->View() : nullptr;
    text_ = std::move(text);
    view_ = std::move(view);
    loader_ = std::move(loader);
    loadError_.clear();
    index_.Begin(text_.size());
    selStart_ = 0;
    selLength_ = 0;
    anchor_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    laidOut_.invalidate();
    linesLaidOut_ = 0;
    LoadStep(kFirstPiece);
    viewport()->update();
}

void rtbView::SetText(QByteArray text)
{
    Start(std::move(text), nullptr);
    emit Change();
}

bool rtbView::LoadFile(const QString& path, QString* error, TextFileLoader::PieceSink sink, const QString& copy)
{
    auto loader = std::make_unique<TextFileLoader>();
    QByteArray buffer;
    if (!loader->Open(path, buffer, error, std::move(sink), copy)) {
        SetText(QByteArray());
        return false;
    }
    loader->IndexInto(&index_);
    Start(std::move(buffer), std::move(loader));
    return true;
}

void rtbView::LoadStep(qint64 pieceBytes)
{
    const bool fromFile = loader_ != nullptr;
    if (loader_) {
        index_.Extend(text_, loader_->Step(text_, pieceBytes));
        if (loader_->Done()) {
            if (!loader_->Error().isEmpty()) {
                // The text ends where its bytes did: nothing may point past it.
                loadError_ = loader_->Error();
                util::Add_status(1, QStringLiteral("The rest of the file could not be loaded: ") + loadError_);
                selStart_ = std::min<qint64>(selStart_, text_.size());
                selLength_ = std::min<qint64>(selLength_, text_.size() - selStart_);
                anchor_ = std::min<qint64>(anchor_, text_.size());
            }
            loader_.reset();
        }
    } else if (!index_.Finished()) {
        index_.Extend(text_, std::min<qint64>(text_.size(), index_.Scanned() + pieceBytes));
    }
    const bool complete = !loader_ && index_.Scanned() >= text_.size();
    if (complete && !index_.Finished())
        index_.Finish();
    if (complete)
        pieces_.stop();
    else if (!pieces_.isActive())
        pieces_.start();
    // Repainting the scroll bar after every piece would cost as much as the piece.
    if (complete || !laidOut_.isValid() || laidOut_.elapsed() >= kFollowEveryMs)
        FollowIndex();
    // A file's text is there once its last piece is.
    if (fromFile && complete)
        emit Change();
}

void rtbView::EnsureIndexed(qint64 pos) const
{
    // Loading more is no change of the text the box stands for, so the const readers may
    // bring it in.
    auto* self = const_cast<rtbView*>(this);
    bool loaded = false;
    while (self->Loading() && index_.Scanned() <= pos) {
        self->LoadStep(kPiece);
        loaded = true;
    }
    // The caller may scroll to what just came in.
    if (loaded)
        self->FollowIndex();
}

void rtbView::FollowIndex()
{
    Relayout();
    laidOut_.start();
    // The lines in sight change only while they reach the end of what was indexed.
    if (TopLine() + VisibleLines() >= linesLaidOut_ - 1)
        viewport()->update();
    linesLaidOut_ = index_.LineCount();
}

void rtbView::FinishLoading() { EnsureIndexed(kEverything); }

const QByteArray& rtbView::Text() const
{
    EnsureIndexed(kEverything);
    return text_;
}

// A file's buffer has the text's size from the start: the length is known before the bytes.
qint64 rtbView::TextLength() const { return text_.size(); }

QByteArray rtbView::SelText() const { return text_.mid(selStart_, selLength_); }

bool rtbView::SelBlank() const
{
    const qint64 end = std::min<qint64>(selStart_ + selLength_, text_.size());
    for (qint64 i = selStart_; i < end; ++i)
        if (text_.at(i) != ' ')
            return false;
    return true;
}

qint64 rtbView::GetLineFromChar(qint64 pos) const
{
    EnsureIndexed(pos);
    return index_.LineOf(pos);
}

qint64 rtbView::GetCharFromLine(qint64 line) const
{
    if (line < 0)
        return -1;
    if (line >= index_.LineCount())
        EnsureIndexed(TextLength() + 1);
    return line < index_.LineCount() ? index_.LineStart(line) : -1;
}

bool rtbView::Gone() const
{
    const auto* form = qobject_cast<const controls::Form*>(window());
    return util::Util().gbooClosing || (form && !form->IsLoaded());
}

qint64 rtbView::TopLine() const { return verticalScrollBar()->value(); }

double rtbView::FirstBaseline() const { return lead_ + QFontMetricsF(font()).ascent(); }

qint64 rtbView::VisibleLines() const
{
    return std::max(1, (viewport()->height() - lead_) / std::max(1, lineHeight_));
}

void rtbView::SetFontSize(double points)
{
    if (!(points > 0))
        return;
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

void rtbView::SetSelStart(qint64 pos)
{
    EnsureIndexed(pos);
    selStart_ = std::clamp<qint64>(pos, 0, text_.size());
    selLength_ = 0;
    anchor_ = selStart_;
    EnsureVisible(selStart_);
    viewport()->update();
    emit SelChange();
}

void rtbView::SetSelLength(qint64 length)
{
    EnsureIndexed(selStart_ + std::max<qint64>(0, length));
    selLength_ = std::clamp<qint64>(length, 0, text_.size() - selStart_);
    anchor_ = selStart_;
    viewport()->update();
    emit SelChange();
}

qint64 rtbView::Find(QByteArrayView text, qint64 start)
{
    // Only as much more of the text is brought in as the hit needs.
    qint64 hit = -1;
    for (qint64 from = start;;) {
        const qint64 end = Loading() ? index_.Scanned() : text_.size();
        hit = FindFolded(QByteArrayView(text_.constData(), end), text, from);
        if (hit >= 0 || !Loading())
            break;
        // A hit may straddle the end of what is in.
        from = std::max(from, end - qint64(text.size()) + 1);
        EnsureIndexed(end);
    }
    if (hit < 0)
        return -1;
    // The whole hit in sight, its start last, as the box scrolls minimally to a selection.
    EnsureVisible(hit + text.size());
    selStart_ = hit;
    selLength_ = text.size();
    anchor_ = hit;
    EnsureVisible(hit);
    viewport()->update();
    emit SelChange();
    return hit;
}

void rtbView::UpTo(char c, bool forward)
{
    if (!forward) {
        SetSelStart(UpToBackward(text_, selStart_, c));
        return;
    }
    // Forwards, only as much more of the text is brought in as the next such byte needs.
    qint64 from = selStart_;
    for (;;) {
        const qint64 end = Loading() ? index_.Scanned() : text_.size();
        const qint64 hit = UpToForward(QByteArrayView(text_.constData(), end), from, c);
        if (hit < end || !Loading()) {
            SetSelStart(hit);
            return;
        }
        from = end;
        EnsureIndexed(end);
    }
}

void rtbView::Relayout()
{
    const QFontMetricsF metrics(font());
    charWidth_ = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
    lineHeight_ = std::max(1, int(std::ceil(metrics.lineSpacing())));
    // Some faces reach above their ascent with accented capitals: the first line is let down
    // by as much, or it would lose its accents at the top edge (lines further down have the
    // line above them to reach into).
    if (lead_ < 0 || font() != leadFont_) {
        static const QString codePage = [] {
            QByteArray bytes;
            for (int b = 0x21; b <= 0xFF; ++b)
                if (b != 0x7F)
                    bytes += char(b);
            return rt::FromCp1252(bytes);
        }();
        leadFont_ = font();
        lead_ = std::max(0, int(std::ceil(-metrics.tightBoundingRect(codePage).top() - metrics.ascent())));
    }
    const qint64 visible = VisibleLines();
    const qint64 columns = std::max<qint64>(1, qint64(viewport()->width() / charWidth_));
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, int(std::min<qint64>(INT32_MAX, std::max<qint64>(0, index_.LineCount() - visible))));
    v->setPageStep(int(visible));
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, int(std::min<qint64>(INT32_MAX, std::max<qint64>(0, index_.Widest() - columns))));
    h->setPageStep(int(columns));
    h->setSingleStep(1);
}

void rtbView::EnsureVisible(qint64 pos)
{
    const qint64 line = index_.LineOf(pos);
    const qint64 top = TopLine();
    const qint64 visible = VisibleLines();
    if (line < top)
        verticalScrollBar()->setValue(int(line));
    else if (line >= top + visible)
        verticalScrollBar()->setValue(int(line - visible + 1));
    const qint64 column = pos - index_.LineStart(line);
    const qint64 left = horizontalScrollBar()->value();
    const qint64 columns = std::max<qint64>(1, qint64(viewport()->width() / charWidth_));
    if (column < left)
        horizontalScrollBar()->setValue(int(column));
    else if (column >= left + columns)
        horizontalScrollBar()->setValue(int(column - columns + 1));
}

qint64 rtbView::PositionAt(const QPoint& point) const
{
    if (text_.isEmpty())
        return 0;
    const qint64 line =
        std::clamp<qint64>(TopLine() + std::max(0, point.y() - lead_) / lineHeight_, 0, index_.LineCount() - 1);
    const qint64 column = horizontalScrollBar()->value() + qint64(std::lround(std::max(0, point.x()) / charWidth_));
    const qint64 length = index_.Line(text_, line).size();
    return index_.LineStart(line) + std::min(column, length);
}

void rtbView::Select(qint64 anchor, qint64 caret)
{
    EnsureIndexed(std::max(anchor, caret));
    anchor_ = anchor;
    selStart_ = std::min(anchor, caret);
    selLength_ = std::abs(caret - anchor);
    EnsureVisible(caret);
    viewport()->update();
    emit SelChange();
}

void rtbView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.base());
    p.setFont(font());
    const QFontMetricsF metrics(font());
    const qint64 top = TopLine();
    const qint64 left = horizontalScrollBar()->value();
    const qint64 columns = qint64(viewport()->width() / charWidth_) + 2;
    const qint64 rows = std::max(0, viewport()->height() - lead_) / lineHeight_ + 1;
    const qint64 selA = selStart_;
    const qint64 selB = selStart_ + selLength_;
    for (qint64 r = 0; r < rows && top + r < index_.LineCount(); ++r) {
        const qint64 line = top + r;
        const QByteArrayView bytes = text_.isEmpty() ? QByteArrayView() : index_.Line(text_, line);
        const qint64 lineStart = index_.LineStart(line);
        const int y = lead_ + int(r * lineHeight_);
        const double baseline = y + metrics.ascent();
        // Only the columns in sight are decoded.
        const qint64 from = std::min<qint64>(left, bytes.size());
        const qint64 count = std::min<qint64>(columns, bytes.size() - from);
        const QString shown = Shown(bytes.sliced(from, count));
        p.setPen(pal.color(QPalette::Text));
        p.drawText(QPointF(0, baseline), shown);
        // The selection over this line, its line break included when it runs on.
        const qint64 a = std::max(selA, lineStart);
        const qint64 b = std::min(selB, lineStart + qint64(bytes.size()) + (selB > lineStart + bytes.size() ? 1 : 0));
        if (selLength_ > 0 && a < b) {
            const double x1 = double(a - lineStart - left) * charWidth_;
            const double x2 = double(b - lineStart - left) * charWidth_;
            const QRectF band(std::max(0.0, x1), y, std::max(0.0, x2 - std::max(0.0, x1)), lineHeight_);
            p.fillRect(band, pal.highlight());
            p.save();
            p.setClipRect(band);
            p.setPen(pal.color(QPalette::HighlightedText));
            p.drawText(QPointF(0, baseline), shown);
            p.restore();
        }
    }
    if (hasFocus() && selLength_ == 0) {
        const qint64 line = index_.LineOf(selStart_);
        if (line >= top && line < top + rows) {
            const double x = double(selStart_ - index_.LineStart(line) - left) * charWidth_;
            const int y = lead_ + int((line - top) * lineHeight_);
            p.setPen(pal.color(QPalette::Text));
            p.drawLine(QPointF(x, y), QPointF(x, y + lineHeight_ - 1));
        }
    }
}

void rtbView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void rtbView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Relayout();
        viewport()->update();
    }
}

void rtbView::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

void rtbView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const qint64 pos = PositionAt(event->position().toPoint());
    dragging_ = true;
    if (event->modifiers() & Qt::ShiftModifier)
        Select(anchor_, pos);
    else
        Select(pos, pos);
}

void rtbView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        Select(anchor_, PositionAt(event->position().toPoint()));
}

void rtbView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool left = event->button() == Qt::LeftButton;
    if (left)
        dragging_ = false;
    const QPoint at = event->position().toPoint();
    emit MouseUp(ButtonNumber(event->button()), controls::VbShift(event->modifiers()), controls::PixelsToTwips(at.x()),
                 controls::PixelsToTwips(at.y()));
    if (left)
        emit Click();
}

void rtbView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

bool rtbView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    // Nothing comes in by dragging, and nothing is dragged out.
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        event->ignore();
        return true;
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

void rtbView::inputMethodEvent(QInputMethodEvent* event) { event->ignore(); }

bool rtbView::event(QEvent* event)
{
    // The toolkit would move the focus on Tab before the key handling saw the key.
    if (!tabChangesFocus_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void rtbView::keyPressEvent(QKeyEvent* event)
{
    int code = controls::VbKeyCode(event->key());
    const int shift = controls::VbShift(event->modifiers());
    emit KeyDown(code, shift);
    if (const QString text = event->text(); !text.isEmpty())
        emit KeyPress(text.at(0).unicode());
    event->accept();
    if (code == 0)
        return;
    const bool extend = (shift & controls::kVbShiftMask) != 0;
    const bool ctrl = (shift & controls::kVbCtrlMask) != 0;
    const qint64 caret = selLength_ > 0 && anchor_ == selStart_ ? selStart_ + selLength_ : selStart_;
    const qint64 line = index_.LineOf(caret);
    const qint64 column = caret - index_.LineStart(line);
    auto lineMove = [&](qint64 lines) {
        const qint64 target = std::clamp<qint64>(line + lines, 0, std::max<qint64>(0, index_.LineCount() - 1));
        const qint64 length = text_.isEmpty() ? 0 : index_.Line(text_, target).size();
        return index_.LineStart(target) + std::min(column, length);
    };
    qint64 to = -1;
    switch (code) {
    case 33: to = lineMove(-VisibleLines()); break;
    case 34: to = lineMove(VisibleLines()); break;
    case 35: to = ctrl ? TextLength() : index_.LineStart(line) + (text_.isEmpty() ? 0 : index_.Line(text_, line).size()); break;
    case 36: to = ctrl ? 0 : index_.LineStart(line); break;
    case 37: to = std::max<qint64>(0, caret - 1); break;
    case 38: to = lineMove(-1); break;
    case 39: to = std::min<qint64>(text_.size(), caret + 1); break;
    case 40: to = lineMove(1); break;
    case controls::kVbKeyInsert:
        if (ctrl)
            emit CopyRequested();
        return;
    case 65:  // Ctrl+A selects the whole text
        if (ctrl)
            Select(0, TextLength());
        return;
    default: return;  // read-only: nothing else does anything
    }
    if (extend)
        Select(anchor_, to);
    else
        Select(to, to);
}

}  // namespace viewer

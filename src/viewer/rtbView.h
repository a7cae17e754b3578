#pragma once
// The viewer's text box: a read-only view over the report's bytes, held once. One pass
// builds the index of line starts; only the lines in sight are decoded (Windows-1252) and
// painted, in one fixed-pitch font. Positions are byte offsets; CR LF counts two.
//
// A large text shows its first page at once: the rest of the index (and of a file being read)
// is built in pieces between events, the scroll range growing with it. Whatever needs more of
// the text than is in (a search, a jump, the whole text) brings in what it needs first.
//
// Nothing a person does changes the text: keys, pasting, dropping and input methods are
// refused. Copying is the window's business (its commands ask the rights): the box never
// puts anything on a clipboard or the primary selection by itself.

#include "viewer/PageSearch.h"
#include "viewer/TextLoad.h"
#include "viewer/TextScan.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFont>
#include <QString>
#include <QTimer>
#include <memory>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

namespace viewer {

class rtbView : public QAbstractScrollArea, public TextView {
    Q_OBJECT
public:
    explicit rtbView(QWidget* parent = nullptr);

    // Takes the bytes over (move them in to keep one copy); raises Change.
    void SetText(QByteArray text);
    // Reads the file as the text, unscrambling a scrambled local copy; the first piece now,
    // the rest between events (Change is raised once the whole text is in; its length is
    // known at once). False, with the reason, when the file cannot be opened (the text is
    // then empty). Each plain piece also goes to `sink` as it comes in. With `copy`, the sink
    // writes the pieces to that file and the box shows the file's own pages (see TextFileLoader).
    bool LoadFile(const QString& path, QString* error, TextFileLoader::PieceSink sink = {},
                  const QString& copy = {});
    // Why the file's text ended before its end ("" when it came in whole, or is still coming).
    const QString& LoadError() const { return loadError_; }
    // The text and its index are not all in yet.
    bool Loading() const { return loader_ != nullptr || !index_.Finished(); }
    // Brings the rest of the text and index in now.
    void FinishLoading();
    // A text shown from a copy's pages is not owned by a copy of this array: it holds while
    // the box shows it.
    const QByteArray& Text() const;
    // The selected bytes.
    QByteArray SelText() const;
    // The selection is empty or holds only blanks (looked at in place, not copied).
    bool SelBlank() const;
    // The number of the line that holds pos, from 0.
    qint64 GetLineFromChar(qint64 pos) const;
    // The position at which a line (from 0) starts; -1 past the last line.
    qint64 GetCharFromLine(qint64 line) const;
    // The lines indexed so far (all of them once loading is over).
    qint64 LineCount() const { return index_.LineCount(); }
    // The first line in sight.
    qint64 TopLine() const;
    qint64 VisibleLines() const;
    // Where the baseline of the first line in sight lies, in pixels below the top of the text.
    double FirstBaseline() const;
    // The path the text was loaded from, when it was loaded by name ("" otherwise).
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }

    // Off: Tab and Shift+Tab are the box's own keys (KeyDown sees them) and leave the focus
    // where it is. On, as by default, they move the focus on as in any window.
    bool TabChangesFocus() const { return tabChangesFocus_; }
    void SetTabChangesFocus(bool changes) { tabChangesFocus_ = changes; }

    double FontSize() const { return font().pointSizeF(); }
    void SetFontSize(double points);

    // TextView
    QByteArrayView Bytes() const override { return Text(); }
    qint64 TextLength() const override;
    qint64 SelStart() const override { return selStart_; }
    void SetSelStart(qint64 pos) override;
    qint64 SelLength() const override { return selLength_; }
    void SetSelLength(qint64 length) override;
    qint64 Find(QByteArrayView text, qint64 start) override;
    void UpTo(char c, bool forward) override;
    bool Visible() const override { return isVisible(); }
    void SetVisible(bool visible) override { setVisible(visible); }
    bool Gone() const override;

    // The bytes the box holds besides the text: the line index.
    size_t IndexBytes() const { return index_.MemoryBytes(); }

signals:
    void Change();
    void Click();
    void SelChange();
    // Button 1 left, 2 right, 4 middle; shift as the key events carry it; x and y in twips.
    void MouseUp(int Button, int Shift, int x, int y);
    // KeyCode set to 0 swallows the key.
    void KeyDown(int& KeyCode, int Shift);
    // A key that carries a character, after its KeyDown (also when that swallowed it).
    void KeyPress(int KeyAscii);
    // Ctrl+Insert: the box's own copy key, handed to the window's guarded copy.
    void CopyRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    void Relayout();
    // One piece of loading and indexing; stops the pieces when all is in.
    void LoadStep(qint64 pieceBytes);
    // Loads and indexes at least up to pos (all when pos lies beyond the text).
    void EnsureIndexed(qint64 pos) const;
    void StopLoading();
    // Shows the text from its start, anew; a loader brings its bytes in as they come.
    void Start(QByteArray text, std::unique_ptr<TextFileLoader> loader);
    // The scroll range and the lines in sight follow the index as far as it goes.
    void FollowIndex();
    void EnsureVisible(qint64 pos);
    qint64 PositionAt(const QPoint& point) const;
    void Select(qint64 anchor, qint64 caret);

    // Declared before the text, so the text goes first.
    std::shared_ptr<FileView> view_;
    QByteArray text_;
    LineIndex index_;
    std::unique_ptr<TextFileLoader> loader_;
    QTimer pieces_;
    QElapsedTimer laidOut_;
    qint64 linesLaidOut_ = 0;
    QString fileName_;
    QString loadError_;
    qint64 selStart_ = 0;
    qint64 selLength_ = 0;
    qint64 anchor_ = 0;
    bool dragging_ = false;
    bool tabChangesFocus_ = true;
    double charWidth_ = 8;
    int lineHeight_ = 14;
    int lead_ = -1;  // pixels above the first line's ascent (-1 until measured)
    QFont leadFont_;  // the font lead_ was measured for
};

}  // namespace viewer

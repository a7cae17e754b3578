#pragma once
// The viewer's page moves, text searches, page-number search and key rules, without a
// window: they work on a view of the text through the small interface below, so tables of
// cases can drive them over plain bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace viewer {

// What the page and search logic needs of the text box. Positions are byte offsets from 0;
// CR LF counts two.
class TextView {
public:
    virtual ~TextView() = default;
    virtual QByteArrayView Bytes() const = 0;
    virtual qint64 TextLength() const { return Bytes().size(); }
    virtual qint64 SelStart() const = 0;
    // Moves the caret there (clamped to the text) and clears the selection; the view
    // scrolls as little as it must to show it.
    virtual void SetSelStart(qint64 pos) = 0;
    virtual qint64 SelLength() const = 0;
    virtual void SetSelLength(qint64 length) = 0;
    // Case-blind, inside words too; a hit is selected. Its position, or -1.
    virtual qint64 Find(QByteArrayView text, qint64 start) = 0;
    // The caret up to, not onto, the next form feed in that direction.
    virtual void UpTo(char c, bool forward) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    // Its window closed, or the program began to close: a search asks nothing more.
    virtual bool Gone() const { return false; }
};

// The search box's initial text.
inline constexpr char kSearchBoxInitialText[] = "Enter search text";

// Whether a search command may run with this search-box text: not the initial text and, its
// trailing blanks removed, at least minChars characters (1 forwards, 2 backwards).
bool SearchTextUsable(const QString& box, int minChars);

// The page-box text after a change: only digits stay, the caret moved back one place for each
// character dropped (not below 0).
struct PageBoxFilter {
    QString text;
    int caret = 0;
};
PageBoxFilter FilterPageBox(const QString& text, int caret);

// The text box's key-down rule: Shift 1, Ctrl 2, Alt 4.
struct KeyRule {
    bool swallow = false;  // the key goes no further
    bool route = false;    // Ctrl+R with routing allowed
};
KeyRule TextKeyDown(int keyCode, int shift, bool routeAllowed, bool copyAllowed);

// The pages of one viewer's text.
class PageSearch {
public:
    explicit PageSearch(TextView& view) : view_(view) {}

    // The forward search (command 13) from lngSearchPos with its end-of-file question;
    // positionSearch and searchLines are the placement preferences.
    void SearchForward(const QByteArray& text, qint64& lngSearchPos, const QString& positionSearch,
                       const QString& searchLines);
    // The backward search (command 14): no copy of the text is made.
    void SearchBack(const QByteArray& text, qint64& lngSearchPos);
    // Places a forward hit by the preference: "1" at the top, "2" with lines below it.
    void AdjustFindPage(const QString& positionSearch, const QString& searchLines);
    // 16 first, 17 previous, 18 next, 19 last page; other values do nothing.
    void ShowPage(int intRequest);
    // Goes to the page in the page box; infoBar is the information bar's first panel
    // ("Pages(Lines): first/last (lines)"). The box may be rewritten ("1").
    void Search_For_Page(QString& pageBox, const QString& infoBar);

private:
    TextView& view_;
};

// "PAGE" headings right-align the number in a field: the number without leading zeros,
// blank-padded on the left to width characters and cut to its last width characters.
QString RightAligned(const QString& number, int width);

}  // namespace viewer

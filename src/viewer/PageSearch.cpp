/*
 * Runs the viewer's text searches, page moves and page-number lookup through TextView, which lets
 * them move the caret, select and hide, but not edit. Between searches the place is kept in the
 * caller's lngSearchPos: a forward hit leaves it one past the hit's start, a backward hit one past
 * its end. Pages are recognised by form feeds and PAGE headings, whose padded numbers RightAligned
 * rebuilds. A failed frame.Do step ends a page command, while Skip carries on.
 */
#include "viewer/PageSearch.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "util/Status.h"
#include "viewer/TextScan.h"
#include "viewer/ViewerTrace.h"

#include <algorithm>

namespace viewer {

namespace {

const QString kSearchTitle = QStringLiteral("Search for text");

bool AskStartOfFile()
{
    return shell::MsgBox(QStringLiteral("Start of file reached... Start next search from end of file?"), shell::YesNo,
                         kSearchTitle) == shell::ResultYes;
}

}  // namespace

bool SearchTextUsable(const QString& box, int minChars)
{
    return box != QLatin1String(kSearchBoxInitialText) && rt::RTrim(box).size() >= minChars;
}

PageBoxFilter FilterPageBox(const QString& text, int caret)
{
    PageBoxFilter out;
    int dropped = 0;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.text += c;
        else
            ++dropped;
    }
    // Every dropped character counts, wherever it stood: "1a2" with the caret at 2 becomes "12"
    // with the caret at 1.
    out.caret = std::max(0, caret - dropped);
    return out;
}

KeyRule TextKeyDown(int keyCode, int shift, bool routeAllowed, bool copyAllowed)
{
    const bool ctrl = (shift & 2) != 0;
    const bool alt = (shift & 4) != 0;
    KeyRule rule;
    const bool passes = (keyCode >= 33 && keyCode <= 40) || keyCode == 18 || (keyCode >= 112 && keyCode <= 127);
    // Shift alone exempts no key, so Shift+Insert stops here like a plain letter; Ctrl+V (86) is
    // named because Ctrl would otherwise let it through.
    if ((!ctrl && !alt && !passes) || (keyCode == 86 && ctrl))
        rule.swallow = true;
    if (keyCode == 82 && ctrl && routeAllowed) {
        rule.route = true;
        rule.swallow = true;
    }
    // Ctrl+Insert copies as Ctrl+C does, so it is held back by the same right.
    if ((keyCode == 67 || keyCode == 45) && ctrl && !copyAllowed)
        rule.swallow = true;
    return rule;
}

QString RightAligned(const QString& number, int width)
{
    if (width <= 0)
        return QString();
    // Leading zeros go and the padding restores the width: "007" at width 5 gives four blanks and
    // a 7. The # places print nothing for zero, so Search_For_Page spells page 0 itself.
    const QString formatted = rt::Format(rt::Val(number), QString(width, QLatin1Char('#')));
    return rt::Right(QString(width, QLatin1Char(' ')) + formatted, width);
}

void PageSearch::SearchForward(const QByteArray& text, qint64& lngSearchPos, const QString& positionSearch,
                               const QString& searchLines)
{
    // Given back when the user declines, since a miss has put -1 into lngSearchPos by then.
    qint64 fallback = lngSearchPos;
    for (;;) {
        const qint64 hit = view_.Find(text, lngSearchPos);
        lngSearchPos = hit;
        AdjustFindPage(positionSearch, searchLines);
        if (hit >= 0) {
            // Only one past the hit's start, so overlapping matches count: "aa" in "aaa" is found
            // at 0, then at 1.
            lngSearchPos = hit + 1;
            return;
        }
        // Placing the hit let events run: a view closed meanwhile asks no question.
        if (view_.Gone()) {
            lngSearchPos = fallback;
            return;
        }
        const int answer = shell::MsgBox(
            QStringLiteral("End of file reached... Restart search from beginning of file?"), shell::YesNo, kSearchTitle);
        if (answer != shell::ResultYes) {
            lngSearchPos = fallback;
            return;
        }
        // The fallback moves too: Yes, another miss and then No leave the position at 0, not where
        // the search began.
        lngSearchPos = 0;
        fallback = 0;
    }
}

void PageSearch::SearchBack(const QByteArray& text, qint64& lngSearchPos)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub SearchBack"));
    // A step that fails is passed over and the search goes on.
    const qint64 n = text.size();
    // After Yes the position stands one past the end, so the next search covers the whole text.
    if (lngSearchPos < n) {
        Skip([&] {
            if (AskStartOfFile())
                lngSearchPos = view_.TextLength() + 1;
        });
        return;
    }
    // The searched part is the text before the last character of the previous hit.
    qint64 hit = -1;
    Skip([&] { hit = FindFoldedBackward(view_.Bytes(), text, lngSearchPos - 1); });
    if (hit < 0) {
        Skip([&] {
            if (AskStartOfFile())
                lngSearchPos = view_.TextLength() + 1;
        });
        return;
    }
    Skip([&] {
        // The backward scan yields only a position; Find from there selects the hit. A
        // four-character hit at 100 leaves 104, so the next search is limited to 103 and cannot
        // find the same hit again.
        const qint64 p = view_.Find(text, hit);
        if (p >= 0)
            lngSearchPos = p + n;
    });
}

void PageSearch::AdjustFindPage(const QString& positionSearch, const QString& searchLines)
{
    util::Add_status(0, QStringLiteral("adjustfindpage-0"));
    rt::DoEvents();
    const qint64 s = view_.SelStart();
    const qint64 n = view_.SelLength();
    util::Add_status(0, QStringLiteral("adjustfindpage0"));
    rt::DoEvents();
    const qint64 length = view_.TextLength();
    if (positionSearch == QLatin1String("1")) {
        // Scrolling is minimal, so coming back up from far below leaves the hit at the top.
        // SetSelStart clears the selection, hence the stored length is set again.
        view_.SetSelStart(std::min(s + 22800, length));
        view_.SetSelStart(s);
        view_.SetSelLength(n);
    } else if (positionSearch == QLatin1String("2")) {
        // A hit at the first character has no character before it to scan from.
        if (s < 1)
            return;
        const qint64 lines = qint64(rt::Val(searchLines));
        const QByteArrayView bytes = view_.Bytes();
        const qint64 window = std::min<qint64>(14000, length - s);
        qint64 count = 0;
        // Counts carriage returns from the character before the hit, but goes no further than 134
        // characters per wanted line: for 10 lines, i stops at 1340 at the latest. The window
        // keeps the index inside the text.
        qint64 i = 1;
        for (; i <= window; ++i) {
            if (bytes[s - 1 + i - 1] == '\r')
                ++count;
            if (count >= lines || i >= lines * 134)
                break;
        }
        if (i > window)
            i = window;
        view_.SetSelStart(s + i);
        view_.SetSelLength(n);
        view_.SetSelStart(s);
        view_.SetSelLength(n);
    }
}

void PageSearch::ShowPage(int intRequest)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub ShowPage"),
                                [intRequest] { return errortrap::TraceArgs().Value("intRequest", intRequest).Text(); });
    static const QByteArray kPage("PAGE");
    switch (intRequest) {
    case 16:
        frame.Do(1, [&] { view_.SetSelStart(1); });
        return;
    case 19:
        frame.Do(1, [&] { view_.SetSelStart(view_.TextLength() - 1); });
        return;
    case 17:
    case 18:
        break;
    default:
        return;
    }
    if (!frame.Do(2, [&] {
            if (intRequest == 18) {
                // UpTo stops before the form feed, so without this step a caret already there
                // would not move on.
                view_.SetSelStart(view_.SelStart() + 1);
                view_.UpTo('\f', true);
            } else {
                // Two hops back: with form feeds at 100 and 200 and the caret on a heading at 250,
                // the first reaches 201, this page's start, and the second 101, the previous
                // one's. The step between them gets past the form feed at 200.
                if (view_.SelStart() > 0)
                    view_.SetSelStart(view_.SelStart() - 1);
                view_.UpTo('\f', false);
                if (view_.SelStart() > 0)
                    view_.SetSelStart(view_.SelStart() - 1);
                view_.UpTo('\f', false);
            }
        }))
        return;
    // The page's start stands at the top: the view is shown a page's worth ahead and comes
    // back. The search for the heading starts at the page start, not where the view went,
    // so a move is one page also in a file whose pages are short.
    const qint64 pageStart = view_.SelStart();
    if (!frame.Do(3, [&] {
            view_.SetSelStart(std::min(pageStart + 7920, view_.TextLength()));
            view_.SetSelStart(pageStart);
        }))
        return;
    if (!frame.Do(4, [&] {
            const qint64 hit = view_.Find(kPage, pageStart);
            if (hit >= 0)
                view_.SetSelStart(hit);
        }))
        return;
    // When no heading was found, the nine selected characters begin at the page start instead.
    frame.Do(5, [&] { view_.SetSelLength(9); });
}

void PageSearch::Search_For_Page(QString& pageBox, const QString& infoBar)
{
    errortrap::TraceFrame frame(ViewSource(), QStringLiteral("Sub Search_For_Page"));
    if (!pageBox.isEmpty() && !rt::IsNumeric(pageBox)) {
        frame.Do(1, [&] {
            shell::MsgBox(QStringLiteral("Page must be a number!"), shell::Exclamation,
                          QStringLiteral("Search for Page"));
        });
        return;
    }
    // The file's pages as the information bar states them: "Pages(Lines): 1/12 (700)". An
    // error while reading them leaves the first page "0" and the last "1".
    QString firstPage = QStringLiteral("0");
    QString lastPage = QStringLiteral("1");
    Skip([&] {
        if (infoBar.isEmpty())
            return;
        const qsizetype slash = infoBar.indexOf(QLatin1Char('/'));
        const QString head = slash < 0 ? infoBar : infoBar.left(slash);
        // The label "Pages(Lines):" takes 13 characters, so the example leaves " 1", trimmed to
        // "1".
        firstPage = rt::Trim(head.size() >= 14 ? head.mid(13) : QString());
        if (slash >= 0) {
            const QString tail = infoBar.mid(slash + 1);
            qsizetype stop = 0;
            while (stop < tail.size() && tail[stop] != QLatin1Char(' ') && tail[stop] != QLatin1Char('/'))
                ++stop;
            lastPage = tail.left(stop);
        }
    });
    if (!frame.Do(3, [&] {
            // An empty box got past the numeric test and becomes page 1 here, like a number out of
            // range.
            const double requested = rt::Val(pageBox);
            if (rt::Trim(pageBox).isEmpty() || requested < 0 || requested > 9999)
                pageBox = QStringLiteral("1");
        }))
        return;
    // The text box is hidden while the probes select and shown again on every way out.
    struct ShownAgain {
        TextView& view;
        // After step 8 the view is normally visible already, so this serves the earlier exits.
        // Skip holds back an error, which must not leave a destructor.
        ~ShownAgain()
        {
            if (!view.Visible())
                Skip([&] { view.SetVisible(true); });
        }
    } shownAgain{view_};
    if (!frame.Do(4, [&] { view_.SetVisible(false); }))
        return;
    // The width of the heading's number field: probed at 7, 6 and 5; 4 is taken unsearched.
    QString form;
    if (!frame.Do(5, [&] {
            form.clear();
            // The last page's number serves as the probe: for 12, width 7 looks for PAGE, five
            // blanks and 12.
            for (int w = 7; w >= 5 && form.isEmpty(); --w) {
                const QString probe = QStringLiteral("PAGE") + RightAligned(lastPage, w);
                if (view_.Find(rt::ToCp1252(probe), 0) >= 0)
                    form = probe;
            }
            if (form.isEmpty())
                form = QStringLiteral("PAGE") + RightAligned(lastPage, 4);
        }))
        return;
    QString target;
    int b = 0;
    if (!frame.Do(7, [&] {
            const int blanks = int(form.mid(4).count(QLatin1Char(' ')));
            // Keeps the field width whatever the length typed: five blanks, last page 12 and
            // request 3 give b = 5 + 2 - 1 = 6, so 3 is right-aligned in 1 + 6 = 7 characters.
            b = blanks + int(lastPage.size()) - int(pageBox.size());
            target = rt::Val(pageBox) == 0
                         ? QStringLiteral("PAGE") + QString(std::max(b, 0), QLatin1Char(' ')) + QStringLiteral("0")
                         : QStringLiteral("PAGE") + RightAligned(pageBox, int(pageBox.size()) + b);
        }))
        return;
    qint64 hit = -1;
    if (!frame.Do(8, [&] {
            hit = view_.Find(rt::ToCp1252(target), 0);
            view_.SetVisible(true);
        }))
        return;
    if (hit >= 0)
        return;
    frame.Do(9, [&] {
        // A request below the first page also looks for the first page's heading; the message
        // follows either way.
        if (rt::Val(firstPage) > rt::Val(pageBox))
            view_.Find(rt::ToCp1252(QStringLiteral("PAGE") + RightAligned(firstPage, int(firstPage.size()) + b)), 0);
        shell::MsgBox(QStringLiteral("Page not found"), shell::OKOnly, QStringLiteral("Search for page"));
    });
}

}  // namespace viewer

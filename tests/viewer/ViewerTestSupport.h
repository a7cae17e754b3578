#pragma once
// A text view over plain bytes for the page and search logic, and generated reports with
// form feeds and "PAGE" headings.

#include "viewer/PageSearch.h"
#include "viewer/TextScan.h"

#include <QByteArray>
#include <algorithm>
#include <vector>

namespace viewertest {

class PlainView : public viewer::TextView {
public:
    explicit PlainView(QByteArray bytes) : text(std::move(bytes)) {}
    QByteArrayView Bytes() const override { return text; }
    qint64 SelStart() const override { return start; }
    void SetSelStart(qint64 pos) override
    {
        start = std::clamp<qint64>(pos, 0, text.size());
        length = 0;
        carets.push_back(start);
    }
    qint64 SelLength() const override { return length; }
    void SetSelLength(qint64 n) override { length = std::clamp<qint64>(n, 0, text.size() - start); }
    qint64 Find(QByteArrayView needle, qint64 from) override
    {
        const qint64 hit = viewer::FindFolded(text, needle, from);
        if (hit >= 0) {
            start = hit;
            length = needle.size();
        }
        return hit;
    }
    void UpTo(char c, bool forward) override
    {
        SetSelStart(forward ? viewer::UpToForward(text, start, c) : viewer::UpToBackward(text, start, c));
    }
    bool Visible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    QByteArray Selected() const { return text.mid(start, length); }

    QByteArray text;
    qint64 start = 0;
    qint64 length = 0;
    bool visible = true;
    std::vector<qint64> carets;  // every caret set, in order
};

// A report of `pages` pages of `lines` lines each, 132 columns, CR LF; every page after the
// first begins with a form feed. The heading ends in "PAGE" and the number right-aligned in
// `width` characters (0: no headings).
inline QByteArray Report(int pages, int lines, int width = 5, int firstPage = 1)
{
    QByteArray out;
    for (int p = 0; p < pages; ++p) {
        const int page = firstPage + p;
        if (p > 0)
            out += '\f';
        QByteArray heading = "SKARNEL SCHOOL DISTRICT     STUDENT ROSTER";
        if (width > 0) {
            const QByteArray number = QByteArray::number(page);
            heading += QByteArray(60, ' ') + "PAGE" + QByteArray(std::max<qsizetype>(0, width - number.size()), ' ') + number;
        }
        out += heading + "\r\n";
        for (int l = 1; l < lines; ++l) {
            QByteArray line = "  " + QByteArray::number(page) + "." + QByteArray::number(l) + "  STUDENT LINE";
            line += QByteArray(132 - line.size(), '.');
            out += line + "\r\n";
        }
    }
    return out;
}

}  // namespace viewertest

/*
 * Walks PDF bytes by their own offsets, from startxref through the xref table and trailer to the
 * catalog, page tree and page streams, and collects findings in one PdfFile. Most faults are noted
 * and the walk goes on; it returns early only where the next step would have nothing to stand on.
 * CheckPdf and CheckPdfFile add qpdf's verdict to that list. The remaining helpers run outside
 * programs through RunTool and turn their output into pages, words or fields, while FileSizeLimit
 * makes long writes fail for as long as it lives.
 */
#include "PdfCheck.h"
#include "TestSupport.h"

#include <QByteArrayList>
#include <QDir>
#include <QTemporaryFile>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace pdftest {

namespace {

// The line that starts at `at`, without its CR; -1 in `next` when no CR ends it.
QByteArray LineAt(const QByteArray& bytes, qsizetype at, qsizetype* next = nullptr)
{
    const qsizetype cr = bytes.indexOf('\r', at);
    // The position is taken by value and the next one written through the pointer, so callers may
    // pass the same variable for both and step from line to line.
    if (next)
        *next = cr < 0 ? -1 : cr + 1;
    return cr < 0 ? bytes.mid(at) : bytes.mid(at, cr - at);
}

// A number that is all there is of the text.
bool Whole(const QByteArray& text, qint64* value)
{
    // Without this an empty text would pass the digit loop and count as 0. Signs and blanks are
    // refused as well, so an accepted value is never negative; on refusal the caller's value stays
    // untouched.
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    *value = text.toLongLong();
    return true;
}

// Undoes the backslash escapes of a literal string: "\r" and "\n" become the control characters,
// and any other escaped character stands for itself, so "a\)b" gives "a)b". A lone backslash at
// the very end is kept.
QByteArray Unescape(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'r' ? '\r' : text[i] == 'n' ? '\n' : text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// Where the literal string that starts after "(" at `at` ends: its closing parenthesis,
// the escaped ones skipped; -1 when there is none.
qsizetype StringEnd(const QByteArray& bytes, qsizetype at)
{
    for (qsizetype i = at; i < bytes.size(); ++i) {
        // Steps over the character after a backslash, so that "\)" does not end the string and the
        // second half of "\\" does not escape what follows.
        if (bytes[i] == '\\')
            ++i;
        else if (bytes[i] == ')')
            return i;
    }
    return -1;
}

// The value after "/Key " in the dictionary lines of an object.
QByteArray DictValue(const QList<QByteArray>& lines, const QByteArray& key)
{
    // The blank belongs to the match, so that "/Type" does not find a longer key beginning the
    // same way. For "/Length 5 0 R" the value is "5 0 R"; a missing key gives an empty value,
    // which fails the callers' comparisons.
    for (const QByteArray& l : lines)
        if (l.startsWith(key + ' '))
            return l.mid(key.size() + 1);
    return {};
}

}  // namespace

namespace {

PdfFile CheckStructure(const QByteArray& bytes)
{
    PdfFile f;
    auto problem = [&f](const QString& text) { f.problems << text; };

    if (!bytes.startsWith("%PDF-1.3\r%\xE2\xE3\xCF\xD3\r"))
        problem("no PDF 1.3 header");
    if (!bytes.endsWith("\r%%EOF\r"))
        problem("does not end in %%EOF and a CR");
    // A LF stands only in the CR LF after a "stream" keyword.
    for (qsizetype at = bytes.indexOf('\n'); at >= 0; at = bytes.indexOf('\n', at + 1))
        if (at < 8 || QByteArrayView(bytes).sliced(at - 8, 9) != "\rstream\r\n") {
            problem(QString("a line feed at %1 not after \"stream\"").arg(at));
            // One report is enough: a file written with the wrong line ends would otherwise fill
            // the list.
            break;
        }
    for (qsizetype at = bytes.indexOf("\rstream\r"); at >= 0; at = bytes.indexOf("\rstream\r", at + 1))
        if (bytes.mid(at + 8, 1) != "\n") {
            problem(QString("\"stream\" at %1 is followed by a CR alone").arg(at + 1));
            break;
        }

    // startxref and the table.
    const qsizetype sx = bytes.lastIndexOf("\rstartxref\r");
    qint64 xref = -1;
    // The searched text is 11 bytes long with both its CRs, so the number starts at sx + 11. The
    // last occurrence counts, since the same bytes could also stand earlier in the file.
    if (sx < 0 || !Whole(LineAt(bytes, sx + 11), &xref) || xref >= bytes.size()) {
        problem("no usable startxref");
        return f;
    }
    qsizetype at = xref;
    if (LineAt(bytes, at, &at) != "xref") {
        problem(QString("startxref %1 does not point at \"xref\"").arg(xref));
        return f;
    }
    // For "0 12" the count is 12: entries 0 to 11, with 0 the free one. A subsection must start at
    // 0 because entries are found below by their number alone.
    const QByteArray head = LineAt(bytes, at, &at);
    qint64 count = 0;
    if (!head.startsWith("0 ") || !Whole(head.mid(2), &count) || count < 1) {
        problem("bad xref subsection line");
        return f;
    }
    if (bytes.mid(at, 20) != "0000000000 65535 f \r")
        problem("bad free entry 0");
    std::map<qint64, qint64> offsets;
    for (qint64 n = 1; n < count; ++n) {
        // Entry n lies n * 20 bytes past entry 0: ten digits of offset, then the ten bytes " 00000
        // n " and CR. A wrong form ends the check, since no later offset could be relied on.
        const QByteArray entry = bytes.mid(at + n * 20, 20);
        qint64 offset = 0;
        if (entry.size() != 20 || !entry.endsWith(" 00000 n \r") || !Whole(entry.left(10), &offset)) {
            problem(QString("xref entry %1 is not 20 bytes of the in-use form").arg(n));
            return f;
        }
        offsets[n] = offset;
        // An offset past the end of the file yields an empty line and so is reported here too. The
        // walk goes on to show every entry that is off.
        if (LineAt(bytes, offset) != QByteArray::number(n) + " 0 obj")
            problem(QString("xref entry %1 does not land on its \" 0 obj\" line").arg(n));
    }
    at += count * 20;
    QList<QByteArray> trailer;
    if (LineAt(bytes, at, &at) != "trailer")
        problem("no trailer after the table");
    // A last line without a CR sets the position to -1, which ends the loop instead of starting
    // over.
    for (QByteArray l = LineAt(bytes, at, &at); at > 0 && l != "startxref"; l = LineAt(bytes, at, &at))
        trailer << l;
    if (DictValue(trailer, "/Size") != QByteArray::number(count))
        problem("/Size differs from the table's count");
    // Both positions are the first byte after the "startxref" line. They differ when the trailer
    // broke off or met another "startxref" than the last one.
    if (at != sx + 11)
        problem("the trailer does not run into startxref");

    // Objects by number: their lines up to "endobj" (streams taken apart).
    auto object = [&](qint64 n) -> QList<QByteArray> {
        QList<QByteArray> lines;
        // A number outside the table gives no lines, so each dictionary lookup on it comes back
        // empty and is reported by the caller.
        if (!offsets.count(n))
            return lines;
        qsizetype p = offsets[n];
        LineAt(bytes, p, &p);
        // Stopping at "stream" keeps the stream's data from being taken for dictionary lines.
        for (QByteArray l = LineAt(bytes, p, &p); p > 0 && l != "endobj" && l != "stream"; l = LineAt(bytes, p, &p))
            lines << l;
        return lines;
    };
    // The stream of object n: its data, checked against its length object.
    auto stream = [&](qint64 n) -> QByteArray {
        const QList<QByteArray> dict = object(n);
        const QByteArray length = DictValue(dict, "/Length");
        qint64 lengthObject = 0;
        // Only a reference is accepted: "7 0 R" without its last four characters leaves object
        // number 7. A length written directly is a problem.
        if (!length.endsWith(" 0 R") || !Whole(length.chopped(4), &lengthObject)) {
            problem(QString("object %1 has no indirect /Length").arg(n));
            return {};
        }
        const QList<QByteArray> lengthLines = object(lengthObject);
        qint64 len = -1;
        if (lengthLines.size() != 1 || !Whole(lengthLines[0], &len)) {
            problem(QString("length object %1 holds no number").arg(lengthObject));
            return {};
        }
        // The 9 is the length of the text searched for; a failed search gives -1 + 9 = 8, which
        // the test for less than 9 catches. "endstream" must follow the data directly, so a CR
        // that ends the data is counted in its length.
        const qsizetype start = bytes.indexOf("\rstream\r\n", offsets[n]) + 9;
        if (start < 9 || bytes.mid(start + len, 17) != "endstream\rendobj\r") {
            problem(QString("stream of object %1: /Length %2 does not reach \"endstream\"").arg(n).arg(len));
            return {};
        }
        return bytes.mid(start, len);
    };

    const QList<QByteArray> root = trailer;
    // The object numbers are part of what is checked: 1 is the information dictionary, 2 the
    // catalog and 3 the page tree. A writer that numbers them otherwise fails here.
    if (DictValue(root, "/Root") != "2 0 R" || DictValue(root, "/Info") != "1 0 R")
        problem("trailer's /Root or /Info");
    f.info = object(1).join('\n');
    const QList<QByteArray> catalog = object(2);
    if (DictValue(catalog, "/Type") != "/Catalog" || DictValue(catalog, "/Pages") != "3 0 R")
        problem("catalog");
    const QList<QByteArray> tree = object(3);
    f.mediaBox = DictValue(tree, "/MediaBox");
    qint64 pageCount = -1;
    if (DictValue(tree, "/Type") != "/Pages" || !Whole(DictValue(tree, "/Count"), &pageCount))
        problem("page tree");
    QByteArray kids = DictValue(tree, "/Kids");
    if (!kids.startsWith("[ ") || !kids.endsWith(" R ]")) {
        problem("page tree's /Kids");
        return f;
    }
    // Cuts "[ " and " ]" off: "[ 4 0 R 6 0 R ]" becomes six pieces, three to a page, so /Count
    // must be 2.
    const QByteArrayList refs = kids.mid(2, kids.size() - 4).split(' ');
    if (refs.size() % 3 != 0 || refs.size() / 3 != pageCount)
        problem("/Count differs from /Kids");
    for (qsizetype k = 0; k + 2 < refs.size(); k += 3) {
        qint64 page = 0;
        if (!Whole(refs[k], &page) || refs[k + 1] != "0" || refs[k + 2] != "R") {
            problem("a /Kids entry");
            continue;
        }
        const QList<QByteArray> dict = object(page);
        if (DictValue(dict, "/Type") != "/Page" || DictValue(dict, "/Parent") != "3 0 R")
            problem(QString("page object %1").arg(page));
        // Stored before /Contents is looked at, so after a problem there this list is longer than
        // the pages and page numbers; indexes agree across the lists only when each page got
        // through.
        f.rotations << DictValue(dict, "/Rotate");
        qint64 contents = 0;
        const QByteArray c = DictValue(dict, "/Contents");
        if (!c.endsWith(" 0 R") || !Whole(c.chopped(4), &contents)) {
            problem(QString("page object %1 has no /Contents").arg(page));
            continue;
        }
        const QByteArray data = stream(contents);
        QList<QByteArray> lines;
        QByteArray number;
        if (!data.startsWith("BT\r") || !data.endsWith("\rET\r"))
            problem(QString("stream of page object %1 is not one BT ... ET").arg(page));
        // Text lines are "T* (" text ") Tj"; the foot's number is "(n) Tj".
        qsizetype p = 0;
        while (p < data.size()) {
            if (data.mid(p, 4) == "T* (") {
                // For "T* (Hi) Tj" and CR at 0, the text starts at 4, its parenthesis is at 6, and
                // the next line starts at 6 + 5 = 11.
                const qsizetype endText = StringEnd(data, p + 4);
                if (endText < 0 || data.mid(endText, 5) != ") Tj\r") {
                    problem("an unfinished text line");
                    break;
                }
                const QByteArray text = data.mid(p + 4, endText - p - 4);
                // Looks at the text before unescaping, so an escaped "\r" passes and a raw CR does
                // not. The cast keeps bytes from 0x80 up from comparing as negative where char is
                // signed.
                for (char c : text)
                    if (static_cast<unsigned char>(c) < 0x20)
                        problem(QString("a control byte %1 in a shown string").arg(int(c)));
                lines << Unescape(text);
                p = endText + 5;
                continue;
            }
            qsizetype next = 0;
            const QByteArray l = LineAt(data, p, &next);
            // "(12) Tj" is 7 long, and taking 5 off leaves the 2 digits. If several such lines
            // stand in a stream, the last one wins.
            if (l.startsWith('(') && l.endsWith(") Tj"))
                number = l.mid(1, l.size() - 5);
            if (next < 0)
                break;
            p = next;
        }
        f.pages << lines;
        f.pageNumbers << number;
    }
    return f;
}

QStringList QpdfProblems(const QString& path)
{
    const ::testing::AssertionResult verdict = testsupport::QpdfAccepts(path);
    return verdict ? QStringList() : QStringList{QString::fromStdString(verdict.message())};
}

}  // namespace

PdfFile CheckPdf(const QByteArray& bytes)
{
    PdfFile f = CheckStructure(bytes);
    QTemporaryFile file(QDir::tempPath() + "/pdfcheck-XXXXXX.pdf");
    // The flush puts the buffered bytes into the file before qpdf opens it by name. The file goes
    // away when this function returns.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        f.problems << "cannot write the bytes for qpdf";
    else
        f.problems << QpdfProblems(file.fileName());
    return f;
}

PdfFile CheckPdfFile(const QString& path)
{
    // A file that cannot be read arrives as empty bytes and is reported as having no header.
    PdfFile f = CheckStructure(ReadFile(path));
    f.problems << QpdfProblems(path);
    return f;
}

std::string Problems(const PdfFile& file) { return file.problems.join("; ").toStdString(); }

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool PopplerAvailable()
{
    return !QStandardPaths::findExecutable("pdfinfo").isEmpty() &&
           !QStandardPaths::findExecutable("pdftotext").isEmpty();
}

// An exit code of -1 means the program did not start, ran out of time or crashed; in the first two
// cases its output stays empty. The time limit applies to the start and to the run separately.
ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ToolRun run;
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(timeoutMs))
        return run;
    // Gives the program an end of input, so one that reads its standard input does not wait for
    // more.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Lets the killed process be collected before the QProcess is destroyed.
        p.waitForFinished(5000);
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

::testing::AssertionResult PdfInfoAccepts(const QString& path)
{
    const ToolRun run = RunTool("pdfinfo", {path});
    if (run.exitCode != 0 || !run.err.trimmed().isEmpty())
        return ::testing::AssertionFailure() << "pdfinfo exit " << run.exitCode << ": " << run.err.toStdString();
    return ::testing::AssertionSuccess();
}

MutoolText ReadWithMutool(const QString& path)
{
    MutoolText text;
    const ToolRun run = RunTool("mutool", {"draw", "-q", "-F", "txt", "-o", "-", path});
    // Kept apart from other failures so that a tool that did not run is not mistaken for a
    // complaint about the file.
    if (run.exitCode == -1) {
        text.warnings << "mutool did not run (the mupdf-tools package is needed)";
        return text;
    }
    if (run.exitCode != 0)
        text.warnings << QString("mutool exit %1").arg(run.exitCode);
    for (const QByteArray& line : run.err.split('\n')) {
        // Said of the tool's own build, whatever the file.
        if (!line.trimmed().isEmpty() && !line.contains("ICC support is not available"))
            text.warnings << QString::fromUtf8(line);
    }
    QList<QByteArray> pages = run.out.split('\f');
    // A form feed after the last page leaves an empty piece behind the split. Only one piece is
    // dropped, so a blank last page that has its own form feed still counts.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (const QByteArray& page : pages) {
        QStringList lines;
        for (const QByteArray& line : page.split('\n'))
            if (!line.isEmpty())
                lines << QString::fromUtf8(line);
        text.pages << lines;
    }
    return text;
}

QString PdfInfoField(const QString& path, const QString& field)
{
    const ToolRun run = RunTool("pdfinfo", {"-enc", "UTF-8", path});
    // The first line starting with the name and a colon answers: "Title:   Report" gives "Report".
    // An absent field and a failed run both give an empty string.
    for (const QString& line : QString::fromUtf8(run.out).split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

QStringList PdfTextPages(const QString& path)
{
    const ToolRun run = RunTool("pdftotext", {"-raw", "-enc", "Latin1", path, "-"});
    // Character 12 is the form feed between pages.
    QStringList pages = QString::fromLatin1(run.out).split(QChar(12));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<BoxedPage> PdfWordBoxes(const QString& path)
{
    const ToolRun run = RunTool("pdftotext", {"-bbox", "-enc", "UTF-8", path, "-"});
    QList<BoxedPage> pages;
    const QString html = QString::fromUtf8(run.out);
    static const QRegularExpression pageTag(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    // The word is taken as it stands in the markup; entities such as "&amp;" are not decoded.
    static const QRegularExpression wordTag(
        R"re(<word xMin="([0-9.\-]+)" yMin="([0-9.\-]+)" xMax="([0-9.\-]+)" yMax="([0-9.\-]+)">([^<]*)</word>)re");
    qsizetype at = 0;
    for (;;) {
        const QRegularExpressionMatch page = pageTag.match(html, at);
        if (!page.hasMatch())
            break;
        BoxedPage p;
        p.width = page.captured(1).toDouble();
        p.height = page.captured(2).toDouble();
        const qsizetype end = html.indexOf("</page>", page.capturedEnd());
        // The search is confined to the text up to this page's closing tag, so later pages' words
        // are not counted here.
        auto words = wordTag.globalMatch(html.mid(page.capturedEnd(), end - page.capturedEnd()));
        while (words.hasNext()) {
            const QRegularExpressionMatch w = words.next();
            p.words << BoxedWord{w.captured(5), w.captured(1).toDouble(), w.captured(2).toDouble(),
                                 w.captured(3).toDouble(), w.captured(4).toDouble()};
        }
        pages << p;
        // Without a closing tag the position moves to the end, and the next search finds no page
        // and ends the loop.
        at = end < 0 ? html.size() : end;
    }
    return pages;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with an error the code under test can handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Starts from the old limits so that only the soft one changes; with the hard one kept, the
    // destructor can raise it again without privileges.
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes back first: were the signal's handling restored before it, a write in between
    // could still end the process.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

}  // namespace pdftest

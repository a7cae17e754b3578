#pragma once
// What the PDF tests share: a structure checker that reads a written PDF exactly as its
// cross-reference table says (poppler repairs bad offsets without a word, so it alone
// proves nothing) and has qpdf check it too, the text lines of each page as the content
// streams hold them, and the poppler tools and mutool as independent readers.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace pdftest {

struct PdfFile {
    QStringList problems;           // empty when the structure holds
    QList<QList<QByteArray>> pages;  // the unescaped text lines of each page, in page order
    QList<QByteArray> pageNumbers;   // the number printed at each page's foot
    QList<QByteArray> rotations;     // each page object's /Rotate
    QByteArray mediaBox;             // the page tree's "/MediaBox [ ... ]" line
    QByteArray info;                 // the information dictionary's lines
};

// Checks the bytes: header, lines ending in CR alone (a LF only in the CR LF after
// "stream"), the xref table of 20-byte entries whose offsets land on their " 0 obj" lines,
// /Size, startxref and %%EOF, every stream's /Length against its length object and
// "endstream", the page tree's /Count and /Kids, shown strings without control bytes; and
// `qpdf --check`, which must exit 0 without a warning.
PdfFile CheckPdf(const QByteArray& bytes);
PdfFile CheckPdfFile(const QString& path);

// A readable list of the problems, for failure messages.
std::string Problems(const PdfFile& file);

QByteArray ReadFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& bytes);

// The poppler tools; a tool that is not installed makes the test skip.
bool PopplerAvailable();
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000);
// pdfinfo: exit 0 and no complaint on its error output.
::testing::AssertionResult PdfInfoAccepts(const QString& path);
// One field of pdfinfo's answer ("Title", "Producer", ...), decoded as pdfinfo reads it.
QString PdfInfoField(const QString& path, const QString& field);
// What mupdf reads of the file: the non-empty lines of each page (mutool draw -F txt), and
// every warning it gave.
struct MutoolText {
    QList<QStringList> pages;
    QStringList warnings;
};
MutoolText ReadWithMutool(const QString& path);
// The text of each page, by pdftotext -raw (pages split at form feeds).
QStringList PdfTextPages(const QString& path);
// The words of each page as pdftotext -bbox finds them, and whether each lies inside the
// page's box.
struct BoxedWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
struct BoxedPage {
    double width = 0, height = 0;
    QList<BoxedWord> words;
};
QList<BoxedPage> PdfWordBoxes(const QString& path);

// The file-size limit of this process, lowered for a while: writes beyond it fail, for
// root as well.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

}  // namespace pdftest

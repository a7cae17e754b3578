#pragma once
// One text-to-PDF conversion, without a window: the page layout, the PDF writer and the
// text flow, with the variables and procedures under the names the conversion window's
// code gives them. frmText2PDF owns one; tests and the benchmark drive it directly.
//
// The report's text is bytes (Windows-1252); the document information is text, written as
// PDF text strings. The file's lines end in a CR alone, except the CR LF after "stream" that
// readers require; offsets and object numbers are 64-bit and the tables grow, so a document
// has no page limit. The file is written beside its name and put in place only when whole:
// a failed run leaves the old PDF as it was and no file open.

#include "platform/runtime/Paths.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace errortrap {
class TraceFrame;
}

namespace pdf {

// A number with four decimals held as whole ten-thousandths, as the old currency type.
using Fixed4 = int64_t;

// Rounds to four decimals, halves to the even neighbour; error 6 beyond the range.
Fixed4 ToFixed4(double value);
// The shortest plain form: the whole part and, only when there is one, "." and the
// fraction without trailing zeros ("10", "10.5", "8.181", "0.8"). Never an exponent or a
// thousands separator, whatever the locale.
QByteArray ShortestNumber(Fixed4 value);
QByteArray ShortestNumber(double value);
QByteArray WholeNumber(int64_t value);

// What the run shows while it writes: the window's information line, and one turn of the
// event loop every 1000 input lines.
class ProgressPort {
public:
    virtual ~ProgressPort() = default;
    virtual void SetInfo(const QString& caption) { (void)caption; }
    virtual void LetEventsRun() {}
};

class Text2PdfRun {
public:
    Text2PdfRun();
    virtual ~Text2PdfRun();
    Text2PdfRun(const Text2PdfRun&) = delete;
    Text2PdfRun& operator=(const Text2PdfRun&) = delete;

    // The progress port; nothing is shown without one. The caller keeps it.
    void SetProgress(ProgressPort* progress) { progress_ = progress; }

    // One run: 0 when the PDF was made, 1 when it failed (the user was told why).
    int32_t BuildPDF(const QString& filename, const QString& outputfile, const QString& TextAuthor = {},
                     const QString& TextCreator = {}, const QString& TextKeywords = {},
                     const QString& TextSubject = {}, const QString& TextTitle = {},
                     const QByteArray& FontName = {}, const QByteArray& FontSize = {}, int32_t Rotation = 0,
                     float pwidth = 8.5f, float pheight = 11.0f, double dblVerticalSpacing = 1.2,
                     double dblLeftMargin = 0.7, double dblTopMargin = 0.55);

    // The layout in points from inches and the font, and a fresh writer. Error 11 for a font
    // size or spacing of zero, 6 for a value out of range.
    void CalculatePageVariables(const QByteArray& FontName, const QByteArray& FontSize, int32_t Rotation, float pwidth,
                                float pheight, double dblVerticalSpacing, double dblLeftMargin, double dblTopMargin);

    // The writer. Every line goes through WritePDF, which ends it with a CR and writes the
    // buffer out once it holds more than flushBytes (or when asked).
    void WritePDF(QByteArrayView stre, bool flush = false);
    void WriteStart();
    void WriteHead();
    // Begins a page; the offset at which its stream data begins.
    int64_t StartPage();
    void endpage(int64_t streamstart);
    void EndPDF();
    // The page number at the foot of the current page.
    void WritePageFoot();
    // One text line of the current page; the text is escaped already and holds no line end.
    void WriteTextLine(QByteArrayView text);
    // The text flow: the input, read and unscrambled a piece at a time into one buffer, laid
    // onto the pages line by line.
    void WritePages();
    // Puts the written file in place; error 75 when it cannot be.
    void CloseOutput();
    // Drops a file being written; the old one stays.
    void DiscardOutput();

    static QByteArray ReplaceAll(QByteArray text, QByteArrayView find, QByteArrayView replacement);
    // Backslashes doubled, then "(" and ")" preceded by a backslash.
    static QByteArray Escape(QByteArray text);
    // What goes between the parentheses of an information entry: the text in PDFDocEncoding
    // when it has a code there for every character, else UTF-16BE after its byte-order mark;
    // escaped, line ends included, so a reader gets back exactly the text.
    static QByteArray TextString(const QString& text);
    // The maker's line, which the writer gives as the producer unless told otherwise.
    static QString CompanyLine();
    // A regular file of that name exists.
    static bool FileExists(const QString& filename);
    // The rotation a page object carries: the nearest multiple of 90 (halves down, 360 as 0).
    static int32_t PageRotation(int32_t degrees);

    // Layout values (points) and document texts.
    int32_t lngPageWidth = 0;
    int32_t lngPageHeight = 0;
    int32_t lngLeftMargin = 0;
    int32_t lngTopMargin = 0;
    QByteArray strBaseFont;
    Fixed4 curFontSize = 0;
    Fixed4 curLeading = 0;
    int32_t lngRotation = 0;
    int32_t lngLinesPerPage = 0;
    int32_t lngCharsPerLine = 0;
    double dblPageNumberX = 0;
    int32_t lngPageNumberY = 25;
    // What the flow uses: the two above, cut to what fits between the margins and above the
    // page number in the fixed-pitch font, never below 1 line or 2 characters.
    int32_t lngFlowLinesPerPage = 0;
    int32_t lngFlowCharsPerLine = 0;
    QString strAuthor, strCreator, strTitle, strSubject, strKeywords;
    QString strProducer = CompanyLine();
    QString strInputFile;
    QString strOutputFile;

    // Writer state.
    int64_t lngObjectCount = 0;
    int64_t lngPageCount = 0;
    int64_t lngBytesWritten = 0;
    QByteArray strOutBuffer;
    // By object number and by page number; element 0 is not used.
    std::vector<int64_t> lngObjectOffsets;
    std::vector<int64_t> lngPageObjects;
    int64_t lngInfoObject = 0, lngCatalogObject = 0, lngPagesObject = 0, lngEncodingObject = 0,
            lngResourcesObject = 0;
    int64_t lngLineOnPage = 0;
    // The buffer is written out once it holds more than this many bytes.
    qsizetype flushBytes = 32000;
    // The input is read this many bytes at a time.
    qsizetype pieceBytes = qsizetype(1) << 20;

    // Text flow state.
    int64_t lngLinesRead = 0;
    bool booSkipBlankLines = false;

protected:
    // Opens the input; its size in bytes. Raises a runtime error when it cannot be opened.
    virtual qint64 OpenInput(const QString& path);
    // Up to `size` further bytes of the input into `data`; how many, 0 at its end. Raises a
    // runtime error when it cannot be read.
    virtual qint64 ReadInput(char* data, qint64 size);

private:
    // One step of a traced writer procedure (the .cpp file's own).
    template <class Body>
    void Step(errortrap::TraceFrame& frame, int32_t line, Body&& body);
    void SetObjectOffset(int64_t object, int64_t offset);
    // Bytes as they are, counted, the buffer written out when full.
    void Append(QByteArrayView bytes);
    void Flush();
    // `size` bytes of the input, fewer only where it ends; how many.
    qint64 ReadFully(char* data, qint64 size);
    // One input line, its line end removed: form feeds split it.
    void TakeInputLine(QByteArrayView line, int64_t& streamStart);
    void TakeLine(QByteArrayView line, int64_t& streamStart);
    void WriteLine(QByteArrayView line, int64_t& streamStart);
    void NewPage(int64_t& streamStart);
    void Progress();

    ProgressPort* progress_ = nullptr;
    std::unique_ptr<rt::SaveFile> outFile_;
    // Bytes put into the file so far.
    int64_t lngBytesFlushed_ = 0;
    QFile inFile_;
};

}  // namespace pdf

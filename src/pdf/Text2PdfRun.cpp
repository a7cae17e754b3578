/*
 * Turns a text file into a PDF with one fixed layout, writing the document front to back in a
 * single pass. BuildPDF works out the layout, writes the header and shared objects, lets
 * WritePages stream the text into pages, and ends with the page tree and cross-reference table.
 * All output goes through one buffer, and lngBytesWritten counts it so that object offsets and
 * stream lengths are known without seeking back. Errors travel as exceptions to BuildPDF, which
 * drops the unfinished output; the target file is replaced only by the final commit.
 */
#include "pdf/Text2PdfRun.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "util/Cipher.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QString>
#include <QTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace pdf {

namespace {

constexpr int32_t kOverflow = 6;
constexpr int32_t kOutOfMemory = 7;
constexpr int32_t kDivisionByZero = 11;
constexpr int32_t kFileNotFound = 53;
constexpr int32_t kDeviceIO = 57;
constexpr int32_t kPathFileAccess = 75;
constexpr int32_t kInvalidArgument = 5;

// Fixed-pitch glyphs are 600 thousandths of the font size wide.
constexpr int64_t kGlyphWidthThousandths = 600;

// The detail goes in brackets after the standard text for the number, as in " (no file name)"; an
// empty detail adds nothing.
[[noreturn]] void RaiseWith(int32_t number, const QString& detail)
{
    QString text = rt::ErrorText(number);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    throw rt::RuntimeError(number, QStringLiteral("Text2PDF"), text);
}

const QString kWindow = QStringLiteral("frmText2PDF");

// The characters a long line may be broken after.
constexpr std::array<bool, 256> kBreakCharacters = [] {
    // The backslash and the opening bracket are not in the list. A cut after an escaped ")" falls
    // behind the whole pair, so breaking at one of these characters can't split an escape. The
    // index is unsigned because char may be negative for codes from 128 up.
    std::array<bool, 256> table{};
    for (const char* c = "*&^%$#,. ;<=>[])}!\""; *c; ++c)
        table[static_cast<unsigned char>(*c)] = true;
    return table;
}();

// An empty line counts as blank; a tab does not, only spaces do.
bool IsBlankLine(QByteArrayView line)
{
    for (char c : line)
        if (c != ' ')
            return false;
    return true;
}

QByteArrayView WithoutTrailingSpaces(QByteArrayView line)
{
    qsizetype n = line.size();
    while (n > 0 && line[n - 1] == ' ')
        --n;
    return line.first(n);
}

bool NeedsEscape(QByteArrayView text)
{
    for (char c : text)
        if (c == '\\' || c == '(' || c == ')')
            return true;
    return false;
}

// True when the first n characters end with the backslash of an escape pair, whose
// partner would then start the next segment.
bool EndsInsideEscapePair(QByteArrayView text, qsizetype n)
{
    // Walks from the start, so text must not begin in the middle of a pair. For "ab\(c" and n = 3
    // the steps go 1, 2, 4, which passes 3: the cut would part the backslash from its bracket.
    // With n = 4 the walk stops exactly at 4 and the cut is good.
    qsizetype i = 0;
    while (i < n)
        i += text[i] == '\\' ? 2 : 1;
    return i > n;
}

// The PDFDocEncoding code of a character; 0 when the encoding has none. Printable ASCII and
// Latin-1 keep their codes (the soft hyphen has none); the rest lie in 0x18-0x1F and
// 0x80-0xA0.
uint8_t PdfDocCode(char16_t c)
{
    // Control characters other than tab, line feed and carriage return get 0, which sends the
    // whole text to UTF-16 in TextString.
    if (c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF && c != 0xAD))
        return static_cast<uint8_t>(c);
    static constexpr struct {
        char16_t unicode;
        uint8_t code;
    } kOthers[] = {
        {0x02D8, 0x18}, {0x02C7, 0x19}, {0x02C6, 0x1A}, {0x02D9, 0x1B}, {0x02DD, 0x1C}, {0x02DB, 0x1D},
        {0x02DA, 0x1E}, {0x02DC, 0x1F}, {0x2022, 0x80}, {0x2020, 0x81}, {0x2021, 0x82}, {0x2026, 0x83},
        {0x2014, 0x84}, {0x2013, 0x85}, {0x0192, 0x86}, {0x2044, 0x87}, {0x2039, 0x88}, {0x203A, 0x89},
        {0x2212, 0x8A}, {0x2030, 0x8B}, {0x201E, 0x8C}, {0x201C, 0x8D}, {0x201D, 0x8E}, {0x2018, 0x8F},
        {0x2019, 0x90}, {0x201A, 0x91}, {0x2122, 0x92}, {0xFB01, 0x93}, {0xFB02, 0x94}, {0x0141, 0x95},
        {0x0152, 0x96}, {0x0160, 0x97}, {0x0178, 0x98}, {0x017D, 0x99}, {0x0131, 0x9A}, {0x0142, 0x9B},
        {0x0153, 0x9C}, {0x0161, 0x9D}, {0x017E, 0x9E}, {0x20AC, 0xA0},
    };
    for (const auto& other : kOthers)
        if (other.unicode == c)
            return other.code;
    return 0;
}

// A literal string's bytes: the escapes of every text, and line ends as escapes, since a
// reader turns a bare CR into a line feed.
QByteArray EscapeStringBytes(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Gives the PDF date form, "D:" and fourteen digits from year to second, each part padded with
// zeros. No time zone part is added.
QByteArray DateText(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d", d.year(), d.month(), d.day(),
                                t.hour(), t.minute(), t.second());
    return QByteArray(buffer, n);
}

}  // namespace

// Holds a number as whole ten-thousandths, so 9.5 becomes 95000 and later divisions start from
// exact integers. The finite test is needed beside the range test, because a comparison with NaN
// is false and would let it through.
Fixed4 ToFixed4(double value)
{
    const double scaled = value * 10000.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e17)
        rt::Raise(kOverflow);
    // The default rounding mode sends halves to the even neighbour.
    return static_cast<Fixed4>(std::nearbyint(scaled));
}

QByteArray WholeNumber(int64_t value)
{
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminating
    // zero, so the length comes from the returned pointer.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

QByteArray ShortestNumber(Fixed4 value)
{
    QByteArray text;
    // Negating in unsigned arithmetic keeps even the smallest 64-bit value defined, where a signed
    // negation would overflow.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0)
        text += '-';
    text += WholeNumber(static_cast<int64_t>(magnitude / 10000));
    int fraction = static_cast<int>(magnitude % 10000);
    if (fraction != 0) {
        // The four digits keep their leading zeros and lose the trailing ones: 100050 has the
        // fraction 50, gives "0050", is cut to "005" and prints as "10.005". The loop ends because
        // a fraction other than 0 has a digit that isn't zero.
        char digits[5] = {char('0' + fraction / 1000), char('0' + fraction / 100 % 10), char('0' + fraction / 10 % 10),
                          char('0' + fraction % 10), 0};
        int length = 4;
        while (digits[length - 1] == '0')
            --length;
        text += '.';
        text.append(digits, length);
    }
    return text;
}

QByteArray ShortestNumber(double value)
{
    // Fixed notation, because PDF numbers have no exponent form. That can take over 300 characters
    // for very large or very small values, hence the long buffer.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        rt::Raise(kOverflow);
    return QByteArray(buffer, result.ptr - buffer);
}

Text2PdfRun::Text2PdfRun() = default;

Text2PdfRun::~Text2PdfRun() = default;

// One step of a writer procedure under its frame: the error dialog's answer retries it, goes
// on with the next step or ends the program. A retried step starts from where it began, so
// no line goes out twice. Leaving the procedure leaves the document unfinished, so the run
// fails after the dialog and says so itself.
template <class Body>
void Text2PdfRun::Step(errortrap::TraceFrame& frame, int32_t line, Body&& body)
{
    // The counters and the buffer length as the step found them. They describe one position in the
    // document, so a retry has to put them back together.
    const int64_t bytes = lngBytesWritten;
    const qsizetype buffered = strOutBuffer.size();
    const int64_t flushed = lngBytesFlushed_;
    const int64_t objects = lngObjectCount;
    const int64_t pages = lngPageCount;
    const int64_t lineOnPage = lngLineOnPage;
    bool again = false;
    std::optional<rt::RuntimeError> failed;
    if (!frame.Do(line, [&] {
            // False on the first run, true on a retry. Rolling back works only while nothing was
            // flushed during the step, because bytes that left the buffer can't be taken back by
            // truncating it.
            if (std::exchange(again, true) && lngBytesFlushed_ == flushed) {
                lngBytesWritten = bytes;
                strOutBuffer.truncate(buffered);
                lngObjectCount = objects;
                lngPageCount = pages;
                lngLineOnPage = lineOnPage;
            }
            try {
                body();
            } catch (const rt::RuntimeError& e) {
                // Kept because Do reports a left procedure by returning false; the throw below
                // then carries this error on to BuildPDF.
                failed = e;
                throw;
            }
        }))
        throw *failed;
}

// ---- the run and its layout

int32_t Text2PdfRun::BuildPDF(const QString& filename, const QString& outputfile, const QString& TextAuthor,
                              const QString& TextCreator, const QString& TextKeywords, const QString& TextSubject,
                              const QString& TextTitle, const QByteArray& FontName,
                              const QByteArray& FontSize, int32_t Rotation, float pwidth, float pheight,
                              double dblVerticalSpacing, double dblLeftMargin, double dblTopMargin)
{
    // The single way out for errors once the run is under way: it drops the partial file, releases
    // the buffer's memory before the dialog is shown, and gives the result 1. A finished document
    // gives 0.
    auto fail = [this](int32_t number, const QString& description) {
        DiscardOutput();
        strOutBuffer = QByteArray();
        shell::MsgBox(QStringLiteral("An error occured during creatation of PDF file.  Number: ") +
                      QString::number(number) + QStringLiteral(" Desc:") + description +
                      QStringLiteral("  Is this PDF file already open in a viewer?"));
        return 1;
    };
    try {
        if (!FileExists(filename)) {
            shell::MsgBox(QStringLiteral("File '") + filename + QStringLiteral("' does not exist."));
            return 1;
        }
        // The old output is not deleted: the new one replaces it only when it is whole.
        CalculatePageVariables(FontName, FontSize, Rotation, pwidth, pheight, dblVerticalSpacing, dblLeftMargin,
                               dblTopMargin);
        strAuthor = TextAuthor;
        strCreator = TextCreator;
        strKeywords = TextKeywords;
        strSubject = TextSubject;
        strTitle = TextTitle;
        strInputFile = filename;
        strOutputFile = outputfile;
        // A layout the error dialog let through unfinished makes no document.
        if (curFontSize <= 0 || curLeading <= 0 || lngFlowLinesPerPage < 1 || lngFlowCharsPerLine < 2)
            rt::Raise(kDivisionByZero);
        // A file left by a run that failed is never written into.
        DiscardOutput();
        // The order matters: WriteHead fixes the object numbers that the pages refer to, and
        // EndPDF needs the final page count and the offset of every object.
        WriteStart();
        WriteHead();
        WritePages();
        EndPDF();
        // What a step the error dialog skipped left unwritten goes out now: a file that was
        // never written fails the run instead of passing for made.
        if (!strOutBuffer.isEmpty() || !outFile_)
            Flush();
        // Until this commit the previous output file is still in place.
        CloseOutput();
        if (progress_)
            progress_->SetInfo(QString());
        return 0;
    } catch (const rt::RuntimeError& e) {
        return fail(e.Number(), e.Description());
    } catch (const std::bad_alloc&) {
        return fail(kOutOfMemory, rt::ErrorText(kOutOfMemory));
    }
}

void Text2PdfRun::CalculatePageVariables(const QByteArray& FontName, const QByteArray& FontSize, int32_t Rotation,
                                         float pwidth, float pheight, double dblVerticalSpacing,
                                         double dblLeftMargin, double dblTopMargin)
{
    errortrap::TraceFrame frame(kWindow, QStringLiteral("Sub CalculatePageVariables"), [&] {
        return errortrap::TraceArgs()
            .Value("FontName", QString::fromLatin1(FontName))
            .Value("FontSize", QString::fromLatin1(FontSize))
            .Value("Rotation", Rotation)
            .Value("pwidth", static_cast<double>(pwidth))
            .Value("pheight", static_cast<double>(pheight))
            .Value("dblVerticalSpacing", dblVerticalSpacing)
            .Value("dblLeftMargin", dblLeftMargin)
            .Value("dblTopMargin", dblTopMargin)
            .Text();
    });
    Step(frame, 10, [&] {
        // Nothing of an earlier layout stays for a step that fails here.
        curFontSize = 0;
        curLeading = 0;
        lngFlowLinesPerPage = 0;
        lngFlowCharsPerLine = 0;
        // Inches become points, 72 to the inch: 8.5 by 11 gives 612 by 792.
        lngPageHeight = rt::CLng(static_cast<double>(pheight) * 72.0);
        lngPageWidth = rt::CLng(static_cast<double>(pwidth) * 72.0);
        lngLeftMargin = rt::CLng(dblLeftMargin * 72.0);
        lngTopMargin = rt::CLng(dblTopMargin * 72.0);
        // A PDF name can't hold a plain space, so the font goes into the document without it.
        strBaseFont = FontName == "Courier New" ? QByteArray("CourierNew") : FontName;
        const double size = rt::Val(FontSize);
        curFontSize = ToFixed4(size);
        curLeading = ToFixed4(size * dblVerticalSpacing);
        lngRotation = Rotation;
        if (curLeading == 0 || curFontSize == 0)
            rt::Raise(kDivisionByZero);
        if (curLeading < 0 || curFontSize < 0)
            rt::Raise(kInvalidArgument);

        // Both divisions work on whole ten-thousandths, so an exact half stays exact.
        lngLinesPerPage = rt::CLng(static_cast<double>(lngPageHeight - 72) * 10000.0 / static_cast<double>(curLeading));
        const QByteArray font = FontName.toLower();
        if (font == "arial") {
            lngCharsPerLine = rt::CLng(static_cast<double>(int64_t{lngPageWidth} * 2) * 10000.0 /
                                       static_cast<double>(curFontSize));
        } else {
            // Characters per line are estimated as width times factor over font size. For Courier
            // New at 10 points on 612 points that is 612 * 1.5 / 10 = 91.8 before rounding.
            const double factor = font == "courier new" || font == "couriernew" ? 1.5 : 2.2;
            lngCharsPerLine = rt::CLng(lngPageWidth * factor * 10000.0 / static_cast<double>(curFontSize));
        }

        dblPageNumberX = lngPageWidth / 2.0;
        lngPageNumberY = 25;

        // No baseline below the page number's, no character past the page's right edge.
        const int64_t height = int64_t{lngPageHeight} - lngTopMargin - lngPageNumberY;
        const int64_t linesThatFit = height > 0 ? height * 10000 / curLeading : 0;
        lngFlowLinesPerPage = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(lngLinesPerPage, linesThatFit)));
        const int64_t width = int64_t{lngPageWidth} - lngLeftMargin;
        // With a left margin of 36 on 612 points, 576 points are left, and 10-point glyphs 6
        // points wide give 96 characters. The smaller of this and the estimate above is used.
        const int64_t charsThatFit = width > 0 ? width * 10000 * 1000 / (kGlyphWidthThousandths * curFontSize) : 0;
        // At least two, so that WriteLine can step back by one to spare an escape pair and still
        // move forward.
        lngFlowCharsPerLine = static_cast<int32_t>(std::max<int64_t>(2, std::min<int64_t>(lngCharsPerLine, charsThatFit)));
    });

    Step(frame, 20, [&] {
        lngObjectCount = 0;
        lngPageCount = 0;
        lngBytesWritten = 0;
        strOutBuffer.truncate(0);
        // Slot 0 is a filler in both lists: objects and pages are counted from 1.
        lngObjectOffsets.assign(1, 0);
        lngPageObjects.assign(1, 0);
    });
}

// Rounds to the nearest quarter turn, since a PDF page can be turned only by multiples of 90. 45
// stays at 0 and 46 becomes 90; -90 becomes 270; 350 rounds up to 360 and so to 0.
int32_t Text2PdfRun::PageRotation(int32_t degrees)
{
    int32_t r = degrees % 360;
    if (r < 0)
        r += 360;
    int32_t quarter = r / 90;
    if (r % 90 > 45)
        ++quarter;
    return quarter * 90 % 360;
}

bool Text2PdfRun::FileExists(const QString& filename)
{
    return !filename.isEmpty() && QFileInfo(filename).isFile();
}

// ---- the writer

void Text2PdfRun::WritePDF(QByteArrayView stre, bool flush)
{
    // The extra one is the carriage return added below. The count must match the bytes exactly,
    // since offsets in the cross-reference table and stream lengths are taken from it.
    lngBytesWritten += stre.size() + 1;
    strOutBuffer.append(stre).append('\r');
    if (flush || strOutBuffer.size() > flushBytes)
        Flush();
}

// For bytes that must go out without the carriage return WritePDF adds. They are counted in the
// same way.
void Text2PdfRun::Append(QByteArrayView bytes)
{
    lngBytesWritten += bytes.size();
    strOutBuffer.append(bytes);
    if (strOutBuffer.size() > flushBytes)
        Flush();
}

// The text must be escaped already. T* moves down by one leading before Tj shows the text; the 9
// counted bytes are the 4 before the text and the 5 after it.
void Text2PdfRun::WriteTextLine(QByteArrayView text)
{
    lngBytesWritten += text.size() + 9;
    strOutBuffer.append("T* (", 4).append(text).append(") Tj\r", 5);
    if (strOutBuffer.size() > flushBytes)
        Flush();
}

// Opens the output on the first call, so a run that fails earlier creates no file. The buffer is
// emptied and the flushed count raised only after a full write, which is what lets Step tell
// whether it may roll back.
void Text2PdfRun::Flush()
{
    if (!outFile_) {
        outFile_ = std::make_unique<rt::SaveFile>(strOutputFile);
        // Unbuffered: the run gathers its own buffer, and a failed write keeps its reason.
        if (strOutputFile.isEmpty() || !outFile_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const QString why = strOutputFile.isEmpty() ? QStringLiteral("no file name") : outFile_->errorString();
            // Reset so that a retry opens the file afresh instead of writing to an object that
            // never opened. The reason is copied out first.
            outFile_.reset();
            RaiseWith(kPathFileAccess, why);
        }
    }
    if (outFile_->write(strOutBuffer) != strOutBuffer.size())
        RaiseWith(kDeviceIO, rt::WriteFailureText(*outFile_));
    lngBytesFlushed_ += strOutBuffer.size();
    strOutBuffer.truncate(0);
}

void Text2PdfRun::CloseOutput()
{
    if (!outFile_)
        return;
    const bool ok = outFile_->commit();
    // Read before the reset destroys the object that holds it.
    const QString why = outFile_->errorString();
    outFile_.reset();
    if (!ok)
        RaiseWith(kPathFileAccess, why);
}

void Text2PdfRun::DiscardOutput()
{
    if (outFile_)
        outFile_->cancelWriting();
    outFile_.reset();
}

// The list grows on demand, with 0 in the gaps. Setting a number twice overwrites it, so a retried
// step leaves the right offset.
void Text2PdfRun::SetObjectOffset(int64_t object, int64_t offset)
{
    if (object >= static_cast<int64_t>(lngObjectOffsets.size()))
        lngObjectOffsets.resize(static_cast<size_t>(object) + 1, 0);
    lngObjectOffsets[static_cast<size_t>(object)] = offset;
}

void Text2PdfRun::WriteStart()
{
    errortrap::TraceFrame frame(kWindow, QStringLiteral("Sub WriteStart"), QStringLiteral("()"));
    Step(frame, 10, [&] { WritePDF("%PDF-1.3"); });
    // Four bytes above 127 in a comment line tell transfer programs that the file is binary.
    Step(frame, 20, [&] { WritePDF("%\xE2\xE3\xCF\xD3"); });
}

// Objects 1 to 6 have fixed numbers: 1 info, 2 catalog, 3 page tree, 4 font, 5 encoding, 6
// resources. Numbers 2 and 3 are only reserved here and written by EndPDF, because the page tree
// needs the finished page list. The count stands at 6 at the end, so the first page becomes object
// 7.
void Text2PdfRun::WriteHead()
{
    errortrap::TraceFrame frame(kWindow, QStringLiteral("Sub WriteHead"), QStringLiteral("()"));
    Step(frame, 10, [&] {
        const QByteArray date = DateText(rt::WallNow());
        lngObjectCount = 1;
        SetObjectOffset(1, lngBytesWritten);
        lngInfoObject = 1;
        WritePDF(WholeNumber(lngInfoObject) + " 0 obj");
        WritePDF("<<");
        WritePDF("/Author (" + TextString(strAuthor) + ")");
        WritePDF("/CreationDate (" + date + ")");
        WritePDF("/Creator (" + TextString(strCreator) + ")");
        WritePDF("/Producer (" + TextString(strProducer) + ")");
        WritePDF("/Title (" + TextString(strTitle) + ")");
        WritePDF("/Subject (" + TextString(strSubject) + ")");
        WritePDF("/Keywords (" + TextString(strKeywords) + ")");
        WritePDF(">>");
        WritePDF("endobj");
    });

    Step(frame, 20, [&] {
        lngCatalogObject = 2;
        lngPagesObject = 3;
        lngEncodingObject = 5;
        lngResourcesObject = 6;
        lngObjectCount = 4;
        SetObjectOffset(lngObjectCount, lngBytesWritten);
        WritePDF(WholeNumber(lngObjectCount) + " 0 obj");
        WritePDF("<<");
        WritePDF("/Type /Font");
        WritePDF("/Subtype /Type1");
        WritePDF("/Name /F1");
        WritePDF("/Encoding " + WholeNumber(lngEncodingObject) + " 0 R");
        WritePDF("/BaseFont /" + strBaseFont);
        WritePDF(">>");
        WritePDF("endobj");
    });

    Step(frame, 30, [&] {
        lngObjectCount = 5;
        SetObjectOffset(lngObjectCount, lngBytesWritten);
        WritePDF(WholeNumber(lngObjectCount) + " 0 obj");
        WritePDF("<<");
        WritePDF("/Type /Encoding");
        WritePDF("/BaseEncoding /WinAnsiEncoding");
        WritePDF(">>");
        WritePDF("endobj");
    });

    Step(frame, 40, [&] {
        lngObjectCount = 6;
        SetObjectOffset(lngObjectCount, lngBytesWritten);
        WritePDF(WholeNumber(lngObjectCount) + " 0 obj");
        WritePDF("<<");
        // Refers to the font object by its fixed number, so it has to change along with the
        // numbering in step 20.
        WritePDF("  /Font << /F1 4 0 R >>");
        WritePDF("  /ProcSet [ /PDF /Text ]");
        WritePDF(">>");
        WritePDF("endobj");
    });
}

// Each page takes three object numbers in a row: the page, its content stream and the stream's
// length. The first page has 7, 8 and 9, the next starts at 10. Returns the position where the
// stream's data begins, which the caller must hand to endpage.
int64_t Text2PdfRun::StartPage()
{
    errortrap::TraceFrame frame(kWindow, QStringLiteral("Function StartPage"), QStringLiteral("()"));
    const int64_t n = lngObjectCount + 1;
    Step(frame, 10, [&] {
        lngObjectCount = n;
        SetObjectOffset(n, lngBytesWritten);
        ++lngPageCount;
        if (lngPageCount >= static_cast<int64_t>(lngPageObjects.size()))
            lngPageObjects.resize(static_cast<size_t>(lngPageCount) + 1, 0);
        lngPageObjects[static_cast<size_t>(lngPageCount)] = n;

        WritePDF(WholeNumber(n) + " 0 obj");
        WritePDF("<<");
        WritePDF("/Type /Page");
        WritePDF("/Parent " + WholeNumber(lngPagesObject) + " 0 R");
        WritePDF("/Resources " + WholeNumber(lngResourcesObject) + " 0 R");
        lngObjectCount = n + 1;
        WritePDF("/Contents " + WholeNumber(n + 1) + " 0 R");
        WritePDF("/Rotate " + WholeNumber(PageRotation(lngRotation)));
        WritePDF(">>");
        WritePDF("endobj");
    });

    int64_t streamStart = 0;
    Step(frame, 20, [&] {
        SetObjectOffset(n + 1, lngBytesWritten);
        WritePDF(WholeNumber(n + 1) + " 0 obj");
        WritePDF("<<");
        // The length isn't known until the page is full, so it is given as a reference to object n
        // + 2. endpage writes that object with the next free number, so no other object may be
        // numbered in between.
        WritePDF("/Length " + WholeNumber(n + 2) + " 0 R");
        WritePDF(">>");
        // Readers require a line feed after the keyword; the length counts from after it.
        Append("stream\r\n");
        streamStart = lngBytesWritten;
    });

    Step(frame, 30, [&] {
        WritePDF("BT");
        WritePDF("/F1 " + ShortestNumber(curFontSize) + " Tf");
        // Puts the text origin at the left margin, measured up from the bottom edge as PDF does:
        // 792 high with a top margin of 36 gives 756.
        WritePDF("1 0 0 1 " + WholeNumber(lngLeftMargin) + " " + WholeNumber(int64_t{lngPageHeight} - lngTopMargin) +
                 " Tm");
        WritePDF(ShortestNumber(curLeading) + " TL");
    });
    return streamStart;
}

// Must run while the page's text object is still open, that is before endpage writes ET. Tm sets
// an absolute position, so it doesn't matter how far down the text came.
void Text2PdfRun::WritePageFoot()
{
    WritePDF("1 0 0 1 " + ShortestNumber(dblPageNumberX) + " " + WholeNumber(lngPageNumberY) + " Tm");
    WritePDF("(" + WholeNumber(lngPageCount) + ") Tj");
    WritePDF("/F1 " + ShortestNumber(curFontSize) + " Tf");
}

void Text2PdfRun::endpage(int64_t streamstart)
{
    errortrap::TraceFrame frame(kWindow, QStringLiteral("Function endpage"),
                                [&] { return errortrap::TraceArgs().Value("streamstart", streamstart).Text(); });
    int64_t streamEnd = 0;
    Step(frame, 10, [&] {
        WritePDF("ET");
        // Taken after the ET line and before the endstream keyword, so the length covers just the
        // data between the two keywords.
        streamEnd = lngBytesWritten;
        WritePDF("endstream");
        WritePDF("endobj");
    });
    Step(frame, 20, [&] {
        const int64_t m = lngObjectCount + 1;
        lngObjectCount = m;
        SetObjectOffset(m, lngBytesWritten);
        WritePDF(WholeNumber(m) + " 0 obj");
        WritePDF(WholeNumber(streamEnd - streamstart));
        WritePDF("endobj");
    });
    lngLineOnPage = 0;
}

// Writes what could be known only now. Objects 2 and 3 come last in the file although their
// numbers are low; that is allowed because readers find objects by the offsets in the table.
void Text2PdfRun::EndPDF()
{
    errortrap::TraceFrame frame(kWindow, QStringLiteral("Sub EndPDF"), QStringLiteral("()"));
    Step(frame, 10, [&] {
        SetObjectOffset(lngCatalogObject, lngBytesWritten);
        WritePDF(WholeNumber(lngCatalogObject) + " 0 obj");
        WritePDF("<<");
        WritePDF("/Type /Catalog");
        WritePDF("/Pages " + WholeNumber(lngPagesObject) + " 0 R");
        WritePDF(">>");
        WritePDF("endobj");
    });

    Step(frame, 20, [&] {
        SetObjectOffset(lngPagesObject, lngBytesWritten);
        WritePDF(WholeNumber(lngPagesObject) + " 0 obj");
        WritePDF("<<");
        WritePDF("/Type /Pages");
        WritePDF("/Count " + WholeNumber(lngPageCount));
        // Set on the page tree, so the pages inherit it and don't carry a size of their own.
        WritePDF("/MediaBox [ 0 0 " + WholeNumber(lngPageWidth) + " " + WholeNumber(lngPageHeight) + " ]");
        QByteArray kids("/Kids [ ");
        kids.reserve(8 + lngPageCount * 12 + 1);
        for (int64_t p = 1; p <= lngPageCount; ++p)
            kids.append(WholeNumber(lngPageObjects[static_cast<size_t>(p)])).append(" 0 R ");
        kids += ']';
        WritePDF(kids);
        WritePDF(">>");
        WritePDF("endobj");
        WritePDF("");
    });

    int64_t xref = 0;
    Step(frame, 30, [&] {
        xref = lngBytesWritten;
        WritePDF("xref");
        // The count is one more than the last object number, because entry 0, the head of the free
        // list, is included.
        WritePDF("0 " + WholeNumber(lngObjectCount + 1));
        WritePDF("0000000000 65535 f ");
        for (int64_t object = 1; object <= lngObjectCount; ++object) {
            const int64_t offset = object < static_cast<int64_t>(lngObjectOffsets.size())
                                       ? lngObjectOffsets[static_cast<size_t>(object)]
                                       : 0;
            // Ten digits are all an entry has room for.
            if (offset < 0 || offset > 9999999999LL)
                rt::Raise(kOverflow);
            char entry[24];
            // The format gives 19 characters and WritePDF adds the carriage return, which makes
            // the 20 bytes the PDF format demands of an entry. Changing the blank at the end would
            // put readers off by a byte per entry.
            const int n = std::snprintf(entry, sizeof entry, "%010lld 00000 n ", static_cast<long long>(offset));
            WritePDF(QByteArrayView(entry, n));
        }
    });

    Step(frame, 40, [&] {
        WritePDF("trailer");
        WritePDF("<<");
        WritePDF("/Size " + WholeNumber(lngObjectCount + 1));
        WritePDF("/Root " + WholeNumber(lngCatalogObject) + " 0 R");
        WritePDF("/Info " + WholeNumber(lngInfoObject) + " 0 R");
        WritePDF(">>");
        WritePDF("startxref");
        WritePDF(WholeNumber(xref));
        // The forced flush sends out the rest of the buffer; for a document smaller than the flush
        // limit it is also what first opens the file.
        WritePDF("%%EOF", true);
    });
}

// Goes from left to right and doesn't look again at what it inserted, so a replacement may contain
// the searched text, as the doubled backslash does. An empty search text would be found everywhere
// without moving on, so it returns at once.
QByteArray Text2PdfRun::ReplaceAll(QByteArray text, QByteArrayView find, QByteArrayView replacement)
{
    if (find.isEmpty())
        return text;
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(find, from); at >= 0; at = text.indexOf(find, from)) {
        out.append(QByteArrayView(text).sliced(from, at - from)).append(replacement);
        from = at + find.size();
    }
    if (from == 0)
        return text;
    out.append(QByteArrayView(text).sliced(from));
    return out;
}

QByteArray Text2PdfRun::Escape(QByteArray text)
{
    if (!NeedsEscape(text))
        return text;
    // Backslashes go first; done later, they would double the ones added for the brackets. "(a\"
    // becomes "\(a\\".
    text = ReplaceAll(std::move(text), "\\", "\\\\");
    text = ReplaceAll(std::move(text), "(", "\\(");
    return ReplaceAll(std::move(text), ")", "\\)");
}

// One character outside PDFDocEncoding turns the whole text into UTF-16, high byte first, after
// the mark FE FF. A lone U+03A9 gives FE FF 03 A9, while U+00E9 stays the single byte E9.
QByteArray Text2PdfRun::TextString(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    bool pdfDoc = true;
    for (const QChar c : text) {
        const uint8_t code = PdfDocCode(c.unicode());
        if (code == 0) {
            pdfDoc = false;
            break;
        }
        bytes += static_cast<char>(code);
    }
    // Text that began with the byte-order mark's two bytes would be read as UTF-16.
    if (!pdfDoc || bytes.startsWith("\xFE\xFF")) {
        bytes = QByteArray("\xFE\xFF", 2);
        for (const QChar c : text) {
            bytes += static_cast<char>(c.unicode() >> 8);
            bytes += static_cast<char>(c.unicode() & 0xFF);
        }
    }
    // Escaping comes last and works on bytes, because a half of a UTF-16 unit can look like a
    // bracket: U+0128 ends in 28, the code of "(".
    return EscapeStringBytes(bytes);
}

QString Text2PdfRun::CompanyLine() { return QStringLiteral("VORDA School Administration Suite - Skarnel"); }

// ---- the text flow

qint64 Text2PdfRun::OpenInput(const QString& path)
{
    // The QFile is reused between runs, and its name may be changed only while it is closed.
    inFile_.close();
    inFile_.setFileName(path);
    // Unbuffered: each piece goes from the file straight into the run's buffer.
    if (!inFile_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        RaiseWith(inFile_.exists() ? kPathFileAccess : kFileNotFound, inFile_.errorString());
    return inFile_.size();
}

qint64 Text2PdfRun::ReadInput(char* data, qint64 size)
{
    const qint64 got = inFile_.read(data, size);
    if (got < 0)
        RaiseWith(kDeviceIO, inFile_.errorString());
    return got;
}

// One read may return less than was asked for, so this goes on until the size is reached or the
// file ends. A short result therefore means the end of the input.
qint64 Text2PdfRun::ReadFully(char* data, qint64 size)
{
    qint64 have = 0;
    while (have < size) {
        const qint64 got = ReadInput(data + have, size - have);
        if (got <= 0)
            break;
        have += got;
    }
    return have;
}

void Text2PdfRun::Progress()
{
    if (!progress_)
        return;
    progress_->SetInfo(QStringLiteral("Lines written: ") + QString::number(lngLinesRead));
    progress_->LetEventsRun();
}

// The number belongs to the page being closed, so the foot goes out before StartPage raises the
// page count. streamStart then refers to the new page.
void Text2PdfRun::NewPage(int64_t& streamStart)
{
    WritePageFoot();
    endpage(streamStart);
    streamStart = StartPage();
}

void Text2PdfRun::WritePages()
{
    lngLinesRead = 0;
    booSkipBlankLines = true;
    // Closes the input on every way out, including an error thrown from a page.
    struct Closer {
        QFile& file;
        ~Closer() { file.close(); }
    } closer{inFile_};
    const qint64 size = OpenInput(strInputFile);

    // One buffer for the whole run: a piece, and room before it for the line that the last
    // piece left unfinished. A longer line makes it grow; the document never does.
    const qsizetype piece = std::max<qsizetype>(1, pieceBytes);
    constexpr qsizetype kLineRoom = 64 * 1024;
    QByteArray buffer(std::max(piece, util::kCipherHeadLength) + kLineRoom, Qt::Uninitialized);

    // Unscrambled in memory, a piece at a time at its place in the text: no plain copy of a
    // local copy ever reaches the disk.
    qsizetype have =
        qsizetype(ReadFully(buffer.data(), std::min<qint64>(size, qint64(util::kCipherHeadLength))));
    const std::optional<util::PieceUnscrambler> cipher =
        util::PieceUnscrambler::FromHead(QByteArrayView(buffer.constData(), have), size);
    if (cipher) {
        // The header isn't part of the text. What was read beyond it moves to the front and is
        // unscrambled as position 0; without a cipher the bytes read so far are already text and
        // stay where they are.
        const qsizetype header = std::min(have, cipher->HeaderLength());
        have -= header;
        std::memmove(buffer.data(), buffer.constData() + header, size_t(have));
        cipher->Apply(buffer.data(), have, 0);
    }
    // Position in the text without the header. Apply needs it for each later piece, so it must
    // grow by exactly the bytes read.
    qint64 textRead = have;

    int64_t streamStart = StartPage();
    // -1 means that no line was taken yet. TakeLine counts up before it writes, so the first line
    // has index 0, and a form feed at the very start can be told apart.
    lngLineOnPage = -1;

    bool atEnd = false;
    for (;;) {
        const char* p = buffer.constData();
        const char* const end = p + have;
        while (p < end) {
            // The line ends at the first CR or LF, found with two library scans rather than a
            // byte loop, which was the conversion's largest cost of its own.
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* limit = lf ? lf : end;
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(limit - p)));
            const char* e = cr ? cr : limit;
            // A line is whole once its end is in, and a CR once the byte after it is.
            if (!atEnd && (e == end || (*e == '\r' && e + 1 == end)))
                break;
            TakeInputLine(QByteArrayView(p, e - p), streamStart);
            if (e < end)
                e += (*e == '\r' && e + 1 < end && e[1] == '\n') ? 2 : 1;
            p = e;
        }
        if (atEnd)
            break;
        // The unfinished line moves to the front and the next piece comes after it.
        have = end - p;
        if (have > 0 && p != buffer.constData())
            std::memmove(buffer.data(), p, size_t(have));
        // Without free room the next read would ask for 0 bytes, and its result of 0 would be
        // taken for the end of the file. p and end are stale after the resize and are set again at
        // the top of the loop.
        if (have == buffer.size())
            buffer.resize(buffer.size() * 2);
        const qint64 got = ReadInput(buffer.data() + have, std::min<qint64>(piece, buffer.size() - have));
        if (got <= 0) {
            // One more pass takes a last line that has no line end.
            atEnd = true;
            continue;
        }
        if (cipher)
            cipher->Apply(buffer.data() + have, qsizetype(got), textRead);
        textRead += got;
        have += qsizetype(got);
    }

    // The last page is still open here. An input without text also gets this far, so it gives one
    // page with just its number.
    WritePageFoot();
    endpage(streamStart);
}

void Text2PdfRun::TakeInputLine(QByteArrayView line, int64_t& streamStart)
{
    // A form feed starts a new page and the text after it stays (page headings).
    qsizetype ff = line.indexOf('\f');
    if (ff < 0) {
        TakeLine(line, streamStart);
        return;
    }
    const QByteArrayView before = line.first(ff);
    if (!IsBlankLine(before))
        TakeLine(before, streamStart);
    while (ff >= 0) {
        TakeLine("\f", streamStart);
        const qsizetype next = line.indexOf('\f', ff + 1);
        const QByteArrayView after = line.sliced(ff + 1, (next < 0 ? line.size() : next) - ff - 1);
        if (!IsBlankLine(after))
            TakeLine(after, streamStart);
        ff = next;
    }
}

void Text2PdfRun::TakeLine(QByteArrayView line, int64_t& streamStart)
{
    const bool formFeed = line.size() == 1 && line[0] == '\f';
    const bool blank = !formFeed && IsBlankLine(line);
    // Leaves before anything is counted. A form feed ahead of the first line would make an empty
    // first page, and blank lines at the top of a page are dropped while booSkipBlankLines is set.
    if ((formFeed && lngLineOnPage == -1) || (blank && booSkipBlankLines))
        return;
    ++lngLineOnPage;
    ++lngLinesRead;
    if (lngLinesRead % 1000 == 0)
        Progress();
    // Indexes run from 0, so with 60 lines to a page the line that reaches 60 opens the next one.
    // endpage sets the index back to 0, which is then this line's own.
    if (formFeed || lngLineOnPage >= lngFlowLinesPerPage) {
        NewPage(streamStart);
        if (formFeed) {
            // The form feed itself shows nothing; it only makes the blank lines that follow it
            // drop out.
            booSkipBlankLines = true;
            return;
        }
        if (blank)
            booSkipBlankLines = true;
    } else {
        booSkipBlankLines = false;
    }
    WriteLine(line, streamStart);
}

void Text2PdfRun::WriteLine(QByteArrayView line, int64_t& streamStart)
{
    // shown and escaped own the bytes that line points to once it has been changed, so both must
    // live until the last piece is written.
    QByteArray shown;
    // The unsigned cast keeps bytes from 128 up out of the test; as negative chars they would
    // count as control characters.
    if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        shown = rt::FixedPitchLine(line);
        line = shown;
    }
    line = WithoutTrailingSpaces(line);
    QByteArray escaped;
    if (NeedsEscape(line)) {
        escaped = Escape(line.toByteArray());
        line = escaped;
    }
    // The limit is compared with the escaped text, so the added backslashes use up places too and
    // a line with many brackets breaks earlier.
    const qsizetype n = lngFlowCharsPerLine;
    if (line.size() <= n) {
        WriteTextLine(line);
        return;
    }
    while (line.size() > n) {
        qsizetype cut = 0;
        // Looks backwards from the limit for a character to break after, but no further than half
        // the line. With n = 10, "abcdef ghijkl" is cut after the blank at 7 and leaves "ghijkl".
        // If nothing is found, the line is cut at n, or one earlier to keep an escape pair
        // together.
        for (qsizetype i = n; i >= n / 2 && i >= 1; --i)
            if (kBreakCharacters[static_cast<unsigned char>(line[i - 1])]) {
                cut = i;
                break;
            }
        if (cut == 0)
            cut = EndsInsideEscapePair(line, n) ? n - 1 : n;
        WriteTextLine(line.first(cut));
        ++lngLineOnPage;
        if (lngLineOnPage >= lngFlowLinesPerPage) {
            // A long line may run over several pages; streamStart is passed by reference so that
            // the caller closes the page that is open in the end.
            NewPage(streamStart);
            booSkipBlankLines = true;
        }
        line = line.sliced(cut);
    }
    ++lngLineOnPage;
    WriteTextLine(line);
}

}  // namespace pdf

#pragma once
// Pages of fixed-pitch text written straight into a PDF file, for documents that are
// nothing but rows of text in one fixed-pitch face: the standard Courier font with the
// Windows-1252 (WinAnsi) encoding, so every byte of a row is one character that readers
// can extract, one text object per page, each page's content compressed with zlib and
// written out as soon as the page ends. Positions are points from the paper's top left
// corner.
//
// The file is written beside its name and put in place only when whole.

#include "platform/runtime/Paths.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

namespace printing {

class TextPdfWriter {
public:
    TextPdfWriter();
    ~TextPdfWriter();
    TextPdfWriter(const TextPdfWriter&) = delete;
    TextPdfWriter& operator=(const TextPdfWriter&) = delete;

    // Opens the file and starts the first page; every page has this paper size (points).
    // False when the file cannot be written.
    bool Begin(const QString& path, double width, double height, QByteArrayView title);
    // The size of the rows that follow and the distance from one baseline to the next.
    void SetFont(double points, double leading);
    // One row whose bytes are Windows-1252 characters, its baseline starting at (x, y).
    // Blanks at its end put nothing on paper and are left out.
    void Row(QByteArrayView text, double x, double y);
    // Ends the page (even an empty one) and starts the next.
    void NewPage();
    // Ends the last page and the document and puts the file in place. False when something
    // could not be written; the old file, if any, stays.
    bool End();
    // Drops the document; the old file, if any, stays.
    void Discard();

    // The row's Windows-1252 bytes, when every character is one that Courier prints in that
    // encoding (no control characters, none outside the code page); else false.
    static bool ToWinAnsi(QStringView row, QByteArray& bytes);

private:
    void Out(QByteArrayView bytes);
    void StartObject(int64_t number);
    void StartPage();
    void EndPage();
    bool Flush();
    void Number(QByteArray& to, double value);

    std::unique_ptr<rt::SaveFile> file_;
    struct Deflater;
    std::unique_ptr<Deflater> deflater_;
    QByteArray out_;
    QByteArray content_;
    QByteArray packed_;
    int64_t written_ = 0;
    bool failed_ = false;
    std::vector<int64_t> offsets_;
    std::vector<int64_t> pages_;
    QByteArray mediaBox_;
    double fontSize_ = 10;
    double leading_ = 12;
    // What the page's text state holds; a size of 0 means none set yet.
    double pageFont_ = 0;
    double pageLeading_ = 0;
    double lastX_ = 0;
    double lastY_ = 0;
    bool pageHasRow_ = false;
};

}  // namespace printing

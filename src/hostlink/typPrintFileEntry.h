#pragma once
// One report file of the host spooler as the report-file index lists it: 160 bytes in the
// host's own layout, kept exactly as received (Windows-1252 bytes, never decoded, never
// trimmed). The same record is read by the browser, the file commands, routing and output.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace hostlink {

class typPrintFileEntry {
public:
    static constexpr qsizetype kSize = 160;

    // A new record: 160 bytes of code 0.
    typPrintFileEntry();

    // A record from one slice of an index reply of record width `width`. The slice,
    // blank-padded to the width, fills the first min(width, 160) bytes; bytes beyond the
    // width keep code 0, and a width over 160 keeps only the first 160.
    // TryFromSlice refuses a width of 0 or less and an empty slice (no record); FromSlice
    // gives a new record for them.
    static std::optional<typPrintFileEntry> TryFromSlice(QByteArrayView slice, qint64 width);
    static typPrintFileEntry FromSlice(QByteArrayView slice, qint64 width);

    const QByteArray& Bytes() const { return bytes_; }

    // Each field's exact bytes; offsets count from 0.
    QByteArray FileNum() const { return Field(0, 6); }
    QByteArray User() const { return Field(6, 8); }
    QByteArray Account() const { return Field(14, 8); }
    QByteArray Group() const { return Field(22, 8); }
    QByteArray Extra30() const { return Field(30, 2); }
    QByteArray Extra32() const { return Field(32, 2); }
    QByteArray Extra34() const { return Field(34, 2); }
    QByteArray Extra36() const { return Field(36, 2); }
    QByteArray JobNum() const { return Field(38, 6); }
    QByteArray Program() const { return Field(44, 6); }
    QByteArray ProgramTitle() const { return Field(50, 50); }
    QByteArray ReportTitle() const { return Field(100, 30); }
    QByteArray BeginNum() const { return Field(130, 2); }   // big-endian binary
    QByteArray EndNum() const { return Field(132, 2); }     // big-endian binary
    QByteArray LineCount() const { return Field(134, 4); }  // big-endian binary
    QByteArray Printed() const { return Field(138, 1); }
    QByteArray Ready() const { return Field(139, 1); }
    QByteArray HostValue() const { return Field(140, 2); }  // big-endian binary
    QByteArray PdfFlag() const { return Field(142, 1); }
    QByteArray PFileMissing() const { return Field(143, 1); }
    QByteArray FileDate() const { return Field(144, 8); }  // YYYYMMDD
    QByteArray FileTime() const { return Field(152, 8); }  // hh:mm:ss

    // The fields the index sort reads, as views of the record's own bytes (no copies).
    QByteArrayView FileNumView() const { return View(0, 6); }
    QByteArrayView UserView() const { return View(6, 8); }
    QByteArrayView JobNumView() const { return View(38, 6); }
    QByteArrayView FileDateView() const { return View(144, 8); }
    QByteArrayView FileTimeView() const { return View(152, 8); }

    // Each writes exactly the field's width: a longer value is cut, a shorter one
    // filled with blanks.
    void SetFileNum(QByteArrayView value) { SetField(0, 6, value); }
    void SetUser(QByteArrayView value) { SetField(6, 8, value); }
    void SetAccount(QByteArrayView value) { SetField(14, 8, value); }
    void SetGroup(QByteArrayView value) { SetField(22, 8, value); }
    void SetExtra30(QByteArrayView value) { SetField(30, 2, value); }
    void SetExtra32(QByteArrayView value) { SetField(32, 2, value); }
    void SetExtra34(QByteArrayView value) { SetField(34, 2, value); }
    void SetExtra36(QByteArrayView value) { SetField(36, 2, value); }
    void SetJobNum(QByteArrayView value) { SetField(38, 6, value); }
    void SetProgram(QByteArrayView value) { SetField(44, 6, value); }
    void SetProgramTitle(QByteArrayView value) { SetField(50, 50, value); }
    void SetReportTitle(QByteArrayView value) { SetField(100, 30, value); }
    void SetBeginNum(QByteArrayView value) { SetField(130, 2, value); }
    void SetEndNum(QByteArrayView value) { SetField(132, 2, value); }
    void SetLineCount(QByteArrayView value) { SetField(134, 4, value); }
    void SetPrinted(QByteArrayView value) { SetField(138, 1, value); }
    void SetReady(QByteArrayView value) { SetField(139, 1, value); }
    void SetHostValue(QByteArrayView value) { SetField(140, 2, value); }
    void SetPdfFlag(QByteArrayView value) { SetField(142, 1, value); }
    void SetPFileMissing(QByteArrayView value) { SetField(143, 1, value); }
    void SetFileDate(QByteArrayView value) { SetField(144, 8, value); }
    void SetFileTime(QByteArrayView value) { SetField(152, 8, value); }

    // The binary fields as signed integers, most significant byte first.
    int32_t BeginNumValue() const;
    int32_t EndNumValue() const;
    int32_t LineCountValue() const;
    int32_t HostValueValue() const;

    // JobNum as received becomes its first character and the numeric value of its
    // characters 2-6 in five digits: "J123  " gives "J00123", "JABC  " gives "J00000".
    void RewriteJobNum();

    friend bool operator==(const typPrintFileEntry&, const typPrintFileEntry&) = default;

private:
    QByteArray Field(qsizetype offset, qsizetype width) const { return bytes_.mid(offset, width); }
    QByteArrayView View(qsizetype offset, qsizetype width) const { return QByteArrayView(bytes_).sliced(offset, width); }
    void SetField(qsizetype offset, qsizetype width, QByteArrayView value);

    QByteArray bytes_;
};

}  // namespace hostlink

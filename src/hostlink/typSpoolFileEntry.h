#pragma once
// One spool file of a host job ($STDLIST or an "OUT" file) as the job listing gives it:
// 167 bytes of fixed-width text fields in the daemon's layout, kept as bytes
// (Windows-1252, never decoded).

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QtGlobal>

namespace hostlink {

class typSpoolFileEntry {
public:
    static constexpr qsizetype kSize = 167;

    // A fresh entry: 167 blanks.
    typSpoolFileEntry();

    // An entry from one slice of a job-listing reply of record width `width`: the first
    // `width` bytes of the slice (at most 167), then blanks. A short or empty slice, or a
    // width of 0 or less, leaves blanks.
    static typSpoolFileEntry FromSlice(QByteArrayView slice, qint64 width);

    const QByteArray& Bytes() const { return bytes_; }

    // Each field's exact bytes; offsets count from 0.
    QByteArray Extra0() const { return Field(0, 1); }
    QByteArray SpoolFileId() const { return Field(1, 8); }
    QByteArray Extra9() const { return Field(9, 1); }
    QByteArray JobNumber() const { return Field(10, 10); }
    QByteArray FileDesc() const { return Field(20, 10); }
    QByteArray Priority() const { return Field(30, 2); }
    QByteArray Copies() const { return Field(32, 7); }
    QByteArray Extra39() const { return Field(39, 1); }
    QByteArray Device() const { return Field(40, 9); }
    QByteArray State() const { return Field(49, 7); }
    QByteArray Extra56() const { return Field(56, 6); }
    QByteArray Owner() const { return Field(62, 18); }
    QByteArray Extra80() const { return Field(80, 10); }
    QByteArray Lines() const { return Field(90, 10); }
    QByteArray SpoolDate() const { return Field(100, 8); }  // yyyyMMdd
    QByteArray SpoolTime() const { return Field(108, 8); }  // hh:mm:ss
    QByteArray Extra116() const { return Field(116, 18); }
    QByteArray JobName() const { return Field(134, 8); }
    QByteArray Records() const { return Field(142, 7); }
    QByteArray Pages() const { return Field(149, 5); }
    QByteArray ListDate() const { return Field(154, 8); }  // MM/dd/yy
    QByteArray ListTime() const { return Field(162, 5); }  // hh:mm

    // Each writes exactly the field's width: a longer value is cut, a shorter one
    // filled with blanks.
    void SetExtra0(QByteArrayView value) { SetField(0, 1, value); }
    void SetSpoolFileId(QByteArrayView value) { SetField(1, 8, value); }
    void SetExtra9(QByteArrayView value) { SetField(9, 1, value); }
    void SetJobNumber(QByteArrayView value) { SetField(10, 10, value); }
    void SetFileDesc(QByteArrayView value) { SetField(20, 10, value); }
    void SetPriority(QByteArrayView value) { SetField(30, 2, value); }
    void SetCopies(QByteArrayView value) { SetField(32, 7, value); }
    void SetExtra39(QByteArrayView value) { SetField(39, 1, value); }
    void SetDevice(QByteArrayView value) { SetField(40, 9, value); }
    void SetState(QByteArrayView value) { SetField(49, 7, value); }
    void SetExtra56(QByteArrayView value) { SetField(56, 6, value); }
    void SetOwner(QByteArrayView value) { SetField(62, 18, value); }
    void SetExtra80(QByteArrayView value) { SetField(80, 10, value); }
    void SetLines(QByteArrayView value) { SetField(90, 10, value); }
    void SetSpoolDate(QByteArrayView value) { SetField(100, 8, value); }
    void SetSpoolTime(QByteArrayView value) { SetField(108, 8, value); }
    void SetExtra116(QByteArrayView value) { SetField(116, 18, value); }
    void SetJobName(QByteArrayView value) { SetField(134, 8, value); }
    void SetRecords(QByteArrayView value) { SetField(142, 7, value); }
    void SetPages(QByteArrayView value) { SetField(149, 5, value); }
    void SetListDate(QByteArrayView value) { SetField(154, 8, value); }
    void SetListTime(QByteArrayView value) { SetField(162, 5, value); }

    // JobNumber as received becomes its first character and five digits, in two passes:
    // the trimmed text cut or blank-filled to six characters, then its first character
    // and the numeric value of the rest. "J123" gives "J00123", "J1234567" "J12345",
    // "123" "100023" and a blank field " 00000" (each blank-filled to 10).
    void NormaliseJobNumber();

    // A listing without a date (ListDate and ListTime blank) takes `today` at 23:59:01, so
    // it sorts before today's earlier listings: ListDate "MM/dd/yy" (always "/", whatever
    // the locale), SpoolDate yyyyMMdd, SpoolTime "23:59:01", ListTime "23:59". Returns
    // whether it stamped; an invalid `today` (or one outside the years 100 to 9999)
    // stamps nothing.
    bool StampIfUndated(const QDate& today);

    // Whether the listing belongs to `user`: the Owner field's user part (up to its first
    // "." or blank) equals `user` right-trimmed, case ignored. A blank `user` owns nothing.
    bool OwnerIs(QByteArrayView user) const;

    friend bool operator==(const typSpoolFileEntry&, const typSpoolFileEntry&) = default;

private:
    QByteArray Field(qsizetype offset, qsizetype width) const { return bytes_.mid(offset, width); }
    void SetField(qsizetype offset, qsizetype width, QByteArrayView value);

    QByteArray bytes_;
};

}  // namespace hostlink

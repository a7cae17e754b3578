#pragma once
// The route record: 205 bytes in 14 fixed-width fields, sent to the host as the first 205
// characters of the route request's message. Every setter puts its value left-aligned into
// the field, blank-padded and cut to the field's width.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace hostfiles {

class typRouteRec {
public:
    static constexpr qsizetype kSize = 205;

    // 205 blanks.
    typRouteRec() : bytes_(kSize, ' ') {}
    // The record before any route: blanks, with "0000" in fields 12 to 14.
    static typRouteRec Initial()
    {
        typRouteRec r;
        r.SetHostValue("0000");
        r.SetBeginNum("0000");
        r.SetEndNum("0000");
        return r;
    }

    const QByteArray& Bytes() const { return bytes_; }

    QByteArray Designator() const { return bytes_.mid(0, 30); }
    QByteArray Printer() const { return bytes_.mid(30, 30); }
    QByteArray FormatFile() const { return bytes_.mid(60, 30); }
    QByteArray SpecialForms() const { return bytes_.mid(90, 50); }
    QByteArray EnvironmentFile() const { return bytes_.mid(140, 30); }
    QByteArray Copies() const { return bytes_.mid(170, 2); }
    QByteArray OutputPriority() const { return bytes_.mid(172, 2); }
    QByteArray DeleteFlag() const { return bytes_.mid(174, 1); }
    QByteArray FromPage() const { return bytes_.mid(175, 6); }
    QByteArray ToPage() const { return bytes_.mid(181, 6); }
    QByteArray OutputRecordSize() const { return bytes_.mid(187, 6); }
    QByteArray HostValue() const { return bytes_.mid(193, 4); }
    QByteArray BeginNum() const { return bytes_.mid(197, 4); }
    QByteArray EndNum() const { return bytes_.mid(201, 4); }

    void SetDesignator(QByteArrayView v) { Set(0, 30, v); }
    void SetPrinter(QByteArrayView v) { Set(30, 30, v); }
    void SetFormatFile(QByteArrayView v) { Set(60, 30, v); }
    void SetSpecialForms(QByteArrayView v) { Set(90, 50, v); }
    void SetEnvironmentFile(QByteArrayView v) { Set(140, 30, v); }
    void SetCopies(QByteArrayView v) { Set(170, 2, v); }
    void SetOutputPriority(QByteArrayView v) { Set(172, 2, v); }
    void SetDeleteFlag(QByteArrayView v) { Set(174, 1, v); }
    void SetFromPage(QByteArrayView v) { Set(175, 6, v); }
    void SetToPage(QByteArrayView v) { Set(181, 6, v); }
    void SetOutputRecordSize(QByteArrayView v) { Set(187, 6, v); }
    void SetHostValue(QByteArrayView v) { Set(193, 4, v); }
    void SetBeginNum(QByteArrayView v) { Set(197, 4, v); }
    void SetEndNum(QByteArrayView v) { Set(201, 4, v); }

    // The designator is blank (the route dialog's cancel blanks it).
    bool DesignatorBlank() const;

    friend bool operator==(const typRouteRec&, const typRouteRec&) = default;

private:
    void Set(qsizetype offset, qsizetype width, QByteArrayView value);
    QByteArray bytes_;
};

// The signed-on user's name for the route message: every byte that is not a digit, an
// ASCII letter or a blank becomes a blank, by code (not by locale); the length stays.
QByteArray CleanRouteUserName(const QByteArray& name);

// The route message: the record's 205 bytes (through the transfer buffer gGenericCopy) and
// the cleaned user name at its own length.
QByteArray RouteMessage(const typRouteRec& record, const QByteArray& userName);

// Copies the 205 bytes of gRouteRec over the first 205 bytes of gGenericCopy.
void MoveGenericToRouteRequest();

}  // namespace hostfiles

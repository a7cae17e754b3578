/*
 * Writes text and rules on either a picture in memory or a printer through one set of calls.
 * BetterPrintObject turns positions counted from the paper's edge into device positions by taking
 * off the margin offsets, which LS_CalcMargins works out anew for a new device or scale mode. Both
 * devices hold their position in twips; PictureDevice paints at once, while PrinterDevice collects
 * the text of a line and sends it when text comes at another height, the line ends, or a rule,
 * font or page change follows. A device must be set before drawing, since Dev raises error 91
 * without one.
 */
#include "printing/BetterPrintObject.h"

#include "errortrap/TraceFrame.h"
#include "platform/runtime/RuntimeError.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace printing {

namespace {

const QString kClass = QStringLiteral("BetterPrintObject");

constexpr double kPixelTwips = 15;

// Runs one traced operation; errors go to the error trap like any procedure's.
template <class Body>
void Traced(const char* procedure, Body&& body)
{
    errortrap::TraceFrame frame(kClass, QString::fromLatin1(procedure), QStringLiteral("()"));
    frame.Do(1, std::forward<Body>(body));
}

// The same with the operation's arguments, made only when a trace or a report reads them.
template <class Args, class Body>
void Traced(const char* procedure, Args&& args, Body&& body)
{
    errortrap::TraceFrame frame(kClass, QString::fromLatin1(procedure), std::forward<Args>(args));
    frame.Do(1, std::forward<Body>(body));
}

QString ColourText(QRgb value)
{
    // The colour as the old long value: red in the low byte.
    const long long bgr = qRed(value) | qGreen(value) << 8 | qBlue(value) << 16;
    return errortrap::TraceArgs().Value("Value", bgr).Text();
}

// Leading and trailing blanks off; other white space stays text.
QString TrimBlanks(const QString& s)
{
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && s[start] == QLatin1Char(' '))
        ++start;
    while (end > start && s[end - 1] == QLatin1Char(' '))
        --end;
    return s.mid(start, end - start);
}

}  // namespace

// Twips in one unit of a scale mode: in mode 6 a length of 25.4 makes 1440 twips, one inch. A mode
// without a case counts as twips.
double TwipsPerUnit(int16_t scaleMode)
{
    switch (scaleMode) {
    case 2: return 20;
    case 3: return kPixelTwips;
    case 5: return 1440;
    case 6: return 1440 / 25.4;
    case 7: return 1440 / 2.54;
    default: return 1;
    }
}

// ---- PictureDevice -------------------------------------------------------------------

PictureDevice::PictureDevice(int widthPixels, int heightPixels)
    : image_(widthPixels > 0 ? widthPixels : 1, heightPixels > 0 ? heightPixels : 1, QImage::Format_RGB32),
      font_(QStringLiteral("Courier New"), 10)
{
    image_.fill(back_);
}

// Pixels go to twips and then to the current unit: 600 pixels are 9000 twips, in mode 6 about
// 158.75 units.
double PictureDevice::ScaleWidth() const { return image_.width() * kPixelTwips / unit_; }
double PictureDevice::ScaleHeight() const { return image_.height() * kPixelTwips / unit_; }

double PictureDevice::TextWidth(const QString& text) const
{
    const QFontMetricsF metrics(font_, &image_);
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest * kPixelTwips / unit_;
}

double PictureDevice::TextHeight(const QString& text) const
{
    const QFontMetricsF metrics(font_, &image_);
    // Empty text still counts as one line; NewLine and NewPage rely on this for the height of a
    // line.
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    return lines * metrics.height() * kPixelTwips / unit_;
}

void PictureDevice::Cls()
{
    image_.fill(back_);
    x_ = 0;
    y_ = 0;
}

void PictureDevice::Print(const QString& text, bool endLine)
{
    const QFontMetricsF metrics(font_, &image_);
    if (!text.isEmpty()) {
        QPainter painter(&image_);
        painter.setFont(font_);
        painter.setPen(QColor(fore_));
        // y_ is the top of the line but drawText wants the baseline, so the ascent is added.
        painter.drawText(QPointF(x_ / kPixelTwips, y_ / kPixelTwips + metrics.ascent()), text);
    }
    if (endLine) {
        x_ = 0;
        y_ += metrics.height() * kPixelTwips;
    } else {
        x_ += metrics.horizontalAdvance(text) * kPixelTwips;
    }
}

void PictureDevice::Line(double x1, double y1, double x2, double y2, QRgb color, bool box, bool filled)
{
    QPainter painter(&image_);
    painter.setPen(QColor(color));
    const QPointF a(x1 * unit_ / kPixelTwips, y1 * unit_ / kPixelTwips);
    const QPointF b(x2 * unit_ / kPixelTwips, y2 * unit_ / kPixelTwips);
    if (!box) {
        painter.drawLine(a, b);
    } else if (filled || fillStyle_ == 0) {
        // At least one pixel high, so a thin bar still shows.
        QRectF r = QRectF(a, b).normalized();
        // LineX draws bars 0.25 units high: in mode 6 that is 0.25 * 56.69 / 15, about 0.94 pixel,
        // which is raised to 1.
        if (r.height() < 1)
            r.setHeight(1);
        if (r.width() < 1)
            r.setWidth(1);
        painter.fillRect(r, QColor(color));
    } else {
        painter.drawRect(QRectF(a, b).normalized());
    }
}

// ---- PrinterDevice -------------------------------------------------------------------

PrinterDevice::PrinterDevice(Printer& printer) : printer_(printer) {}

double PrinterDevice::ScaleWidth() const { return printer_.ScaleWidth() / unit_; }
double PrinterDevice::ScaleHeight() const { return printer_.ScaleHeight() / unit_; }
double PrinterDevice::TextWidth(const QString& text) const { return printer_.TextWidth(text) / unit_; }
double PrinterDevice::TextHeight(const QString& text) const { return printer_.TextHeight(text) / unit_; }
double PrinterDevice::TwipsPerPixelX() const { return printer_.TwipsPerPixelX(); }
double PrinterDevice::TwipsPerPixelY() const { return printer_.TwipsPerPixelY(); }
double PrinterDevice::PhysicalOffsetX() const { return printer_.PhysicalOffsetX(); }
double PrinterDevice::PhysicalOffsetY() const { return printer_.PhysicalOffsetY(); }

QFont PrinterDevice::Font() const
{
    QFont font(printer_.FontName());
    font.setPointSizeF(printer_.FontSize());
    return font;
}

void PrinterDevice::SetFont(const QFont& font)
{
    // The collected text must go out in the font it was measured with.
    Flush();
    printer_.SetFontName(font.family());
    if (font.pointSizeF() > 0)
        printer_.SetFontSize(font.pointSizeF());
}

// Only moves the position. A line being collected is sent when text arrives at another height, so
// moving away and back to exactly the same height leaves it whole.
void PrinterDevice::SetCurrentY(double y) { y_ = y * unit_; }

void PrinterDevice::Flush()
{
    if (!pending_)
        return;
    pending_ = false;
    printer_.SetCurrentY(lineTop_);
    printer_.Print({line_});
    line_.clear();
}

// Builds one string for the whole line, since horizontal places are made of blanks and not by
// moving the printer's position.
void PrinterDevice::Print(const QString& text, bool endLine)
{
    if (!text.isEmpty()) {
        // Text on another line sends the collected one first.
        if (pending_ && y_ != lineTop_)
            Flush();
        if (!pending_) {
            pending_ = true;
            lineTop_ = y_;
            line_.clear();
        }
        // Blanks up to the text's place; text left of the line's end follows it.
        const double blank = printer_.TextWidth(QStringLiteral(" "));
        const double have = printer_.TextWidth(line_);
        if (blank > 0 && x_ > have) {
            // With blanks of 120 twips, a line ending at 240 and text wanted at 1000, (1000 - 240)
            // / 120 is 6.33, so 6 blanks are added and the text starts at 960. The cap of 10000
            // bounds the string for a far-off place.
            const double n = std::round((x_ - have) / blank);
            line_ += QString(n > 10000 ? 10000 : qsizetype(n), QLatin1Char(' '));
        }
        line_ += text;
        // Taken from the real line, not from the place asked for, because rounding to whole blanks
        // shifts the text; the next piece continues from here.
        x_ = printer_.TextWidth(line_);
    }
    if (endLine) {
        const double top = pending_ ? lineTop_ : y_;
        Flush();
        x_ = 0;
        y_ = top + printer_.TextHeight(QString());
    }
}

void PrinterDevice::Line(double x1, double y1, double x2, double y2, QRgb color, bool box, bool filled)
{
    (void)box, (void)filled;
    Flush();
    // The rule is a one-pixel picture of the colour stretched over the rectangle. box and filled
    // therefore make no difference, and a slanting line would come out as a solid block.
    QImage ink(1, 1, QImage::Format_RGB32);
    ink.fill(color);
    const QRectF r = QRectF(QPointF(x1 * unit_, y1 * unit_), QPointF(x2 * unit_, y2 * unit_)).normalized();
    // A rule of no height is one device pixel high.
    const double minW = printer_.TwipsPerPixelX();
    const double minH = printer_.TwipsPerPixelY();
    printer_.PaintPicture(ink, r.left(), r.top(), std::max(r.width(), minW), std::max(r.height(), minH));
}

void PrinterDevice::NewPage()
{
    // The collected line belongs to the page being left and must go out before the break.
    Flush();
    printer_.NewPage();
    x_ = 0;
    y_ = 0;
}

void PrinterDevice::EndDoc()
{
    Flush();
    printer_.EndDoc();
    x_ = 0;
    y_ = 0;
}

// ---- BetterPrintObject ---------------------------------------------------------------

DrawingDevice& BetterPrintObject::Dev() const
{
    if (!mDevice)
        throw rt::RuntimeError(91, kClass, QStringLiteral("Object variable or With block variable not set"));
    return *mDevice;
}

void BetterPrintObject::SetDevice(std::shared_ptr<DrawingDevice> device)
{
    Traced("Property (Set) Device", [] { return errortrap::TraceArgs().Typed("Value", "Object").Text(); }, [&] {
        mDevice = std::move(device);
        LS_CalcMargins();
    });
}

const std::shared_ptr<DrawingDevice>& BetterPrintObject::Device() const
{
    Traced("Property (Get) Device", [] {});
    return mDevice;
}

void BetterPrintObject::LS_CalcMargins()
{
    Traced("Sub LS_CalcMargins", [&] {
        // Zeroed first: a picture keeps no offsets, and a missing device leaves none of an earlier
        // one behind.
        mLeftOffset = 0;
        mTopOffset = 0;
        DrawingDevice& d = Dev();
        if (!d.IsPrinter()) {
            d.SetScaleMode(mScaleMode);
            return;
        }
        d.SetScaleMode(1);
        // The same width read in twips and in the scale mode gives r, the twips per unit. The
        // order also leaves the device in mScaleMode.
        const double twipsWide = d.ScaleWidth();
        d.SetScaleMode(mScaleMode);
        const double r = twipsWide / d.ScaleWidth();
        // Example: 2.4 twips per device pixel and an offset of 100 pixels make 240 twips; with r
        // at 56.69 the offset is about 4.23 units.
        mLeftOffset = d.TwipsPerPixelX() * d.PhysicalOffsetX() / r;
        mTopOffset = d.TwipsPerPixelY() * d.PhysicalOffsetY() / r;
    });
}

// Positions here count from the paper's edge, the device's from its printable area. With an offset
// of 4, SetCurrentX(10) puts the device at 6 and this reads 10 again.
double BetterPrintObject::CurrentX() const
{
    double x = 0;
    Traced("Property (Get) CurrentX", [&] { x = mLeftOffset + Dev().CurrentX(); });
    return x;
}

void BetterPrintObject::SetCurrentX(double value)
{
    Traced("Property (Let) CurrentX", [&] { return errortrap::TraceArgs().Value("Value", value).Text(); }, [&] { Dev().SetCurrentX(value - mLeftOffset); });
}

double BetterPrintObject::CurrentY() const
{
    double y = 0;
    Traced("Property (Get) CurrentY", [&] { y = mTopOffset + Dev().CurrentY(); });
    return y;
}

void BetterPrintObject::SetCurrentY(double value)
{
    Traced("Property (Let) CurrentY", [&] { return errortrap::TraceArgs().Value("Value", value).Text(); }, [&] { Dev().SetCurrentY(value - mTopOffset); });
}

int16_t BetterPrintObject::ScaleMode() const
{
    Traced("Property (Get) ScaleMode", [] {});
    return mScaleMode;
}

void BetterPrintObject::SetScaleMode(int16_t value)
{
    Traced("Property (Let) ScaleMode", [&] { return errortrap::TraceArgs().Value("Value", int(value)).Text(); }, [&] {
        // The offsets are kept in scale units, so a new mode makes the old ones wrong until
        // LS_CalcMargins has run.
        mScaleMode = value;
        LS_CalcMargins();
    });
}

QFont BetterPrintObject::Font() const
{
    QFont font;
    Traced("Property (Get) Font", [&] { font = Dev().Font(); });
    return font;
}

void BetterPrintObject::SetFont(const QFont& font)
{
    Traced("Property (Set) Font", [] { return errortrap::TraceArgs().Typed("Value", "StdFont").Text(); }, [&] { Dev().SetFont(font); });
}

double BetterPrintObject::TextWidth(const QString& S) const
{
    double w = 0;
    Traced("Property (Get) TextWidth", [&] { return errortrap::TraceArgs().Value("S", S).Text(); }, [&] { w = Dev().TextWidth(S); });
    return w;
}

double BetterPrintObject::TextHeight(const QString& S) const
{
    double h = 0;
    Traced("Property (Get) TextHeight", [&] { return errortrap::TraceArgs().Value("S", S).Text(); }, [&] { h = Dev().TextHeight(S); });
    return h;
}

double BetterPrintObject::Height() const
{
    double h = 0;
    Traced("Property (Get) Height", [&] { h = Dev().ScaleHeight(); });
    return h;
}

void BetterPrintObject::SetForeColor(QRgb value)
{
    Traced("Property (Let) ForeColor", [&] { return ColourText(value); }, [&] {
        if (!Dev().IsPrinter())
            Dev().SetForeColor(value);
    });
}

void BetterPrintObject::SetBackColor(QRgb value)
{
    Traced("Property (Let) BackColor", [&] { return ColourText(value); }, [&] {
        if (!Dev().IsPrinter())
            Dev().SetBackColor(value);
    });
}

void BetterPrintObject::Cls()
{
    Traced("Sub Cls", [&] {
        if (!Dev().IsPrinter())
            Dev().Cls();
    });
}

// Action S stores the position counted from the paper's edge and R goes back to it; other letters
// do nothing. There is one place to store, so a second S overwrites the first.
void BetterPrintObject::LS_Position(char action)
{
    Traced("Sub LS_Position", [&] { return errortrap::TraceArgs().Value("Action", QString(QLatin1Char(action))).Text(); }, [&] {
        if (action == 'S') {
            mSavedX = mLeftOffset + Dev().CurrentX();
            mSavedY = mTopOffset + Dev().CurrentY();
        } else if (action == 'R') {
            Dev().SetCurrentX(mSavedX - mLeftOffset);
            Dev().SetCurrentY(mSavedY - mTopOffset);
        }
    });
}

void BetterPrintObject::LineX(double x, double W)
{
    Traced("Sub LineX", [&] { return errortrap::TraceArgs().Value("x", x).Value("W", W).Text(); }, [&] {
        DrawingDevice& d = Dev();
        d.Print(QString(), false);
        LS_Position('S');
        // x counts from the paper's edge and needs the offset taken off; the height comes straight
        // from the device and does not.
        const double x1 = x - mLeftOffset;
        const double y1 = d.CurrentY();
        d.SetFillStyle(0);
        d.Line(x1, y1, x1 + W, y1 + 0.25, d.ForeColor(), true, true);
        LS_Position('R');
    });
}

void BetterPrintObject::NewPage()
{
    Traced("Sub NewPage", [&] {
        DrawingDevice& d = Dev();
        if (d.IsPrinter()) {
            d.NewPage();
            return;
        }
        // A picture has no pages, so a black line half a line down, from the current place to the
        // right edge, marks the break.
        const double y = d.CurrentY() + d.TextHeight(QString()) / 2;
        d.Line(d.CurrentX(), y, d.ScaleWidth(), y, qRgb(0, 0, 0), false, false);
        NewLine();
    });
}

void BetterPrintObject::EndDoc()
{
    Traced("Sub EndDoc", [&] {
        if (Dev().IsPrinter())
            Dev().EndDoc();
    });
}

void BetterPrintObject::ClearLine()
{
    Traced("Sub ClearLine", [&] {
        DrawingDevice& d = Dev();
        if (d.IsPrinter())
            return;
        const double x = d.CurrentX();
        const double blank = d.TextWidth(QStringLiteral(" "));
        const double n = blank > 0 ? std::round(1.5 * d.ScaleWidth() / blank) : 0;
        // Bounded: a blank of no width or a huge surface never writes without end.
        const int count = n < 0 ? 0 : n > 10000 ? 10000 : int(n);
        d.Print(QString(count, QLatin1Char(' ')), false);
        d.SetCurrentX(x);
    });
}

void BetterPrintObject::Output(const QString& Text, std::optional<double> v, std::optional<double> H)
{
    Traced("Sub Output", [&] {
        errortrap::TraceArgs a;
        a.Value("Text", Text);
        a.Optional("v", v ? std::optional<QVariant>(*v) : std::nullopt);
        a.Optional("H", H ? std::optional<QVariant>(*H) : std::nullopt);
        return a.Text();
    }, [&] {
        DrawingDevice& d = Dev();
        // Keeps the height from before the call, counted from the paper's edge. The text may go
        // elsewhere through v, but Y ends here plus one line height per carriage return: 20 with
        // two returns and a line height of 4 ends at 28.
        double y0 = mTopOffset + d.CurrentY();
        d.Print(QString(), false);
        const double vPos = v ? *v : mTopOffset + d.CurrentY();
        const double hPos = H ? *H : mLeftOffset + d.CurrentX();
        d.SetCurrentY(vPos - mTopOffset);
        d.SetCurrentX(hPos - mLeftOffset);
        const double lineHeight = d.TextHeight(QStringLiteral("M"));
        // v lies near the foot of the letters, not at the top of the line: with v 10 and a line
        // height of 4 the text's top is at 7.
        d.SetCurrentY(d.CurrentY() - 0.75 * lineHeight);
        // Only a carriage return breaks the line; a line feed is written as text.
        QString rest = Text;
        for (qsizetype cr = rest.indexOf(QLatin1Char('\r')); cr >= 0; cr = rest.indexOf(QLatin1Char('\r'))) {
            // Ending a line sends X to 0; putting x back starts each further piece under the
            // first.
            const double x = d.CurrentX();
            d.Print(rest.left(cr), true);
            y0 += lineHeight;
            d.SetCurrentX(x);
            rest = rest.mid(cr + 1);
        }
        d.Print(rest, false);
        // Only Y is set back; X stays behind the last piece, so a following Output without H
        // continues there.
        d.SetCurrentY(y0 - mTopOffset);
    });
}

void BetterPrintObject::Center(const QString& Text, double HPos, double Width)
{
    Traced("Sub Center", [&] {
        return errortrap::TraceArgs().Value("Text", Text).Value("HPos", HPos).Value("Width", Width).Text();
    }, [&] {
        // A text of 10 in a width of 30 from HPos 2 starts at 12. A text wider than Width starts
        // left of HPos.
        SetCurrentX(HPos + (Width - Dev().TextWidth(Text)) / 2);
        Output(Text);
    });
}

void BetterPrintObject::RightJust(const QString& Text, std::optional<double> v, std::optional<double> H)
{
    Traced("Sub RightJust", [&] {
        errortrap::TraceArgs a;
        a.Value("Text", Text);
        a.Optional("v", v ? std::optional<QVariant>(*v) : std::nullopt);
        a.Optional("H", H ? std::optional<QVariant>(*H) : std::nullopt);
        return a.Text();
    }, [&] {
        const double vPos = v ? *v : CurrentY();
        const double hPos = H ? *H : CurrentX();
        // hPos is the right edge, also when it is the current X: a text 12 wide ending at 30
        // starts at 18.
        Output(Text, vPos, hPos - Dev().TextWidth(Text));
    });
}

// Returns the text with carriage returns at the breaks, the mark Output breaks lines at. While it
// runs, line holds the first i - 1 characters of rest, and i and lastSpace count from 1; after
// each cut both start over on the shortened rest.
QString BetterPrintObject::Wrap(const QString& Text, double W) const
{
    QString result;
    Traced("Function Wrap", [&] { return errortrap::TraceArgs().Value("Text", Text).Value("W", W).Text(); }, [&] {
        const DrawingDevice& d = Dev();
        QString rest = Text;
        QString line;
        qsizetype lastSpace = 0;
        result.clear();
        for (qsizetype i = 1;;) {
            const QString ch = rest.mid(i - 1, 1);
            if (ch.isEmpty())
                break;
            // Noted before the width test, so a blank that no longer fits can itself be the break.
            if (ch == QLatin1String(" "))
                lastSpace = i;
            // A character too wide by itself still starts a line of its own, so every cut
            // takes at least one character and wrapping ends for every width.
            if (d.TextWidth(line + ch) > W && !(line.isEmpty() && lastSpace == 0)) {
                if (lastSpace == 0) {
                    // No blank to break at: the characters that fit form the line.
                    result += line + QLatin1Char('\r');
                    // The character that did not fit opens the next line: seven letters of width
                    // 10 with W 50 become five, a break and two.
                    rest = rest.mid(i - 1);
                } else {
                    // With characters 10 wide and W 50, "ab cdef" overflows at the e; lastSpace is
                    // 3, so "ab" is cut off and "cdef" goes on.
                    result += TrimBlanks(rest.left(lastSpace)) + QLatin1Char('\r');
                    rest = TrimBlanks(rest.mid(lastSpace));
                }
                lastSpace = 0;
                line.clear();
                i = 1;
            } else {
                line += ch;
                ++i;
            }
        }
        // The remainder gets no carriage return, so text that fits comes back unchanged.
        result += line;
    });
    return result;
}

void BetterPrintObject::NewLine()
{
    Traced("Sub NewLine", [&] {
        DrawingDevice& d = Dev();
        // A page change here is still followed by the line end below, so writing goes on one line
        // under the top of the new page.
        if (d.IsPrinter() && d.CurrentY() + d.TextHeight(QString()) > d.ScaleHeight())
            d.NewPage();
        d.Print(QString(), true);
    });
}

QImage DrawTestPage(int widthPixels, int heightPixels)
{
    auto device = std::make_shared<PictureDevice>(widthPixels, heightPixels);
    BetterPrintObject p;
    // The device comes first: SetScaleMode works out the margins and needs one.
    p.SetDevice(device);
    p.SetScaleMode(6);
    QFont font(QStringLiteral("Courier New"), 8);
    p.SetFont(font);
    p.Cls();
    p.Output(QStringLiteral("Sample text"), 5, 2);
    font.setBold(true);
    p.SetFont(font);
    p.Output(QStringLiteral("Bold text"), 10, 2);
    font.setBold(false);
    font.setPointSizeF(6);
    p.SetFont(font);
    p.Output(p.Wrap(QStringLiteral("Here is a bit of wrapped Text"), 25), 15, 2);
    p.Center(QStringLiteral("Centred"), 2, 30);
    p.RightJust(QStringLiteral("100.00"), 28, 30);
    p.Output(QStringLiteral(" <-- Right Justified"));
    p.SetCurrentY(p.CurrentY() + 1);
    p.LineX(2, 28);
    return device->Image();
}

}  // namespace printing

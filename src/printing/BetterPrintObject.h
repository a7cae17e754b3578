#pragma once
// Text and rules on a drawing device (the printer or an on-screen picture), with every
// position the caller gives or reads measured from the paper's edge rather than from the
// corner of the printable area. Adds what the bare device lacks: text with embedded line
// breaks at a position, centring in a span, right alignment, wrapping to a width, a line
// step with an automatic page break, a page separator on screen and an underline bar.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRgb>
#include <QString>

#include "platform/printing/Printer.h"
#include <cstdint>
#include <memory>
#include <optional>

namespace printing {

// Unit codes of ScaleMode: 1 twips, 2 points, 3 pixels, 5 inches, 6 millimetres,
// 7 centimetres; any other code is taken as twips.
double TwipsPerUnit(int16_t scaleMode);

// What the object needs of a drawing device. Positions and sizes are in the device's
// current units, with the origin at the top-left corner of its printable area.
class DrawingDevice {
public:
    virtual ~DrawingDevice() = default;
    virtual bool IsPrinter() const = 0;

    virtual double CurrentX() const = 0;
    virtual double CurrentY() const = 0;
    virtual void SetCurrentX(double x) = 0;
    virtual void SetCurrentY(double y) = 0;
    virtual void SetScaleMode(int16_t code) = 0;
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;
    // Sizes in the current font; an empty text is one line high.
    virtual double TextWidth(const QString& text) const = 0;
    virtual double TextHeight(const QString& text) const = 0;
    virtual QFont Font() const = 0;
    virtual void SetFont(const QFont& font) = 0;
    virtual QRgb ForeColor() const = 0;
    virtual void SetForeColor(QRgb color) = 0;
    virtual void SetBackColor(QRgb color) = 0;
    virtual void SetFillStyle(int style) = 0;
    virtual void Cls() = 0;
    // Writes the text at the current position: the position then stands right behind it,
    // or, with endLine, at the start of the next line.
    virtual void Print(const QString& text, bool endLine) = 0;
    // A line, or a box (filled when `filled`), between two points.
    virtual void Line(double x1, double y1, double x2, double y2, QRgb color, bool box, bool filled) = 0;

    // Printer only.
    virtual void NewPage() {}
    virtual void EndDoc() {}
    // Size of one device pixel in twips, and where the printable area starts in device pixels.
    virtual double TwipsPerPixelX() const { return 15; }
    virtual double TwipsPerPixelY() const { return 15; }
    virtual double PhysicalOffsetX() const { return 0; }
    virtual double PhysicalOffsetY() const { return 0; }
};

// An on-screen picture: a white image drawn on with QPainter, 15 twips to the pixel.
class PictureDevice : public DrawingDevice {
public:
    PictureDevice(int widthPixels, int heightPixels);

    const QImage& Image() const { return image_; }

    bool IsPrinter() const override { return false; }
    double CurrentX() const override { return x_ / unit_; }
    double CurrentY() const override { return y_ / unit_; }
    void SetCurrentX(double x) override { x_ = x * unit_; }
    void SetCurrentY(double y) override { y_ = y * unit_; }
    void SetScaleMode(int16_t code) override { unit_ = TwipsPerUnit(code); }
    double ScaleWidth() const override;
    double ScaleHeight() const override;
    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text) const override;
    QFont Font() const override { return font_; }
    void SetFont(const QFont& font) override { font_ = font; }
    QRgb ForeColor() const override { return fore_; }
    void SetForeColor(QRgb color) override { fore_ = color; }
    void SetBackColor(QRgb color) override { back_ = color; }
    void SetFillStyle(int style) override { fillStyle_ = style; }
    void Cls() override;
    void Print(const QString& text, bool endLine) override;
    void Line(double x1, double y1, double x2, double y2, QRgb color, bool box, bool filled) override;

private:
    QImage image_;
    QFont font_;
    // Position in twips.
    double x_ = 0;
    double y_ = 0;
    double unit_ = 1;
    QRgb fore_ = qRgb(0, 0, 0);
    QRgb back_ = qRgb(255, 255, 255);
    int fillStyle_ = 1;
};

// The printer as a drawing device. The printer object prints whole lines, so the texts
// written on one line are joined, each placed by blanks of the current font (exact for
// the fixed-pitch fonts this is used with), and the line goes out when it ends or text
// is written on another line. Bars and lines are painted as filled boxes.
class PrinterDevice : public DrawingDevice {
public:
    explicit PrinterDevice(Printer& printer);

    bool IsPrinter() const override { return true; }
    double CurrentX() const override { return x_ / unit_; }
    double CurrentY() const override { return y_ / unit_; }
    void SetCurrentX(double x) override { x_ = x * unit_; }
    void SetCurrentY(double y) override;
    void SetScaleMode(int16_t code) override { unit_ = TwipsPerUnit(code); }
    double ScaleWidth() const override;
    double ScaleHeight() const override;
    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text) const override;
    QFont Font() const override;
    // Name and size; a font the printer does not offer raises 380 and keeps the old one.
    void SetFont(const QFont& font) override;
    QRgb ForeColor() const override { return fore_; }
    void SetForeColor(QRgb color) override { fore_ = color; }
    void SetBackColor(QRgb) override {}
    void SetFillStyle(int) override {}
    void Cls() override {}
    void Print(const QString& text, bool endLine) override;
    void Line(double x1, double y1, double x2, double y2, QRgb color, bool box, bool filled) override;
    void NewPage() override;
    void EndDoc() override;
    double TwipsPerPixelX() const override;
    double TwipsPerPixelY() const override;
    double PhysicalOffsetX() const override;
    double PhysicalOffsetY() const override;

private:
    void Flush();

    Printer& printer_;
    double unit_ = 1;
    // Position in twips.
    double x_ = 0;
    double y_ = 0;
    QRgb fore_ = qRgb(0, 0, 0);
    // The line being collected and where it stands.
    QString line_;
    double lineTop_ = 0;
    bool pending_ = false;
};

class BetterPrintObject {
public:
    void SetDevice(std::shared_ptr<DrawingDevice> device);
    const std::shared_ptr<DrawingDevice>& Device() const;

    // Page coordinates: from the paper's edges.
    double CurrentX() const;
    void SetCurrentX(double value);
    double CurrentY() const;
    void SetCurrentY(double value);
    int16_t ScaleMode() const;
    void SetScaleMode(int16_t value);
    QFont Font() const;
    void SetFont(const QFont& font);
    double TextWidth(const QString& S) const;
    double TextHeight(const QString& S) const;
    double Height() const;
    void SetForeColor(QRgb value);
    void SetBackColor(QRgb value);
    void Cls();
    void LineX(double x, double W);
    void NewPage();
    void EndDoc();
    void ClearLine();
    void Output(const QString& Text, std::optional<double> v = std::nullopt, std::optional<double> H = std::nullopt);
    void Center(const QString& Text, double HPos, double Width);
    void RightJust(const QString& Text, std::optional<double> v = std::nullopt, std::optional<double> H = std::nullopt);
    // The text broken into lines no wider than W, joined by carriage returns.
    QString Wrap(const QString& Text, double W) const;
    void NewLine();

    double LeftOffset() const { return mLeftOffset; }
    double TopOffset() const { return mTopOffset; }

private:
    DrawingDevice& Dev() const;
    void LS_CalcMargins();
    void LS_Position(char action);

    std::shared_ptr<DrawingDevice> mDevice;
    double mTopOffset = 0;
    double mLeftOffset = 0;
    int16_t mScaleMode = 0;
    double mSavedX = 0;
    double mSavedY = 0;
};

// The dialog's fixed test page, in millimetres, on a picture of that size.
QImage DrawTestPage(int widthPixels, int heightPixels);

}  // namespace printing

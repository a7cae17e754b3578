// The printer output object on a fake fixed-pitch device (120 twips a character, 240 a
// line), as a printer with physical offsets or as a picture box.

#include "printing/BetterPrintObject.h"

#include "TestSupport.h"
#include "errortrap/DavuZedi.h"
#include "platform/printing/Printer.h"
#include "platform/runtime/RuntimeError.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using printing::BetterPrintObject;
using printing::DrawingDevice;

constexpr double kCharTwips = 120;
constexpr double kLineTwips = 240;

// Keeps the pen in twips and converts by unit_ on each read and write, so a change of scale mode
// does not move it. Text and strokes are recorded for the tests, other calls are just counted.
class FakeDevice : public DrawingDevice {
public:
    struct Chunk {
        QString text;
        double x, y;  // device units when written
        bool endLine;
    };
    struct Stroke {
        double x1, y1, x2, y2;
        bool box;
    };

    explicit FakeDevice(bool printer) : printer_(printer) {}

    bool IsPrinter() const override { return printer_; }
    double CurrentX() const override { return x_ / unit_; }
    double CurrentY() const override { return y_ / unit_; }
    void SetCurrentX(double x) override { x_ = x * unit_; }
    void SetCurrentY(double y) override { y_ = y * unit_; }
    void SetScaleMode(int16_t code) override { unit_ = printing::TwipsPerUnit(code); }
    double ScaleWidth() const override { return widthTwips / unit_; }
    double ScaleHeight() const override { return heightTwips / unit_; }
    double TextWidth(const QString& text) const override { return text.size() * kCharTwips / unit_; }
    double TextHeight(const QString& text) const override
    {
        // Only line feeds add height here; a carriage return does not, so the object under test
        // has to split lines at carriage returns by itself.
        return (text.count(QLatin1Char('\n')) + 1) * kLineTwips / unit_;
    }
    QFont Font() const override { return font_; }
    void SetFont(const QFont& font) override { font_ = font; }
    QRgb ForeColor() const override { return fore; }
    void SetForeColor(QRgb color) override
    {
        fore = color;
        // Shared with SetBackColor, so one check for zero covers both colours.
        ++colourWrites;
    }
    void SetBackColor(QRgb) override { ++colourWrites; }
    void SetFillStyle(int style) override { fillStyle = style; }
    void Cls() override { ++clears; }
    void Print(const QString& text, bool endLine) override
    {
        // Recorded before the pen moves, so a chunk holds the place where its text starts.
        chunks.push_back({text, CurrentX(), CurrentY(), endLine});
        // Ending a line returns the pen to 0 and moves it down 240 twips; otherwise it stops right
        // after the text, where the next chunk can follow on.
        if (endLine) {
            x_ = 0;
            y_ += kLineTwips;
        } else {
            x_ += text.size() * kCharTwips;
        }
    }
    void Line(double x1, double y1, double x2, double y2, QRgb, bool box, bool) override
    {
        strokes.push_back({x1, y1, x2, y2, box});
    }
    void NewPage() override
    {
        ++pages;
        x_ = 0;
        y_ = 0;
    }
    void EndDoc() override { ++endDocs; }
    // 1440 twips to the inch divided by 2.4 makes a device of 600 pixels to the inch.
    double TwipsPerPixelX() const override { return 2.4; }
    double TwipsPerPixelY() const override { return 2.4; }
    // Given in pixels, unlike the position, so the object has to convert it to the current unit. A
    // picture box has none.
    double PhysicalOffsetX() const override { return printer_ ? offsetPixels : 0; }
    double PhysicalOffsetY() const override { return printer_ ? offsetPixels : 0; }

    // The written chunks that carry text.
    std::vector<Chunk> Texts() const
    {
        std::vector<Chunk> out;
        // Chunks without text, such as a bare line end, are left out so that tests can count and
        // index the real ones.
        for (const Chunk& p : chunks)
            if (!p.text.isEmpty())
                out.push_back(p);
        return out;
    }

    double widthTwips = 12000;
    double heightTwips = 2400;  // ten lines
    double offsetPixels = 100;
    std::vector<Chunk> chunks;
    std::vector<Stroke> strokes;
    int pages = 0, endDocs = 0, clears = 0, colourWrites = 0, fillStyle = 1;
    QRgb fore = qRgb(0, 0, 0);

private:
    bool printer_;
    // A unit of 1 means twips until SetScaleMode is called.
    double x_ = 0, y_ = 0, unit_ = 1;
    QFont font_;
};

// The object and its device, ready in the wanted unit. The device is set first because the object
// passes the scale mode on to it and works out its offsets from it; tests keep their own pointer
// to look at what was drawn.
struct Fixture {
    explicit Fixture(bool printer, int16_t unit = 1) : device(std::make_shared<FakeDevice>(printer))
    {
        p.SetDevice(device);
        p.SetScaleMode(unit);
    }
    std::shared_ptr<FakeDevice> device;
    BetterPrintObject p;
};

TEST(BetterPrintObject, OffsetsFollowTheDeviceAndTheUnit)
{
    struct Case {
        const char* name;
        bool printer;
        int16_t unit;
        double offset;
    };
    // 100 pixels at 2.4 twips each: 240 twips, or 100/600 inch in millimetres.
    const Case cases[] = {{"printer in twips", true, 1, 240},
                          {"printer in millimetres", true, 6, 240 / (1440 / 25.4)},
                          {"picture in twips", false, 1, 0},
                          {"picture in millimetres", false, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In millimetres the offset is 240 / 56.69, about 4.23.
        Fixture f(c.printer, c.unit);
        EXPECT_NEAR(f.p.LeftOffset(), c.offset, 1e-9);
        EXPECT_NEAR(f.p.TopOffset(), c.offset, 1e-9);
        EXPECT_EQ(f.p.ScaleMode(), c.unit);
        f.p.SetCurrentX(1000);
        f.p.SetCurrentY(500);
        // The object adds the offset to what the device knows: 1000 twips on the printer are 760
        // on the device, and reading back gives 1000 again. On a picture both are the same.
        EXPECT_NEAR(f.device->CurrentX(), 1000 - c.offset, 1e-9);
        EXPECT_NEAR(f.device->CurrentY(), 500 - c.offset, 1e-9);
        EXPECT_NEAR(f.p.CurrentX(), 1000, 1e-9);
        EXPECT_NEAR(f.p.CurrentY(), 500, 1e-9);
    }
    // A later unit recomputes the offsets; the code read back is the one written.
    Fixture f(true, 1);
    f.p.SetScaleMode(6);
    EXPECT_NEAR(f.p.LeftOffset(), 240 / (1440 / 25.4), 1e-9);
    // The unit is changed behind the object's back to show that ScaleMode answers from its own
    // stored code and does not ask the device.
    f.device->SetScaleMode(1);
    EXPECT_EQ(f.p.ScaleMode(), 6);
}

TEST(BetterPrintObject, OutputPlacesTextAndKeepsTheLineByCarriageReturns)
{
    Fixture f(true);
    f.p.SetCurrentY(1000);
    f.p.SetCurrentX(300);
    // The vertical place comes before the horizontal one: Y 2000, X 500.
    f.p.Output(QStringLiteral("abc"), 2000, 500);
    // Drawn three quarters of a line above the given place; the line stays where it was.
    ASSERT_EQ(f.device->Texts().size(), 1u);
    // X is 500 - 240 = 260 on the device, and Y is 2000 - 240 - 180 = 1580.
    EXPECT_DOUBLE_EQ(f.device->Texts()[0].x, 500 - 240);
    EXPECT_DOUBLE_EQ(f.device->Texts()[0].y, 2000 - 240 - 0.75 * kLineTwips);
    EXPECT_DOUBLE_EQ(f.p.CurrentY(), 1000);
    // X does move on, to 860 after three characters, so a following Output continues behind the
    // text.
    EXPECT_DOUBLE_EQ(f.p.CurrentX(), 500 + 3 * kCharTwips);

    // Two carriage returns: three lines at one X, the line two heights lower. A line feed
    // after a carriage return is text of the next line.
    f.device->chunks.clear();
    // Without a vertical place the text goes on the current line, still at 1000 because the call
    // above did not change it.
    f.p.Output(QStringLiteral("one\rtwo\r\nthree"), std::nullopt, 700);
    const auto texts = f.device->Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, QStringLiteral("one"));
    EXPECT_EQ(texts[1].text, QStringLiteral("two"));
    EXPECT_EQ(texts[2].text, QStringLiteral("\nthree"));
    for (const auto& t : texts)
        EXPECT_DOUBLE_EQ(t.x, 700 - 240);
    // A piece that is closed by a carriage return ends its line on the device; the last piece
    // leaves its line open.
    EXPECT_TRUE(texts[0].endLine);
    EXPECT_FALSE(texts[2].endLine);
    // The line goes from 1000 to 1480, and the "end\r" below takes it to 1720.
    EXPECT_DOUBLE_EQ(f.p.CurrentY(), 1000 + 2 * kLineTwips);

    // A text ending in a carriage return counts that line too.
    f.p.Output(QStringLiteral("end\r"));
    EXPECT_DOUBLE_EQ(f.p.CurrentY(), 1000 + 3 * kLineTwips);
}

TEST(BetterPrintObject, CentreAndRightAlignment)
{
    Fixture f(false);
    f.p.SetCurrentY(480);
    // The width equals that of the text, 480 twips, so centring leaves no margin and the text
    // starts at the given X.
    f.p.Center(QStringLiteral("abcd"), 1000, 4 * kCharTwips);
    ASSERT_EQ(f.device->Texts().size(), 1u);
    EXPECT_DOUBLE_EQ(f.device->Texts()[0].x, 1000);

    f.device->chunks.clear();
    // The X given is the right edge: six characters take 720 twips, so the text starts at 3280 and
    // ends at 4000.
    f.p.RightJust(QStringLiteral("100.00"), std::nullopt, 4000);
    // With no place given, this continues where the right-justified text ended and on the same
    // line.
    f.p.Output(QStringLiteral(" <-- Right Justified"));
    const auto texts = f.device->Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_DOUBLE_EQ(texts[0].x, 4000 - 6 * kCharTwips);
    EXPECT_DOUBLE_EQ(texts[1].x, 4000);
    EXPECT_DOUBLE_EQ(texts[0].y, texts[1].y);
}

TEST(BetterPrintObject, WrapBreaksAtBlanksAndCutsEveryWidth)
{
    struct Case {
        const char* text;
        double chars;  // the width in characters
        const char* wrapped;
    };
    // "Here is a bit of" has 16 characters and fits in 16.5, and the blank at the break is
    // dropped. A word wider than the line is cut, and a width of zero or less still takes one
    // character a line, so wrapping comes to an end. A leading blank that does not fit becomes the
    // break itself and leaves an empty first line.
    const Case cases[] = {
        {"", 10, ""},
        {"  fits  ", 8, "  fits  "},
        {"Here is a bit of wrapped Text", 16.5, "Here is a bit of\rwrapped Text"},
        {"abcdefgh", 3, "abc\rdef\rgh"},
        {"abc", 1.5, "a\rb\rc"},
        {"abc", 0, "a\rb\rc"},
        {"abc", -4, "a\rb\rc"},
        {"ab cd", 0, "a\rb\rc\rd"},
        {" ab", -1, "\ra\rb"},
    };
    Fixture f(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.p.Wrap(QString::fromLatin1(c.text), c.chars * kCharTwips), QString::fromLatin1(c.wrapped));
    }
}

TEST(BetterPrintObject, LineStepsAndPageSteps)
{
    // On the printer: the last line that still fits stays on the page; one lower breaks.
    {
        Fixture f(true);
        // Set on the device and not through the object, so the printer offset stays out of the
        // sums. From 2160 a line of 240 reaches exactly 2400, the height of the page, and that
        // still fits; from 2161 it does not.
        f.device->SetCurrentY(f.device->heightTwips - kLineTwips);
        f.p.NewLine();
        EXPECT_EQ(f.device->pages, 0);
        f.device->SetCurrentY(f.device->heightTwips - kLineTwips + 1);
        f.p.NewLine();
        EXPECT_EQ(f.device->pages, 1);
        // After the page break the line step is still made, so the pen stands one line below the
        // top and not at 0.
        EXPECT_DOUBLE_EQ(f.device->CurrentY(), kLineTwips);
        // NewPage on the printer adds no line step.
        f.p.NewPage();
        EXPECT_EQ(f.device->pages, 2);
        EXPECT_DOUBLE_EQ(f.device->CurrentY(), 0);
    }
    // On a picture: a separator half a line down to the right edge, then one line down.
    {
        Fixture f(false);
        f.device->SetCurrentX(600);
        f.device->SetCurrentY(1200);
        f.p.NewPage();
        ASSERT_EQ(f.device->strokes.size(), 1u);
        const auto& s = f.device->strokes[0];
        EXPECT_FALSE(s.box);
        EXPECT_DOUBLE_EQ(s.x1, 600);
        // The separator runs at 1320 from the current X of 600 to 12000, and the pen ends at 1440.
        EXPECT_DOUBLE_EQ(s.y1, 1200 + kLineTwips / 2);
        EXPECT_DOUBLE_EQ(s.x2, f.device->widthTwips);
        EXPECT_DOUBLE_EQ(f.device->CurrentY(), 1200 + kLineTwips);
        // A picture has no pages, so the device is never asked for one.
        EXPECT_EQ(f.device->pages, 0);
    }
}

TEST(BetterPrintObject, BarLeavesThePositionAndPrinterIgnoresScreenOperations)
{
    Fixture f(true);
    f.p.SetCurrentX(1500);
    f.p.SetCurrentY(900);
    // The arguments are the left edge and the width, not two ends. The bar is drawn at the current
    // Y, here 660 on the device.
    f.p.LineX(1000, 2000);
    ASSERT_EQ(f.device->strokes.size(), 1u);
    const auto& bar = f.device->strokes[0];
    EXPECT_TRUE(bar.box);
    EXPECT_DOUBLE_EQ(bar.x1, 1000 - 240);
    EXPECT_DOUBLE_EQ(bar.y1, 900 - 240);
    EXPECT_DOUBLE_EQ(bar.x2 - bar.x1, 2000);
    // The height is a quarter of a unit, so the bar is a thin filled box and not a line.
    EXPECT_DOUBLE_EQ(bar.y2 - bar.y1, 0.25);
    // The fake starts with 1, so a 0 proves that LineX set the fill style itself.
    EXPECT_EQ(f.device->fillStyle, 0);
    // The bar is no text: whoever prints next must find the pen where it was before.
    EXPECT_DOUBLE_EQ(f.p.CurrentX(), 1500);
    EXPECT_DOUBLE_EQ(f.p.CurrentY(), 900);

    f.p.SetForeColor(qRgb(255, 0, 0));
    f.p.SetBackColor(qRgb(0, 255, 0));
    f.p.Cls();
    f.p.ClearLine();
    EXPECT_EQ(f.device->colourWrites, 0);
    EXPECT_EQ(f.device->clears, 0);
    // EndDoc reaches the device on the printer only; the picture below ignores it.
    f.p.EndDoc();
    EXPECT_EQ(f.device->endDocs, 1);

    Fixture screen(false);
    screen.p.EndDoc();
    EXPECT_EQ(screen.device->endDocs, 0);
    screen.p.SetCurrentX(360);
    screen.p.ClearLine();
    // 1.5 × 12000 / 120 blanks, the position kept.
    ASSERT_EQ(screen.device->Texts().size(), 1u);
    EXPECT_EQ(screen.device->Texts()[0].text.size(), 150);
    EXPECT_DOUBLE_EQ(screen.p.CurrentX(), 360);
}

// On the printer object: chunks of one line joined and placed by blanks, each line at its
// top, bars painted, the document sent by EndDoc.
TEST(BetterPrintObject, OnThePrinterLinesArePlacedByBlanks)
{
    printing::Printer printer;
    auto sink = std::make_shared<printing::RecordingSink>();
    // The recording sink has to be in place before anything is drawn, so that the finished
    // document lands in memory and not on a real printer.
    printer.SetSinkForTesting(sink);
    auto device = std::make_shared<printing::PrinterDevice>(printer);
    BetterPrintObject p;
    p.SetDevice(device);
    p.SetScaleMode(1);
    // Blank and line height are measured, not assumed, because this printer object uses a real
    // font. The places below are multiples of them.
    const double blank = printer.TextWidth(QStringLiteral(" "));
    const double m = printer.TextHeight(QStringLiteral("M"));
    ASSERT_GT(blank, 0);
    p.SetCurrentY(2000);
    // The right edge lies ten blanks in. Six characters of the width of a blank leave four, which
    // is why the expected line starts with four blanks.
    p.RightJust(QStringLiteral("100.00"), std::nullopt, 10 * blank);
    p.Output(QStringLiteral(" <-- Right Justified"));
    // Both lines start two blanks in: the X given holds for each line after a carriage return, not
    // for the first alone.
    p.Output(QStringLiteral("one\rtwo"), 4000, 2 * blank);
    p.LineX(blank, 3000);
    p.EndDoc();
    // One document, and the sink lists it because EndDoc closed it.
    ASSERT_EQ(sink->Ended().size(), 1);
    const auto& doc = sink->Ended()[0];
    EXPECT_EQ(doc.lines, (QStringList{QStringLiteral("    100.00 <-- Right Justified"), QStringLiteral("  one"),
                                      QStringLiteral("  two")}));
    // As on the fake device, the text stands three quarters of a line above the place given for
    // it.
    EXPECT_NEAR(doc.tops.value(0), 2000 - 0.75 * m, 1e-6);
    EXPECT_NEAR(doc.tops.value(1), 4000 - 0.75 * m, 1e-6);
    // The bar cannot be made of characters, so it arrives as a picture with its own place on the
    // page.
    ASSERT_EQ(doc.pictures.size(), 1);
    EXPECT_NEAR(doc.pictures[0].place.width(), 3000, 1e-6);
    EXPECT_NEAR(doc.pictures[0].place.left(), blank, 1e-6);
}

TEST(BetterPrintObject, TheTestPageDrawsSomething)
{
    const QImage page = printing::DrawTestPage(129, 113);
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    // Counts pixels darker than mid-grey; the test asks for some ink and does not pin down the
    // drawing.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50);
}


TEST(BetterPrintObject, EveryOperationTracesItsNameAndArguments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    errortrap::ResetForTesting();
    // Tracing is shared by the whole program, so it is reset before and after this test; otherwise
    // other tests would write to a log in a deleted folder.
    errortrap::State& trace = testsupport::TraceToPlainLog(dir.filePath(QStringLiteral("trace.log")));
    {
        // The inner block ends the life of the object before the log is read, so nothing is still
        // being traced by then.
        Fixture f(true);
        BetterPrintObject& p = f.p;
        // The device stands at 0, which the object reads as 240 because of the printer offset. The
        // value logged is therefore 1240 and not 1000.
        p.SetCurrentX(p.CurrentX() + 1000);
        p.SetCurrentY(p.CurrentY());
        (void)p.ScaleMode();
        (void)p.Device();
        p.SetFont(p.Font());
        (void)p.TextWidth(QStringLiteral("AB"));
        (void)p.TextHeight(QStringLiteral("AB"));
        (void)p.Height();
        // Colours are logged as numbers with red in the lowest byte: pure red gives 255, and pure
        // blue below gives 255 * 65536 = 16711680.
        p.SetForeColor(qRgb(255, 0, 0));
        p.SetBackColor(qRgb(0, 0, 255));
        p.LineX(10, 20);
        p.Output(QStringLiteral("Hi"), 20, 10);
        // Called without places to show that left-out arguments are logged as missing, while those
        // given to Output are logged with their values.
        p.RightJust(QStringLiteral("R"));
        p.Center(QStringLiteral("C"), 2, 30);
        (void)p.Wrap(QStringLiteral("W"), 25);
    }
    const QString c = QStringLiteral("BetterPrintObject : ");
    testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile), {
             c + "Property (Set) Device : (Value=<Object>)", c + "Property (Get) Device : ()",
             c + "Sub LS_CalcMargins : ()", c + "Property (Let) ScaleMode : (Value=1)", c + "Property (Get) ScaleMode : ()",
             c + "Property (Get) CurrentX : ()", c + "Property (Let) CurrentX : (Value=1240)",
             c + "Property (Get) CurrentY : ()", c + "Property (Let) CurrentY : (Value=*",
             c + "Property (Get) Font : ()", c + "Property (Set) Font : (Value=<StdFont>)",
             c + "Property (Get) TextWidth : (S=AB)", c + "Property (Get) TextHeight : (S=AB)",
             c + "Property (Get) Height : ()", c + "Property (Let) ForeColor : (Value=255)",
             c + "Property (Let) BackColor : (Value=16711680)", c + "Sub LineX : (x=10, W=20)",
             c + "Sub LS_Position : (Action=S)", c + "Sub LS_Position : (Action=R)",
             c + "Sub Output : (Text=Hi, v=<Optional>20, H=<Optional>10)",
             c + "Sub RightJust : (Text=R, v=<Optional><Missing>, H=<Optional><Missing>)",
             c + "Sub Center : (Text=C, HPos=2, Width=30)", c + "Function Wrap : (Text=W, W=25)"});
    errortrap::ResetForTesting();
}

// A device that fails while the object draws on it fails the operation's step: the error
// dialog opens and its answer decides. Retry draws once the device works again, next and
// leave go on without the text, end ends the program.
TEST(BetterPrintObject, AnErrorInAnOperationOpensTheErrorDialogAndEachAnswerActs)
{
    // Fails on real text only, so empty chunks still go through and the error comes from the
    // drawing of the text itself.
    struct FailingDevice : FakeDevice {
        FailingDevice() : FakeDevice(false) {}
        void Print(const QString& text, bool endLine) override
        {
            if (failing && !text.isEmpty())
                rt::Raise(482);
            FakeDevice::Print(text, endLine);
        }
        bool failing = true;
    };
    struct Case {
        const char* what;
        int16_t answer;
        bool drawn;
        bool ended;
    };
    // The two flags are the expected outcome: whether the text got drawn in the end, and whether
    // the program ended.
    for (const Case& c : {Case{"retry", errortrap::ACTION_RETRY, true, false},
                          Case{"next", errortrap::ACTION_NEXT, false, false},
                          Case{"leave", errortrap::ACTION_NONE, false, false},
                          Case{"end", errortrap::ACTION_END, false, true}}) {
        SCOPED_TRACE(c.what);
        errortrap::ResetForTesting();
        // Replaced by a function that does nothing, so that no answer can start a real program
        // from the test.
        errortrap::SetProgramStarterForTesting([](const QString&, const QStringList&) {});
        auto device = std::make_shared<FailingDevice>();
        BetterPrintObject p;
        p.SetDevice(device);
        QStringList reported;
        // Stands in for the dialog: it notes the procedure and number of the reported error and
        // returns the answer of this case.
        errortrap::SetErrorDialogHandler([&] {
            const errortrap::ErrorInfoRow& row = errortrap::DavuZedi().fsErrorInfo[0];
            reported << row.Procedure + QStringLiteral(" ") + QString::number(row.Number);
            // Nothing traced runs while the dialog holds the program: the printer comes back.
            device->failing = c.answer != errortrap::ACTION_RETRY;
            return c.answer;
        });
        bool ended = false;
        try {
            // In the retry case the handler repairs the device before it answers, so the repeated
            // step succeeds. In the other cases the device keeps failing.
            p.Output(QStringLiteral("X"), 5, 5);
        } catch (const testsupport::ProcessEnded& e) {
            // The end of the program shows up here as an exception, which lets the test go on and
            // check the status.
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(ended, c.ended);
        // Exactly one report for each answer: retry must not fail a second time, and next and
        // leave must not raise the error again.
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].contains(QStringLiteral("Sub Output"))) << reported[0].toStdString();
        EXPECT_TRUE(reported[0].endsWith(QStringLiteral(" 482"))) << reported[0].toStdString();
        EXPECT_EQ(device->Texts().size(), c.drawn ? 1u : 0u);
        // The handler refers to variables of this pass of the loop, so it has to be removed before
        // they go out of scope.
        errortrap::SetErrorDialogHandler({});
        errortrap::SetProgramStarterForTesting({});
        errortrap::ResetForTesting();
    }
}

}  // namespace

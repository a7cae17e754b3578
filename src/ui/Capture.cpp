/*
 * Takes a picture of a window and writes it to a bitmap file or puts it on a printed page.
 * CaptureForm picks the size and ReturnCaptureAsPicture the source: the screen, where it can be
 * read, or the widget's own drawing. OutputPicture waits, builds the identification line if asked
 * and then either saves or prints, scaling through FitPicture when the given size is missing or
 * too large. One static flag keeps the print document open between calls, so several pictures can
 * share a document until a call closes it.
 */
#include "ui/Capture.h"

#include "errortrap/DavuZedi.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/Form.h"
#include "platform/printing/Printer.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/App.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "session/SessionSeam.h"
#include "ui/SmallProcs.h"
#include "ui/Wait.h"
#include "util/SmallUtils.h"
#include "util/UtilState.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const QString kModule = QStringLiteral("modZRVEXERequired");

// 2540 hundredths of a millimetre to the inch at 96 pixels to the inch, about 26.46 for each
// pixel.
constexpr double kHimetricPerPixel = 2540.0 / 96.0;
// Room kept free at the foot of the page for the identification line.
constexpr double kFootRoom = 400;
// Where the identification line goes: this far above the paper's height.
constexpr double kInfoLineRise = 850;
// Each fitting step moves the height by this much; the width follows in proportion.
constexpr double kFitStep = 10;
// A picture needing more steps than this cannot be fitted in any sensible way.
constexpr int kMaxFitSteps = 1000000;

constexpr int32_t kInvalidProcedureCall = 5;
constexpr int32_t kPathFileAccess = 75;
constexpr int32_t kPathNotFound = 76;
constexpr int32_t kObjectNotSet = 91;
constexpr int32_t kInvalidPicture = 481;

struct CaptureState {
    // Set once the orientation is chosen and printing has begun, cleared after EndDoc. An error
    // while painting leaves it set, so the next call goes on with the same document.
    bool booDocumentOpen = false;
};

CaptureState& CaptureStore()
{
    static CaptureState state;
    return state;
}

[[noreturn]] void InvalidPicture() { throw rt::RuntimeError(kInvalidPicture, {}, QStringLiteral("Invalid picture")); }

// The window system's own frame is only readable where the program may read the screen.
bool CanGrabScreen() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

QPixmap GrabFrame(QWidget* window, const QRect& area)
{
    QScreen* screen = window->screen();
    if (!screen || !window->isVisible())
        return {};
    // The area counts from the window's outer corner, grabWindow from the screen's. A frame at
    // 2020, 130 on a screen that starts at 1920, 0 has its corner at 100, 130.
    const QPoint corner = window->frameGeometry().topLeft() - screen->geometry().topLeft();
    return screen->grabWindow(0, corner.x() + area.x(), corner.y() + area.y(), area.width(), area.height());
}

QString DecimalText(double value) { return rt::Format(value); }

QString SessionText(QString (session::SessionServices::*getter)())
{
    return session::gZRVClass ? (session::gZRVClass->*getter)() : QString();
}

// The program and its version, and when it was built, for the identification line.
QString ClientVersion()
{
    const rt::AppInfo& app = rt::App();
    if (!errortrap::RunningCompiled())
        return rt::RTrim(app.EXEName);
    const QFileInfo program(rt::JoinPath(app.Path, app.EXEName));
    // Error 53 passes through UserInfoLine to OutputPicture, which then neither saves nor prints.
    if (!program.exists())
        rt::Raise(53);
    return rt::RTrim(QStringLiteral("%1: %2.%3.%4 %5")
                         .arg(app.EXEName)
                         .arg(app.Major)
                         .arg(app.Minor)
                         .arg(app.Revision)
                         .arg(rt::Format(rt::Date::FromQDateTime(program.lastModified()), QStringLiteral("General Date"))));
}

// The host daemon's information text in the four pieces worth showing.
QString ServerVersion()
{
    const QString info = hostlink::HostLink().gstrServerInfo;
    // The pieces sit at fixed positions, so a change in the layout of gstrServerInfo needs new
    // offsets here.
    return rt::RTrim(rt::RTrim(rt::Left(info, 8)) + QLatin1Char(' ') + rt::RTrim(rt::Mid(info, 13, 5)) +
                     QLatin1Char(' ') + rt::Mid(info, 30, 5) + QLatin1Char(' ') + rt::Mid(info, 40, 5));
}

rt::RuntimeError NoRoom()
{
    return rt::RuntimeError(kInvalidProcedureCall, {}, QStringLiteral("The picture does not fit on the page"));
}

}  // namespace

QPixmap ReturnCaptureAsPicture(QWidget* hWndSrc, bool Client, int32_t LeftSrc, int32_t TopSrc, int32_t WidthSrc,
                               int32_t HeightSrc)
{
    const auto* form = qobject_cast<const controls::Form*>(hWndSrc);
    errortrap::TraceFrame frame(kModule, QStringLiteral("Function ReturnCaptureAsPicture"), [&] {
        return errortrap::TraceArgs()
            .Value("hWndSrc", static_cast<long long>(form ? form->hWnd() : 0))
            .Value("Client", Client)
            .Value("LeftSrc", LeftSrc)
            .Value("TopSrc", TopSrc)
            .Value("WidthSrc", WidthSrc)
            .Value("HeightSrc", HeightSrc)
            .Text();
    });
    QPixmap bitmap;
    if (!frame.Do(10, [&] {
            if (!hWndSrc)
                rt::Raise(kObjectNotSet);
            const QRect area(LeftSrc, TopSrc, WidthSrc, HeightSrc);
            // The screen grab counts the area from the outer frame; grab() below counts it from
            // the widget's own corner, so the same numbers can show different parts.
            if (!Client && CanGrabScreen())
                bitmap = GrabFrame(hWndSrc, area);
            // Where the frame cannot be read, the window is what the program draws itself.
            if (bitmap.isNull())
                bitmap = hWndSrc->grab(area);
        }))
        return bitmap;
    QPixmap picture;
    frame.Do(20, [&] { picture = CreateBitmapPicture(bitmap, 0); });
    return picture;
}

// hPal is only recorded in the trace. Assigning a QPixmap shares the pixel data until one side
// changes it, so no pixels are copied here.
QPixmap CreateBitmapPicture(const QPixmap& hBmp, int64_t hPal)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Function CreateBitmapPicture"), [&] {
        return errortrap::TraceArgs()
            .Value("hBmp", static_cast<long long>(hBmp.cacheKey()))
            .Value("hPal", static_cast<long long>(hPal))
            .Text();
    });
    QPixmap picture;
    // The picture owns the bitmap from here on; there is no palette to hand over.
    frame.Do(10, [&] { picture = hBmp; });
    return picture;
}

QPixmap CaptureForm(QWidget* frmSrc)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Function CaptureForm"),
                                [] { return errortrap::TraceArgs().Typed("frmSrc", "Form").Text(); });
    QPixmap picture;
    // The size test has to agree with the choice in ReturnCaptureAsPicture: a frame-sized area
    // given to grab() would reach past the client area.
    frame.Do(10, [&] {
        if (!frmSrc)
            rt::Raise(kObjectNotSet);
        // The outer size where the frame can be read, else the client area's.
        const QSize size = CanGrabScreen() && frmSrc->isVisible() ? frmSrc->frameGeometry().size() : frmSrc->size();
        picture = ReturnCaptureAsPicture(frmSrc, false, 0, 0, size.width(), size.height());
    });
    return picture;
}

int32_t PictureWidth(const QPixmap& picture)
{
    // Device pixels are first turned into logical ones: 1920 at a ratio of 2 are 960, which give
    // 25400.
    return static_cast<int32_t>(std::lround(picture.width() / picture.devicePixelRatio() * kHimetricPerPixel));
}

int32_t PictureHeight(const QPixmap& picture)
{
    return static_cast<int32_t>(std::lround(picture.height() / picture.devicePixelRatio() * kHimetricPerPixel));
}

// Keeps the proportions of W by H and writes lngWidth and lngHeight only on success; a throw
// leaves them as they were.
void FitPicture(double W, double H, double pageWidth, double pageHeight, int32_t& lngWidth, int32_t& lngHeight)
{
    if (!(W > 0 && H > 0))
        InvalidPicture();
    const double room = pageHeight - kFootRoom;
    if (!(room > 0 && pageWidth > 0))
        throw NoRoom();
    // The width is worked out anew from the height at each step, so rounding does not add up.
    double width = W;
    double height = H;
    // The height moves by a fixed step and the width keeps the picture's proportions, so
    // the width moves by W * 10 / H per step.
    auto widthFor = [&](double h) { return std::nearbyint(h * W / H); };
    // Grows a picture smaller than the page until it passes one and a half times its size or the
    // page edge. W = 4000 and H = 2000 with ample room rise by 20 and 10 a step; 6000 by 3000
    // still passes the test, so the result is 6020 by 3010.
    if (room > H && pageWidth > W) {
        for (int n = 0; n < kMaxFitSteps && room >= height && pageWidth >= width && W * 1.5 >= width &&
                        H * 1.5 >= height;
             ++n) {
            height += kFitStep;
            width = widthFor(height);
        }
    }
    // Shrinks what is too large and takes back a growth step that crossed the page edge. The test
    // is strict: with W = 20000, H = 10000, a page 12000 wide and enough height, 12000 by 6000 is
    // still reduced, to 11980 by 5990.
    for (int n = 0; room <= height || pageWidth <= width; ++n) {
        if (n >= kMaxFitSteps)
            throw NoRoom();
        height -= kFitStep;
        width = widthFor(height);
        // A very long, thin picture can round to zero on one side before the other fits.
        if (height <= 0 || width <= 0)
            throw NoRoom();
    }
    lngWidth = static_cast<int32_t>(width);
    lngHeight = static_cast<int32_t>(height);
}

void SavePicture(const QPixmap& picture, const QString& fileName)
{
    if (picture.isNull())
        InvalidPicture();
    // The name as the system reads it: a ".." after a linked folder is not dropped by text,
    // and the file is the one at the end of its links.
    const QString path = rt::NativePath(fileName);
    if (!rt::WrittenFile(path))
        rt::Raise(kPathNotFound);
    // Encoding goes to memory first, so a picture that cannot be encoded leaves an existing file
    // untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // 24 bits to the pixel, as a screen bitmap is written.
    if (!picture.toImage().convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"))
        InvalidPicture();
    QString error;
    if (!rt::AtomicWriteFile(path, bytes, &error))
        throw rt::RuntimeError(kPathFileAccess, {}, rt::ErrorText(kPathFileAccess) + QStringLiteral(": ") + error);
}

QString UserInfoLine()
{
    using session::SessionServices;
    const QString user = QStringLiteral("GUser:") + rt::RTrim(SessionText(&SessionServices::strUserName));
    QString district;
    if (session::gZRVClass)
        district = SessionText(&SessionServices::strUserDiNo) + QStringLiteral(" - ") +
                   SessionText(&SessionServices::strUserDiName);
    const QString di = QStringLiteral("Di:") + DecimalText(rt::Val(rt::Left(rt::RTrim(district), 6)));
    const QString si = QStringLiteral("SI:") + DecimalText(rt::Val(SessionText(&SessionServices::strUserSite)));
    const QString yr = QStringLiteral("YR:") + DecimalText(rt::Val(SessionText(&SessionServices::strUserYear)));
    const QString hostUser = QStringLiteral("SUser:") + SquishString(SessionText(&SessionServices::strServerUserName));
    const QString client = QStringLiteral("CVer:") + ClientVersion();
    const QString server = QStringLiteral("SVer:") + ServerVersion();
    // The cut to six characters leaves three after "Di:", so 1234 shows as di:123. LCase lowers
    // the names as well as the labels.
    return rt::LCase(QStringList({user, rt::Left(di, 6), si, yr, hostUser, client, server}).join(QLatin1Char(' ')));
}

// Returns the placement used. After saving to a file, or once the shutdown has begun, the
// arguments come back unchanged; after painting, the position has no negative values and the size
// is the one painted.
PicturePlacement OutputPicture(const QPixmap& picIn, int32_t lngPosTop, int32_t lngPosLeft, int32_t lngWidth,
                               int32_t lngHeight, bool booCloseDocument, const QString& strFileName,
                               bool booIncludeUserInfo)
{
    errortrap::TraceFrame frame(kModule, QStringLiteral("Sub OutputPicture"), [&] {
        return errortrap::TraceArgs()
            .Typed("picIn", "Picture")
            .Default("lngPosTop", "Long = -1")
            .Default("lngPosLeft", "Long = -1")
            .Default("lngWidth", "Long = -1")
            .Default("lngHeight", "Long = -1")
            .Default("booCloseDocument", "Boolean = True")
            .Optional("strFileName", QVariant(strFileName))
            .Default("booIncludeUserInfo", "Boolean = True")
            .Text();
    });
    PicturePlacement used{lngPosTop, lngPosLeft, lngWidth, lngHeight};
    try {
        PauseSeconds(1);
        // Events ran meanwhile: once the shutdown has begun nothing is saved or printed.
        if (util::Util().gbooClosing)
            return used;
        QString info;
        // Built before saving or printing, so a failure in it stops both. A file gets the picture
        // alone; the line appears only in print.
        if (booIncludeUserInfo)
            info = UserInfoLine();

        if (!rt::RTrim(strFileName).isEmpty()) {
            SavePicture(picIn, rt::RTrim(strFileName));
            return used;
        }
        if (picIn.isNull())
            InvalidPicture();

        printing::Printer& printer = printing::CurrentPrinter();
        CaptureState& state = CaptureStore();
        if (!state.booDocumentOpen) {
            // Ends what the printer may still have pending, so that the orientation chosen below
            // belongs to a new document.
            printer.EndDoc();
            auto orientation = picIn.height() < picIn.width() ? printing::PageOrientation::Landscape
                                                              : printing::PageOrientation::Portrait;
            // The default is "P", so a missing setting gives portrait. The picture's own shape
            // decides only when the stored value is neither "P" nor "L". The choice is made once
            // for a document; later pictures in it share the orientation.
            const QString setting = registry::GetSetting(QStringLiteral("TVN"), QStringLiteral("Control"),
                                                         QStringLiteral("PrintScreen"), QStringLiteral("P"));
            if (setting == QLatin1String("P"))
                orientation = printing::PageOrientation::Portrait;
            else if (setting == QLatin1String("L"))
                orientation = printing::PageOrientation::Landscape;
            printer.SetOrientation(orientation);
            printer.Print({});
            state.booDocumentOpen = true;
        }

        used.lngPosTop = std::max(used.lngPosTop, 0);
        used.lngPosLeft = std::max(used.lngPosLeft, 0);

        const double pageWidth = printer.ScaleWidth();
        const double pageHeight = printer.ScaleHeight();
        // A size not given (or not usable) is fitted like one that does not fit.
        if (pageWidth < used.lngWidth || pageHeight < used.lngHeight || used.lngWidth <= 0 || used.lngHeight <= 0)
            FitPicture(PictureWidth(picIn), PictureHeight(picIn), pageWidth, pageHeight, used.lngWidth,
                       used.lngHeight);

        printer.PaintPicture(picIn.toImage(), used.lngPosLeft, used.lngPosTop, used.lngWidth, used.lngHeight);

        if (booCloseDocument) {
            // Only the closing call prints the line, so a document of several pictures carries it
            // once, with the time of closing.
            if (booIncludeUserInfo) {
                printer.SetCurrentY(printer.Height() - kInfoLineRise);
                printer.Print({rt::Format(rt::Now(), QStringLiteral("mm/dd hh:mm:ss")) + QLatin1Char(' ') + info});
            }
            printer.EndDoc();
            state.booDocumentOpen = false;
        }
    } catch (const rt::RuntimeError& e) {
        util::RaiseError(e.Number(), QStringLiteral("OutputPicture"), e.Description());
    }
    return used;
}

bool PictureDocumentOpen() { return CaptureStore().booDocumentOpen; }

// Clears only the flag; a document already begun on the printer is not ended.
void ResetCaptureForTesting() { CaptureStore() = CaptureState(); }

}  // namespace ui

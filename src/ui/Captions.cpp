/*
 * Spreads three texts over a title bar by measuring them in the caption font, subtracting the room
 * taken by icon, frame and buttons, and filling the rest with blanks. BuildFormCaption drives the
 * work; its first full measurement triggers the font read, whose results stay as text in one
 * static state. The same state remembers the last width used for each window, so an unforced
 * repeat at that width skips the measuring. A runtime error on the way leads to a plain caption
 * with fixed gaps.
 */
#include "ui/Captions.h"

#include "util/PackageFile.h"

#include "errortrap/TraceFrame.h"
#include "platform/controls/Form.h"
#include "platform/kernel/ZRVCollection.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "session/SessionSeam.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStyle>
#include <array>
#include <cmath>
#include <memory>

namespace ui {

namespace {

constexpr int kMaxCaption = 255;

struct CaptionState {
    // BuildFormCaption sets this before it tries the fonts, so a failed read is not tried again
    // there; CaptionFont then falls back on the system title font. While it is false, every call
    // of BuildFormCaption starts with an empty widthCache.
    bool metricsRead = false;
    // Font descriptions (QFont::toString), so nothing here outlives the application's fonts.
    std::array<QString, 6> fonts;
    // Frame width in twips as text, keyed by the form's hWnd as decimal text.
    std::unique_ptr<kernel::ZRVCollection> widthCache = std::make_unique<kernel::ZRVCollection>();
};

CaptionState& State()
{
    static CaptionState state;
    return state;
}

QString Blanks(int n) { return rt::Space(n); }

// The font the desktop draws captions in.
QFont CaptionFont()
{
    if (std::optional<QFont> font = GetNonClientFont(2))
        return *font;
    return QFontDatabase::systemFont(QFontDatabase::TitleFont);
}

// Minimize, maximize and window-menu buttons of the window's title bar.
struct TitleButtons {
    bool minimize = false;
    bool maximize = false;
    bool systemMenu = false;
};

TitleButtons ButtonsOf(const QWidget* window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowFlags hints = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint;
    TitleButtons buttons;
    // One explicit hint, or CustomizeWindowHint alone, makes the flags the whole answer: a window
    // with only the minimize hint reports no maximize button and no menu.
    if (flags & (hints | Qt::CustomizeWindowHint)) {
        buttons.minimize = flags.testFlag(Qt::WindowMinimizeButtonHint);
        buttons.maximize = flags.testFlag(Qt::WindowMaximizeButtonHint);
        buttons.systemMenu = flags.testFlag(Qt::WindowSystemMenuHint);
    } else {
        // No hints: the desktop's defaults, every button for a main window, a menu for a dialog.
        const bool plainWindow = (flags & Qt::WindowType_Mask) == Qt::Window;
        buttons.minimize = plainWindow;
        buttons.maximize = plainWindow;
        buttons.systemMenu = true;
    }
    return buttons;
}

int StyleMetric(QStyle::PixelMetric metric, const QWidget* window)
{
    return std::max(0, window->style()->pixelMetric(metric, nullptr, window));
}

}  // namespace

// Examples of the rounding: 15 pixels make 16.5 and give 16, 25 make 27.5 and give 28.
int32_t WidthWithAllowance(int pixels) { return rt::CLng(pixels + pixels * 0.1); }

int32_t MeasureTextWidth(const QFontMetrics& metrics, const QString& text)
{
    return WidthWithAllowance(text.isEmpty() ? 0 : metrics.horizontalAdvance(text));
}

bool InitializeClient_NonClient_Metrics()
{
    errortrap::TraceFrame frame(QStringLiteral("modZRVEXERequired"),
                                QStringLiteral("Function InitializeClient_NonClient_Metrics"), QStringLiteral("()"));
    bool read = false;
    frame.Do(10, [&] {
        const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // GetNonClientFont depends on this order: number n reads entry n - 1, and CaptionFont asks
        // for 2.
        const QFont fonts[6] = {
            general,
            QFontDatabase::systemFont(QFontDatabase::TitleFont),
            QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont),
            QApplication::font("QMenu"),
            QApplication::font("QStatusBar"),
            QApplication::font("QMessageBox"),
        };
        for (int i = 0; i < 6; ++i)
            State().fonts[static_cast<size_t>(i)] = fonts[i].toString();
        read = true;
    });
    return read;
}

std::optional<QFont> GetNonClientFont(int which)
{
    if (which < 1 || which > 6)
        return std::nullopt;
    const QString& description = State().fonts[static_cast<size_t>(which - 1)];
    if (description.isEmpty())
        return std::nullopt;
    QFont font;
    if (!font.fromString(description))
        return std::nullopt;
    return font;
}

QString BuildFormCaption(controls::Form* frm, const QString& shortName, QString& programName, QString& district,
                         QString& suite, int32_t extraPixels, bool minimizedForm, bool force)
{
    // No events run here: the measure is called from the window's own layout, under its
    // bars' signals, and a shutdown let in would delete all of them under their callers.
    CaptionState& s = State();
    try {
        if (!s.metricsRead)
            s.widthCache = std::make_unique<kernel::ZRVCollection>();
        if (extraPixels == 9)
            extraPixels = 0;
        if (!frm)
            rt::Raise(91);

        const QByteArray key = QByteArray::number(frm->hWnd());
        const int widthTwips = controls::PixelsToTwips(frm->frameGeometry().width());
        if (s.widthCache->Exists(key)) {
            // This return and the minimized ones below leave programName, district and suite as
            // passed in.
            if (s.widthCache->Text(key).toInt() == widthTwips && !force)
                return frm->Caption();
            s.widthCache->Remove(key);
        }
        // Stored before the text is built: once metricsRead is set, the next unforced call at this
        // width returns frm->Caption(), which is the text built here only if the caller has set
        // it.
        s.widthCache->Add(QByteArray::number(widthTwips), key);

        if (minimizedForm && frm->isMinimized()) {
            if (session::SessionServices* z = session::gZRVClass)
                return shortName + QStringLiteral(" U:") + rt::RTrim(z->strUserName()) + QStringLiteral(" D:") +
                       z->strUserDiNo() + QStringLiteral(" S:") + z->strUserSite() + QStringLiteral(" Y:") +
                       z->strUserYear();
            return programName + QStringLiteral("  ") + district + QStringLiteral("  ") + suite;
        }

        if (!s.metricsRead) {
            s.metricsRead = true;
            InitializeClient_NonClient_Metrics();
        }
        const QFontMetrics metrics(CaptionFont());
        auto measure = [&](const QString& text) { return MeasureTextWidth(metrics, text); };

        const int blank = measure(QStringLiteral(" "));
        programName = rt::RTrim(programName);
        const int p = measure(programName);

        if (district == QLatin1String("!DISTRICTNAME!")) {
            if (session::SessionServices* z = session::gZRVClass)
                district = z->strUserDiNo() + QLatin1Char(' ') + rt::RTrim(z->strUserDiName());
            else
                district.clear();
        }
        district = rt::RTrim(district);
        const int d = measure(district);

        if (suite == QLatin1String("!ZRV/VORDA!"))
            suite = QStringLiteral("ZRV/VORDA");
        suite = rt::RTrim(suite);
        const int sw = measure(suite);

        // The title bar's own furniture: the icon, the frame on both sides and the buttons.
        const int icon = StyleMetric(QStyle::PM_SmallIconSize, frm);
        const int frameBoth = 2 * StyleMetric(QStyle::PM_MdiSubWindowFrameWidth, frm);
        int button = StyleMetric(QStyle::PM_TitleBarButtonSize, frm);
        if (button == 0)
            button = StyleMetric(QStyle::PM_TitleBarHeight, frm);
        const TitleButtons buttons = ButtonsOf(frm);
        // Either of minimize and maximize reserves room for both. With 18 pixels a button and all
        // three present: 36 + 18 + 1 = 55.
        int k = (buttons.minimize || buttons.maximize) ? 2 * button : 0;
        if (buttons.systemMenu)
            k += button;
        if (k != 0)
            k += 1;

        const int t = p + d + sw + icon + frameBoth + k + extraPixels;
        const int a = controls::TwipsToPixels(widthTwips);

        // Guards the division below; this error 11, like 91 for a null form, ends in the fallback
        // caption.
        if (blank == 0)
            rt::Raise(11);
        // Half of the free room, counted in blanks, goes to each gap. With a = 1000, t = 400 and
        // blank = 4, n = floor(600 / 4 / 2) = 75.
        int n = (a - t < 1) ? 1 : static_cast<int>(std::floor(static_cast<double>(a - t) / blank / 2));
        if (n > 2) {
            // A single blank loses its allowance in rounding (4.4 becomes 4) but a long run keeps
            // it, so the run is measured whole. In the same example 150 blanks give 660, and 1000
            // > 660 + 400 - 20 fails; n falls to 70, where 140 blanks give 616 and 1000 > 996
            // holds. At worst one blank is left.
            while (n >= 2 && !(a > measure(Blanks(2 * n)) + t - 20))
                --n;
        }
        const qsizetype length = programName.size() + n + district.size() + n + suite.size();
        // The excess is taken from both gaps alike: 275 characters are 20 too many, so n drops by
        // 10 and the caption has 255.
        if (length > kMaxCaption)
            n -= rt::CLng((length - kMaxCaption) / 2.0);

        return programName + Blanks(n) + district + Blanks(n) + suite;
    } catch (const rt::RuntimeError&) {
        return programName + QStringLiteral("   ") + district + QStringLiteral("   ") + suite;
    }
}

QString PackageFilePath() { return util::PackageFilePath(); }

QString GetPackageSection(const QString& path, const QString& key) { return util::GetPackageSection(path, key); }

void ResetCaptionStateForTesting() { State() = CaptionState(); }

}  // namespace ui

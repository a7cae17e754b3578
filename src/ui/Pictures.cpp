#include "ui/Pictures.h"

#include "about/frmAbout.h"
#include "errortrap/TraceFrame.h"
#include "platform/controls/Form.h"
#include "platform/resources/Resources.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/SmallProcs.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <utility>

namespace ui {

namespace {

const QString kPicturesModule = QStringLiteral("modZRVEXERequired");

constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 24;
constexpr int kLogoWidth = 182;
constexpr int kLogoHeight = 99;
constexpr int kOffScreenMargin = 600;  // twips of a window kept below the desktop's top and right of its left edge

// The outermost owner, or the window itself when it has none.
controls::Form* TopOf(controls::Form* frm)
{
    controls::Form* top = TopmostOwner(frm);
    return top ? top : frm;
}

int64_t ActiveWindowHandle()
{
    auto* active = qobject_cast<controls::Form*>(QApplication::activeWindow());
    return active ? active->hWnd() : 0;
}

QString Number(int64_t value) { return QString::fromLatin1(rt::Str(value)); }

void Status(const QString& message)
{
    if (util::StatusWanted(6))
        util::Add_status(6, message);
}

PictureObserver& Observer()
{
    static PictureObserver observer;
    return observer;
}

// The about box fetches its own pictures; those are not the caller's.
int aboutDepth = 0;

}  // namespace

void SetPictureObserverForTesting(PictureObserver observer) { Observer() = std::move(observer); }

QPixmap GetStdResPicture(QString& name, bool windowIcon, int64_t hWnd, int32_t kind, bool disabled, int32_t width,
                         int32_t height)
{
    (void)windowIcon;  // the set gives a window's own icon like any other
    if (disabled)
        name += QLatin1String(resources::kDisabledSuffix);
    if (Observer() && aboutDepth == 0)
        Observer()({false, name, width, height});
    QPixmap picture = resources::GetPicture(name, kind, width, height);
    if (hWnd != 0)
        SetWindowSmallIcon(hWnd, name);
    return picture;
}

void SetProgramWindowIcon(controls::Form& form)
{
    QString name = QString::fromLatin1(resources::kProgramIconName);
    const QPixmap icon = GetStdResPicture(name, true, form.hWnd(), 1, false, 16, 16);
    if (!icon.isNull())
        form.setWindowIcon(QIcon(icon));
}

void SetWindowSmallIcon(int64_t hWnd, const QString& name)
{
    controls::Form* target = TopOf(FormFromHandle(hWnd));
    if (!target)
        return;
    const QIcon icon = resources::GetIcon(name, kSmallIcon, kSmallIcon);
    if (!icon.isNull())
        target->setWindowIcon(icon);
}

void SetAboutPictures(const QString& iconName)
{
    if (Observer())
        Observer()({true, iconName, 0, 0});
    ++aboutDepth;
    struct Leave {
        ~Leave() { --aboutDepth; }
    } leave;
    about::frmAbout* box = nullptr;
    rt::Quietly([&] { box = &controls::FormInstance<about::frmAbout>(); });
    if (!box)
        return;

    rt::Quietly([&] {
        QString logo = QString::fromLatin1(resources::kSuiteLogoName);
        box->Picture1()->setPixmap(GetStdResPicture(logo, false, 0, resources::Picture, false, kLogoWidth, kLogoHeight));
    });
    QLabel* big = box->picBigIcon();
    big->setScaledContents(false);
    big->setVisible(true);
    rt::Quietly([&] {
        QString name = iconName;
        box->setWindowIcon(QIcon(GetStdResPicture(name, false, 0, resources::Icon, false, kSmallIcon, kSmallIcon)));
    });
    rt::Quietly([&] {
        QString name = iconName;
        big->setPixmap(GetStdResPicture(name, false, box->hWnd(), resources::Icon, false, kLargeIcon, kLargeIcon));
        // The picture box sizes itself to its picture.
        if (!big->pixmap().isNull())
            big->resize(big->pixmap().deviceIndependentSize().toSize());
    });
    rt::Quietly([&] {
        controls::Form* owner = FormFromHandle(TopmostWindowHandle(box));
        const QPixmap large = big->pixmap();
        if (owner && !large.isNull()) {
            QIcon icon = owner->windowIcon();
            icon.addPixmap(large);
            owner->setWindowIcon(icon);
        }
    });
}

void EnforceFormSizeLimits(controls::Form* frm, int32_t minWidth, int32_t minHeight, int32_t minTop,
                           int32_t minLeft, int32_t maxWidth, int32_t maxHeight, int32_t maxTop, int32_t maxLeft)
{
    if (!frm)
        rt::Raise(91);
    if (frm->isMaximized() || frm->isMinimized())
        return;
    int width = frm->TwipsWidth();
    int height = frm->TwipsHeight();
    int top = frm->TwipsTop();
    int left = frm->TwipsLeft();

    if (minWidth > 0 && width < minWidth)
        width = minWidth;
    if (maxWidth > 0 && width > maxWidth)
        width = maxWidth;
    if (minHeight > 0 && height < minHeight)
        height = minHeight;
    if (maxHeight > 0 && height > maxHeight)
        height = maxHeight;
    if (minTop != -1 && top < minTop)
        top = minTop;
    if (maxTop != -1 && top > maxTop)
        top = maxTop;
    if (minLeft != -1 && left < minLeft)
        left = minLeft;
    if (maxLeft != -1 && left > maxLeft)
        left = maxLeft;
    if (height + top < kOffScreenMargin)
        top = 0;
    if (width + left < kOffScreenMargin)
        left = 0;

    // The whole desktop, so a window on a second screen stays where it is.
    QScreen* screen = frm->screen() ? frm->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect desktop = screen->virtualGeometry();
        if (top > controls::PixelsToTwips(desktop.y() + desktop.height()))
            top = 0;
        if (left > controls::PixelsToTwips(desktop.x() + desktop.width()))
            left = 0;
    }

    if (width != frm->TwipsWidth() || height != frm->TwipsHeight())
        frm->resize(controls::TwipsToPixels(width), controls::TwipsToPixels(height));
    // A window on its way to the screen (being shown, or being framed by the window manager)
    // can report its frame where it never is: moving it by that reading shifts it by its
    // frame. Its place is kept once it is on the screen; until then its showing keeps it there.
    if (const QWindow* native = frm->windowHandle(); native && !native->isExposed())
        return;
    if (top != frm->TwipsTop() || left != frm->TwipsLeft())
        frm->move(controls::TwipsToPixels(left), controls::TwipsToPixels(top));
}

void MakeWindowAlwaysTopThenNormal(int64_t frmHwnd, const QString& strCallingFrom)
{
    errortrap::TraceFrame frame(kPicturesModule, QStringLiteral("Sub MakeWindowAlwaysTopThenNormal"),
                                [&] { return errortrap::TraceArgs().Value("frmHwnd", static_cast<long long>(frmHwnd)).Text(); });
    // Each step lets events run: the window may unload meanwhile, and once it has (or the
    // shutdown has begun) there is nothing left to bring forward.
    const QPointer<controls::Form> frm = FormFromHandle(frmHwnd);
    const bool found = frm != nullptr;
    auto gone = [&] { return (found && !controls::IsLoaded(frm)) || util::Util().gbooClosing; };
    const QString tail = QStringLiteral("<frmHwnd>") + Number(frmHwnd);
    int flash = 0;

    if (!frame.Do(10, [&] {
            Status(QStringLiteral("MakeWindowAlwaysTopThenNormal **START** getactivewindow strCallingFrom:") +
                   strCallingFrom + QStringLiteral("  hwnd:") + Number(ActiveWindowHandle()) + tail);
        }))
        return;
    if (!frame.Do(20, [&] {
            if (frm)
                frm->raise();
            rt::DoEvents();
        }) || gone())
        return;
    if (!frame.Do(30, [&] {
            if (!frm || QApplication::activeWindow() != frm.data()) {
                Status(QStringLiteral("MakeWindowAlwaysTopThenNormal Not active? Do set active current  getactivewindow hwnd:") +
                       Number(ActiveWindowHandle()) + tail);
                if (frm)
                    frm->activateWindow();
                rt::DoEvents();
            }
        }) || gone())
        return;
    if (!frame.Do(40, [&] {
            flash = (frm && frm->isActiveWindow()) ? 1 : 0;
            rt::DoEvents();
        }) || gone())
        return;
    if (!frame.Do(50, [&] {
            if (flash == 0) {
                Status(QStringLiteral("MakeWindowAlwaysTopThenNormal found zero! flashwindow:") + Number(flash));
                // The desktop would not let it become active: ask for the user's attention instead.
                if (frm)
                    QApplication::alert(frm);
            }
        }))
        return;
    frame.Do(60, [&] {
        Status(QStringLiteral("MakeWindowAlwaysTopThenNormal **END** flashwindow:") + Number(flash) +
               QStringLiteral("  getactivewindow hwnd:") + Number(ActiveWindowHandle()) + tail);
    });
}

}  // namespace ui

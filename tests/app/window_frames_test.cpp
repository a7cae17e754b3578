// The windows with a fixed border cannot be dragged to another size, and the dialogs that
// centre themselves on the screen when they load stand in its middle.

#include "TestSupport.h"

#include "about/frmAbout.h"
#include "admin/dlgSetMonths.h"
#include "admin/frmChangeOwner.h"
#include "admin/frmChangeTitle.h"
#include "admin/frmChangeUser.h"
#include "admin/frmPassword.h"
#include "admin/frmUserPref.h"
#include "errortrap/frmDAVUZEDI.h"
#include "pdf/frmDownloadPDF.h"
#include "pdf/frmText2PDF.h"
#include "printing/dlgAddProfile.h"
#include "printing/dlgDelReportFiles.h"
#include "printing/frmPrint.h"
#include "printing/frmPrintOptions.h"
#include "ui/frmSplash.h"
#include "viewer/frmRoute.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Windows are built from tables of factories and measured. The first test checks that the minimum,
// maximum and current sizes agree and that resizing in either direction changes nothing; the
// second shows three dialogs and compares their middle with the primary screen's. A unique_ptr
// owns the window of each loop turn, so one is gone before the next is made. The frmPrint that
// dlgAddProfile is built on is created ahead of the table and outlives the dialogs.
struct Window {
    const char* name;
    std::function<QWidget*()> make;
};

TEST(WindowFrames, AFixedBorderKeepsTheWindowAtItsSize)
{
    // dlgSetMonths is handed pointers to these three, so they must outlive the window; its factory
    // captures by reference for that reason.
    int32_t months = 1, oneDay = 0;
    bool oneDayBack = false;
    auto print = std::make_unique<printing::frmPrint>();
    const Window windows[] = {
        {"frmAbout", [] { return new about::frmAbout; }},
        {"frmDownloadPDF", [] { return new pdf::frmDownloadPDF; }},
        {"frmText2PDF", [] { return new pdf::frmText2PDF; }},
        {"frmChangeUser", [] { return new admin::frmChangeUser; }},
        {"frmUserPref", [] { return new admin::frmUserPref(admin::PreferenceValues{}); }},
        {"dlgSetMonths", [&] { return new admin::dlgSetMonths(admin::LookBackValues{&months, &oneDayBack, &oneDay}); }},
        {"frmPassword", [] { return new admin::frmPassword; }},
        {"frmChangeTitle", [] { return new admin::frmChangeTitle; }},
        {"frmChangeOwner", [] { return new admin::frmChangeOwner; }},
        {"frmPrint", [] { return new printing::frmPrint; }},
        {"dlgAddProfile", [&] { return new printing::dlgAddProfile(*print); }},
        {"dlgDelReportFiles", [] { return new printing::dlgDelReportFiles; }},
        {"frmPrintOptions", [] { return new printing::frmPrintOptions; }},
        {"frmRoute", [] { return new viewer::frmRoute; }},
        {"frmSplash", [] { return new ui::frmSplash; }},
        {"frmDAVUZEDI", [] { return new errortrap::frmDAVUZEDI; }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window(w.make());
        // The size the constructor left, before any show, is the yardstick for both limits and
        // both resizes.
        const QSize size = window->size();
        EXPECT_EQ(window->minimumSize(), size);
        EXPECT_EQ(window->maximumSize(), size);
        // What dragging the border asks for.
        window->resize(size + QSize(120, 90));
        EXPECT_EQ(window->size(), size);
        // Shrinking is tried as well because a maximum alone would stop only the growth above.
        window->resize(size - QSize(60, 45));
        EXPECT_EQ(window->size(), size);
    }
}

TEST(WindowFrames, DialogsCentredOnTheScreenWhenTheyLoad)
{
    auto print = std::make_unique<printing::frmPrint>();
    const struct {
        const char* name;
        // The factories return controls::Form rather than QWidget because the loop calls the
        // form's own Show and Hide.
        std::function<controls::Form*()> make;
    } windows[] = {
        {"dlgAddProfile", [&] { return new printing::dlgAddProfile(*print); }},
        {"dlgDelReportFiles", [] { return new printing::dlgDelReportFiles; }},
        {"frmPrintOptions", [] { return new printing::frmPrintOptions; }},
    };
    const QScreen* screen = QGuiApplication::primaryScreen();
    // An assertion, not an expectation: the next line dereferences the pointer.
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<controls::Form> window(w.make());
        window->Show();
        // Halving an odd size drops half a pixel, so the checks below allow a difference of one: a
        // width of 301 gives 150. The screen's own origin is added there because it need not be 0.
        const QPoint centre = window->pos() + QPoint(window->width() / 2, window->height() / 2);
        EXPECT_LE(std::abs(centre.x() - (area.x() + area.width() / 2)), 1) << centre.x();
        EXPECT_LE(std::abs(centre.y() - (area.y() + area.height() / 2)), 1) << centre.y();
        window->Hide();
        // The window is destroyed before the deferred deletes are settled, so deletions queued on
        // its way out are dealt with in this turn and not during the next dialog's.
        window.reset();
        testsupport::SettleDeferredDeletes();
    }
}

}  // namespace

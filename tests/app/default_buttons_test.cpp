// Every window that has a default button: Enter where the focus stands when the user works
// in it presses that button once, and Esc presses the cancel button where the window has one
// (and nothing where it has none), also after the focus went over a button and back, as Tab
// and Shift+Tab take it. The buttons' own handlers are taken off, so what a press would do
// stays out of the way: only which buttons the keys press is looked at.

#include "TestSupport.h"

#include "about/frmAbout.h"
#include "admin/dlgSetMonths.h"
#include "admin/frmPassword.h"
#include "designer/frmAskGroupAndLine.h"
#include "designer/frmMakeMask.h"
#include "pdf/frmDownloadPDF.h"
#include "pdf/frmText2PDF.h"
#include "printing/dlgAddProfile.h"
#include "printing/frmPrint.h"
#include "printing/frmPrintOptions.h"

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clicks = std::vector<std::string>;

struct Row {
    const char* window;
    std::function<controls::Form*()> make;
    const char* focus;  // the control the keys are pressed in
    const char* over;   // a button the focus passes over before it comes back (the default
                        // one where it can take the focus)
    Clicks enter;       // what Enter presses
    Clicks escape;      // what Esc presses
};

// The buttons of the window that a key pressed, in order.
class Presses {
public:
    explicit Presses(controls::Form* form)
    {
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
            QObject::connect(button, &QPushButton::clicked,
                             [this, name = button->objectName().toStdString()] { clicks.push_back(name); });
        }
    }
    Clicks clicks;
};

Clicks Press(controls::Form* form, QWidget* focus, QWidget* over, Qt::Key key, Presses& presses)
{
    if (over) {
        over->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(form->focusWidget(), over);
    }
    focus->setFocus(Qt::BacktabFocusReason);
    QWidget* target = form->focusWidget();
    EXPECT_NE(target, nullptr);
    presses.clicks.clear();
    if (target)
        QTest::keyClick(target, key);
    return presses.clicks;
}

TEST(DefaultButtons, EnterPressesEachWindowsDefaultButtonAndEscItsCancelButton)
{
    int32_t months = 1, oneDay = 0;
    bool oneDayBack = false;
    std::unique_ptr<printing::frmPrint> print;
    const std::vector<Row> rows = {
        {"frmPassword", [] { return new admin::frmPassword; }, "txtPassword", "OKButton", {"OKButton"}, {}},
        {"dlgSetMonths",
         [&] { return new admin::dlgSetMonths(admin::LookBackValues{&months, &oneDayBack, &oneDay}); }, "qcbMonths",
         "cmdDay", {"cmdDay"}, {"cmdCancel"}},
        {"frmPrintOptions", [] { return new printing::frmPrintOptions; }, "lstPrintSelection", "cmdOK", {"cmdOK"},
         {"cmdCancel"}},
        {"dlgAddProfile",
         [&] {
             print = std::make_unique<printing::frmPrint>();
             return new printing::dlgAddProfile(*print);
         },
         "qtxtbxProfileName", "OKButton", {"OKButton"}, {}},
        {"frmAskGroupAndLine", [] { return new designer::frmAskGroupAndLine; }, "qddGroupColumnData(0)", "cmdDefault",
         {"cmdDefault"}, {}},
        {"frmMakeMask", [] { return new designer::frmMakeMask; }, "txtMask", "Command1", {"Command1"}, {}},
        // No default button: Enter in the ACCVEL search box leaves the window as it is.
        {"frmAbout",
         [] {
             auto* about = new about::frmAbout;
             testsupport::FindControl<QTabWidget>(about, QStringLiteral("SSTab1"))->setCurrentIndex(2);
             return about;
         },
         "qtbSearchAccvel", "cmdOK", {}, {}},
        {"frmText2PDF", [] { return new pdf::frmText2PDF; }, "txtFilename", "cmdOpen", {"cmdEnter"}, {}},
        {"frmDownloadPDF", [] { return new pdf::frmDownloadPDF; }, "txtDownloadName", "cmdExit", {}, {"cmdExit"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.window);
        std::unique_ptr<controls::Form> form(r.make());
        ASSERT_EQ(form->objectName(), QString::fromLatin1(r.window));
        Presses presses(form.get());
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QWidget* focus = testsupport::FindControl<QWidget>(form.get(), QString::fromLatin1(r.focus));
        ASSERT_NE(focus, nullptr);
        if (auto* tabs = qobject_cast<QTabWidget*>(focus))
            focus = tabs->tabBar();
        auto* over = testsupport::FindControl<QPushButton>(form.get(), QString::fromLatin1(r.over));
        ASSERT_NE(over, nullptr);
        for (QWidget* before : {static_cast<QWidget*>(nullptr), static_cast<QWidget*>(over)}) {
            SCOPED_TRACE(before ? "after the focus went over a button" : "focus in place");
            EXPECT_EQ(Press(form.get(), focus, before, Qt::Key_Return, presses), r.enter);
            EXPECT_EQ(Press(form.get(), focus, before, Qt::Key_Enter, presses), r.enter);
            EXPECT_EQ(Press(form.get(), focus, before, Qt::Key_Escape, presses), r.escape);
        }
        EXPECT_TRUE(form->isVisible());
        form->hide();
        form.reset();
        print.reset();
        testsupport::SettleDeferredDeletes();
    }
}

}  // namespace

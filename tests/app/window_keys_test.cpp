// Every window's menu keys run its commands wherever the user types: in each text box the
// window shows (each tab of a tabbed window), every key that one of the window's commands
// binds runs that command once and leaves the box as it was, the keys that boxes use for
// their own editing (select all, copy, undo, the desktop's line keys) included. The
// commands' own handlers are taken off: only which command a key reaches is looked at.

#include "TestSupport.h"

#include "about/frmAbout.h"
#include "admin/frmUserPref.h"
#include "app/frmMain.h"
#include "hostlink/HostLinkGlobals.h"
#include "designer/frmMakeMask.h"
#include "designer/frmReport.h"
#include "pdf/frmDownloadPDF.h"
#include "pdf/frmText2PDF.h"
#include "printing/frmPrint.h"
#include "viewer/frmRoute.h"
#include "viewer/frmView.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The main window without its load, which would wait for a host.
class MainWithoutHost : public app::frmMain {
public:
    void Form_Load() override {}
};

struct KeyedWindow {
    const char* name;
    std::function<controls::Form*()> make;
    bool eachTab = false;  // its tabs work without a report loaded
};

// What a box holds, to see that a key left it alone.
QString Contents(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text() + QLatin1Char('|') + line->selectedText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return plain->toPlainText() + QLatin1Char('|') + plain->textCursor().selectedText();
    if (auto* rich = qobject_cast<QTextEdit*>(box))
        return rich->toPlainText() + QLatin1Char('|') + rich->textCursor().selectedText();
    return {};
}

// The boxes a user can type or select text in, as the window shows them now.
std::vector<QWidget*> TextBoxes(QWidget* window)
{
    std::vector<QWidget*> boxes;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool box = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                         qobject_cast<QTextEdit*>(w);
        if (box && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
            boxes.push_back(w);
    }
    return boxes;
}

// The window's commands by the keys they are bound to.
std::map<int, QAction*> BoundKeys(QWidget* window)
{
    std::map<int, QAction*> keys;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty() || !action->isVisible())
            continue;
        const int key = action->shortcut()[0].toCombined();
        EXPECT_TRUE(!keys.count(key) || keys[key] == action)
            << action->shortcut().toString().toStdString() << " is bound twice";
        keys[key] = action;
    }
    return keys;
}

TEST(WindowKeys, EveryBoundKeyRunsItsCommandWhicheverTextBoxHasTheFocus)
{
    // Job listings of every user are wanted: the job-listing tab offers nothing to load.
    hostlink::HostLink().gstrLoadUsers = QStringLiteral("1");
    auto print = std::make_unique<printing::frmPrint>();
    // Every window that binds keys and shows a box to type in. The group-and-line dialog, the
    // user selection, the file order and the download file viewer bind keys but have no such
    // box.
    const KeyedWindow windows[] = {
        {"frmMain", [] { return new MainWithoutHost; }, true},
        {"frmView", [] { return new viewer::frmView; }},
        {"frmRoute", [] { return new viewer::frmRoute; }},
        {"frmReport", [] { return new designer::frmReport; }},
        {"frmMakeMask", [] { return new designer::frmMakeMask; }},
        {"frmAbout", [] { return new about::frmAbout; }, true},
        {"frmUserPref", [] { return new admin::frmUserPref(admin::PreferenceValues{}); }},
        {"frmPrint", [] { return new printing::frmPrint; }},
        {"frmText2PDF", [] { return new pdf::frmText2PDF; }},
        {"frmDownloadPDF", [] { return new pdf::frmDownloadPDF; }},
    };
    // Keys the boxes take for their own editing; each of them is bound somewhere.
    std::set<int> editingKeysMet;
    for (const KeyedWindow& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<controls::Form> form(w.make());
        ASSERT_EQ(form->objectName(), QString::fromLatin1(w.name));
        std::vector<std::string> runs;
        const auto keys = BoundKeys(form.get());
        ASSERT_FALSE(keys.empty());
        for (const auto& [combined, action] : keys) {
            const QKeyCombination key = QKeyCombination::fromCombined(combined);
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered,
                             [&runs, text = QKeySequence(key).toString().toStdString()] { runs.push_back(text); });
        }
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

        auto* tabs = w.eachTab ? form->findChild<QTabWidget*>() : nullptr;
        const int pages = tabs ? tabs->count() : 1;
        int boxesTried = 0;
        for (int page = 0; page < pages; ++page) {
            if (tabs) {
                if (!tabs->isTabVisible(page) || !tabs->isTabEnabled(page))
                    continue;
                tabs->setCurrentIndex(page);
            }
            for (QWidget* box : TextBoxes(form.get())) {
                box->setFocus(Qt::TabFocusReason);
                QWidget* target = form->focusWidget();
                if (!target || (target != box && !box->isAncestorOf(target) && !target->isAncestorOf(box)))
                    continue;  // a box that passes the focus on is not typed in
                ++boxesTried;
                if (auto* line = qobject_cast<QLineEdit*>(box); line && !line->isReadOnly())
                    line->setText(QStringLiteral("PY"));
                for (const auto& [combined, action] : keys) {
                    const QKeyCombination key = QKeyCombination::fromCombined(combined);
                    const std::string text = QKeySequence(key).toString().toStdString();
                    SCOPED_TRACE(box->objectName().toStdString() + " (page " + std::to_string(page) + ") " + text);
                    // The key may have closed or moved the focus: put it back first.
                    if (!form->isVisible()) {
                        form->show();
                        QApplication::setActiveWindow(form.get());
                        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
                    }
                    box->setFocus(Qt::TabFocusReason);
                    // Enabled as the window enables it where the command applies (the tab
                    // shown may have greyed it).
                    action->setEnabled(true);
                    const QString before = Contents(box);
                    runs.clear();
                    QTest::keyClick(form->focusWidget(), key.key(), key.keyboardModifiers());
                    EXPECT_EQ(runs, std::vector<std::string>{text});
                    EXPECT_EQ(Contents(box), before);
                    if (key.keyboardModifiers() == Qt::ControlModifier && key.key() >= Qt::Key_A &&
                        key.key() <= Qt::Key_Z)
                        editingKeysMet.insert(combined);
                }
            }
        }
        // Nothing to type in: the window's place in this table says otherwise.
        EXPECT_GT(boxesTried, 0);
        form->hide();
        form.reset();
        testsupport::SettleDeferredDeletes();
    }
    for (const QKeyCombination key : {QKeyCombination(Qt::ControlModifier, Qt::Key_A),
                                      QKeyCombination(Qt::ControlModifier, Qt::Key_U),
                                      QKeyCombination(Qt::ControlModifier, Qt::Key_C),
                                      QKeyCombination(Qt::ControlModifier, Qt::Key_Z)})
        EXPECT_EQ(editingKeysMet.count(key.toCombined()), 1u) << QKeySequence(key).toString().toStdString();
}

}  // namespace

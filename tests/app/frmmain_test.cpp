// The main window's frame: every control and command by name with its design state, the
// layout at several sizes, and the host link's view of the window and its drop-lists.

#include "TestSupport.h"

#include "app/AppState.h"
#include "app/frmMain.h"
#include "app/frmMainPorts.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVControl.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "session/SessionSeam.h"
#include "ui/Captions.h"
#include "ui/CloseDownSeam.h"
#include "ui/Wait.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRect>
#include <QResizeEvent>
#include <QSize>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <utility>
#include <vector>

namespace {

using app::MainCommand;

// Records the browser's handling of the user drop-list.
class RecordingBrowser : public hostlink::BrowserPort {
public:
    // Not owned: it points at the fixture's browserCalls. The recorder itself is handed over to
    // the host link, so a test reads what was recorded from the fixture, not from here.
    std::vector<std::pair<int, bool>>* calls;
    explicit RecordingBrowser(std::vector<std::pair<int, bool>>* sink) : calls(sink) {}
    // Appends one pair per call, in call order, so a test can check both the count and the
    // content. Choosing entry 2 from code leaves (2, false).
    void ZRVDLUsers_ItemSelected(int ItemIndex, bool UserGenerated) override
    {
        calls->emplace_back(ItemIndex, UserGenerated);
    }
};

// Fixed answers for the tests that need a session. The two caption tests install it; TearDown
// releases it again.
class TestSession : public session::SessionServices {
public:
    QString strServer() override { return QStringLiteral("hp3000"); }
    QString strPort() override { return QStringLiteral("5001"); }
    // The trailing blanks matter: the short caption is expected to read "U:JSMITH D:05", so the
    // padding has to be cut on the way there.
    QString strUserName() override { return QStringLiteral("JSMITH   "); }
    QString strUserDiNo() override { return QStringLiteral("05"); }
    QString strUserDiName() override { return QStringLiteral("North Valley   "); }
    QString strUserSite() override { return QStringLiteral("12"); }
    QString strUserYear() override { return QStringLiteral("24"); }
    QString strServerUserName() override { return QStringLiteral("MGR.ZRV"); }
    int32_t lngConnectionWaitTime() override { return 0; }
};

// A fresh main window for each test, with the process-wide state around it (application state,
// close-down, ports, captions, session) put back on both sides. The window is constructed but
// neither loaded nor shown; a test that needs the host link's port calls Load() itself.
class MainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::ResetStateForTesting();
        // Loaded without a host link, the window would take the program down with it.
        ui::SetCloseDown(nullptr);
        // Comes before InstallBrowser, so that the recorder is put into freshly reset ports and is
        // already in place when the window is built.
        hostlink::ResetPortsForTesting();
        ui::ResetCaptionStateForTesting();
        hostlink::InstallBrowser(std::make_unique<RecordingBrowser>(&browserCalls));
        // Held through a QPointer, which does not own it: TearDown has to delete the window.
        frm = new app::frmMain();
    }
    void TearDown() override
    {
        // The window goes first, while the session, ports and captions it was built on are still
        // in place. If a test has already deleted it, the QPointer gives null and the delete does
        // nothing.
        delete frm.data();
        session::ReleaseZRVClass();
        ui::SetCloseDown(nullptr);
        // Runs before the fixture's members are destroyed, because the installed recorder still
        // points at browserCalls.
        hostlink::ResetPortsForTesting();
        ui::ResetCaptionStateForTesting();
        app::ResetStateForTesting();
    }

    // Looks a control up by its object name in the current window and gives it back as T. The
    // caller checks for null before using it.
    template <class T = QObject>
    T* Named(const QString& name) const
    {
        return testsupport::FindControl<T>(frm, name);
    }

    // The window at a client size in pixels, laid out as when the platform reports the size.
    void LayOut(int width, int height)
    {
        // Taken before the resize, since the event has to carry the size the window had until now.
        const QSize old = frm->size();
        frm->resize(width, height);
        QResizeEvent event(frm->size(), old);
        // Qt holds a hidden widget's resize event back until the widget is shown, so it is sent by
        // hand. sendEvent returns after the handler has run, so the caller can measure the
        // controls straight away. The handler may change the size again, as it does for a window
        // below the minimum.
        QCoreApplication::sendEvent(frm, &event);
    }

    // Turns null by itself when the window is deleted, so a test may delete the window and put a
    // new one here.
    QPointer<app::frmMain> frm;
    // The calls the recorder received, as pairs of item index and whether the user made the
    // choice.
    std::vector<std::pair<int, bool>> browserCalls;
};

TEST_F(MainFrame, EveryControlExistsByNameAndKind)
{
    // Object name, then the class expected. Classes in a namespace need their qualified name,
    // since that is what Qt's meta-object reports.
    const std::pair<const char*, const char*> controls[] = {
        {"SSTabItems", "QTabWidget"},
        {"frmAll(0)", "QFrame"},
        {"frmAll(1)", "QFrame"},
        {"frmAll(2)", "QFrame"},
        {"frmAll(3)", "QFrame"},
        {"frmAll(4)", "QFrame"},
        {"trvMenu", "QTreeWidget"},
        {"Label1", "QLabel"},
        {"qdegItems(0)", "controls::ZRVDataGrid"},
        {"qdegItems(1)", "controls::ZRVDataGrid"},
        {"qdegItems(2)", "controls::ZRVDataGrid"},
        {"qdegItems(3)", "controls::ZRVDataGrid"},
        {"ZRVDLUsers", "controls::ZRVDropList"},
        {"qtbSearchSTDLIST", "controls::ZRVTextBox"},
        {"zrvdlJobNumber", "controls::ZRVDropList"},
        {"zrvdlJobDate", "controls::ZRVDropList"},
        {"zrvdlJCLName", "controls::ZRVDropList"},
        {"zrvdlProgramName", "controls::ZRVDropList"},
        {"zrvdlJobTitle", "controls::ZRVDropList"},
        {"zrvdlReportComment", "controls::ZRVDropList"},
        {"ZRVOptionFileType", "controls::ZRVOptionGroup"},
        {"txtHistory", "QPlainTextEdit"},
        {"qctcCommand", "controls::ZRVDropListTopCaption"},
        {"txtParms", "controls::ZRVTextBox"},
        {"cmdSpecial", "controls::ZRVCommandButton"},
        {"lblCmd", "QLabel"},
        {"rtbResults", "QTextEdit"},
        {"sbrMain(0)", "controls::StatusBar"},
        {"sbrMain(1)", "controls::StatusBar"},
        {"tbmain", "controls::ToolBar"},
        {"tbView", "controls::ToolBar"},
        {"mnuFile", "QMenu"},
        {"mnuViewAll", "QMenu"},
        {"mnuOptionAll", "QMenu"},
        {"mnuPopAll", "QMenu"},
        {"mnuPop2All", "QMenu"},
        {"mnuHelp", "QMenu"},
        {"Timer1", "ui::DueTimer"},
        {"tmrMessClear", "ui::DueTimer"},
    };
    EXPECT_EQ(frm->objectName(), QStringLiteral("frmMain"));
    EXPECT_EQ(frm->Caption(), QStringLiteral("Skarnel"));
    EXPECT_FALSE(frm->isVisible());
    for (const auto& [name, kind] : controls) {
        // Searches the whole tree below the window and collects each match, so a size of 1 rules
        // out a duplicate name as well as a missing control. findChild would hide a duplicate by
        // returning one of them.
        const auto found = frm->findChildren<QObject*>(QString::fromLatin1(name));
        ASSERT_EQ(found.size(), 1) << name;
        // inherits() also accepts a class derived from the one named; the message shows the actual
        // class when it fails.
        EXPECT_TRUE(found.front()->inherits(kind)) << name << " is a " << found.front()->metaObject()->className();
    }

    // The pages in order, each carrying its frame.
    const char* captions[] = {"&Print Files", "&Spool Files/$STDLIST", "Loc&al Print Files", "Session His&tory",
                              "Server &Commands"};
    // Must hold before the loop: widget(i) is null for a page that does not exist, and the loop
    // dereferences it.
    ASSERT_EQ(frm->SSTabItems()->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(frm->SSTabItems()->tabText(i), QString::fromLatin1(captions[i]));
        // Asks for an ancestor and not for the direct parent, so containers between the page and
        // its frame are allowed.
        EXPECT_TRUE(frm->SSTabItems()->widget(i)->isAncestorOf(frm->frmAll(i))) << i;
    }
    EXPECT_EQ(frm->SSTabItems()->currentIndex(), 0);
    // Grid numbers are not page numbers: page 2 carries grid 3, and page 4 carries the command
    // results and no grid of its own in this check.
    EXPECT_TRUE(frm->frmAll(0)->isAncestorOf(frm->trvMenu()));
    EXPECT_TRUE(frm->frmAll(1)->isAncestorOf(frm->qdegItems(1)));
    EXPECT_TRUE(frm->frmAll(2)->isAncestorOf(frm->qdegItems(3)));
    EXPECT_TRUE(frm->frmAll(4)->isAncestorOf(frm->rtbResults()));

    // Both timers exist at their intervals and wait to be started.
    EXPECT_EQ(frm->Timer1()->Interval(), 1000);
    EXPECT_EQ(frm->tmrMessClear()->Interval(), 5000);
    EXPECT_FALSE(frm->Timer1()->Enabled());
    EXPECT_FALSE(frm->tmrMessClear()->Enabled());
}

TEST_F(MainFrame, ControlsCarryTheirCaptionsAndStartingStates)
{
    // One row of the table: object name, caption and tool tip. An empty tip is checked too and
    // means that the control has none.
    struct Captioned {
        const char* name;
        const char* caption;
        const char* tip;
    };
    const Captioned captioned[] = {
        {"ZRVDLUsers", "Select User:", ""},
        {"qtbSearchSTDLIST", "Filter - Search String:", "Only show list entries that match Search String."},
        {"zrvdlJobNumber", "Number:", "Filter by Job Number"},
        {"zrvdlJobDate", "Date:", "Filter by Job Date"},
        {"zrvdlJCLName", "JCL:", "Filter by JCL Name"},
        {"zrvdlProgramName", "Program:", "Filter by Program Name"},
        {"zrvdlJobTitle", "Title:", "Filter by Job Title"},
        {"zrvdlReportComment", "Comment:", "Filter by Report Comment"},
        {"ZRVOptionFileType", "File Type:", ""},
        {"qctcCommand", "Command", ""},
        {"txtParms", "Parameters:", ""},
    };
    for (const Captioned& c : captioned) {
        // Fetched as the common base class, so one loop can read caption and tip from drop-lists,
        // text boxes and the option group alike.
        auto* control = Named<controls::ZRVControl>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Caption(), QString::fromLatin1(c.caption)) << c.name;
        EXPECT_EQ(control->ToolTipText(), QString::fromLatin1(c.tip)) << c.name;
    }
    EXPECT_EQ(frm->qctcCommand()->CaptionPosition(), controls::CaptionPlace::Top);
    // Both options travel in one string, with a bar between them.
    EXPECT_EQ(frm->ZRVOptionFileType()->OptionCaptions(), QStringLiteral("Report files|Output/$STDLIST"));
    EXPECT_EQ(frm->txtParms()->MaxLength(), 60);
    EXPECT_FALSE(frm->txtParms()->Enabled());
    EXPECT_EQ(frm->cmdSpecial()->Caption(), QStringLiteral("&Execute"));
    EXPECT_EQ(frm->Label1()->text(), QStringLiteral("You have no files to display."));
    EXPECT_TRUE(frm->lblCmd()->text().isEmpty());
    // Of the two local-copy grids only the report copies show at first.
    EXPECT_FALSE(frm->qdegItems(2)->isHidden());
    // isHidden() reads the control's own flag. isVisible() would be false for both grids here,
    // because the window itself is not shown.
    EXPECT_TRUE(frm->qdegItems(3)->isHidden());
}

// One menu item as designed.
struct ItemState {
    const char* name;
    // A single "-" marks a separator.
    const char* caption;
    const char* shortcut;  // portable text
    // Stands for two properties: true expects the item to be checkable and checked, false expects
    // neither.
    bool checked;
    bool enabled;
    bool visible;
};

// Compares a menu with its table position by position, so a moved item fails as well as a changed
// one. Separators have rows of their own and count as positions.
void ExpectItems(QMenu* menu, const std::vector<ItemState>& items)
{
    const QList<QAction*> actions = menu->actions();
    // The loop indexes both lists with the same i, so the sizes must agree first. A failed ASSERT
    // leaves this helper only; the calling test goes on to its next menu.
    ASSERT_EQ(actions.size(), qsizetype(items.size())) << menu->objectName().toStdString();
    for (size_t i = 0; i < items.size(); ++i) {
        const ItemState& want = items[i];
        QAction* a = actions[qsizetype(i)];
        // Adds the item's name to each failure below, which would otherwise show just the two
        // differing values.
        SCOPED_TRACE(want.name);
        EXPECT_EQ(a->objectName(), QString::fromLatin1(want.name));
        EXPECT_EQ(a->isSeparator(), qstrcmp(want.caption, "-") == 0);
        // The "-" is the table's own mark, so a separator's text is not compared with it.
        if (!a->isSeparator()) {
            EXPECT_EQ(a->text(), QString::fromLatin1(want.caption));
        }
        // An empty text gives an empty key sequence, so items listed with "" are checked to have
        // no shortcut.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(want.shortcut), QKeySequence::PortableText));
        EXPECT_EQ(a->isChecked(), want.checked);
        // Compared with the checked flag on purpose. An item that is checkable but starts
        // unchecked would fail here and would need a field of its own in ItemState.
        EXPECT_EQ(a->isCheckable(), want.checked);
        EXPECT_EQ(a->isEnabled(), want.enabled);
        EXPECT_EQ(a->isVisible(), want.visible);
    }
}

TEST_F(MainFrame, MenusHoldEveryItemWithCaptionShortcutAndState)
{
    // A menu bar's action list includes hidden entries, which is why six titles are expected
    // although the two pop-up menus do not show.
    const QList<QAction*> bar = frm->menuBar()->actions();
    const char* titles[] = {"&File", "&View", "&Options", "PopUpMenu", "PopUpMenu2", "&Help+Video"};
    ASSERT_EQ(bar.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bar[i]->text(), QString::fromLatin1(titles[i]));
    // The pop-up menus stay out of the bar but their items work when they pop up.
    for (QMenu* popUp : {frm->mnuPopAll(), frm->mnuPop2All()}) {
        // Visibility and enabling are looked at on the menu's entry in the bar; the menu widget is
        // a separate object with an enabled state of its own, and that one has to stay on.
        EXPECT_FALSE(popUp->menuAction()->isVisible());
        EXPECT_FALSE(popUp->menuAction()->isEnabled());
        EXPECT_TRUE(popUp->isEnabled());
    }

    // The third item keeps the name mnuStatus(1) although it sits in the File menu, so code that
    // looks it up by name must not expect the mnuFile prefix.
    ExpectItems(frm->mnuFile(), {
        {"mnuFileChangeUser", "&Select User(s)", "Ctrl+F1", false, true, true},
        {"mnuFilePref", "&Preferences", "Ctrl+F2", false, true, true},
        {"mnuStatus(1)", "&Show Status", "Ctrl+F12", false, true, true},
        {"mnuFileExit", "&Exit", "F12", false, true, true},
    });
    // The items with a check mark start checked. mnuView(3) is checked as well, but disabled and
    // hidden.
    ExpectItems(frm->mnuViewAll(), {
        {"mnuView(0)", "&Lines", "Ctrl+I", true, true, true},
        {"mnuView(1)", "Roo&ts", "Ctrl+T", true, true, true},
        {"mnuView(2)", "&Hot Tracking", "Ctrl+H", true, true, true},
        {"mnuView(3)", "&Plus and Minus", "Ctrl+M", true, false, false},
        {"mnuView(4)", "&Expand All Branches", "Ctrl+E", false, true, true},
        {"mnuView(5)", "&Collapse All Branches", "Ctrl+B", false, true, true},
    });
    // The number in a name equals the item's position, separators included, so an item inserted in
    // the middle shifts the names after it. Two items start disabled: Close All and Make File
    // 'Ready'.
    ExpectItems(frm->mnuOptionAll(), {
        {"mnuOptions(0)", "&Close All", "Ctrl+S", false, false, true},
        {"mnuOptions(1)", "-", "", false, true, true},
        {"mnuOptions(2)", "&Open File...", "Ctrl+O", false, true, true},
        {"mnuOptions(3)", "&Delete File(s)", "Ctrl+F8", false, true, true},
        {"mnuOptions(4)", "&Print File(s)...", "Ctrl+F11", false, true, true},
        {"mnuOptions(5)", "R&oute...", "Ctrl+R", false, true, true},
        {"mnuOptions(6)", "Dow&nload File", "Ctrl+G", false, true, true},
        {"mnuOptions(7)", "&Create PDF...", "Ctrl+F", false, true, true},
        {"mnuOptions(8)", "Open in &Word...", "Ctrl+W", false, true, true},
        {"mnuOptions(9)", "Open in Exce&l...", "Ctrl+L", false, true, true},
        {"mnuOptions(10)", "Open with Excel Wi&zard...", "Ctrl+Z", false, true, true},
        {"mnuOptions(11)", "&Grid Output...", "Shift+F11", false, true, true},
        {"mnuOptions(12)", "-", "", false, true, true},
        {"mnuOptions(13)", "Select All", "Ctrl+P", false, true, true},
        {"mnuOptions(14)", "&UnSelect All", "Ctrl+U", false, true, true},
        {"mnuOptions(15)", "-", "", false, true, true},
        {"mnuOptions(16)", "Show User Print Files Window", "Ctrl+A", false, true, true},
        {"mnuOptions(17)", "Check for &New Files", "Ctrl+N", false, true, true},
        {"mnuOptions(18)", "Set Search Months/Day and Search for files", "F3", false, true, true},
        {"mnuOptions(19)", "Make File 'Ready'", "", false, false, true},
        {"mnuOptions(20)", "Change Report Title", "", false, true, true},
        {"mnuOptions(21)", "Change Report Owner", "", false, true, true},
        {"mnuOptions(22)", "Download PDF", "", false, true, true},
        {"mnuOptions(23)", "-", "", false, true, true},
        {"mnuOptions(24)", "Print Screen", "F11", false, true, true},
        {"mnuOptions(25)", "Clear selection", "", false, true, true},
    });
    // Several captions repeat from the Options menu under other numbers: Change Report Title is
    // mnuOptions(20) there and mnuPop(7) here. No item here has a shortcut.
    ExpectItems(frm->mnuPopAll(), {
        {"mnuPop(0)", "Retrieve", "", false, true, true},
        {"mnuPop(1)", "STDLIST", "", false, true, true},
        {"mnuPop(2)", "Route", "", false, true, true},
        {"mnuPop(3)", "Print file", "", false, true, true},
        {"mnuPop(4)", "-", "", false, true, true},
        {"mnuPop(5)", "Delete Selected File(s)", "", false, true, true},
        {"mnuPop(6)", "Make File 'Ready'", "", false, false, true},
        {"mnuPop(7)", "Change Report Title", "", false, true, true},
        {"mnuPop(8)", "Change Report Owner", "", false, true, true},
        {"mnuPop(9)", "Download PDF", "", false, true, true},
    });
    ExpectItems(frm->mnuPop2All(), {
        {"mnuPop2(0)", "Remove this User from list", "", false, true, true},
    });
    ExpectItems(frm->mnuHelp(), {
        {"mnuHelpAbout", "&About ", "Shift+F12", false, true, true},
        {"mnuHelpKN", "Skarnel Manual", "F1", false, true, true},
        {"mnuHelpMeta(0)", "-", "", false, true, true},
    });
    // The accessor must return the very action in the menu, not a second one with the same name.
    EXPECT_EQ(frm->mnuHelpMeta(0), frm->mnuHelp()->actions().back());
}

TEST_F(MainFrame, ToolbarsHoldTheirButtonsByNumber)
{
    // Indexed by button number less one: button 13 has tips[12], "Open File(s) [Ctrl+O]". The "-"
    // entries are the separators, buttons 12, 23, 26 and 33.
    const char* tips[] = {"View One",
                          "View Two",
                          "View Three",
                          "View Four",
                          "View Five",
                          "View Six",
                          "View Seven",
                          "View Eight",
                          "View Nine",
                          "View Ten",
                          "Close All [Ctrl+S]",
                          "-",
                          "Open File(s) [Ctrl+O]",
                          "Delete File(s) [Ctrl+F8]",
                          "Print File(s) [Ctrl+F11]",
                          "Route [Ctrl+R]",
                          "Download File [Ctrl+G]",
                          "Create PDF [Ctrl+F]",
                          "Open in Word [Ctrl+W]",
                          "Open in Excel [Ctrl+L]",
                          "Open with Excel Wizard [Ctrl+Z]",
                          "Grid Output [Shift+F11]",
                          "-",
                          "Select All [Ctrl+P]",
                          "UnSelect All  [Ctrl+U]",
                          "-",
                          "Show User Print Files Window [Ctrl+A]",
                          "Check For New Files [Ctrl+N]",
                          "Set Search Months/Day and Search for files (F3)",
                          "Change Report Title",
                          "Change Report Owner",
                          "Download PDF",
                          "-",
                          "Print Screen [F11]",
                          "Clear Selection"};
    // Buttons 1 to 11 only record the view slots: never on the bar, disabled at first.
    const QList<QAction*> main = frm->tbmain()->actions();
    // Of 35 numbered buttons the first 11 are not on the bar, which leaves 24 actions.
    ASSERT_EQ(main.size(), 35 - 11);
    for (int n = 1; n <= 35; ++n) {
        QAction* button = frm->tbmainButton(n);
        SCOPED_TRACE(n);
        ASSERT_NE(button, nullptr);
        if (n > 11) {
            // The bar's list starts with button 12, so button n is found at n - 12: button 12 at 0
            // and button 35 at 23.
            EXPECT_EQ(button, main[n - 12]);
        }
        EXPECT_EQ(button->objectName(), QStringLiteral("tbmain.Buttons(%1)").arg(n));
        // tips has one entry for each of the 35 numbers, including those off the bar, so n - 1
        // stays in range for the whole loop.
        const bool separator = qstrcmp(tips[n - 1], "-") == 0;
        EXPECT_EQ(button->isSeparator(), separator);
        if (!separator) {
            EXPECT_EQ(button->toolTip(), QString::fromLatin1(tips[n - 1]));
        }
        // Buttons have no keys of their own: the menus' shortcuts serve both.
        EXPECT_TRUE(button->shortcut().isEmpty());
        EXPECT_EQ(button->isEnabled(), n > 11);
    }
    // The record keeps what the view slots set.
    frm->tbmainButton(3)->setEnabled(true);
    // A button that is off the bar has to hold its enabled state all the same.
    EXPECT_TRUE(frm->tbmainButton(3)->isEnabled());

    const QList<QAction*> views = frm->tbView()->actions();
    // The loop reads views[n - 1] up to n = 10, so the count is asserted first.
    ASSERT_EQ(views.size(), 10);
    for (int n = 1; n <= 10; ++n) {
        QAction* button = views[n - 1];
        SCOPED_TRACE(n);
        EXPECT_EQ(button, frm->tbViewButton(n));
        EXPECT_EQ(button->objectName(), QStringLiteral("tbView.Buttons(%1)").arg(n));
        // Button 10 differs between the bars: on tbView it is Close All, while tips[9] is the main
        // bar's "View Ten". Buttons 1 to 9 share the table's text.
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(n == 10 ? "Close All [Ctrl+S]" : tips[n - 1]));
        EXPECT_FALSE(button->isVisible());
        // Shown, only Close All is enabled.
        button->setVisible(true);
        // Button 10 is the one view button that is usable without a view having been opened.
        EXPECT_EQ(button->isEnabled(), n == 10);
    }
}

TEST_F(MainFrame, EachCommandKnowsEveryActionThatStartsIt)
{
    // Command, then the actions that start it.
    const std::pair<MainCommand, std::vector<const char*>> roads[] = {
        {MainCommand::OpenFile, {"mnuOptions(2)", "mnuPop(0)", "tbmain.Buttons(13)"}},
        {MainCommand::DeleteFiles, {"mnuOptions(3)", "mnuPop(5)", "tbmain.Buttons(14)"}},
        {MainCommand::PrintFiles, {"mnuOptions(4)", "mnuPop(3)", "tbmain.Buttons(15)"}},
        {MainCommand::Route, {"mnuOptions(5)", "mnuPop(2)", "tbmain.Buttons(16)"}},
        {MainCommand::OpenWithExcelWizard, {"mnuOptions(10)", "tbmain.Buttons(21)"}},
        {MainCommand::ChangeTitle, {"mnuOptions(20)", "mnuPop(7)", "tbmain.Buttons(30)"}},
        {MainCommand::ChangeOwner, {"mnuOptions(21)", "mnuPop(8)", "tbmain.Buttons(31)"}},
        {MainCommand::DownloadPDF, {"mnuOptions(22)", "mnuPop(9)", "tbmain.Buttons(32)"}},
        {MainCommand::MakeReady, {"mnuOptions(19)", "mnuPop(6)"}},
        {MainCommand::ClearSelection, {"mnuOptions(25)", "tbmain.Buttons(35)"}},
        {MainCommand::CloseAll, {"mnuOptions(0)", "tbView.Buttons(10)"}},
        {MainCommand::OpenJobListing, {"mnuPop(1)"}},
        {MainCommand::RemoveUser, {"mnuPop2(0)"}},
        {MainCommand::TreeLines, {"mnuView(0)"}},
        {MainCommand::Exit, {"mnuFileExit"}},
        {MainCommand::Manual, {"mnuHelpKN"}},
    };
    // Checks the mapping both ways: the actions listed for a command are exactly those in the
    // table, and each of them leads back to that command. An action wired to a second command
    // shows up in one of the two checks.
    for (const auto& [command, names] : roads) {
        QStringList got;
        for (QAction* action : frm->CommandActions(command)) {
            got.append(action->objectName());
            EXPECT_EQ(frm->CommandOf(action), command);
        }
        // Both lists are sorted, so the order in which CommandActions returns its actions is left
        // open; a missing, extra or doubled name still fails.
        got.sort();
        QStringList want;
        for (const char* name : names)
            want.append(QString::fromLatin1(name));
        want.sort();
        // The command is printed as its enum number, since it has no text form here.
        EXPECT_EQ(got, want) << int(command);
    }
    // Separators and the hidden view-slot buttons start nothing.
    EXPECT_FALSE(frm->CommandOf(frm->mnuOptions(1)));
    // Button 5 is one of the eleven view slots that are not on the bar; CommandOf has to come back
    // empty for it.
    EXPECT_FALSE(frm->CommandOf(frm->tbmainButton(5)));
}

// ---- Layout --------------------------------------------------------------------------------

struct Box {
    // Object name of the control, looked up below the window.
    const char* name;
    int width;   // pixels; -1 not checked
    int height;  // pixels; -1 not checked
};

// Measures the named controls after a layout. pageCase has no part in the check; it tells in a
// failure message which of the calls it came from.
void ExpectBoxes(const app::frmMain* frm, int pageCase, const std::vector<Box>& boxes)
{
    for (const Box& box : boxes) {
        const QWidget* w = frm->findChild<QWidget*>(QString::fromLatin1(box.name));
        // A missing control ends the helper here, before its size is read; the boxes after it are
        // then not checked.
        ASSERT_NE(w, nullptr) << box.name;
        // A negative value skips this side, so a case can look at heights alone, as the minimized
        // window's does.
        if (box.width >= 0) {
            EXPECT_EQ(w->width(), box.width) << box.name << " case " << pageCase;
        }
        if (box.height >= 0) {
            EXPECT_EQ(w->height(), box.height) << box.name << " case " << pageCase;
        }
    }
}

// The top of the tab control: under the menu, the tool bars (each as high as it needs at the
// width; the view bar, with no button shown yet, takes none) and the message bar (405 twips).
int TabsTop(const app::frmMain* frm) { return frm->sbrMain(0)->y() + frm->sbrMain(0)->height(); }

// A page's box, in pixels: the tab control's height in twips less the page margins (550)
// plus what the box adds.
int PageBox(int tabsPixels, int addTwips) { return controls::TwipsToPixels(tabsPixels * 15 - 550 + addTwips); }

TEST_F(MainFrame, PagesFollowTheTabControlAtEverySize)
{
    // At 15 twips to the pixel, 800 pixels are 12000 twips.
    LayOut(800, 600);
    EXPECT_EQ(frm->tbView()->height(), 0) << "no view button is shown";
    EXPECT_EQ(frm->tbmain()->y(), frm->menuBar()->height());
    // The width is given in pixels but the designed height in twips: 360 twips are 24 pixels. The
    // bar may come out higher when its buttons need more room at this width.
    EXPECT_EQ(frm->tbmain()->height(), frm->tbmain()->PlacedHeight(800, 360));
    EXPECT_GE(frm->tbmain()->height(), 24) << "at least the designed 360 twips";
    EXPECT_EQ(frm->sbrMain(0)->y(), frm->tbmain()->y() + frm->tbmain()->height()) << "no strip under the bars";
    // 405 twips are 27 pixels. The sums further down build on this height.
    ASSERT_EQ(frm->sbrMain(0)->height(), 27);
    // The information bar takes the bottom 21 pixels over the full width, so its top is at 579.
    EXPECT_EQ(frm->sbrMain(1)->geometry(), QRect(0, 600 - 21, 800, 21));

    // 12000 twips wide: the tab control 11880; as high as the room between the message bar and
    // 60 twips above the information bar.
    int tabs = 600 - 21 - 4 - TabsTop(frm);
    // 11880 twips are 792 pixels. The height leaves out the 21 pixels of the information bar and 4
    // pixels, the 60 twips above it.
    EXPECT_EQ(frm->SSTabItems()->geometry(), QRect(0, TabsTop(frm), 792, tabs));
    // Widths are worked out in twips and the fraction of a pixel is dropped. For qdegItems(0),
    // 11880 - 200 - 2955 - 20 = 8705 twips, or 580.3 pixels, gives 580. For frmAll(0), 11880 - 200
    // = 11680, or 778.7, gives 778 and not 779.
    ExpectBoxes(frm, 1,
                {
                    {"qdegItems(0)", 580, PageBox(tabs, 0)},  // 11880 - 200 - 2955 - 20
                    {"trvMenu", 197, PageBox(tabs, 0)},
                    {"frmAll(0)", 778, PageBox(tabs, 0)},
                    {"qdegItems(1)", 768, PageBox(tabs, -875)},  // - 150
                    {"frmAll(1)", 782, PageBox(tabs, 60)},       // + 50
                    {"frmAll(2)", 778, PageBox(tabs, 0)},
                    {"qdegItems(2)", 778, PageBox(tabs, -670)},  // - 3
                    {"qdegItems(3)", 778, PageBox(tabs, -670)},
                    {"frmAll(3)", 778, PageBox(tabs, 0)},
                    {"txtHistory", 778, PageBox(tabs, -100)},
                    {"rtbResults", 778, PageBox(tabs, -1030)},
                    {"frmAll(4)", 778, PageBox(tabs, 45)},
                });

    LayOut(1000, 700);
    // Worked out again after the layout, because the tool bar may need another height at the new
    // width, and that moves the top of the tab control.
    tabs = 700 - 21 - 4 - TabsTop(frm);
    // 15000 twips less the same 120 are 14880, which is 992 pixels.
    EXPECT_EQ(frm->SSTabItems()->size(), QSize(992, tabs));
    // The sums are the same as at the first size: qdegItems(0) gets 14880 - 200 - 2955 - 20 =
    // 11705 twips, or 780 pixels.
    ExpectBoxes(frm, 2,
                {
                    {"qdegItems(0)", 780, PageBox(tabs, 0)},
                    {"frmAll(0)", 978, PageBox(tabs, 0)},
                    {"qdegItems(1)", 968, PageBox(tabs, -875)},
                    {"rtbResults", 978, PageBox(tabs, -1030)},
                    {"frmAll(4)", 978, PageBox(tabs, 45)},
                });
}

TEST_F(MainFrame, OnlyNormalWindowsKeepAMinimumSize)
{
    // Too small both ways. 7320 twips are 488 pixels, and 4500 twips are 300 pixels, so both sides
    // are raised.
    LayOut(300, 150);
    // 7320 twips wide; 3000 high, then 4500 by the window limits.
    EXPECT_EQ(frm->size(), QSize(488, 300));
    // Too narrow but high enough: the width is raised to 488 and the height of 400 stays, so the
    // two limits work independently.
    LayOut(450, 400);
    EXPECT_EQ(frm->size(), QSize(488, 400));

    // Not in the normal state: no minimum, and a tab control too low for page 0 (48 pixels:
    // 720 twips, less the margins 550 and the message bar 405, is below 100) gives it the
    // fixed heights.
    const int gridOneHeight = frm->qdegItems(1)->height();
    // What lies above the tab control at this width: menu bar, tool bar and the 27 pixels of the
    // message bar. PlacedHeight is asked for 450 pixels because the tool bar's height depends on
    // the width.
    const int above = frm->menuBar()->height() + frm->tbmain()->PlacedHeight(450, 360) + 27;
    // Adds up the window height from the wanted result: 48 pixels of tab control, the 4 pixels
    // under it and the 21 of the information bar.
    frm->resize(450, above + 48 + 4 + 21);
    frm->setWindowState(Qt::WindowMinimized);
    // Run after the state is set. In the normal state the layout would push the window back to 488
    // pixels wide and spoil the height worked out above.
    frm->Form_Resize();
    EXPECT_EQ(frm->size(), QSize(450, above + 48 + 4 + 21));
    EXPECT_EQ(frm->SSTabItems()->height(), 48);
    // Widths are left out with -1. In the same layout qdegItems(1) would come to 720 - 550 - 875 =
    // -705 twips, which is the negative size the next check is about.
    ExpectBoxes(frm, 3, {{"qdegItems(0)", -1, 6}, {"trvMenu", -1, 6}, {"frmAll(0)", -1, 7}});
    // A size that would be negative is passed over and the rest is laid out.
    EXPECT_EQ(frm->qdegItems(1)->height(), gridOneHeight);
    // 215 twips are 14.3 pixels, so 14. This control is laid out although an earlier one had to be
    // passed over.
    EXPECT_EQ(frm->frmAll(4)->height(), 14);  // 720 - 550 + 45 = 215 twips
}

TEST_F(MainFrame, AShownWindowMadeTooSmallComesBackAtOnce)
{
    // Unlike LayOut, this goes through the platform: once the window is shown, Qt delivers the
    // resize events itself.
    frm->Show();
    frm->resize(300, 150);
    // Lets pending events run, so the correction is complete before the sizes are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(frm->size(), QSize(488, 300));
    // The bars keep to the edges of the size it came back to.
    EXPECT_EQ(frm->sbrMain(1)->geometry(), QRect(0, 300 - 21, 488, 21));
    EXPECT_EQ(frm->tbmain()->width(), 488);
    // 488 pixels less the usual 8, the 120 twips beside the tab control, are 480.
    EXPECT_EQ(frm->SSTabItems()->size(), QSize(480, 300 - 21 - 4 - TabsTop(frm)));
    frm->Hide();
}

TEST_F(MainFrame, MinimizedWindowsShowTheShortCaption)
{
    // The captions checked here are put together from the session's values, so it has to be in
    // place before the first layout.
    session::InstallZRVClass(std::make_unique<TestSession>());
    LayOut(800, 600);
    const QString normal = frm->Caption();
    // The blank after the name matters: the caption the window is designed with is "Skarnel" alone
    // and would not pass.
    EXPECT_TRUE(normal.startsWith(QStringLiteral("Skarnel "))) << normal.toStdString();
    // The number and the name come from two separate session values, joined with a blank.
    EXPECT_TRUE(normal.contains(QStringLiteral("05 North Valley"))) << normal.toStdString();
    EXPECT_TRUE(normal.endsWith(QStringLiteral(" ZRV/VORDA"))) << normal.toStdString();

    frm->setWindowState(Qt::WindowMinimized);
    frm->Form_Resize();
    // User name, strUserDiNo, site and year, in that order, with the blanks after the user name
    // cut.
    EXPECT_EQ(frm->Caption(), QStringLiteral("TOlqa U:JSMITH D:05 S:12 Y:24"));

    // Restored at the same width, the full caption comes back.
    frm->setWindowState(Qt::WindowNoState);
    // The width has not changed since the first layout, so a caption renewed just on a change of
    // width would stay short here.
    frm->Form_Resize();
    EXPECT_EQ(frm->Caption(), normal);
}

// The layout, caption included, lets no events run: it runs under the bars' own signals,
// and a shutdown let in there (a lost settings server) would delete the window, its bars
// and the toolbar still emitting, under their callers.
TEST_F(MainFrame, TheLayoutLetsNoEventsRun)
{
    // With a session in place the layout also builds the full caption, so that work is covered by
    // the check as well.
    session::InstallZRVClass(std::make_unique<TestSession>());
    frm->Load();
    LayOut(800, 600);
    bool ran = false;
    // Owned here, so a timer that did not fire cannot reach this test's locals later.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { ran = true; });
    // A timer of 0 ms is due as soon as events are processed. From here on, any event processing
    // inside the layout would run the lambda and set the flag.
    timer.start(0);
    // Goes from normal to minimized and back, so both captions and the change between them are
    // laid out while the timer waits.
    for (const bool minimized : {false, true, false}) {
        frm->setWindowState(minimized ? Qt::WindowMinimized : Qt::WindowNoState);
        frm->Form_Resize();
        frm->Form_Resize();  // the same width again: the kept caption
    }
    EXPECT_FALSE(ran);
    // The counter-check: the timer fires once events may run. Without it, a timer that never
    // worked would let the check above pass.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

// ---- The host link's view ------------------------------------------------------------------

TEST_F(MainFrame, LoadingPlugsTheWindowIntoTheHostLink)
{
    frm->Load();
    hostlink::MainWindowPort& port = hostlink::MainWindow();
    // The reference alone would not show who answers. The cast proves that Load() put the window's
    // own link behind the port.
    ASSERT_NE(dynamic_cast<app::MainWindowLink*>(&port), nullptr);

    port.SetLabel1(QStringLiteral("Retrieving print files..."));
    EXPECT_EQ(frm->Label1()->text(), QStringLiteral("Retrieving print files..."));

    // Loading must not show the window; that takes a separate call through the port.
    EXPECT_FALSE(port.Visible());
    port.Show();
    EXPECT_TRUE(frm->isVisible());
    EXPECT_TRUE(port.Visible());
    port.SetEnabled(false);
    EXPECT_FALSE(frm->isEnabled());
    EXPECT_FALSE(port.Enabled());
    port.SetEnabled(true);

    port.SetTab(3);
    EXPECT_EQ(frm->SSTabItems()->currentIndex(), 3);
    EXPECT_EQ(port.Tab(), 3);
    // The answer needs both conditions, so they are switched off one at a time. The tab is enabled
    // again before it is hidden, or the second check would pass because of the first.
    EXPECT_TRUE(port.TabEnabledAndVisible(1));
    frm->SSTabItems()->setTabEnabled(1, false);
    EXPECT_FALSE(port.TabEnabledAndVisible(1));
    frm->SSTabItems()->setTabEnabled(1, true);
    frm->SSTabItems()->setTabVisible(1, false);
    EXPECT_FALSE(port.TabEnabledAndVisible(1));

    port.SetGridVisible(0, false);
    // isHidden() is used because page 3 is in front: a grid on page 0 is not visible in any case,
    // whatever its own flag says.
    EXPECT_TRUE(frm->qdegItems(0)->isHidden());
    port.SetGridVisible(1, false);
    EXPECT_TRUE(frm->qdegItems(1)->isHidden());
    port.SetGridVisible(0, true);
    EXPECT_FALSE(frm->qdegItems(0)->isHidden());
    port.SetTreeVisible(false);
    EXPECT_TRUE(frm->trvMenu()->isHidden());

    // The grid counts its caption row and its own column 0.
    port.GridSize(1, 12, 18);
    // The 12 rows passed in come out as 13 with the caption row; the 18 columns stay 18.
    EXPECT_EQ(frm->qdegItems(1)->RowTotal(), 13);
    EXPECT_EQ(frm->qdegItems(1)->ColumnTotal(), 18);
    port.GridClear(1);
    // Clearing leaves the caption row, so an empty grid has a total of 1 and not 0.
    EXPECT_EQ(frm->qdegItems(1)->RowTotal(), 1);

    port.SetTimer1(true);
    EXPECT_TRUE(frm->Timer1()->Enabled());
    port.SetTimer1(false);
    EXPECT_FALSE(frm->Timer1()->Enabled());

    frm->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(port.Minimized());
    port.RestoreNormal();
    EXPECT_FALSE(port.Minimized());
    frm->Hide();
}

TEST_F(MainFrame, ThePortOutlivesItsWindowAndServesTheNextOne)
{
    frm->Load();
    // Kept as a pointer, so its address can be compared after the second window has loaded.
    hostlink::MainWindowPort* port = &hostlink::MainWindow();
    port->ZRVDLUsers().AddItem(QStringLiteral("  "));
    // Deletes the window behind the port's back, as a shutdown would. The fixture's QPointer is
    // null from here until the next window is assigned.
    delete frm.data();

    // The window is gone: reads answer as for an empty hidden window, list writes fail.
    EXPECT_FALSE(port->Visible());
    EXPECT_FALSE(port->Enabled());
    port->SetLabel1(QStringLiteral("x"));
    // Neither this call nor the label write before it has an effect to check; they just have to
    // return without a window.
    port->Show();
    // The entry added above went with its window: the count is 0, not 1.
    EXPECT_EQ(port->ZRVDLUsers().ListCount(), 0);
    EXPECT_EQ(port->ZRVDLUsers().ListIndex(), -1);
    // Unlike the label write, adding an entry has to return a position, so without a window it
    // raises error 91 instead of being dropped.
    EXPECT_EQ(testsupport::ErrorOf([&] { port->ZRVDLUsers().AddItem(QStringLiteral("MGR")); }), 91);

    // A new window takes the same port over.
    frm = new app::frmMain();
    frm->Load();
    // The same address as before, so code that kept a reference to the port can go on using it.
    EXPECT_EQ(&hostlink::MainWindow(), port);
    // Position 1 shows that the second window starts with an empty list; the blank entry of the
    // first one is not carried over.
    EXPECT_EQ(port->ZRVDLUsers().AddItem(QStringLiteral("MGR")), 1);
    EXPECT_EQ(frm->ZRVDLUsers()->List(1), QStringLiteral("MGR"));
}

TEST_F(MainFrame, DropListsKeepTheListContract)
{
    frm->Load();
    // The port's view of the drop-list. The checks below go through it and now and then look at
    // the control, to show that both see one list.
    hostlink::ListPort& users = hostlink::MainWindow().ZRVDLUsers();
    EXPECT_EQ(users.TypeName(), QStringLiteral("ZRVDropList"));

    // Entries from 1, texts exact, tags beside them.
    EXPECT_EQ(users.AddItem(QStringLiteral("  ")), 1);
    // AddItem returns the new entry's position, and entries stay in the order they were added,
    // although "MGR" and "jsmith" differ in case.
    EXPECT_EQ(users.AddItem(QStringLiteral("MGR     ")), 2);
    EXPECT_EQ(users.AddItem(QStringLiteral("jsmith  ")), 3);
    EXPECT_EQ(users.ListCount(), 3);
    EXPECT_EQ(frm->ZRVDLUsers()->ListCount(), 3);
    EXPECT_EQ(users.List(2), QStringLiteral("MGR     "));
    EXPECT_EQ(users.Find(QStringLiteral("jsmith  ")), 3);
    // Find compares the whole text exactly: another case fails here, and the text without its
    // padding fails below. Neither raises an error; both answer -1.
    EXPECT_EQ(users.Find(QStringLiteral("JSMITH  ")), -1);
    EXPECT_EQ(users.Find(QStringLiteral("MGR")), -1);
    EXPECT_FALSE(users.ListItemHasTag(2));
    users.SetListItemTag(2, QStringLiteral("240105"));
    EXPECT_TRUE(users.ListItemHasTag(2));
    EXPECT_EQ(users.ListItemTag(2), QStringLiteral("240105"));
    EXPECT_EQ(users.ListAsArray(),
              QStringList({QStringLiteral("  "), QStringLiteral("MGR     "), QStringLiteral("jsmith  ")}));
    // With three entries the valid positions are 1 to 3. Both neighbours, 4 and 0, raise error
    // 381.
    EXPECT_EQ(testsupport::ErrorOf([&] { users.List(4); }), 381);
    EXPECT_EQ(testsupport::ErrorOf([&] { users.List(0); }), 381);

    // Choosing an entry from code runs the browser's handler at once, once.
    EXPECT_EQ(users.ListIndex(), -1);
    users.SetListIndex(2);
    EXPECT_EQ(users.ListIndex(), 2);
    // Asserted before element 0 is read. No events are run in between, so the handler must have
    // been called inside SetListIndex.
    ASSERT_EQ(browserCalls.size(), 1u);
    // The second value is false because the choice came from code and not from the user.
    EXPECT_EQ(browserCalls[0], std::make_pair(2, false));
    users.SetListIndex(-1);
    EXPECT_EQ(users.ListIndex(), -1);
    // Taking the choice away with -1 does not reach the browser, so the count stays at 1.
    EXPECT_EQ(browserCalls.size(), 1u);

    // No per-entry selection on a drop-list.
    users.SetSelected(3, true);
    // The request for entry 3 is ignored without an error, but the position is still checked:
    // asking for entry 4 raises 381.
    EXPECT_FALSE(users.Selected(3));
    EXPECT_EQ(testsupport::ErrorOf([&] { users.Selected(4); }), 381);

    users.Clear();
    EXPECT_EQ(users.ListCount(), 0);

    // The six filters are the tab's own drop-lists; their choices are not the user list's.
    const std::pair<hostlink::FilterList, controls::ZRVDropList*> filters[] = {
        {hostlink::FilterList::JobNumber, frm->zrvdlJobNumber()},
        {hostlink::FilterList::JobDate, frm->zrvdlJobDate()},
        {hostlink::FilterList::JCLName, frm->zrvdlJCLName()},
        {hostlink::FilterList::ProgramName, frm->zrvdlProgramName()},
        {hostlink::FilterList::JobTitle, frm->zrvdlJobTitle()},
        {hostlink::FilterList::ReportComment, frm->zrvdlReportComment()},
    };
    for (const auto& [which, control] : filters) {
        hostlink::ListPort& list = hostlink::MainWindow().Filter(which);
        // Texts and tags are matched by position: the blank first entry gets an empty tag and the
        // date gets "240105". Both lists must therefore have the same order.
        list.LoadListAndTags({QStringLiteral(" "), QStringLiteral("01/05/24")}, {QString(), QStringLiteral("240105")});
        EXPECT_EQ(control->ListCount(), 2) << control->objectName().toStdString();
        EXPECT_EQ(control->ListItemTag(2), QStringLiteral("240105"));
        list.SetListIndex(2);
        EXPECT_EQ(control->ListIndex(), 2);
    }
    // Still the one call from SetListIndex(2) on the user list: neither Clear() nor the six filter
    // choices came to the browser's user handler.
    EXPECT_EQ(browserCalls.size(), 1u);
}

}  // namespace

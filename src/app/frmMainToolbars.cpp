// The main window's command state, pictures, toolbars, view-slot buttons, tab change,
// timers and status messages.

#include "app/AppState.h"
#include "app/CommandSeams.h"
#include "app/CommandTable.h"
#include "app/frmMain.h"

#include "admin/dlgSetMonths.h"
#include "errortrap/TraceFrame.h"
#include "hostfiles/ViewSlots.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/shell/OpenFolder.h"
#include "session/SessionSeam.h"
#include "ui/Capture.h"
#include "ui/Pictures.h"
#include "ui/SmallProcs.h"
#include "ui/Wait.h"
#include "ui/modSystray.h"
#include "util/DiagnosticLog.h"
#include "util/ProcessLookup.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QFrame>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTabWidget>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace app {

// The toolbars' image lists, each entry at its index under its key, and the flag that lets
// InitializeIcons run once in the window's life.
struct ToolbarPictures {
    // Counts from 1, so an entry with index 12 sits at position 11 of its list. ButtonIcon relies
    // on that offset.
    struct Entry {
        int index;
        QString key;
        QPixmap picture;
    };
    using ImageList = std::vector<Entry>;
    // The lists come in pairs, normal look and disabled look, and a pair must keep the same order
    // because one index reads both.
    ImageList imgMain, imgMainDa, imgView, imgViewDa;
    bool initialized = false;
};

namespace {

// The form name given to each trace frame in this code.
const QString kMainToolbarsForm = QStringLiteral("TolqafrmMain");
const QString kTabPicture = QStringLiteral("golightsmall");
constexpr int32_t kPictureKind = 1;

// Holds a toolbar's busy mark while its command runs; every road out clears it.
class BusyMark {
public:
    // Raises the flag at once, so it must be built only after the caller has found the flag down.
    // A mark built before that test would lower the flag of the command still running when the
    // caller returns early.
    explicit BusyMark(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyMark() { flag_ = false; }
    // A copy would lower the flag when it died, while the first mark was still in force.
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    bool& flag_;
};

errortrap::TraceFrame::ArgsRenderer NumberArgs(const char* name, int value)
{
    // The value is captured by copy, so the trace shows the number as it was on entry even if the
    // caller's variable changes later. The name is kept as a bare pointer and must outlive the
    // frame, as a string literal does.
    return [name, value] { return errortrap::TraceArgs().Value(name, value).Text(); };
}

void SetEnabled(QAction* action, bool enabled)
{
    // A missing action is passed over, so callers can hand in the result of a lookup directly.
    if (action)
        action->setEnabled(enabled);
}

// The grid a tab shows: 0 and 1 their own, 2 the local copies of the kind chosen; none on
// the history and console tabs.
controls::ZRVDataGrid* TabGrid(const frmMain& w, int tab)
{
    switch (tab) {
    case 0:
    case 1: return w.qdegItems(tab);
    // File type 1 goes with grid 2 and any other with grid 3, the same split SSTabItems_Click
    // makes when it chooses which local files to load.
    case 2: return w.qdegItems(w.ZRVOptionFileType()->Value() == 1 ? 2 : 3);
    default: return nullptr;
    }
}

// The picture table of the toolbars' image lists: key and the name it is fetched under.
struct PictureRow {
    const char* key;
    const char* name;
};
// The order is part of the data: kMainButtonPictures and the view toolbar refer to rows by
// position, counted from 1. A row inserted in the middle would shift every picture after it, so
// new rows belong at the end. The key can differ from the picture's name: row 27, SETMAXMONTHS, is
// fetched as "binoculrgo".
const std::array<PictureRow, 31> kPictures = {{
    {"one", "one"},
    {"two", "two"},
    {"three", "three"},
    {"four", "four"},
    {"five", "five"},
    {"six", "six"},
    {"seven", "seven"},
    {"eight", "eight"},
    {"nine", "nine"},
    {"ten", "ten"},
    {"CLOSEALLOPEN", "CLOSEALLOPEN"},
    {"OPEN", "OPEN"},
    {"PRINT", "PRINT"},
    {"PUTSERVER", "PUTSERVER"},
    {"UNCHECK", "UNCHECK"},
    {"CHECK", "CHECK"},
    {"GRIDOUTPUT", "GRIDOUTPUT"},
    {"DELETE", "DELETE"},
    {"REFRESH", "REFRESH"},
    {"PRINTSCREEN", "PRINTSCREEN"},
    {"GETFILECABINET", "GETFILECABINET"},
    {"ADOBE", "ADOBE"},
    {"WORD", "WORD"},
    {"EXCEL", "EXCEL"},
    {"EXCELWIZ", "EXCELWIZ"},
    {"PROPS", "PROPS"},
    {"SETMAXMONTHS", "binoculrgo"},
    {"CHANGERPT", "write"},
    {"CHANGEOWN", "student"},
    {"DOWNLOADPDF", "ADOBE"},
    {"ERASE", "erase"},
}};
// The view lists take only the first eleven rows: the ten numbers and CLOSEALLOPEN.
constexpr int kViewPictures = 11;

// The main toolbar's buttons with a picture, in button order, and the picture's index.
struct ButtonPicture {
    int button;
    int picture;
};
// The pair {13, 12} gives button 13 the twelfth row of kPictures, OPEN. Numbers left out, such as
// 23, 26 and 33, are given no picture by InitializeIcons.
const std::array<ButtonPicture, 20> kMainButtonPictures = {{
    {13, 12}, {14, 18}, {15, 13}, {16, 14}, {17, 26}, {18, 22}, {19, 23}, {20, 24}, {21, 25}, {22, 17},
    {24, 16}, {25, 15}, {27, 21}, {28, 19}, {29, 27}, {30, 28}, {31, 29}, {32, 30}, {34, 20}, {35, 31},
}};

QPixmap Fetch(const char* name, bool disabled, int size)
{
    QString asked = QString::fromLatin1(name);
    return ui::GetStdResPicture(asked, false, 0, kPictureKind, disabled, size, size);
}

void Fill(ToolbarPictures::ImageList& list, int rows, bool disabled)
{
    // Pushes the rows in order from 1, which keeps each entry at position index - 1.
    for (int i = 1; i <= rows; ++i) {
        const PictureRow& row = kPictures[size_t(i - 1)];
        list.push_back({i, QString::fromLatin1(row.key), Fetch(row.name, disabled, 24)});
    }
}

// A button's picture: the list entry in the normal look and its twin in the disabled look.
QIcon ButtonIcon(const ToolbarPictures::ImageList& normal, const ToolbarPictures::ImageList& disabled, int index)
{
    QIcon icon;
    // An index outside either list gives an empty icon, so a button would show no picture and
    // nothing is read past the end.
    if (index < 1 || size_t(index) > normal.size() || size_t(index) > disabled.size())
        return icon;
    // Null pictures are left out rather than added. If only the disabled twin is missing, Qt
    // derives the disabled look from the normal picture.
    if (!normal[size_t(index - 1)].picture.isNull())
        icon.addPixmap(normal[size_t(index - 1)].picture, QIcon::Normal);
    if (!disabled[size_t(index - 1)].picture.isNull())
        icon.addPixmap(disabled[size_t(index - 1)].picture, QIcon::Disabled);
    return icon;
}

// Word and Excel hand-offs report these two; the message replaces the error report.
std::optional<QString> OfficeMessage(int32_t number)
{
    // An empty result tells the caller that the error is not one of these two and must travel on.
    if (number == 1004)
        return QStringLiteral("Problems opening Excel/Word  - Do you have the latest version?");
    if (number == 5132)
        return QStringLiteral("Problems opening Word (Word cannot start the converter mswrd632.wpc)  - Do you have the "
                              "latest version?");
    return std::nullopt;
}

}  // namespace

// ---- Command state ------------------------------------------------------------------------

bool frmMain::CommandAllowed(MainCommand command) { return commands::RightAllowed(command); }

void frmMain::UpdateMenuAndToolbars(int idxTab)
{
    // Gathers the facts about the tab once, then lets each row of the command table decide from
    // them. A failing step ends the update, and rows already handled keep their new state.
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub UpdateMenuAndToolbars"), NumberArgs("idxTab", idxTab));
    commands::TabState tab;
    if (!frame.Do(1, [&] {
            tab.idxTab = idxTab;
            tab.hasEntries = commands::TabHasEntries(idxTab, ZRVOptionFileType_->Value());
            // Taken from the tab widget and not from idxTab, so the two can differ when a caller
            // asks for a tab that is not in front.
            tab.showsFirstTab = SSTabItems_->currentIndex() == 0;
            // The test for tab 0 comes first, so the cell in column 6 is read only for that tab.
            tab.rowHasPDF = idxTab == 0 && CurrentCell(qdegItems_(0), 6) == QLatin1String("Yes");
        }))
        return;
    // Each table row gets its own step number from 11 upward, so a trace naming step 13 points to
    // the third row.
    int line = 10;
    for (const commands::CommandRow& row : commands::Table()) {
        if (!frame.Do(++line, [&] {
                const std::optional<bool> enabled = commands::EnabledOn(row, tab);
                // No answer is different from false: the row has no say on this tab, and its
                // controls keep the state they had.
                if (!enabled)
                    return;
                // Button numbers start at 1, so 0 means the row has no button. Menu entries start
                // at 0, so there a negative number means none.
                if (row.button > 0)
                    SetEnabled(tbmainButtons_(row.button), *enabled);
                if (row.option >= 0)
                    SetEnabled(mnuOptions_(row.option), *enabled);
                if (row.pop >= 0)
                    SetEnabled(mnuPop_(row.pop), *enabled);
            }))
            return;
    }
}

// ---- Toolbars ----------------------------------------------------------------------------

void frmMain::tbMain_ButtonClick(int Button)
{
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub tbMain_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    MainWindowGlobals& g = State();
    // A click while this toolbar's command runs (its dialog or wait lets events in) is dropped.
    if (g.booMainToolbarBusy)
        return;
    // Lives to the end of the method, so the toolbar stays busy while an error is being reported
    // as well as while the command runs.
    BusyMark busy(g.booMainToolbarBusy);
    CommandSeams& s = Seams();
    frame.Do(1, [&] {
        // Stands inside the step so that the two Office errors are turned into a message before
        // the trace frame sees them. Other runtime errors are thrown again and reach the frame as
        // usual.
        try {
            switch (Button) {
            case 13: s.RetrievePrintFile(0, QString()); break;
            case 14: cmdDelete_Click(); break;
            case 15: s.PrintPrintFile(); break;
            case 16: s.RoutePrintFile(); break;
            case 17: s.PrintDownLoadFile(); break;
            case 18: s.PrintPDFFile(); break;
            // The kinds 2, 3 and 4 belong to the buttons that carry the WORD, EXCEL and EXCELWIZ
            // pictures.
            case 19: s.SendFileToo(2, hWnd()); break;
            case 20: s.SendFileToo(3, hWnd()); break;
            case 21: s.SendFileToo(4, hWnd()); break;
            case 22: qcbGO_Click(); break;
            // Argument 0 goes with the button that has the CHECK picture, and 1 with the one that
            // has UNCHECK.
            case 24: s.SetSelect(0); break;
            case 25: s.SetSelect(1); break;
            case 27: ShowUserFiles(); break;
            case 28:
                hostlink::Browser().AddUserToList();
                s.RefreshFiles(true);
                break;
            case 29: SetSearchMonths(); break;
            case 30: s.ShowChangeTitle(); break;
            case 31: s.ShowChangeOwner(); break;
            case 32: s.ShowDownloadPDF(); break;
            case 34: ui::OutputPicture(ui::CaptureForm(this), -1, -1, -1, -1, true, QString(), true); break;
            case 35: ClearSelection(); break;
            default: break;  // the view-slot records and the separators
            }
        } catch (const rt::RuntimeError& e) {
            const std::optional<QString> message = OfficeMessage(e.Number());
            if (!message)
                throw;
            shell::MsgBox(*message, shell::OKOnly);
        }
    });
}

void frmMain::tbmain_MouseMove(int Button, int Shift, float x, float Y)
{
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub tbmain_MouseMove"), [&] {
        return errortrap::TraceArgs()
            .Value("Button", Button)
            .Value("Shift", Shift)
            .Value("x", double(x))
            .Value("Y", double(Y))
            .Text();
    });
    // Stays 0 when the pointer is over no button, and neither tip is then touched.
    int found = 0;
    if (!frame.Do(1, [&] {
            for (const auto& [i, action] : tbmainButtons_.Members()) {
                const QWidget* button = tbmain_->widgetForAction(action);
                // A hidden button, or an action for which the toolbar has no widget, cannot be
                // under the pointer.
                if (!button || !button->isVisible())
                    continue;
                const int left = button->x();
                // Only x is compared, and both edges are excluded: a button at 100 with width 24
                // is hit for x above 100 and below 124.
                if (left < x && x < left + button->width()) {
                    found = i;
                    break;
                }
            }
        }))
        return;
    // The tip for button 13 is built on each move because the active row may have changed since
    // the last one.
    if (found == 13) {
        frame.Do(2, [&] {
            // The history and console tabs show no grid: the tip keeps its text.
            if (const controls::ZRVDataGrid* grid = TabGrid(*this, SSTabItems_->currentIndex()))
                tbmainButtons_(13)->setToolTip(QStringLiteral("Open File [Ctrl+O] on line ") +
                                               QString::number(grid->ActiveRow()));
        });
    } else if (found == 14) {
        frame.Do(3, [&] { tbmainButtons_(14)->setToolTip(QStringLiteral("Delete File(s) [Ctrl+F8]")); });
    }
}

void frmMain::tbView_ButtonClick(int Button)
{
    // Buttons 1 up to the slot count bring the viewer in that slot to the front, and 10 closes
    // them all. The busy flag is separate from the main toolbar's, so a command there does not
    // block this one.
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub tbView_ButtonClick"),
                                [] { return errortrap::TraceArgs().ToolbarButton().Text(); });
    MainWindowGlobals& g = State();
    if (g.booViewToolbarBusy)
        return;
    BusyMark busy(g.booViewToolbarBusy);
    if (Button >= 1 && Button <= hostfiles::kViewSlotCount) {
        hostfiles::ViewerWindow* viewer = hostfiles::frmViewHold().Viewer(Button);
        // A free slot has no viewer, and a click on its button does nothing.
        if (!viewer)
            return;
        if (!frame.Do(1, [&] {
                controls::Form& window = viewer->Window();
                // Only the minimized bit is cleared, so a window that was maximized before comes
                // back maximized.
                if (window.isMinimized())
                    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            }))
            return;
        // The error window of a failed step lets events run: the view is looked up again,
        // since showing a closed one would load it anew.
        frame.Do(2, [&] {
            if (hostfiles::ViewerWindow* shown = hostfiles::frmViewHold().Viewer(Button))
                shown->ShowInFront();
        });
    } else if (Button == 10) {
        frame.Do(3, [&] { CloseAllFiles(); });
    }
}

void frmMain::TurnOffCoolButton(int& Index)
{
    // Turns off the buttons of one slot, then sets the shared "close all" controls by whether any
    // slot is still taken. CloseAllFiles reaches this through each viewer's unload.
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub TurnOffCoolButton"), NumberArgs("Index", Index));
    // A number that names no slot turns no slot's buttons off.
    if (Index >= 1 && Index <= hostfiles::kViewSlotCount) {
        // The steps are wrapped one by one, so each control is tried on its own account and not as
        // part of a group.
        rt::Quietly([&] { SetEnabled(tbmainButtons_(Index), false); });
        rt::Quietly([&] { SetEnabled(tbViewButtons_(Index), false); });
    }
    // The slots themselves say which viewers are open; the buttons only show it.
    bool inUse = false;
    // Once a taken slot is found, the remaining ones are no longer asked.
    for (int slot = 1; slot <= hostfiles::kViewSlotCount; ++slot)
        inUse = inUse || !hostfiles::frmViewHold().IsFree(slot);
    if (inUse) {
        rt::Quietly([&] { SetEnabled(tbmainButtons_(10), true); });
        rt::Quietly([&] { tbViewButtons_(10)->setVisible(true); });
        rt::Quietly([&] { SetEnabled(mnuOptions_(0), true); });
        return;
    }
    rt::Quietly([&] { SetEnabled(tbmainButtons_(10), false); });
    rt::Quietly([&] { tbViewButtons_(10)->setVisible(false); });
    rt::Quietly([&] { SetEnabled(mnuOptions_(0), false); });
    // With the last viewer gone the numbered view buttons are hidden too, not just disabled.
    for (int n = 1; n <= hostfiles::kViewSlotCount; ++n)
        rt::Quietly([&] { tbViewButtons_(n)->setVisible(false); });
}

void frmMain::CloseAllFiles()
{
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub CloseAllFiles"), QStringLiteral("()"));
    // Taken before events run, because they may destroy this window. No member may be touched
    // after DoEvents until this pointer has been tested.
    QPointer<frmMain> self(this);
    rt::Quietly([] { rt::DoEvents(); });
    // A shutdown reached meanwhile unloads this window and closes the views itself.
    if (controls::IsGone(self) || util::Closing())
        return;
    for (int n = 1; n <= hostfiles::kViewSlotCount; ++n) {
        // Its own unload frees the slot and turns its buttons off through TurnOffCoolButton.
        rt::Quietly([&] {
            // Looked up anew for each slot, since unloading one viewer runs code that can change
            // the others.
            if (hostfiles::ViewerWindow* viewer = hostfiles::frmViewHold().Viewer(n))
                viewer->Window().Unload(controls::FormCode);
        });
        // Done for every slot whether or not it had a viewer, so the buttons end up off even where
        // no unload took place.
        rt::Quietly([&] { SetEnabled(tbmainButtons_(n), false); });
        rt::Quietly([&] { SetEnabled(tbViewButtons_(n), false); });
    }
    // Button 10 and menu option 0 offer "close all", so they go off together once the slots have
    // been worked through.
    rt::Quietly([&] { SetEnabled(tbmainButtons_(10), false); });
    rt::Quietly([&] { SetEnabled(mnuOptions_(0), false); });
}

void frmMain::ShowUserFiles()
{
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub ShowUserFiles"), QStringLiteral("()"));
    frame.Do(1, [] {
        // An empty or missing folder is the file manager's to show or report.
        const QString folder = rt::JoinPath(util::Util().strUserFilesFolder, QStringLiteral("PrintFiles"));
        // A failed opening is turned into error 53, file not found, so that the frame handles it
        // like any other failed step.
        if (!shell::OpenFolder(folder))
            rt::Raise(53);
    });
}

void frmMain::SetSearchMonths()
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    // The dialog writes straight into glngMaxMonths through the pointer it is given, so the old
    // value has to be saved before it opens.
    const int32_t kept = h.glngMaxMonths;
    auto* dialog = new admin::dlgSetMonths({&h.glngMaxMonths, &h.gbooSearchOneDayBack, &State().glngOneDayOnly}, this);
    dialog->Show(true);
    // Cancel: the months as they were, and nothing else.
    if (h.glngMaxMonths == -1) {
        h.glngMaxMonths = kept;
        return;
    }
    // The dialog let events run: a close begun meanwhile searches for nothing.
    if (util::Closing() || WasUnloaded())
        return;
    const QString text = QStringLiteral("See preferences - Months to look back for print files set to: ");
    // The value 0 stands for no limit and is shown as "Maximum"; other values are shown as the
    // number.
    sbrMain_(1)->Panel(1).SetText(h.glngMaxMonths == 0 ? text + QStringLiteral("Maximum")
                                                        : text + QString::fromLatin1(rt::Str(h.glngMaxMonths)));
    Seams().RefreshFiles(true);
}

// ---- Pictures ----------------------------------------------------------------------------

void frmMain::InitializeIcons()
{
    // Loads the picture lists first and then hands them to the buttons. A step that fails ends the
    // method, so later buttons keep the look they had.
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub InitializeIcons"), QStringLiteral("()"));
    if (!pictures_)
        pictures_ = std::make_shared<ToolbarPictures>();
    ToolbarPictures& p = *pictures_;
    if (p.initialized)
        return;
    // Set before the loading starts, so a failed run is not tried again: the next call returns at
    // the test above.
    p.initialized = true;

    const QString icon = QStringLiteral("ZRVTOLQA");
    if (!frame.Do(1, [&] { ui::SetAboutPictures(icon); }))
        return;
    if (!frame.Do(2, [&] {
            QString name = icon;
            setWindowIcon(QIcon(ui::GetStdResPicture(name, true, hWnd(), kPictureKind, false, 16, 16)));
        }))
        return;
    const int mainRows = int(kPictures.size());
    // The order matters only in that the lists must be full before steps 7 and 8 read them. The
    // chain stops at the first list that fails. The main pair holds 31 entries each and the view
    // pair 11.
    if (!frame.Do(3, [&] { Fill(p.imgMain, mainRows, false); }) ||
        !frame.Do(4, [&] { Fill(p.imgMainDa, mainRows, true); }) ||
        !frame.Do(5, [&] { Fill(p.imgView, kViewPictures, false); }) ||
        !frame.Do(6, [&] { Fill(p.imgViewDa, kViewPictures, true); }))
        return;
    if (!frame.Do(7, [&] {
            for (const ButtonPicture& b : kMainButtonPictures)
                tbmainButtons_(b.button)->setIcon(ButtonIcon(p.imgMain, p.imgMainDa, b.picture));
        }))
        return;
    if (!frame.Do(8, [&] {
            for (int n = 1; n <= 9; ++n)
                tbViewButtons_(n)->setIcon(ButtonIcon(p.imgView, p.imgViewDa, n));
            // Button 10 is "close all" and takes entry 11, CLOSEALLOPEN. Entry 10, the picture
            // "ten", is not used here.
            tbViewButtons_(10)->setIcon(ButtonIcon(p.imgView, p.imgViewDa, 11));
        }))
        return;
    // Only the first tab gets the mark at the start. SSTabItems_Click moves it from then on.
    frame.Do(9, [&] {
        QString name = kTabPicture;
        SSTabItems_->setTabIcon(0, QIcon(ui::GetStdResPicture(name, false, 0, kPictureKind, false, 16, 16)));
    });
}

// ---- Tabs --------------------------------------------------------------------------------

void frmMain::SSTabItems_Click(int PreviousTab)
{
    // Works in stages: record the tab, swap frames and mark, load or save what tab 2 needs, let
    // events run, update the commands, and last offer to load the users. A stage that fails ends
    // the method, so the later ones can count on the earlier ones having run.
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub SSTabItems_Click"), NumberArgs("PreviousTab", PreviousTab));
    hostlink::HostLinkState& h = hostlink::HostLink();
    MainWindowGlobals& g = State();
    int tab = SSTabItems_->currentIndex();
    // A tab the rights disable or hide runs nothing and offers nothing.
    if (!SSTabItems_->isTabEnabled(tab) || !SSTabItems_->isTabVisible(tab))
        return;
    if (!frame.Do(1, [&] { h.glngCurrentTab = tab; }))
        return;
    if (!frame.Do(2, [&] {
            // The frame being left is disabled before the one shown is enabled. If both numbers
            // are the same, this order leaves the frame enabled.
            if (QFrame* left = frmAll_(PreviousTab))
                left->setEnabled(false);
            if (QFrame* shown = frmAll_(tab))
                shown->setEnabled(true);
        }))
        return;
    if (!frame.Do(3, [&] {
            // Clears before it sets for the same reason: with PreviousTab equal to the current
            // tab, the mark is still there afterwards.
            SSTabItems_->setTabIcon(PreviousTab, QIcon());
            QString name = kTabPicture;
            SSTabItems_->setTabIcon(tab, QIcon(ui::GetStdResPicture(name, false, 0, kPictureKind, false, 16, 16)));
        }))
        return;
    if (!frame.Do(4, [&] {
            // The local copies are read again each time this handler runs with tab 2 in front.
            if (tab != 2)
                return;
            if (ZRVOptionFileType_->Value() == 1)
                Load_Local_TQPL_Files();
            else
                Load_Local_OUT_Files();
        }))
        return;
    if (!frame.Do(5, [&] {
            if (PreviousTab != 2)
                return;
            // On leaving tab 2, saves the column sizes of grids 2 and 3, but only where the user's
            // changes have raised the flag. The settings are kept under the names "qdegItems2" and
            // "qdegItems3".
            for (int grid = 2; grid <= 3; ++grid)
                if (g.gbooGridColsChanged[size_t(grid)])
                    Seams().SaveGridColsSizes(QByteArray("qdegItems") + QByteArray::number(grid), qdegItems_(grid));
            // Lowered only after both saves have passed. If one raises an error, the flags stay up
            // and the next departure from tab 2 saves again.
            g.gbooGridColsChanged[2] = false;
            g.gbooGridColsChanged[3] = false;
        }))
        return;
    // Events can destroy the window, so this pointer is tested before any member is read again.
    QPointer<frmMain> self(this);
    if (!frame.Do(6, [] { rt::DoEvents(); }))
        return;
    // A shutdown reached meanwhile (a pushed TERMINATE) unloads this window: nothing follows.
    if (controls::IsGone(self) || util::Closing())
        return;
    // Events may have changed the tab meanwhile.
    tab = SSTabItems_->currentIndex();
    // The tab just read may be another than the one checked at the start, so its rights are tested
    // again.
    if (!SSTabItems_->isTabEnabled(tab) || !SSTabItems_->isTabVisible(tab))
        return;
    if (!frame.Do(7, [&] { UpdateMenuAndToolbars(tab); }))
        return;

    const int users = ZRVDLUsers_->ListCount();
    // The question is asked only on tab 1, when the preference reads as 0, no load has been
    // requested and the list holds fewer than three users: two entries bring it up, three do not.
    if (tab != 1 || rt::Val(QStringView(h.gstrLoadUsers)) != 0 || h.gbooLoadUsersNow || users >= 3)
        return;
    int answer = shell::ResultNo;
    if (!frame.Do(8, [&] {
            answer = shell::MsgBox(QStringLiteral("'All Users available to you' haven't been loaded (User preference "
                                                  "setting), do you want to load all users now?"),
                                   shell::YesNo, QStringLiteral("Load Skarnel Users List.."));
        }))
        return;
    // A message box lets events run, so a shutdown may have begun while it was open. The same test
    // follows the next box.
    if (answer != shell::ResultYes || util::Closing())
        return;
    if (!frame.Do(9, [] {
            shell::MsgBox(QStringLiteral("Please wait for Skarnel to refresh"), shell::Information,
                          QStringLiteral("Loading Users"));
        }) ||
        util::Closing())
        return;
    if (!frame.Do(10, [&] {
            util::WriteToLogFile(QStringLiteral("Tolqa sstabitems_click Load all users.  SSTabItems.Tab>") +
                                 QString::fromLatin1(rt::Str(tab)) + QStringLiteral("<gbooLoadUsersNow>") +
                                 (h.gbooLoadUsersNow ? QStringLiteral("True") : QStringLiteral("False")) +
                                 QStringLiteral("<gstrLoadUsers>") + h.gstrLoadUsers +
                                 QStringLiteral("<zrvdlusers.listcount>") + QString::fromLatin1(rt::Str(users)));
        }))
        return;
    // Set before the refresh is asked for, so it is already in force while that runs. It also
    // keeps the question above from coming up again.
    h.gbooLoadUsersNow = true;
    frame.Do(11, [] { Seams().RefreshFiles(true); });
}

void frmMain::SSTabItems_DblClick()
{
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub SSTabItems_DblClick"), QStringLiteral("()"));
    // A test of the error report for support staff: only with the diagnostic log on and
    // their marker program running.
    if (!util::Util().booLoggingOn)
        return;
    bool marker = false;
    if (!frame.Do(1, [&] { marker = util::IsProcessRunning(QStringLiteral("WinMine"), 7); }) || !marker)
        return;
    // Raises error 11, division by zero, on purpose so that the frame has something to report.
    frame.Do(2, [] { rt::Raise(11); });
}

// ---- Timers and status messages ----------------------------------------------------------

void frmMain::Timer1_Timer()
{
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub Timer1_Timer"), QStringLiteral("()"));
    // Without the host link or the session the rest of the tick is skipped, quietly.
    frame.Filter(91, errortrap::ErrorFilter::ClearAndLeave);
    MainWindowGlobals& g = State();
    hostlink::HostLinkState& h = hostlink::HostLink();
    // Runs on each tick, ahead of the new-files countdown, so a waiting filter does not depend on
    // the check setting.
    if (!frame.Do(1, [&] { ApplySearchFilterWhenDue(); }))
        return;
    if (!frame.Do(2, [&] { ++g.glngNewFilesTicks; }))
        return;
    if (!frame.Do(3, [&] {
            QString tip = QStringLiteral("Check for New Files [Ctrl+N]");
            // Setting 0 checks every 30 ticks and 1 every 60; with any other value the plain tip
            // stays and no check falls due. With setting 0 and 12 ticks counted, the tip says 18
            // seconds.
            if (g.glngCheckForFiles == 0 || g.glngCheckForFiles == 1) {
                const int32_t n = (g.glngCheckForFiles == 0 ? 30 : 60) - g.glngNewFilesTicks;
                tip = QStringLiteral("Check for New Files in ") + QString::number(n) + QStringLiteral(" seconds. [Ctrl+N]");
            }
            tbmainButtons_(28)->setToolTip(tip);
        }))
        return;
    if (!frame.Do(4, [&] {
            // Due times are whole seconds of the monotonic clock: midnight changes nothing.
            if (h.glngBalloonEndTime > 0 && rt::MonotonicMs() > int64_t(h.glngBalloonEndTime) * 1000) {
                ui::ClearTrayBalloon(windowIcon(), hWnd());
                ui::RemoveTrayIcon(hWnd());
                // Back to 0, so the balloon and icon are removed once and not on every later tick.
                h.glngBalloonEndTime = 0;
            }
        }))
        return;
    // The counter has to reach 30 or 60, the same tick on which the tip has counted down to 0.
    const bool due = (g.glngNewFilesTicks > 29 && g.glngCheckForFiles == 0) ||
                     (g.glngNewFilesTicks > 59 && g.glngCheckForFiles == 1);
    if (!due)
        return;
    if (!frame.Do(5, [&] { tbmainButtons_(28)->setToolTip(QStringLiteral("Checking...")); }))
        return;
    // The next tick raises -1 to 0, so the tip starts again at the full 30 or 60. The reset comes
    // before the test below, so a check skipped for an open print dialog waits a whole new period
    // and is not retried on each tick.
    if (!frame.Do(6, [&] { g.glngNewFilesTicks = -1; }))
        return;
    if (h.gbooPrintDialogOpen || util::Util().gbooClosing)
        return;
    if (!frame.Do(7, [&] {
            // Set before the request goes out, so the flag is in place by the time the reply is
            // handled.
            if (h.gNewFilesShowTop == 0)
                h.gbooQuietRefresh = true;
        }))
        return;
    frame.Do(8, [] {
        hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
        session::SessionServices* session = session::gZRVClass;
        // This 91 is the number filtered at the top, so a missing link or session ends the tick
        // without a report.
        if (!link || !session)
            rt::Raise(91);
        // The name is cut to eight characters before it is converted, and cp1252 uses one byte for
        // each, so the message is at most eight bytes.
        link->Send(hostlink::HostRequest::Standard("07", "01", "01")
                       .Message(rt::ToCp1252(rt::Left(session->strServerUserName(), 8))));
    });
}

void frmMain::tmrMessClear_Timer()
{
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub tmrMessClear_Timer"), QStringLiteral("()"));
    if (!frame.Do(1, [&] { ui::ClearStatusBarMessage(sbrMain_(0)); }))
        return;
    // The timer switches itself off, which makes it fire once per message. SetStatusMess starts it
    // again for the next one.
    frame.Do(2, [&] { tmrMessClear_->SetEnabled(false); });
}

void frmMain::SetStatusMess(const QString& strMess, int lngPanel, int lngTime)
{
    errortrap::TraceFrame frame(kMainToolbarsForm, QStringLiteral("Sub SetStatusMess"), [&] {
        return errortrap::TraceArgs()
            .Value("strMess", strMess)
            .Value("lngPanel", lngPanel)
            .Default("lngTime", "Long = 5")
            .Text();
    });
    // Every message goes to the message panel, whatever panel the caller names.
    if (!frame.Do(1, [&] { tmrMessClear_->SetEnabled(false); }))
        return;
    if (!frame.Do(2, [&] { ui::SetStatusBarMessage(sbrMain_(0), strMess); }))
        return;
    // Times above 30 seconds fall back to 5 and are not cut to 30: 45 becomes 5, while 30 stays
    // 30.
    if (lngTime > 30)
        lngTime = 5;
    // No time: the message stays until the next one.
    if (lngTime <= 0)
        return;
    // The interval is in milliseconds, so 5 becomes 5000. It is set while the timer is off, and
    // the timer is started only afterwards.
    if (!frame.Do(3, [&] { tmrMessClear_->SetInterval(lngTime * 1000); }))
        return;
    frame.Do(4, [&] { tmrMessClear_->SetEnabled(true); });
}

}  // namespace app

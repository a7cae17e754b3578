/*
 * Works out what the user may do from three sources: option characters of the "MAIN" task, flags
 * kept in State(), and the access entries that name server users. SetTabSecurity applies the
 * options to the tabs and may clear the select-users flag, which InitServerUserAccess later reads
 * and may set again, so their order matters. CanSeeServerUser triggers that fetch on its first
 * call and keeps the outcome for the run. MayDeleteFilesOfServerUser searches the same entry list
 * but does not fetch it.
 */
#include "app/Rights.h"

#include "app/AppState.h"
#include "app/MainWindowSeam.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/Form.h"
#include "platform/rqm/Record.h"
#include "platform/rqm/WireNames.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "session/SessionSeam.h"
#include "session/modZRVEXERequired.h"
#include "ui/EnableForms.h"
#include "util/Status.h"

#include <QAction>
#include <QByteArray>
#include <QSignalBlocker>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace modMain {

namespace {

const QString kApp = QStringLiteral("BRANTEL");
const QString kModule = QStringLiteral("SKARNEL");
const QString kFile = QStringLiteral("modMain");

constexpr int kKeyWidth = 8;
// Key and parameters together make the 78 characters. Positions count from 1, so the parameters
// begin at 9 and each slot takes 9: the first name is at 9 to 16 with its mark at 17, the last at
// 54 to 61 with its mark at 62.
constexpr int kParmsWidth = 70;
// Slot starts within a 78-character entry: names of 8 characters, each followed by its mark.
constexpr int kSlotStarts[] = {9, 18, 27, 36, 45, 54};

AccvelSource& Source()
{
    static AccvelSource source;
    return source;
}

std::shared_ptr<kernel::ZRVCollection> FetchEntries(bool& failed)
{
    if (const AccvelSource& source = Source())
        return source(failed);
    bool refresh = true;
    return session::AccvelRequestAll(refresh, &failed);
}

// Cuts or pads to exactly the width, since the slots are found by position alone.
QByteArray Fit(const QByteArray& text, int width) { return text.left(width).leftJustified(width, ' '); }

// A list entry: its first 6 characters are "tvnknu" (any case) and its key is longer.
bool IsListEntry(const QByteArray& entry)
{
    return rt::LCase(rt::RTrim(entry.left(6))) == "tvnknu" && rt::RTrim(entry.left(kKeyWidth)).size() > 6;
}

// Both sides of a name comparison go through this, so case and padding do not count.
QByteArray Name(const QByteArray& text) { return rt::LCase(rt::Trim(text)); }

QByteArray OwnServerUserName()
{
    session::SessionServices* z = session::gZRVClass;
    // Cut to 8 characters because a slot holds no more; a longer name is compared by its first 8.
    return z ? Name(rt::ToCp1252(z->strServerUserName()).left(kKeyWidth)) : QByteArray();
}

// Does nothing while the main window is not loaded; the flag in State() still holds the answer.
void ApplySelectUsers()
{
    if (QAction* item = app::mainwindow::Action(QStringLiteral("mnuFileChangeUser")))
        item->setEnabled(app::State().booSelectUsersEnabled);
}

void SetSelectUsers(bool enabled)
{
    app::State().booSelectUsersEnabled = enabled;
    ApplySelectUsers();
}

bool Is(const QString& value, const char* expected) { return value == QLatin1String(expected); }

}  // namespace

QString TaskOption(const QString& task, int32_t position, int32_t length)
{
    int32_t start = position;
    int32_t count = length;
    return session::SecurityRetrieveTask_Option(kApp, kModule, task, start, count, false);
}

// Runs in numbered steps, and from step 20 on a step that reports false ends the routine, leaving
// later tabs as they were.
void SetTabSecurity()
{
    errortrap::TraceFrame frame(kFile, QStringLiteral("Sub SetTabSecurity"), QStringLiteral("()"));
    frame.Do(10, [] { session::SecurityRetrieveForTask(kApp, kModule, QStringLiteral("MAIN"), false); });
    if (!frame.Do(20, [] {
            // "Y" leaves the flag as it is and does not set it; any other value, an empty one
            // included, clears it.
            if (!Is(MainOption(1), "Y"))
                SetSelectUsers(false);
            else
                util::Add_status(0, QStringLiteral(
                                        "SetTabSecurity frmMain.mnuFileChangeUser.Enabled, so all server user access"));
        }))
        return;
    QTabWidget* tabs = app::mainwindow::Tabs();
    // Remembered before anything moves, so the last step can tell whether the tab strip changed
    // while its signals were blocked.
    const int before = tabs ? tabs->currentIndex() : -1;
    {
        // Hiding or disabling the shown tab moves the tab strip on to another, which may be
        // closed to the user a step later: no tab's handler runs until all are set.
        std::optional<QSignalBlocker> quiet;
        if (tabs)
            quiet.emplace(tabs);
        for (int tab = 0; tab <= 4; ++tab) {
            if (!frame.Do(30 + tab, [tab, tabs] {
                    // Tab 0 reads option 2 and tab 4 reads option 6. "X" hides the tab, "Y" leaves
                    // it open, and anything else, a missing option included, shows it disabled.
                    if (Is(MainOption(tab + 2), "X")) {
                        if (tabs)
                            tabs->setTabVisible(tab, false);
                    } else if (!Is(MainOption(tab + 2), "Y")) {
                        if (tabs)
                            tabs->setTabEnabled(tab, false);
                        // The page is disabled along with its tab, so its controls take no input
                        // even if it is still the page on show.
                        if (QWidget* page = app::mainwindow::Control(QStringLiteral("frmAll(%1)").arg(tab)))
                            page->setEnabled(false);
                    }
                }))
                return;
        }
    }
    if (!tabs)
        return;
    // The window lands on the first tab open to the user, whose handler then runs once.
    frame.Do(40, [&] {
        int first = -1;
        for (int tab = 0; tab < tabs->count() && first < 0; ++tab)
            if (tabs->isTabEnabled(tab) && tabs->isTabVisible(tab))
                first = tab;
        if (first < 0) {
            util::Add_status(1, QStringLiteral("SetTabSecurity: no tab of the main window is open to this user"));
            return;
        }
        // Changing the index raises the signal by itself. If the strip already moved to this tab
        // while blocked, that signal was lost and is raised by hand: with tab 0 hidden and the
        // strip now on 1, first is 1 and before is 0. If the tab never changed, no handler runs.
        if (tabs->currentIndex() != first)
            tabs->setCurrentIndex(first);
        else if (first != before)
            emit tabs->currentChanged(first);
    });
}

// Refills the entry list and returns true when every server user may be seen. False means the
// names in the list decide.
bool InitServerUserAccess()
{
    const QString except1 = QStringLiteral("FRMSPLASH");
    const QString except2 = QStringLiteral("NOFORM2");
    const QString except3 = QStringLiteral("NOFORM3");
    const QString except4 = QStringLiteral("NOFORM4");
    rt::Quietly([&] { ui::EnableAllFormsExcept(false, except1, except2, except3, except4); });
    rt::Quietly([] { controls::SetScreenMousePointer(controls::MousePointer::Hourglass); });

    bool result = false;
    bool found = false;
    bool listSeen = false;
    // True beforehand, so a fetch that ends without reporting counts as failed.
    bool failed = true;
    std::shared_ptr<kernel::ZRVCollection> reply;
    rt::Quietly([&] { reply = FetchEntries(failed); });

    hostlink::HostLinkState& g = hostlink::HostLink();
    // Element 0 is an empty placeholder; the loops over this list start at 1. Entries of an
    // earlier call are dropped.
    g.gServerUserAccessEntries.assign(1, QByteArray());
    // A fetch that failed says nothing about the user's entries: refused, not "none found".
    if (reply && !failed) {
        for (const kernel::ZRVCollection::Entry& item : *reply) {
            rt::Quietly([&] {
                auto record = item.IsText() ? nullptr : std::dynamic_pointer_cast<rqm::Record>(item.Object());
                if (!record || !record->Has(rqm::names::kAccvelProgram))
                    return;
                const QByteArray program = record->Field(rqm::names::kAccvelProgram);
                const QByteArray parms =
                    record->Has(rqm::names::kAccvelParms) ? record->Field(rqm::names::kAccvelParms) : QByteArray();
                const QByteArray key = rt::RTrim(program);
                if (rt::LCase(key.left(6)) != "tvnknu")
                    return;
                // Set for both kinds of entry: the plain six-character key, whose first parameter
                // character is a general rule, and longer keys, which carry names.
                found = true;
                if (key.size() > 6) {
                    g.gServerUserAccessEntries.push_back(Fit(program, kKeyWidth) + Fit(parms, kParmsWidth));
                    return;
                }
                // Missing parameters become a blank, which matches neither "@" nor "U".
                const QByteArray c = parms.isEmpty() ? QByteArray(" ") : rt::UCase(parms.left(1));
                // One "@" is enough for all users, but the loop goes on, because the later entries
                // still carry the delete marks.
                if (c == "@") {
                    util::Add_status(0, QStringLiteral("InitAlltvnknuAccvel @ found, allow all server users"));
                    SetSelectUsers(true);
                    result = true;
                } else if (c == "U") {
                    util::Add_status(0, QStringLiteral("InitAlltvnknuAccvel U found, allow list of server users"));
                    listSeen = true;
                }
            });
        }
        // With no entry of either kind, the flag left by SetTabSecurity decides.
        if (app::State().booSelectUsersEnabled && !found) {
            result = true;
            util::Add_status(0, QStringLiteral(
                                    "InitAlltvnknuAccvel None found, but allow all server users is set, so show all"));
        }
        // A "U" switches on the choice of users but leaves the result false, so only listed names
        // are visible.
        if (!app::State().booSelectUsersEnabled && listSeen && found) {
            util::Add_status(0, QStringLiteral("InitAlltvnknuAccvel U found and a list of users, enable select"));
            SetSelectUsers(true);
        }
    }
    reply.reset();
    // Reached after a failed fetch as well, so the forms and the pointer do not stay locked.
    rt::Quietly([&] { ui::EnableAllFormsExcept(true, except1, except2, except3, except4); });
    rt::Quietly([] { controls::SetScreenMousePointer(controls::MousePointer::Default); });
    return result;
}

bool CanSeeServerUser(const QByteArray& name)
{
    app::StartupGlobals& s = app::State();
    if (!s.booServerUserAccessRead) {
        // Set before the fetch: a call arriving while it runs does not start a second one, and a
        // failed fetch is not repeated.
        s.booServerUserAccessRead = true;
        s.booAllServerUsers = InitServerUserAccess();
    }
    const QByteArray n = Name(name);
    // The user's own name is visible whatever the entries say.
    if (n == OwnServerUserName() || s.booAllServerUsers)
        return true;
    bool answer = false;
    const std::vector<QByteArray>& entries = hostlink::HostLink().gServerUserAccessEntries;
    for (size_t e = 1; e < entries.size(); ++e) {
        if (!IsListEntry(entries[e]))
            continue;
        for (int start : kSlotStarts)
            if (Name(rt::Mid(entries[e], start, 8)) == n)
                answer = true;
    }
    return answer;
}

bool SelectUsersAllowed() { return app::State().booSelectUsersEnabled; }

bool OutputAllowed(OutputRight right)
{
    // The enum's value is itself the option position. Option 8 set to "N" withholds every output
    // right at once; only "N" withholds, so a missing option allows.
    return !Is(MainOption(8), "N") && !Is(MainOption(static_cast<int32_t>(right)), "N");
}

// Write access to the module outweighs an "N" in the delete option.
bool DeleteAllowed() { return !Is(app::State().gstrDeleteOption, "N") || session::gbooModuleWrite; }

bool ChangeTitleAllowed() { return !Is(app::State().gstrChangeTitleOption, "N"); }

// The reverse default of the title right: only "Y" grants it, so an empty option refuses.
bool ChangeOwnerAllowed() { return Is(app::State().gstrChangeOwnerOption, "Y"); }

bool GlobalProfilesAllowed() { return Is(MainOption(23), "Y"); }

bool MayDeleteFilesOfServerUser(const QByteArray& user)
{
    const QByteArray u = Name(user);
    bool found = false;
    bool answer = false;
    const std::vector<QByteArray>& entries = hostlink::HostLink().gServerUserAccessEntries;
    for (size_t e = 1; e < entries.size(); ++e) {
        if (!IsListEntry(entries[e]))
            continue;
        for (int start : kSlotStarts) {
            if (Name(rt::Mid(entries[e], start, 8)) != u)
                continue;
            found = true;
            // The mark follows the name's 8 characters: for the slot at 9 it is position 17. A
            // blank mark allows, and one allowing slot outweighs an "N" beside the same name
            // elsewhere.
            if (rt::UCase(rt::Trim(rt::Mid(entries[e], start + 8, 1))) != "N")
                answer = true;
        }
    }
    // A user named in no slot is not restricted; only slots that all say "N" refuse.
    return answer || !found;
}

// An empty source brings back the session's own request.
void SetAccvelSourceForTesting(AccvelSource source) { Source() = std::move(source); }

}  // namespace modMain

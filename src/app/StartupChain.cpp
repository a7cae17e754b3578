// The start-up chain after the start routine: the user master file's arrival builds the
// suite's user lists and asks for the settings; the settings' arrival reads the rights and
// preferences, connects the host link, waits for its ready reply and loads the main window
// hidden. The host link's replies carry the chain on to the shown main window.

#include "app/AppState.h"
#include "app/CloseDown.h"
#include "app/MainWindowSeam.h"
#include "app/Rights.h"
#include "app/TreeLook.h"
#include "app/modMain.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/VersionCheck.h"
#include "platform/controls/Form.h"
#include "platform/kernel/KeyedContainer.h"
#include "platform/rqm/Record.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/modZRVEXERequired.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"
#include "util/FileUtils.h"
#include "util/Status.h"
#include "ui/Wait.h"
#include "ui/frmSplash.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QString>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace modMain {

namespace {

// The trace frames below report this as their module, together with the procedure's signature.
const QString kStartupChainFile = QStringLiteral("modMain");
// The user list's key: DoneGettingMF requests, stores and looks up the list by this one value, so
// the three uses must stay equal.
const QByteArray kUserList = QByteArrayLiteral("D_USER1");

// A borrowed pointer: the settings state keeps the ownership. It is null while there is no proxy,
// so callers test it and fall back to defaults or skip the step.
settings::MFProxy* Proxy() { return settings::Settings().gMFProxy.get(); }

// The numeric value of an option slice ("06" is 6, "  " and "YY" are 0).
int32_t OptionNumber(const QString& slice) { return static_cast<int32_t>(rt::Val(slice)); }

// Both ends count. 0 fails the test, which matters because 0 months stands for "all months" in the
// look-back preference.
bool InMonths(int32_t value) { return value >= 1 && value <= 60; }

// A field the record does not have reads as an empty array, so records lacking a column can still
// be listed.
QByteArray RecordField(const rqm::Record& record, const char* name)
{
    return record.Has(name) ? record.Field(name) : QByteArray();
}

// The look-back months from settings and rights; the override's box is shown here.
void ReadLookBackMonths()
{
    // Three values meet here in a fixed order: the stored preference, then the override (with a
    // message), then the absolute cap (silently). With 12 stored, override 6 and cap 24 the result
    // is 6; with cap 2 it is 2.
    app::StartupGlobals& s = app::State();
    hostlink::HostLinkState& g = hostlink::HostLink();
    s.glngMaxMonthsAllowed = OptionNumber(MainOption(33, 2));
    // Blank or unreadable positions give 0 and "99" gives 99; both end as 2. The last step relies
    // on this: the cap it assigns must be a real number of months, not 0.
    if (!InMonths(s.glngMaxMonthsAllowed))
        s.glngMaxMonthsAllowed = 2;
    s.glngMaxMonthsOverride = OptionNumber(MainOption(27, 2));
    s.gbooMaxMonthsOverride = MainOption(26) == QLatin1String("Y");

    // The option supplies the default alone. It is used when there is no proxy, when no preference
    // is stored, and in place of a negative stored value.
    const int32_t byDefault = settings::catalogue::MaxMonthsDefault(OptionNumber(MainOption(24, 2)));
    settings::MFProxy* proxy = Proxy();
    int32_t months = proxy ? settings::catalogue::ReadNumber(*proxy, settings::catalogue::kMaxMonths3, byDefault)
                           : byDefault;
    // A stored value below 0 is no choice of months.
    if (months < 0)
        months = byDefault;

    // An override outside 1 to 60 would turn a limit into all months: it does not apply.
    if (s.gbooMaxMonthsOverride && InMonths(s.glngMaxMonthsOverride) &&
        (s.glngMaxMonthsOverride < months || months == 0)) {
        // With no limit stored (months is 0) the text leaves out the current figure and names just
        // the new maximum. A stored 3 with an override of 6 does not get here, since the override
        // can lower the choice but not raise it.
        const QString head = QStringLiteral("Your preference setting for Maximum Look Back Months is higher than the "
                                            "maximum allowed by security to be saved.  Current setting:");
        const QString text = months != 0
                                 ? head + QString::fromLatin1(rt::Str(months)) + QStringLiteral("  changed to:") +
                                       QString::fromLatin1(rt::Str(s.glngMaxMonthsOverride))
                                 : head + QStringLiteral(" Max changed to:") + QString::fromLatin1(rt::Str(s.glngMaxMonthsOverride));
        shell::MsgBox(text, shell::Exclamation | shell::OKOnly,
                      QStringLiteral("Maximum Months in the past to search for print files changed (override)"));
        months = s.glngMaxMonthsOverride;
    }
    // All months (0) is above any cap as well; both become the cap without a message.
    if (months == 0 || s.glngMaxMonthsAllowed < months)
        months = s.glngMaxMonthsAllowed;
    // Kept with the host link's state rather than the start-up globals, so it has to be set before
    // the connection is made.
    g.glngMaxMonths = months;
}

// "LoadUsers1" and "LoadFiles1" with the option positions that override them.
void ReadLoadPreferences()
{
    hostlink::HostLinkState& g = hostlink::HostLink();
    settings::MFProxy* proxy = Proxy();
    // Any stored number other than 1 counts as "0", and so does a missing proxy. Readers of the
    // two texts can therefore rely on exactly "0" or "1".
    auto oneOrZero = [&](const settings::catalogue::Row& row) {
        const int32_t v = proxy ? settings::catalogue::ReadNumber(*proxy, row, 0) : 0;
        return v == 1 ? QStringLiteral("1") : QStringLiteral("0");
    };
    g.gstrLoadUsers = oneOrZero(settings::catalogue::kLoadUsers1);
    // The option wins over the preference in both directions: "O" forces "0" and "A" forces "1".
    // Blank, lower case or any other character leaves the user's own choice standing.
    const QString users = MainOption(29);
    if (users == QLatin1String("O"))
        g.gstrLoadUsers = QStringLiteral("0");
    else if (users == QLatin1String("A"))
        g.gstrLoadUsers = QStringLiteral("1");
    g.gstrLoadFiles = oneOrZero(settings::catalogue::kLoadFiles1);
    // Same scheme as position 29, but the letter that forces "0" is "L" here, not "O".
    const QString files = MainOption(30);
    if (files == QLatin1String("L"))
        g.gstrLoadFiles = QStringLiteral("0");
    else if (files == QLatin1String("A"))
        g.gstrLoadFiles = QStringLiteral("1");
}

void ReadOtherPreferences()
{
    app::StartupGlobals& s = app::State();
    settings::MFProxy* proxy = Proxy();
    namespace cat = settings::catalogue;
    // Each row carries its own default, which serves both as the fallback for a value that is not
    // stored and as the answer when there is no proxy.
    auto number = [&](const cat::Row& row) {
        return proxy ? cat::ReadNumber(*proxy, row, cat::DefaultNumber(row)) : cat::DefaultNumber(row);
    };
    s.gstrPreviewModeLimit = QString::number(number(cat::kPreviewModeLimit));
    s.gstrPreviewMode = QString::number(number(cat::kPreviewMode));
    s.gstrPositionSearch = QString::number(number(cat::kPositionSearch));
    s.gstrPositionSearchLines = QString::number(number(cat::kPositionSearchLines));
    s.glngOneDayOnly = number(cat::kOneDayOnly);
    // Just the value 1 turns the one-day search on; other numbers count as off.
    hostlink::HostLink().gbooSearchOneDayBack = s.glngOneDayOnly == 1;
}

// The stamp of the program's file in the control centre's folder: "mm/dd/yyyy h:mm:ss AM".
QString VersionDate()
{
    // Folder and file are looked up without regard to case, since the names on disk may be spelled
    // differently. Each lookup that finds nothing ends with an empty text, which callers take as
    // "unknown".
    const QString folder = rt::FindAnyCase(util::Util().strInstallRoot, QStringLiteral("ZRVcontrolcenter"));
    if (folder.isEmpty())
        return {};
    const QString file = rt::FindAnyCase(folder, session::ExeName());
    if (file.isEmpty())
        return {};
    // A default-constructed date means that no stamp could be had; formatting it would show a date
    // that is not the file's.
    const rt::Date stamp = util::GetFileDateLastModified(file);
    if (stamp == rt::Date())
        return {};
    return rt::Format(stamp, QStringLiteral("mm/dd/yyyy h:mm:ss AM/PM"));
}

// The View menu's tree choices of section "MOPTIONS", each defaulting to its present mark.
void RestoreTreeChoices()
{
    settings::MFProxy* proxy = Proxy();
    namespace cat = settings::catalogue;
    // The order is the link to the menu: row i belongs to mnuView(i). Inserting a row or
    // renumbering the menu items requires changing both.
    const cat::Row* rows[] = {&cat::kMnuLines, &cat::kMnuRoot, &cat::kMnuHotTracking};
    for (int i = 0; i < 3; ++i) {
        QAction* item = app::mainwindow::Action(QStringLiteral("mnuView(%1)").arg(i));
        if (!item || !proxy)
            continue;
        // The present mark is passed as the default in the -1/0 form of a stored Boolean, so an
        // item without a stored value keeps its mark. On reading, any number but 0 counts as
        // checked.
        const int32_t mark = item->isChecked() ? -1 : 0;
        item->setChecked(cat::ReadNumber(*proxy, *rows[i], mark) != 0);
    }
    // The tree follows the marks, drawn as the View commands draw it.
    auto checked = [](int i) {
        // A missing menu item counts as unchecked. Index 3 has no stored row above, so its mark is
        // used as it stands.
        const QAction* item = app::mainwindow::Action(QStringLiteral("mnuView(%1)").arg(i));
        return item && item->isChecked();
    };
    // Setting the marks from code does not emit the actions' triggered signal, so the tree is
    // redrawn explicitly here, after the marks are final.
    if (QTreeWidget* tree = qobject_cast<QTreeWidget*>(app::mainwindow::Control(QStringLiteral("trvMenu"))))
        app::treelook::ApplyViewChecks(tree, checked(0), checked(1), checked(2), checked(3));
}

// The note on the load preferences, on the main window's message panel until another
// message replaces it.
void PreferenceNote()
{
    // Speaks up just for the restricted choices: with both texts at "1" the note stays empty and
    // the panel is left alone.
    const hostlink::HostLinkState& g = hostlink::HostLink();
    QString note;
    if (g.gstrLoadUsers == QLatin1String("0"))
        note = QStringLiteral("Load Skarnel Users? Only my user.");
    if (g.gstrLoadFiles == QLatin1String("0"))
        note += QStringLiteral("   Automatic load of Job List($STDLIST)? Load on demand.");
    if (rt::RTrim(note).isEmpty())
        return;
    hostlink::MainWindow().SetStatusMess(QStringLiteral("User Preference Settings: ") + note, 30, 5);
    // Stopping the clearing timer is what lets the note stay on the panel; it comes after the
    // message is set.
    if (ui::DueTimer* timer = app::mainwindow::Timer(QStringLiteral("tmrMessClear")))
        timer->SetEnabled(false);
}

// The first settings arrival: true when it ran to its end.
bool FirstSettingsRun()
{
    // Runs as numbered steps. Do's answer is tested where the later steps cannot go on without the
    // step: reading the settings (100), connecting (140) and loading the main window (180).
    // Answering false leaves booSettingsDone unset, so a later settings answer may start the run
    // again.
    errortrap::TraceFrame frame(kStartupChainFile, QStringLiteral("Sub DoneGettingSettings"), QStringLiteral("()"));
    frame.Filter(364, errortrap::ErrorFilter::ClearAndLeave);
    if (util::Closing())
        return false;
    app::StartupGlobals& s = app::State();
    hostlink::HostLinkState& g = hostlink::HostLink();

    // Comes before the connection because the host's replies read the load preferences and the
    // look-back limit that this step puts into the host link's state.
    if (!frame.Do(100, [] { ReadStartupSettings(); }))
        return false;
    frame.Do(130, [] {
        util::Add_status(1, QStringLiteral("Connectiong to TOLQA Server"));
        Splash(20, QStringLiteral("Skarnel - Done getting settings - Connect to server..."));
    });
    // The look-back box and the progress window let events run: a shutdown begun meanwhile
    // has released the link and the session, and no connection is made for it.
    if (util::Closing())
        return false;
    // Both objects are needed from here on, the link to connect and the session for the wait. If
    // either has gone without a shutdown under way, the shutdown is started here.
    if (!hostlink::gSocketPVRT || !session::gZRVClass) {
        CloseDown();
        return false;
    }
    if (!frame.Do(140, [] { hostlink::gSocketPVRT->MakeConnection(); }))
        return false;

    // The ready reply comes through the host link's events, which run while this waits.
    // A time the session cannot give (its server just went) is no time-out of 0: the wait is
    // the default, and the session's own road tells of the lost server meanwhile.
    const int64_t waitMs = session::ConnectionWaitMs();
    // Taken after MakeConnection returns, so the time spent connecting does not count. The
    // monotonic clock keeps a change of the system time from shortening or stretching the wait.
    const int64_t start = rt::MonotonicMs();
    while (!g.gbooServerReady) {
        // Running events here is what lets the ready reply in at all. Any handler may run
        // meanwhile, including another settings arrival or a shutdown, so the closing flag and
        // both pointers are tested afresh after each pass.
        rt::PumpBriefly(50);
        // Something closed the program meanwhile (a socket error, the session's end).
        if (util::Closing())
            return false;
        if (!hostlink::gSocketPVRT || !session::gZRVClass) {
            CloseDown();
            return false;
        }
        // Tested ahead of the time limit, so a reply that came in during the last pass counts even
        // when the limit has just gone by.
        if (g.gbooServerReady)
            break;
        // The limit must be exceeded, not just reached. The process is then ended directly,
        // without going through CloseDown.
        if (rt::MonotonicMs() - start > waitMs) {
            shell::MsgBox(QString::fromLatin1(kTimedOutText), shell::OKOnly);
            rt::EndProcess(0);
        }
    }

    MarkStartup("ready");
    bool mismatch = false;
    frame.Do(150, [&] { mismatch = hostlink::ServerVersionMismatch(); });
    // A shutdown begun during the check comes first: no version box is shown on top of it.
    if (util::Closing())
        return false;
    if (mismatch) {
        shell::MsgBox(QString::fromLatin1(kBadVersionText), shell::Critical | shell::OKOnly,
                      QStringLiteral("Server Version Error"));
        CloseDown();
        return false;
    }
    frame.Do(160, [] {
        util::Add_status(0, QStringLiteral("***  Connected  ***  to the HP3000"));
        Splash(0, QStringLiteral("Skarnel - Connected to server - Load main form..."), 1);
    });
    frame.Do(170, [&] {
        // Caught inside the step so that a file that cannot be read costs just the date: the
        // status line is still written, with nothing after the colon.
        try {
            s.gstrVersionDate = VersionDate();
        } catch (const rt::RuntimeError&) {
            s.gstrVersionDate.clear();
        }
        util::Add_status(0, QStringLiteral("Current Version Date:") + s.gstrVersionDate);
    });
    if (util::Closing())
        return false;
    // Asked again because the steps since the wait may have let events run, and the main window's
    // load ends the program when there is no link.
    if (!hostlink::gSocketPVRT) {
        CloseDown();
        return false;
    }

    if (!frame.Do(180, [] { app::mainwindow::LoadHidden(); }))
        return false;
    // The main window's load ends the program when it finds no host link.
    if (util::Closing())
        return false;
    s.gJobFileSelection = 2;
    // This step and the next work on the main window's tabs, menu items and tree, so they have to
    // follow LoadHidden.
    frame.Do(190, [] { SetTabSecurity(); });
    frame.Do(200, [] { RestoreTreeChoices(); });
    frame.Do(210, [] {
        // A splash that was closed or hidden is left that way; this last text goes to one still on
        // the screen.
        controls::Form* splash = controls::FindLoadedForm(QStringLiteral("frmSplash"));
        if (splash && splash->isVisible())
            Splash(0, QStringLiteral("Skarnel - security setup..."), 1, true);
    });
    return true;
}

// An answer to the start's requests that came after the start stopped waiting for it.
void LetGoAfterGivingUp(const char* arrival)
{
    // The level is asked first, so the text is not built when nobody wants it.
    if (util::StatusWanted(6))
        util::Add_status(6, QLatin1String(arrival) + QStringLiteral(" after the start gave up waiting - let go"));
}

StartupMark& MarkHook()
{
    // A function-local static is set up on first use, so the hook can be installed at any time,
    // without depending on the order of static initialisation. Null means no marks are taken.
    static StartupMark mark = nullptr;
    return mark;
}

}  // namespace

void SetStartupMark(StartupMark mark) { MarkHook() = mark; }

// Does nothing until a hook is set. The hook runs synchronously at the point of the mark, so a
// slow one delays the start.
void MarkStartup(const char* name)
{
    if (StartupMark mark = MarkHook())
        mark(name);
}

// Fills the start-up globals and the host link's state in one go. The look-back step may show a
// box that lets events run, so a caller must test for a shutdown afterwards. Options 32, 35 and 36
// are stored as raw text and judged by their users.
void ReadStartupSettings()
{
    app::StartupGlobals& s = app::State();
    hostlink::HostLinkState& g = hostlink::HostLink();
    ReadLookBackMonths();
    s.gstrDeleteOption = MainOption(32);
    s.gstrChangeTitleOption = MainOption(35);
    s.gstrChangeOwnerOption = MainOption(36);
    g.gstrPrinterRequestOption = MainOption(12);
    g.gstrSpoolListOption = TaskOption(QStringLiteral("SPOOLSTDLIST"), 1);
    ReadLoadPreferences();
    ReadOtherPreferences();
}

void Splash(int16_t percent, const QString& caption, int16_t add, bool autoHide)
{
    QString text = caption;
    int16_t meter = percent;
    ui::frmSplash::SetSplash(QStringLiteral("Skarnel   Initializing..."), text, meter, add, autoHide, 0, QString(), false);
}

// Turns the user master file into the three parallel user lists, then asks for the settings and
// the module security. The answer to the settings request carries on in DoneGettingSettings.
void DoneGettingMF()
{
    errortrap::TraceFrame frame(kStartupChainFile, QStringLiteral("Sub DoneGettingMF"), QStringLiteral("()"));
    if (util::Closing())
        return;
    app::StartupGlobals& s = app::State();
    if (s.booSettingsGivenUp) {
        LetGoAfterGivingUp("DoneGettingMF");
        return;
    }
    frame.Do(100, [] { Splash(15, QStringLiteral("Skarnel - Process MasterFiles...")); });
    if (util::Closing())
        return;

    // SetupMF fills this selection and ReturnMFAsCollection then reads the records by it, so the
    // two calls must stay in this order.
    auto selection = std::make_shared<kernel::ZRVCollection>();
    std::shared_ptr<kernel::ZRVCollection> records;
    if (!frame.Do(110, [&] {
            settings::MFProxy* proxy = Proxy();
            // Without a proxy the master lists stay untouched, and the next step works from
            // whatever is already held under the name.
            if (!proxy)
                return;
            proxy->SetupMF("SYSCTL.D_USER", kUserList, *selection, QByteArray("UserID"), "Yes", "Yes",
                           settings::kNoValue, "Yes", "Yes", settings::kNoValue, "Yes", "Yes", settings::kNoValue, {});
            records = proxy->ReturnMFAsCollection(*selection);
            ADDMFToMasterList(QString::fromLatin1(kUserList), records);
        }))
        return;

    frame.Do(120, [&] {
        const std::shared_ptr<kernel::ZRVCollection> list = MasterListGet(QString::fromLatin1(kUserList));
        // Resetting to the one empty element keeps index 0 unused and stops a second arrival from
        // appending the users twice. Two records give a size of 3, with the users at 1 and 2.
        s.gTVNUsers.assign(1, QByteArray());
        s.gTVNServerUsers.assign(1, QByteArray());
        s.gTVNUserDescs.assign(1, QByteArray());
        if (!list)
            return;
        for (const kernel::ZRVCollection::Entry& entry : *list) {
            // A text entry or an object of another type still gets its row, with empty fields.
            // Skipping it would shift the later indexes away from the positions in the master
            // list.
            auto record = entry.IsText() ? nullptr : std::dynamic_pointer_cast<rqm::Record>(entry.Object());
            const QByteArray id = record ? RecordField(*record, "UserID") : QByteArray();
            const QByteArray server = record ? RecordField(*record, "ServerUserName") : QByteArray();
            const QByteArray desc = record ? RecordField(*record, "Description") : QByteArray();
            s.gTVNUsers.push_back(id);
            s.gTVNServerUsers.push_back(server);
            // A blank description is replaced by the user ID, so the row has something to show: ID
            // "U1" with a description of spaces is listed as "U1".
            s.gTVNUserDescs.push_back(rt::RTrim(desc).isEmpty() ? id : desc);
        }
    });

    frame.Do(130, [] {
        Splash(16, QStringLiteral("Skarnel - Send request for settings..."));
        util::Add_status(0, QStringLiteral("** RQM READY - Sending settings requests **"));
    });
    if (util::Closing())
        return;
    if (!frame.Do(140, [] {
            settings::MFProxy* proxy = Proxy();
            session::SessionServices* z = session::gZRVClass;
            if (!proxy || !z)
                return;
            // The user, application and module identify whose settings are meant, and the sections
            // say which ones; they all have to be set before GetRequestedSettings sends the
            // request.
            proxy->Let_strSettingsUserID(rt::ToCp1252(z->strUserName()));
            proxy->Let_strSettingsAppID("VOSK");
            proxy->Let_strSettingsModID("TQPL");
            settings::catalogue::RequestProgramSections(*proxy);
            util::Add_status(0, QStringLiteral("Before send getrequestedsettings"));
            proxy->GetRequestedSettings(true, 10);
            util::Add_status(0, QStringLiteral("after send getrequestedsettings"));
        }))
        return;
    frame.Do(150, [] {
        // Tested inside the step because a shutdown may have begun since the request was sent.
        if (!util::Closing())
            session::InitModuleSecurity(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"));
    });
}

// Replaces the list of that name. The old collection is emptied first, so code still holding a
// pointer to it sees no stale entries. For the same reason the incoming collection must not be the
// one already held: it would be cleared before being stored.
void ADDMFToMasterList(const QString& mstrListName, std::shared_ptr<kernel::ZRVCollection> mcolIncoming)
{
    errortrap::TraceFrame frame(kStartupChainFile, QStringLiteral("Sub ADDMFToMasterList"), [&] {
        return errortrap::TraceArgs().Value("mstrListName", mstrListName).Typed("mcolIncoming", "ZRVCollection").Text();
    });
    frame.Filter(424, errortrap::ErrorFilter::ClearAndLeave);
    if (util::Closing())
        return;
    app::StartupGlobals& s = app::State();
    if (!frame.Do(1, [&] {
            if (!s.gMasterLists)
                s.gMasterLists = std::make_shared<kernel::KeyedContainer>();
            if (std::shared_ptr<kernel::ZRVCollection> held = s.gMasterLists->Value(mstrListName))
                held->Clear();
            // A null collection is stored as an empty one, so the name exists afterwards and a
            // lookup finds a list without entries rather than no list.
            s.gMasterLists->Set(mstrListName, mcolIncoming ? mcolIncoming : std::make_shared<kernel::ZRVCollection>());
        }))
        return;
    frame.Do(2, [&] {
        if (util::StatusWanted(6))
            util::Add_status(6, QStringLiteral("Done reading MasterFile:") + mstrListName +
                                    QStringLiteral(" record count:") +
                                    QString::number(mcolIncoming ? mcolIncoming->Count() : 0));
    });
}

// Hands out the held collection itself, not a copy: changes to it are seen by other holders, and
// the next ADDMFToMasterList for the name empties it. Null means there is no such list, so callers
// must test.
std::shared_ptr<kernel::ZRVCollection> MasterListGet(const QString& listName)
{
    // Trailing blanks are dropped for the lookup, so lists have to be stored under names without
    // them.
    const QString name = rt::RTrim(listName);
    const app::StartupGlobals& s = app::State();
    if (s.gMasterLists && s.gMasterLists->Exists(name))
        return s.gMasterLists->Value(name);
    if (util::StatusWanted(6))
        util::Add_status(6, QStringLiteral("MasterListGet Error - Can't find masterlist name:") + name +
                                QStringLiteral("<"));
    return nullptr;
}

// May be entered again while the first run waits for the host, because that wait lets events run.
// The flags sort the arrivals: given up, still running, first, or later.
void DoneGettingSettings()
{
    app::StartupGlobals& s = app::State();
    if (s.booSettingsGivenUp) {
        LetGoAfterGivingUp("DoneGettingSettings");
        return;
    }
    // Set before the run, since the stored preferences can be read from now on even if the run
    // does not reach its end.
    s.booSettingsArrived = true;
    if (!s.booSettingsDone) {
        // An answer that arrives while the first one waits for the host has nothing to add.
        if (s.booSettingsRunning)
            return;
        s.booSettingsRunning = true;
        MarkStartup("settings");
        bool complete = false;
        // The running flag must also be cleared when the run throws; left set, it would turn away
        // the settings answers that follow.
        try {
            complete = FirstSettingsRun();
        } catch (...) {
            s.booSettingsRunning = false;
            throw;
        }
        s.booSettingsRunning = false;
        // The done flag stays unset, so the next answer tries the whole run again.
        if (!complete)
            return;
        PreferenceNote();
        s.booSettingsDone = true;
        return;
    }
    // Once the start is done, a further arrival just puts the note up again from the values
    // already held; the preferences are not read anew here.
    PreferenceNote();
}

}  // namespace modMain

/*
 * Connects a client program to the settings server through one owned RQMMessage object and
 * forwards session properties, requests and help calls to it. ZRVTVNSession reads the session id
 * from the command line, and ZRVOpenTVN then uses that id to register the program, so the two run
 * in that order. After opening, a timer polls the server, while pushed commands arrive by signal
 * and can hide the forms or close the program. Calls that find the server gone pass through
 * LinkLost, which shows one box and starts the shutdown. That shutdown, or events run by a box,
 * can release this object, so code after such a point must not touch members without testing
 * first.
 */
#include "session/ZRVClass.h"

#include "session/ErrorPolicy.h"
#include "session/SessionState.h"

#include "errortrap/DavuZedi.h"
#include "platform/controls/Form.h"
#include "platform/kernel/Kernel.h"
#include "platform/rqm/RQMMessage.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "util/PackageFile.h"
#include "util/SmallUtils.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace session {

namespace {

// Session ids are held at this fixed width, padded with blanks. The comparison in the NOACCESS
// command is exact, so a stored id of another width would not match a padded one.
constexpr int kSessionIdWidth = 34;
// The run that a lost settings server ended ends as a failure.
constexpr int kServerLostExitStatus = 1;

// Cuts first and pads afterwards, because leftJustified alone leaves a longer text at its full
// length. "ABC" becomes ABC plus 31 blanks, and a text of 40 characters loses its last 6.
QString Fit34(const QString& value) { return value.left(kSessionIdWidth).leftJustified(kSessionIdWidth, QLatin1Char(' ')); }

QString StrValArgs(const QString& value) { return errortrap::TraceArgs().Value("strVal", value).Text(); }

}  // namespace

// Gives null when the global is empty or holds an object of another type. Members also compare the
// result with this to find out whether they still belong to the current session object.
ZRVClass* Zrv() { return dynamic_cast<ZRVClass*>(gZRVClass); }

// The way to the message object for the forwarding members. After ZRVCloseTVN the pointer is null
// and error 91 is raised here instead of a null dereference. LinkLost does not count 91 as a lost
// server, so a call made after the close shows no loss box by that road.
rqm::RQMMessage& ZRVClass::Msg()
{
    if (!mRQMMessage_)
        rt::Raise(91, QStringLiteral("ZRVClass"));
    return *mRQMMessage_;
}

// ---- Construction and destruction -----------------------------------------------------------

ZRVClass::ZRVClass()
{
    if (Closing())
        return;
    TracedSub({QStringLiteral("Sub Class_Initialize")}, [&] {
        auto message = std::make_unique<rqm::RQMMessage>();
        // Passing this as the context lets Qt drop the connection when either object is destroyed,
        // so no pushed command reaches a deleted session object.
        connect(message.get(), &rqm::RQMMessage::MessageFromRQM, this,
                [this](std::shared_ptr<kernel::ZRVCollection> pushed) {
                    if (pushed)
                        mRQMMessage_MessageFromRQM(*pushed);
                });
        mRQMMessage_ = std::move(message);
        // Slot 0 is a placeholder and real entries start at index 1. A size of 1 therefore means
        // that no form is hidden by a lock, which LockAllForms relies on.
        hiddenWindows_.assign(1, QString());
        lostLink_ = false;
    });
}

ZRVClass::~ZRVClass()
{
    // An exception leaving a destructor would terminate the program, so runtime errors end here.
    // The timer goes before the message object, so that no tick can ask a message object that is
    // already gone.
    try {
        TracedSub({QStringLiteral("Sub Class_Terminate")}, [&] {
            if (tmrIsRQMAlive_)
                tmrIsRQMAlive_->stop();
            tmrIsRQMAlive_.reset();
            mRQMMessage_.reset();
        });
    } catch (const rt::RuntimeError&) {
    }
}

// ---- Joining and registering ------------------------------------------------------------------

bool ZRVClass::ZRVTVNSession()
{
    if (Closing())
        return false;
    return Traced<bool>({QStringLiteral("Function ZRVTVNSession")}, [&] {
        // Starts from all blanks so that a missing SID and a blank SID give the same result,
        // false. The padded id is kept for ZRVOpenTVN, which registers with it, and for the
        // NOACCESS check.
        storedSessionId_ = QString(kSessionIdWidth, QLatin1Char(' '));
        kernel::ParameterSet& parms = kernel::CommandLineParms();
        if (parms.ValuePresent(QStringLiteral("SID")))
            storedSessionId_ = Fit34(parms.Value(QStringLiteral("SID")));
        return !rt::Trim(storedSessionId_).isEmpty();
    });
}

// The session id goes in and comes back: the server call works on a byte copy that it may rewrite,
// and the copy is written back afterwards. If the call raises, strSessID keeps its old value. The
// trace spec carries no argument text, so the id is not handed over with it.
bool ZRVClass::SetNormalProgramInstanceID(QString& strSessID)
{
    if (Closing())
        return false;
    TraceSpec spec{QStringLiteral("Function SetNormalProgramInstanceID")};
    spec.secret = true;
    return Traced<bool>(spec, [&] {
        QByteArray sid = B(strSessID);
        const bool registered = Msg().SetNormalProgramInstanceID(sid);
        strSessID = S(sid);
        return registered;
    });
}

// Builds one request and sends it. ZRVControlCenter asks for a setup of the session itself, while
// another program must first be registered under its session id and stops here if that is refused.
// Then the poll timer starts and the session's values are copied into the error trap's texts.
void ZRVClass::ZRVOpenTVN()
{
    if (Closing())
        return;
    std::shared_ptr<kernel::ZRVCollection> request;
    std::shared_ptr<kernel::ZRVCollection> reply;
    Step([&] {
        request = std::make_shared<kernel::ZRVCollection>();
        reply = std::make_shared<kernel::ZRVCollection>();
    });
    Step([&] { request->Add(QByteArray("ProcessRQMRequest"), "CMD"); });
    Step([&] { Msg().Let_lngClientProcessID(GetClientProcessID()); });

    const QString exe = ExeName();
    if (rt::UCase(exe) == rt::UCase(QStringLiteral("ZRVControlCenter"))) {
        Step([&] { request->Add(QByteArray("ZRVRQM"), "SetupTVN"); });
        Step([&] { request->Add(QByteArray("TVN"), "ProgramName"); });
    } else {
        // A question that raised counts as a refusal: the program has no session then.
        bool registered = false;
        // The question works on a copy, so storedSessionId_ changes only once an answer is there.
        // Fit34 then brings the answered id back to 34 characters, as the later comparison
        // expects.
        Step([&] {
            QString sid = storedSessionId_;
            registered = SetNormalProgramInstanceID(sid);
            storedSessionId_ = Fit34(sid);
        });
        if (!registered) {
            shell::MsgBox(QStringLiteral("This program requires ZRV ControlCenter to be running first.  "
                                         "Please start a ZRV ControlCenter Session"),
                          shell::Critical, QStringLiteral("Error - No ZRV ControlCenter session"));
            rt::EndProcess(1);
        }
        Step([&] { request->Add(QByteArray("ZRVRQM"), "SetupNormalProgram"); });
        Step([&] { request->Add(B(exe), "ProgramName"); });
    }

    // From here on a call waits for the server as long as the session says, so that a slow
    // answer is not taken for a lost server.
    Step([&] { Msg().SetAnswerWaitSeconds(lngConnectionWaitTime()); });

    if (util::StatusWanted(6))
        util::Add_status(6, QStringLiteral("pzrvclass ask RQM to open"));
    // A failing call takes the closing road (a box, then the close) and releases this
    // object: nothing more of the opening is done then.
    QPointer<ZRVClass> self(this);
    Step([&] {
        // Raises 91 if the first step did not get as far as creating both collections, since
        // dereferencing them would be undefined.
        if (!request || !reply)
            rt::Raise(91, QStringLiteral("ZRVClass"));
        MessageToRQM(*request, *reply);
    });
    // Two cases end the opening: the object has been destroyed, or it still exists but the program
    // is shutting down. Reading a member before this test could touch freed memory.
    if (!self || Closing())
        return;
    if (util::StatusWanted(6))
        util::Add_status(6, QStringLiteral("pzrvclass ask RQM to open - sent"));
    request.reset();
    reply.reset();

    // No timer is started for a program that closed meanwhile.
    Step([&] {
        auto timer = std::make_unique<QTimer>();
        connect(timer.get(), &QTimer::timeout, this, &ZRVClass::tmrIsRQMAlive_Tick);
        tmrIsRQMAlive_ = std::move(timer);
        // Running events can deliver a pushed command such as CLOSEDOWN, which may release this
        // object along with the timer just stored. That is why the test follows directly, before
        // tmrIsRQMAlive_ is used again.
        rt::DoEvents();
        if (!self || Closing())
            return;
        tmrIsRQMAlive_->setInterval(AliveIntervalMs());
        tmrIsRQMAlive_->start();
    });
    if (!self || Closing())
        return;
    if (util::StatusWanted(0))
        util::Add_status(0, QStringLiteral("pzrvclass done opening RQM"));

    // Copies what the session knows into the texts of the error trap. Each step looks up the
    // session object again, because it may have gone since the previous step. When it is gone, 91
    // is raised before the assignment, so that text keeps its former value.
    errortrap::SessionTexts& fst = errortrap::DavuZedi().session;
    auto zrv = []() -> ZRVClass& {
        ZRVClass* z = Zrv();
        if (!z)
            rt::Raise(91, QStringLiteral("ZRVClass"));
        return *z;
    };
    Step([&] { fst.strCID = zrv().strCID(); });
    Step([&] { fst.strPort = zrv().strPort(); });
    Step([&] { fst.strServer = zrv().strServer(); });
    Step([&] { fst.strUserName = zrv().strUserName(); });
    Step([&] { fst.strServerUserName = zrv().strServerUserName(); });
    Step([&] { fst.strUserSite = zrv().strUserSite(); });
    Step([&] { fst.strUserYear = zrv().strUserYear(); });
    Step([&] { fst.strUserDiNo = zrv().strUserDiNo(); });
    fst.strUserDiName = QStringLiteral("* N/A *");
    Step([&] { fst.strTVNVersion = ReadPackageSection(util::PackageFilePath(), QStringLiteral("$version")); });
}

// With 500 ms the server is asked about twice a second, and under the IDE only once in 30 seconds.
// A larger value delays the moment at which a lost server is noticed by the poll.
int ZRVClass::AliveIntervalMs() const { return errortrap::RunningInIde() ? 30000 : 500; }

void ZRVClass::ZRVCloseTVN()
{
    try {
        if (mRQMMessage_) {
            // The object may be the one whose event is being handled: it goes once that
            // handling is over, and nothing reaches it from here on.
            rqm::RQMMessage* message = mRQMMessage_.release();
            // release() has already emptied the member, so a second call of this method does
            // nothing and Msg() raises 91 from now on. The disconnect keeps commands pushed during
            // the remaining life of the object from reaching this one.
            message->disconnect(this);
            rt::DestroyWhenIdle(message);
        }
    } catch (const rt::RuntimeError&) {
    }
}

QString ZRVClass::ReadPackageSection(const QString& path, const QString& key)
{
    return util::GetPackageSection(path, key);
}

int32_t ZRVClass::GetClientProcessID()
{
    if (Closing())
        return 0;
    // Qt gives the process id as a 64-bit number, which is narrowed here to the 32 bits the
    // session uses. While the program is closing the method answers 0 instead.
    return static_cast<int32_t>(QCoreApplication::applicationPid());
}

// ---- Carrying and the link-loss road ----------------------------------------------------------

void ZRVClass::TellServerLost(const QString& why)
{
    if (lossTold_ || Closing())
        return;
    // Set before the box opens, because the box runs events and a second failing call may arrive
    // here meanwhile. That call finds the flag set and returns, so the user sees one box. The exit
    // status is likewise set before the box, so it holds even if the close starts from elsewhere.
    lossTold_ = true;
    util::Util().runExitStatus = kServerLostExitStatus;
    // Nothing more to watch; a tick during the box would start the close behind it.
    if (tmrIsRQMAlive_)
        tmrIsRQMAlive_->stop();
    shell::MsgBox(QStringLiteral("The connection to the settings server ZRVRQM was lost (") + why +
                      QStringLiteral("); the '") + rt::App().Title + QStringLiteral("' program will now close!"),
                  shell::Critical | shell::OKOnly, QStringLiteral("TOlqa - Connection to Server Error"));
}

namespace {
// The numbers of a call that found the settings server gone (negative: the automation layer's).
bool ServerGone(int32_t number) { return number == 462 || number < 0; }
}  // namespace

// Takes the outcome of a call and decides whether it means a lost server: 462 or any negative
// number does, while 0 or 91 returns without effect. With once set, a repeated loss ends before
// the box and the close. Without it, each loss asks for the close again, though TellServerLost
// still shows its box a single time.
void ZRVClass::LinkLost(const CallOutcome& outcome, bool once)
{
    const int32_t number = outcome.number;
    if (!ServerGone(number))
        return;
    // The status line is written only while a form is loaded. It comes before the box because
    // events run by the box may already have released what it needs.
    if (!controls::LoadedForms().empty())
        util::Add_status(6, QStringLiteral("CLosing  err:") + QString::number(number) + QStringLiteral("<errmsg>") +
                                rt::ErrorText(number));
    lostLink_ = true;
    if (once) {
        // If a second call fails while the first one's box is open, it finds closeRequested_ set
        // and returns, so the shutdown is not started inside itself. With once false the flag is
        // neither read nor set.
        if (closeRequested_)
            return;
        closeRequested_ = true;
    }
    // Nothing of this object is touched after the box, which lets events run, nor after the
    // shutdown has run.
    TellServerLost(outcome.why);
    CallCloseDown();
}

// Lets a caller that noticed the loss by other means take the same road. 462 is used because
// ServerGone accepts it, whatever text is passed in why.
void ZRVClass::ServerLost(const QString& why) { LinkLost(CallOutcome{462, why}, true); }

// Asks the server a cheap question and reports whether it is reachable. On false the loss road may
// already have run and released this object, so the caller must not use it any further.
bool ZRVClass::LinkStillThere()
{
    // An object that is no longer the current session counts as having no link, and it is not
    // allowed to start a shutdown on behalf of the new one.
    if (Closing() || Zrv() != this)
        return false;
    // The id itself is discarded; only the error number of the call matters.
    const CallOutcome outcome = Outcome([&] { (void)Msg().lngTVNInstanceID(); });
    if (!ServerGone(outcome.number))
        return true;  // answered, or busy: there
    // Nothing of this object is touched after the road: the close may have released it.
    LinkLost(outcome, true);
    return false;
}

void ZRVClass::MessageToRQM(kernel::ZRVCollection& qcolMTXParmsTo, kernel::ZRVCollection& qcolMTXParmsFrom)
{
    const CallOutcome outcome = Outcome([&] { Msg().MessageToRQM(qcolMTXParmsTo, qcolMTXParmsFrom); });
    // Stored before LinkLost, since the object may no longer exist when that call returns.
    lastCarryError_ = outcome.number;
    LinkLost(outcome, true);
}

QString ZRVClass::ProcessRequestForACCVEL(QString& strRequestedProgram, int32_t& lngStart, int32_t& lngLength)
{
    if (Closing())
        return {};
    QString answer;
    // The answer is held in a local, so it can still be returned if the loss road released this
    // object. When the call fails, the caller gets an empty text.
    LinkLost(Outcome([&] { answer = S(Msg().ProcessRequestForACCVEL(B(strRequestedProgram), lngStart, lngLength)); }),
             false);
    return answer;
}

// ---- Alive timer ----------------------------------------------------------------------------------

void ZRVClass::tmrIsRQMAlive_Tick()
{
    // A released object waiting for its deletion ticks no more.
    if (Closing() || Zrv() != this)
        return;
    try {
        (void)Msg().lngTVNInstanceID();
        // While the session's handle is still 0, each tick looks for the main form and hands its
        // handle over once the form is loaded. After that the first condition fails and the search
        // is skipped.
        if (lnghWndfrmMain() == 0 && controls::IsFormLoaded(QStringLiteral("frmmain"))) {
            controls::Form* main = controls::FindLoadedForm(QStringLiteral("frmMain"));
            if (!main)
                rt::Raise(91, QStringLiteral("ZRVClass"));
            Let_lnghWndfrmMain(static_cast<int32_t>(main->hWnd()));
        }
    } catch (const rt::RuntimeError& e) {
        lostLink_ = true;
        // Stopped before DoEvents, otherwise another tick could enter this handler while the first
        // one is still running.
        if (tmrIsRQMAlive_)
            tmrIsRQMAlive_->stop();
        rt::DoEvents();
        // Another road may have closed the program meanwhile (and released this object):
        // nothing of it is touched then.
        if (Closing())
            return;
        // The message object is let go before the box opens, so no pushed command reaches this
        // object while the user reads the text. The reason shown comes from the caught error,
        // which does not depend on the message object.
        ZRVCloseTVN();
        TellServerLost(e.Description());
        CallCloseDown();
    }
}

// ---- Pushed commands --------------------------------------------------------------------------------

void ZRVClass::mRQMMessage_MessageFromRQM(kernel::ZRVCollection& qcolMTXParmsFrom)
{
    if (Closing())
        return;
    try {
        QString command;
        if (qcolMTXParmsFrom.Exists("CMD"))
            command = S(qcolMTXParmsFrom.Text("CMD"));
        const util::UtilState& u = util::Util();
        // The first condition holds once either level is 0 or more, the second needs a loaded form
        // and a level of at least 6. With levels -1 and 3 the first is true and the second false.
        // The second is a lambda, so forms and levels are looked at when a branch asks.
        const bool conditionA = u.intStatusDisplayLevel >= 0 || u.intStatusLogLevel >= 0;
        auto conditionB = [&] {
            return !controls::LoadedForms().empty() && (u.intStatusDisplayLevel >= 6 || u.intStatusLogLevel >= 6);
        };
        const QString source = QStringLiteral("mRQMMessage_MessageFromRQM - ");

        if (command == QLatin1String("LOCKAPP")) {
            if (conditionA)
                util::Add_status(6, source + QStringLiteral("Before Lock all forms"));
            LockAllForms(true);
            if (conditionA)
                util::Add_status(6, source + QStringLiteral("After Lock all forms"));
        } else if (command == QLatin1String("UNLOCKAPP")) {
            if (conditionA)
                util::Add_status(6, source + QStringLiteral("Before Unlock all forms"));
            LockAllForms(false);
            if (conditionA)
                util::Add_status(6, source + QStringLiteral("After Unlock all forms"));
        } else if (command == QLatin1String("NOACCESS")) {
            // The command is ignored in two cases: the stored id equals the session's own id, or
            // the commanding session's id equals the mode text, blanks at the ends and case aside.
            // The first comparison is exact, so the padding to 34 characters counts.
            if (storedSessionId_ == S(Msg().strSessionID()))
                return;
            if (rt::UCase(rt::Trim(S(Msg().strCMDSessionID()))) == rt::UCase(rt::Trim(S(Msg().strZRVMode()))))
                return;
            shell::MsgBox(QStringLiteral("ZRVRQM is closing this module down because you do not have access to it."),
                          shell::OKOnly, QStringLiteral("Program shutting down - No access to module"));
            // Another road may have closed the program while the box stood open.
            if (!Closing())
                CallCloseDown();
        } else if (command == QLatin1String("LASTPROGRAMCLOSED") || command == QLatin1String("APROGRAMCLOSED") ||
                   command == QLatin1String("APROGRAMSTART")) {
            // Accepted; nothing to do.
        } else if (command == QLatin1String("CLOSEDOWN")) {
            // Both this flag and lostLink_ are set before the close starts, so code run by the
            // shutdown can already see them. TERMINATE closes as well but leaves both alone, so
            // booLostTVN does not report a loss because of it.
            booCloseFromRQM = true;
            QString explanation;
            if (qcolMTXParmsFrom.Exists("CLOSEDOWN"))
                explanation = S(qcolMTXParmsFrom.Text("CLOSEDOWN"));
            // Only a text that is not blank gets the prefix, so the status line reads just "Lost
            // TVN" when the server gave no reason.
            if (!util::IsBlank(explanation))
                explanation = QStringLiteral("  Error from RQM: ") + explanation;
            if (conditionB())
                util::Add_status(6, QStringLiteral("Lost TVN") + explanation);
            lostLink_ = true;
            CallCloseDown();
        } else if (command == QLatin1String("TERMINATE")) {
            if (conditionB())
                util::Add_status(6, QStringLiteral("ZRVRQM has terminated this program:") + ExeName());
            CallCloseDown();
        } else {
            if (conditionB())
                util::Add_status(6, QStringLiteral("ZRVClass - Bad ActiveX Command from ZRVRQM: ") + command);
            CallCloseDown();
        }
    } catch (const rt::RuntimeError&) {
    }
}

// Locking hides the visible forms and remembers their window handles, and unlocking shows just
// those again. A form that was hidden before the lock is not in the list and so stays hidden.
void ZRVClass::LockAllForms(bool booLock)
{
    if (booLock) {
        // A second lock would find nothing visible and forget what the first one hid.
        if (hiddenWindows_.size() > 1)
            return;
        hiddenWindows_.assign(1, QString());
        // Walks a copy of the form list, because hiding a form can run code that loads or unloads
        // others and would upset a walk over the live list. A form destroyed meanwhile reads as
        // null and is skipped.
        for (const QPointer<controls::Form>& form : [] {
                 std::vector<QPointer<controls::Form>> forms;
                 for (controls::Form* f : controls::LoadedForms())
                     forms.emplace_back(f);
                 return forms;
             }()) {
            Step([&] {
                if (form && form->isVisible()) {
                    // The handle is kept as decimal text and turned back into a number on
                    // unlocking: 1312 is stored as "1312" and compared as 1312.0. With two of
                    // three forms visible the list ends with size 3, placeholder included.
                    hiddenWindows_.push_back(QString::number(form->hWnd()));
                    form->Hide();
                }
            });
        }
        return;
    }
    // Copied for the same reason as in the locking branch: showing a form can change the list of
    // loaded forms.
    std::vector<QPointer<controls::Form>> forms;
    for (controls::Form* f : controls::LoadedForms())
        forms.emplace_back(f);
    for (const QPointer<controls::Form>& form : forms) {
        Step([&] {
            // A form that is already visible, for instance one shown during the lock, needs
            // nothing; its entry is dropped by the reset at the end.
            if (!form || form->isVisible())
                return;
            for (size_t i = 1; i < hiddenWindows_.size(); ++i) {
                QString& entry = hiddenWindows_[i];
                if (rt::Trim(entry).isEmpty())
                    continue;
                if (rt::Val(entry) == static_cast<double>(form->hWnd())) {
                    // Used entries are emptied before the form is shown, so one entry brings back
                    // at most one form. The loop passes over emptied entries by their blank text.
                    entry.clear();
                    form->Show();
                    form->repaint();
                }
            }
        });
    }
    // Also discards the handles of forms that were unloaded during the lock. Back at size 1, the
    // list lets the next lock through.
    hiddenWindows_.assign(1, QString());
}

// ---- Server date and time, instance ids ----------------------------------------------------------

QString ZRVClass::ServerDate()
{
    if (Closing())
        return {};
    return Traced<QString>({QStringLiteral("Property (Get) ServerDate")}, [&] {
        // One question: a second one could answer differently, blank included.
        const QString date = S(Msg().ServerDate());
        // A blank answer is replaced by this computer's own date in the same eight-digit form, so
        // the caller cannot tell which clock the value came from.
        if (util::IsBlank(date))
            return rt::WallNow().toString(QStringLiteral("yyyyMMdd"));
        return date;
    });
}

QString ZRVClass::ServerTime()
{
    if (Closing())
        return {};
    return Traced<QString>({QStringLiteral("Property (Get) ServerTime")}, [&] {
        const QString time = S(Msg().ServerTime());
        // Falls back to the local clock as ServerDate does, with hours from 00 to 23 and leading
        // zeros: seven seconds past 9:05 in the morning gives 090507.
        if (util::IsBlank(time))
            return rt::WallNow().toString(QStringLiteral("HHmmss"));
        return time;
    });
}

int32_t ZRVClass::lngTVNInstanceID()
{
    if (Closing())
        return 0;
    return Traced<int32_t>({QStringLiteral("Property (Get) lngTVNInstanceID")}, [&] { return Msg().lngTVNInstanceID(); });
}

// Finds the instance id for code that has no session object at hand. The program ZRVRQM reads it
// from its own state, and others ask the session object. With no such object, or with error 91 on
// the way, the result is 2.
int32_t GetTVNInstanceIDfromCaller()
{
    errortrap::TraceFrame frame(QStringLiteral("modZRVEXERequired"), QStringLiteral("Function GetTVNInstanceIDfromCaller"),
                                QStringLiteral("()"));
    int32_t result = 0;
    frame.Do(1, [&] {
        try {
            if (rt::UCase(ExeName()) == QLatin1String("ZRVRQM")) {
                result = State().lngTVNInstanceID;
                return;
            }
            ZRVClass* z = Zrv();
            if (!z) {
                result = 2;
                return;
            }
            result = z->lngTVNInstanceID();
        } catch (const rt::RuntimeError& e) {
            // Only 91 is turned into a result. Other errors are thrown on to the surrounding trace
            // frame, and result then still holds 0.
            if (e.Number() != 91)
                throw;
            result = 2;
        }
    });
    return result;
}

// ---- Forwarding properties ----------------------------------------------------------------------

QString ZRVClass::strSessionID()
{
    // Like the other forwarding gets below, this one answers with an empty value while the program
    // closes, and the Lets drop what they are given. A caller cannot tell that from a session
    // whose value really is empty.
    if (Closing())
        return {};
    return Traced<QString>({QStringLiteral("Property (Get) strSessionID")}, [&] { return S(Msg().strSessionID()); });
}

void ZRVClass::Let_strSessionID(const QString& value)
{
    if (Closing())
        return;
    TraceSpec spec{QStringLiteral("Property (Let) strSessionID")};
    spec.secret = true;
    TracedSub(spec, [&] { Msg().Let_strSessionID(B(value)); });
}

bool ZRVClass::booLostTVN()
{
    // While the program is closing the answer is false even if the link was lost, so the loss has
    // to be read before the shutdown begins.
    if (Closing())
        return false;
    return lostLink_;
}

// Builds a get and a Let from one name, which must exist on RQMMessage both as name and as
// Let_name. getTrim is applied to what comes from the session and letTrim to what goes to it. The
// wrapper receives neither a member name nor the value.
#define ZRV_TEXT_UNTRACED(name, getTrim, letTrim)                                                     \
    QString ZRVClass::name()                                                                           \
    {                                                                                                  \
        if (Closing())                                                                                 \
            return {};                                                                                 \
        return Untraced<QString>([&] { return getTrim(S(Msg().name())); });                           \
    }                                                                                                  \
    void ZRVClass::Let_##name(const QString& value)                                                    \
    {                                                                                                  \
        if (Closing())                                                                                 \
            return;                                                                                    \
        UntracedSub([&] { Msg().Let_##name(B(letTrim(value))); });                                     \
    }

// As the untraced form, but with a trace entry. traceName and argName must be string literals,
// since the first is joined to its prefix at compile time. The trace holds the value as given: for
// strPort, "80" with two trailing blanks is traced with them and sent without.
#define ZRV_TEXT_TRACED(name, traceName, argName, getTrim, letTrim)                                             \
    QString ZRVClass::name()                                                                                     \
    {                                                                                                            \
        if (Closing())                                                                                           \
            return {};                                                                                           \
        return Traced<QString>({QStringLiteral("Property (Get) " traceName)},                                    \
                               [&] { return getTrim(S(Msg().name())); });                                        \
    }                                                                                                            \
    void ZRVClass::Let_##name(const QString& value)                                                              \
    {                                                                                                            \
        if (Closing())                                                                                           \
            return;                                                                                              \
        TraceSpec spec{QStringLiteral("Property (Let) " traceName),                                              \
                       errortrap::TraceArgs().Value(argName, value).Text()};                                     \
        TracedSub(spec, [&] { Msg().Let_##name(B(letTrim(value))); });                                           \
    }

// Calls the message object with no wrapper at all, so a runtime error, 91 from Msg() included,
// goes straight to the caller.
#define ZRV_TEXT_BARE(name)                                      \
    QString ZRVClass::name()                                     \
    {                                                            \
        if (Closing())                                           \
            return {};                                           \
        return S(Msg().name());                                  \
    }                                                            \
    void ZRVClass::Let_##name(const QString& value)              \
    {                                                            \
        if (Closing())                                           \
            return;                                              \
        Msg().Let_##name(B(value));                              \
    }

namespace {
// Stands in where a macro wants a trimming function but the value must pass unchanged.
QString Keep(const QString& value) { return value; }
QString RightTrim(const QString& value) { return rt::RTrim(value); }
}  // namespace

// Trimming and tracing are chosen field by field, so check the row before moving a field to
// another macro. strServer, for example, is sent as given and trimmed only when read, while the
// two password keys use the bare form, which writes no trace entry of its own.
ZRV_TEXT_UNTRACED(strCallingProgram, RightTrim, RightTrim)
ZRV_TEXT_TRACED(strDesc, "strdesc", "strVal", RightTrim, RightTrim)
ZRV_TEXT_TRACED(strPort, "strPort", "strVal", RightTrim, RightTrim)
ZRV_TEXT_TRACED(strRQMPort, "strRQMPort", "strVal", RightTrim, RightTrim)
ZRV_TEXT_TRACED(strCID, "strCID", "strVal", RightTrim, RightTrim)
ZRV_TEXT_TRACED(strServer, "strServer", "strVal", RightTrim, Keep)
ZRV_TEXT_TRACED(strUserSuper, "strUserSuper", "strSuper", Keep, Keep)
ZRV_TEXT_TRACED(strSecurityParms, "strSecurityParms", "strSuper", Keep, Keep)
ZRV_TEXT_TRACED(strServerUserName, "strServerUserName", "strVal", Keep, Keep)
ZRV_TEXT_TRACED(strUserCSSFDiNo, "strUserCSSFDiNo", "strVal", Keep, Keep)
ZRV_TEXT_BARE(strWEBAPIURL)
ZRV_TEXT_BARE(strWEBAPIPARMS)
ZRV_TEXT_BARE(strWEBAPIAUTH)
ZRV_TEXT_BARE(strPasswordKey1)
ZRV_TEXT_BARE(strPasswordKey2)
ZRV_TEXT_UNTRACED(strUserXrefNo, Keep, Keep)
ZRV_TEXT_UNTRACED(strUserDiName, Keep, Keep)
ZRV_TEXT_UNTRACED(strUserName, Keep, Keep)
ZRV_TEXT_UNTRACED(strUserDiNo, Keep, Keep)
ZRV_TEXT_UNTRACED(strUserYear, Keep, Keep)
ZRV_TEXT_UNTRACED(strUserSite, Keep, Keep)
ZRV_TEXT_UNTRACED(strBeginSentinel, Keep, Keep)
ZRV_TEXT_UNTRACED(strEndSentinel, Keep, Keep)
ZRV_TEXT_UNTRACED(strZRVMode, Keep, Keep)

#undef ZRV_TEXT_UNTRACED
#undef ZRV_TEXT_TRACED
#undef ZRV_TEXT_BARE

// The process information goes to the central handler whatever the error.
QString ZRVClass::strProcessInfo()
{
    if (Closing())
        return {};
    return Traced<QString>({QStringLiteral("Property (Get) strProcessInfo")},
                           [&] { return rt::RTrim(S(Msg().strProcessInfo())); });
}

void ZRVClass::Let_strProcessInfo(const QString& value)
{
    if (Closing())
        return;
    // The trace text is made from the value as given, while the session receives it without its
    // trailing blanks.
    TraceSpec spec{QStringLiteral("Property (Let) strProcessInfo"), StrValArgs(value)};
    spec.swallow = false;
    TracedSub(spec, [&] { Msg().Let_strProcessInfo(B(rt::RTrim(value))); });
}

// Key strings pass unchanged; their Lets are secret members.
QString ZRVClass::strKeyString1()
{
    if (Closing())
        return {};
    return Traced<QString>({QStringLiteral("Property (Get) strKeyString1")}, [&] { return S(Msg().strKeyString1()); });
}

void ZRVClass::Let_strKeyString1(const QString& value)
{
    if (Closing())
        return;
    TraceSpec spec{QStringLiteral("Property (Let) strKeyString1")};
    spec.secret = true;
    TracedSub(spec, [&] { Msg().Let_strKeyString1(B(value)); });
}

QString ZRVClass::strKeyString2()
{
    if (Closing())
        return {};
    return Traced<QString>({QStringLiteral("Property (Get) strKeyString2")}, [&] { return S(Msg().strKeyString2()); });
}

void ZRVClass::Let_strKeyString2(const QString& value)
{
    if (Closing())
        return;
    TraceSpec spec{QStringLiteral("Property (Let) strKeyString2")};
    spec.secret = true;
    TracedSub(spec, [&] { Msg().Let_strKeyString2(B(value)); });
}

QString ZRVClass::strCMDSessionID()
{
    if (Closing())
        return {};
    return Traced<QString>({QStringLiteral("Property (Get) strCMDSessionID")}, [&] { return S(Msg().strCMDSessionID()); });
}

int32_t ZRVClass::lngserverRK07Status()
{
    if (Closing())
        return 0;
    return Traced<int32_t>({QStringLiteral("Property (Get) lngserverRK07Status")},
                           [&] { return Msg().lngserverRK07Status(); });
}

int32_t ZRVClass::lnghWndfrmMain()
{
    if (Closing())
        return 0;
    return Untraced<int32_t>([&] { return Msg().lnghWndfrmMain(); });
}

void ZRVClass::Let_lnghWndfrmMain(int32_t value)
{
    if (Closing())
        return;
    UntracedSub([&] { Msg().Let_lnghWndfrmMain(value); });
}

int32_t ZRVClass::lngConnectionWaitTime()
{
    if (Closing())
        return 0;
    // ZRVOpenTVN hands this number to SetAnswerWaitSeconds, so it is taken as a number of seconds
    // there.
    return Untraced<int32_t>([&] { return Msg().lngConnectionWaitTime(); });
}

void ZRVClass::Let_lngConnectionWaitTime(int32_t value)
{
    if (Closing())
        return;
    TraceSpec spec{QStringLiteral("Property (Let) lngConnectionWaitTime"),
                   QStringLiteral("(lngTime=") + QString::number(value) + QLatin1Char(')')};
    TracedSub(spec, [&] { Msg().Let_lngConnectionWaitTime(value); });
}

int32_t ZRVClass::ClientSessID()
{
    if (Closing())
        return 0;
    return Untraced<int32_t>([&] { return Msg().ClientSessID(); });
}

bool ZRVClass::booCanLoadTest()
{
    if (Closing())
        return false;
    return Untraced<bool>([&] { return Msg().booCanLoadTest(); });
}

void ZRVClass::Let_booCanLoadTest(bool booLoadTest)
{
    if (Closing())
        return;
    UntracedSub([&] { Msg().Let_booCanLoadTest(booLoadTest); });
}

bool ZRVClass::booCanLog()
{
    if (Closing())
        return false;
    return Untraced<bool>([&] { return Msg().booCanLog(); });
}

void ZRVClass::Let_booCanLog(bool value)
{
    if (Closing())
        return;
    UntracedSub([&] { Msg().Let_booCanLog(value); });
}

// ---- Rights by year and servers by module -----------------------------------------------------

std::shared_ptr<kernel::ZRVCollection> ZRVClass::colTaskSecForYear(QString& theyear)
{
    if (Closing())
        return {};
    TraceSpec spec{QStringLiteral("Property (Get) colTaskSecForYear"), QStringLiteral("(Year:") + theyear + QLatin1Char(')')};
    spec.file = QStringLiteral("zrvclass");
    // The session is asked with exactly two characters: "24" passes as it is, "7" becomes "7" plus
    // a blank, and of a longer text only the first two characters count. The caller's string is
    // not changed, and the trace shows it uncut.
    return Traced<std::shared_ptr<kernel::ZRVCollection>>(
        spec, [&] { return Msg().colTaskSecForYear(B(theyear.left(2).leftJustified(2, QLatin1Char(' ')))); });
}

std::shared_ptr<kernel::ZRVCollection> ZRVClass::colModuleSecForYear(QString& theyear)
{
    if (Closing())
        return {};
    TraceSpec spec{QStringLiteral("Property (Get) colModuleSecForYear"), QStringLiteral("(Year:") + theyear + QLatin1Char(')')};
    spec.file = QStringLiteral("zrvclass");
    // The year is cut or padded to two characters in the same way as for colTaskSecForYear.
    return Traced<std::shared_ptr<kernel::ZRVCollection>>(
        spec, [&] { return Msg().colModuleSecForYear(B(theyear.left(2).leftJustified(2, QLatin1Char(' ')))); });
}

bool ZRVClass::booTVNSessComboUsed()
{
    if (Closing())
        return false;
    return Traced<bool>({QStringLiteral("Function booTVNSessComboUsed")}, [&] { return Msg().booTVNSessComboUsed(); });
}

QString ZRVClass::GetServerIPFromModuleName(QString& strApp, QString& strModule, QString& strIPDefault)
{
    if (Closing())
        return {};
    TraceSpec spec{QStringLiteral("Function GetServerIPFromModuleName"),
                   QStringLiteral("(strApp=") + strApp + QStringLiteral(", strModule=") + strModule +
                       QStringLiteral(", strIPDefault=<Optional>") + strIPDefault + QLatin1Char(')')};
    // The default goes to the server along with the question. It is not put in here when the
    // answer is empty, so the caller receives that empty text. The three strings are only read,
    // although they come by reference.
    return Traced<QString>(
        spec, [&] { return S(Msg().GetServerIPFromModuleName(B(strApp), B(strModule), B(strIPDefault))); });
}

QString ZRVClass::GetServerPortFromModuleName(QString& strApp, QString& strModule, QString& strPortDefault)
{
    if (Closing())
        return {};
    TraceSpec spec{QStringLiteral("Function GetServerPortFromModuleName"),
                   QStringLiteral("(strApp=") + strApp + QStringLiteral(", strModule=") + strModule +
                       QStringLiteral(", strPortDefault=<Optional>") + strPortDefault + QLatin1Char(')')};
    return Traced<QString>(
        spec, [&] { return S(Msg().GetServerPortFromModuleName(B(strApp), B(strModule), B(strPortDefault))); });
}

// ---- Help members ----------------------------------------------------------------------------------

void ZRVClass::HelpAddRequestEx(const QString& helpDlgMode, const QString& manual, const QString& helpKey,
                                const QString& keyType)
{
    // Passes the texts on without the checks and trimming of HelpAddRequest. The help members do
    // not test for closing themselves; once the message object is gone the call gives 91, which
    // LinkLost ignores.
    LinkLost(Outcome([&] { Msg().HelpAddRequestEx(B(helpDlgMode), B(manual), B(helpKey), B(keyType)); }), false);
}

// Trims and checks a help request before sending it; a refused one shows a box and never reaches
// the server. The parameters are copies, so the caller's texts stay as they were. All but
// strKey_Program are put in lower case, so the case of a key matters to the receiver.
void ZRVClass::HelpAddRequest(QString strcommand, QString strManual_Video, QString strKey_Program,
                              QString strKeyType_mt_mf_po_us_rp_rx)
{
    const QString title = QStringLiteral("HelpAddRequest");
    auto refuse = [&](const char* text) { shell::MsgBox(QString::fromLatin1(text), shell::Critical, title); };
    strcommand = rt::LCase(rt::Trim(strcommand));
    strManual_Video = rt::LCase(rt::Trim(strManual_Video));
    strKey_Program = rt::Trim(strKey_Program);
    strKeyType_mt_mf_po_us_rp_rx = rt::LCase(rt::Trim(strKeyType_mt_mf_po_us_rp_rx));
    const QString& cmd = strcommand;
    // These three commands go to the server without any check of the other arguments.
    if (cmd != QLatin1String("video") && cmd != QLatin1String("videonew") && cmd != QLatin1String("accvel")) {
        if (cmd != QLatin1String("open") && cmd != QLatin1String("showmain") && cmd != QLatin1String("loadhide") &&
            cmd != QLatin1String("showsurv")) {
            refuse("strCommand must be 'open', 'showsurv', 'showmain' or 'loadhide'");
            return;
        }
        // Only "open" has rules for its arguments: a manual is required, and key and key type come
        // together or not at all. A manual alone passes, while a manual with key "P1" and no type
        // is refused.
        if (cmd == QLatin1String("open")) {
            const QString& type = strKeyType_mt_mf_po_us_rp_rx;
            if (strManual_Video.isEmpty()) {
                refuse("If strCommand = 'open', strManual_Video must be specified");
                return;
            }
            if (!strKey_Program.isEmpty() && type.isEmpty()) {
                refuse("If strKey_Program specified, then strKeyType_mt_mf_po_us_rp_rx needs to be specified");
                return;
            }
            if (!type.isEmpty() && strKey_Program.isEmpty()) {
                refuse("If strKeyType_mt_mf_po_us_rp_rx specified, then strKey_Program needs to be specified");
                return;
            }
            static const QStringList kTypes = {QStringLiteral("mt"), QStringLiteral("mf"), QStringLiteral("po"),
                                               QStringLiteral("us"), QStringLiteral("rp"), QStringLiteral("rx")};
            // The type is already in lower case here, so "MT" is accepted as "mt". An empty type
            // gets this far only with an empty key, and is allowed.
            if (!type.isEmpty() && !kTypes.contains(type)) {
                refuse("Key Type must be mt, mf, po, us, rp or rx");
                return;
            }
        }
    }
    LinkLost(Outcome([&] {
                 Msg().HelpAddRequest(B(strcommand), B(strManual_Video), B(strKey_Program),
                                      B(strKeyType_mt_mf_po_us_rp_rx));
             }),
             false);
}

void ZRVClass::HelpFindKeyEx(QString& manual, QString& helpKey, QString& keyType, QString& fullKey)
{
    LinkLost(Outcome([&] {
                 // The call works on byte copies that are written back only after it returned. If
                 // it fails, the caller's four strings keep their values. The writing back is
                 // finished before LinkLost can start a shutdown.
                 QByteArray a = B(manual), b = B(helpKey), c = B(keyType), d = B(fullKey);
                 Msg().HelpFindKeyEx(a, b, c, d);
                 manual = S(a);
                 helpKey = S(b);
                 keyType = S(c);
                 fullKey = S(d);
             }),
             false);
}

void ZRVClass::HelpFindKey(QString& strManual_Video, QString& strKey_Program, QString& strKeyType_mt_mf_po_us_rp_rx,
                           QString& strKeyFull)
{
    // Unlike HelpAddRequest, this trims and lowers the caller's own strings, and that change
    // remains even when the request is refused below or the call fails.
    strManual_Video = rt::LCase(rt::Trim(strManual_Video));
    strKey_Program = rt::Trim(strKey_Program);
    strKeyType_mt_mf_po_us_rp_rx = rt::LCase(rt::Trim(strKeyType_mt_mf_po_us_rp_rx));
    strKeyFull = rt::LCase(rt::Trim(strKeyFull));
    // Only the key is required; the manual, the type and the full key may be empty and are sent
    // like that.
    if (strKey_Program.isEmpty()) {
        shell::MsgBox(QStringLiteral("strKey_Program must be specified"), shell::Critical,
                      QStringLiteral("HelpAddRequest"));
        return;
    }
    LinkLost(Outcome([&] {
                 QByteArray a = B(strManual_Video), b = B(strKey_Program), c = B(strKeyType_mt_mf_po_us_rp_rx),
                            d = B(strKeyFull);
                 // All four texts can be changed by the call, and the caller sees the new values
                 // only if it returned without an error.
                 Msg().HelpFindKey(a, b, c, d);
                 strManual_Video = S(a);
                 strKey_Program = S(b);
                 strKeyType_mt_mf_po_us_rp_rx = S(c);
                 strKeyFull = S(d);
             }),
             false);
}

}  // namespace session

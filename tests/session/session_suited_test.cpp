// The session object against the settings-server stand-in: registration traffic, the
// error policies, the link-loss road, the alive timer, pushed commands, rights, servers
// by module, the start-up records and the Help menu.

#include "SessionCloseDown.h"
#include "SuitedProcess.h"
#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "platform/controls/Form.h"
#include "platform/kernel/Kernel.h"
#include "platform/rqm/Record.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include <csignal>
#include "session/ModHelpMenu.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "session/modTVNLogging.h"
#include "session/modZRVEXERequired.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QAction>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>

namespace {

using session::ZRVClass;
using testsupport::SuitedProcess;

// The console password sits at SERVERCOMMANDS 51..60.
const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "JSMITH", "strServerUserName": "JSMITHHU", "strUserYear": "24",
                           "strServer": "host1  ", "strPort": "30500  ", "strCID": "07", "strUserSite": "0001",
                           "strUserDiNo": "01", "strKeyString1": " k1 ", "strCMDSessionID": "A",
                           "strZRVMode": "a", "lngConnectionWaitTime": 180, "strPasswordKey1": "pw1",
                           "strWEBAPIURL": "http://x"}},
               {"id": "SID0002", "instance": 4, "refused": true, "values": {}}],
  "rights": [{"user": "JSMITH", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "access": "W", "options": "M"},
             {"user": "JSMITH", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "task": "MAIN", "access": "R",
              "options": "YXYZ"},
             {"user": "JSMITH", "year": "24", "app": "BRANTEL", "module": "SKARNEL", "task": "SERVERCOMMANDS",
              "access": "R", "options": "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYSECRETPASS"},
             {"user": "JSMITH", "year": "25", "app": "BRANTEL", "module": "SKARNEL", "access": "R", "options": ""}],
  "user_security": [{"user": "JSMITH", "program": "tvnknu", "parms": "ALICE"}],
  "module_hosts": [{"app": "BRANTEL", "module": "SKARNEL", "address": "10.0.0.9", "port": ""}],
  "help_links": [{"app": "test_session", "link": "p2vl<|>test_session<|>vid1<|>a<|>b<|>c<|>My Video"},
                 {"app": "test_session", "link": "p2dl<|> TEST_SESSION <|><|>a<|>b<|>c<|>Video: in a doc"},
                 {"app": "test_session", "link": "p2dl<|>other<|>doc2<|>a<|>b<|>c<|>Other"},
                 {"app": "test_session", "link": "p2dl<|>test_session<|>short"},
                 {"app": "test_session", "link": "p2dl<|>test_session<|>doc1<|>a<|>b<|>c<|>My Doc<|>extra"}]
})";

using testsupport::gCloseDowns;

// Lets released objects go, so that the next test opens a fresh link.
void Flush()
{
    // Handling events and deferred deletes can queue further ones, for example when a released
    // object lets go of objects of its own, so one pass might leave some behind.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        testsupport::SettleDeferredDeletes();
    }
}

bool PumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    // The end time comes from a monotonic clock, so a change of the system time neither shortens
    // nor stretches the wait.
    const int64_t end = rt::MonotonicMs() + ms;
    // The condition is tested before the time, so one that already holds succeeds without waiting.
    // It runs once per round, so a condition that reads output must collect it across calls.
    while (!done()) {
        if (rt::MonotonicMs() > end)
            return false;
        // Pumping instead of sleeping is what lets the wait succeed: the session and its windows
        // live in this thread and act only when its events are handled.
        rt::PumpBriefly(10);
    }
    return true;
}

// Gives each test its own server process and a reset session state. Tests normally call Open() to
// join and register, use Admin() to make the server fail or change values, and then read the
// server's call log and the counters kept here.
class SessionSuited : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here leaves SetUp early and skips the test body, but TearDown still
        // runs. That is one reason why TearDown asks whether there is a server at all.
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        server_.emplace(QByteArray(kSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        // Has to come before any session is opened, since it makes this server the one that
        // sessions connect to. TearDown takes the setting out of the environment again.
        server_->Use();
        util::UtilState& u = util::Util();
        // A shutdown in an earlier test leaves this flag set, and with it set the session's
        // members answer empty without asking the server.
        u.gbooClosing = false;
        u.runExitStatus = 0;
        u.intStatusDisplayLevel = 9;
        u.intStatusLogLevel = -1;
        util::SetStatusDisplay([this](const QString& line) { status_.push_back(line); });
        errortrap::ResetForTesting();
        errortrap::DavuZedi().fsDisabled = 0;
        // Counts the error dialogs instead of showing them; a real one would wait for a user and
        // hold up the run.
        errortrap::SetErrorDialogHandler([this] {
            ++dialogs_;
            return static_cast<int16_t>(0);
        });
        // Tests that need another session parse a line of their own before they install the
        // session object.
        kernel::CommandLineParms().Parse({QStringLiteral("SID=SID0001")});
        session::ResetStateForTesting();
        session::SetCloseDown(&testsupport::SessionCloseDown);
        gCloseDowns = 0;
        testsupport::MsgBoxes().Reset();
    }

    void TearDown() override
    {
        forms_.clear();
        // The session goes while the server is still running and the status handler is still set,
        // so releasing it neither meets a lost link nor reports into nothing.
        session::ReleaseZRVClass();
        Flush();
        util::Util().gbooClosing = false;
        util::Util().intStatusDisplayLevel = -1;
        // The status and dialog handlers capture this fixture, so they must be taken out before it
        // is destroyed.
        util::SetStatusDisplay({});
        errortrap::SetErrorDialogHandler({});
        errortrap::ResetForTesting();
        session::SetCloseDown(nullptr);
        session::ResetStateForTesting();
        qunsetenv("ZRVRQM_SOCKET");
        qunsetenv("ZRVRQM_TIMEOUT_MS");
        // Empty when SetUp stopped before starting the server, or when a test that killed the
        // server has reset it.
        if (server_)
            server_->Shutdown();
    }

    // Installs, joins and registers in the order the session needs: the id is read from the
    // command line first, then used to register. The returned pointer is not the caller's to
    // delete and is valid only until the session is released.
    ZRVClass* Open()
    {
        session::InstallZRVClass(std::make_unique<ZRVClass>());
        ZRVClass* z = session::Zrv();
        EXPECT_TRUE(z->ZRVTVNSession());
        z->ZRVOpenTVN();
        return z;
    }

    bool Admin(const QJsonObject& request) { return server_->AdminOk(request); }

    // The one box that tells of the lost settings server, before the close.
    static void ExpectLossToldOnce()
    {
        const std::vector<shell::MsgBoxCall>& shown = testsupport::MsgBoxes().Shown();
        // An assertion leaves only this helper, not the calling test. It is needed here because
        // the lines below read the first box by index.
        ASSERT_EQ(shown.size(), 1u);
        // Just the beginning is compared, since the text in the brackets gives the reason and
        // differs with the kind of failure.
        EXPECT_TRUE(shown[0].prompt.startsWith(QStringLiteral("The connection to the settings server ZRVRQM was lost (")))
            << shown[0].prompt.toStdString();
        EXPECT_EQ(shown[0].title, QStringLiteral("TOlqa - Connection to Server Error"));
        EXPECT_EQ(shown[0].icon, shell::Critical);
    }

    // One pair per element: a lone QJsonArray in braces would be taken as the list itself.
    static QJsonArray Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        QJsonArray list;
        for (const auto& [key, value] : pairs)
            list.append(QJsonArray{QString::fromLatin1(key), QString::fromLatin1(value)});
        return list;
    }

    // A true result means that the server took the order, not that the session has acted on it.
    // Callers pump events afterwards until the effect shows.
    bool Push(const QJsonArray& collection)
    {
        return Admin({{"cmd", "push"}, {"session", "SID0001"}, {"collection", collection}});
    }

    // The members called so far, in order.
    QStringList Calls() const
    {
        // Reads the server's log, so it also holds the calls of child processes started by a test.
        // Tests that want to know what one step sent compare the count before and after it.
        QStringList members;
        for (const QJsonObject& call : server_->Messages(QStringLiteral("call")))
            members << call.value(QStringLiteral("member")).toString();
        return members;
    }

    // The "CMD" (or "Request") of every carried collection, in order.
    QStringList Carried() const { return server_->CarriedCommands(); }

    // The carried collection with this command, as [key, value] pairs.
    QJsonArray CarriedCollection(const QString& command, int nth = 0) const
    {
        for (const QJsonObject& call : server_->Messages(QStringLiteral("call"))) {
            if (call.value(QStringLiteral("member")).toString() != QLatin1String("Message.MessageToRQM"))
                continue;
            // The collection travels as the first argument, under "C", as a list of [key, value]
            // arrays in the order they were added.
            const QJsonArray entries =
                call.value(QStringLiteral("args")).toArray().at(0).toObject().value(QStringLiteral("C")).toArray();
            // Matches the value under whatever key it stands, so both "CMD" and "Request"
            // collections are found. The count goes down only on a match: with nth = 1 the first
            // match lowers it to 0 and the second is returned.
            for (const QJsonValue& e : entries)
                if (e.toArray().at(1).toString() == command && nth-- == 0)
                    return entries;
        }
        // Indexing into an empty array yields undefined values that read as empty text, so a
        // collection that was not sent shows up as a failed comparison and not as a crash.
        return {};
    }

    controls::Form* NewForm(const QString& name, bool visible)
    {
        // The form belongs to forms_ and the caller gets a plain pointer that dies with
        // forms_.clear(). Since the vector holds pointers, adding more forms does not move earlier
        // ones.
        forms_.push_back(std::make_unique<controls::Form>(name));
        controls::Form* form = forms_.back().get();
        form->Load();
        // A form that is loaded but not shown still exists as a window, which the lock and
        // alive-timer tests depend on.
        if (visible)
            form->Show();
        return form;
    }

    bool StatusHas(const QString& text) const
    {
        // Searches all lines since SetUp or the last clear, so a test interested in one step has
        // to clear status_ before it.
        for (const QString& line : status_)
            if (line.contains(text))
                return true;
        return false;
    }

    std::optional<SuitedProcess> server_;
    std::vector<QString> status_;
    std::vector<std::unique_ptr<controls::Form>> forms_;
    int dialogs_ = 0;
};

// ---- Joining and registering ------------------------------------------------------------

TEST_F(SessionSuited, SessionIdIsCutOrFilledTo34)
{
    session::InstallZRVClass(std::make_unique<ZRVClass>());
    ZRVClass* z = session::Zrv();
    struct Row {
        QString line;
        bool joined;
        QString stored;
    } rows[] = {
        {QStringLiteral("SID=ABC"), true, QStringLiteral("ABC").leftJustified(34)},
        {QStringLiteral("SID=") + QString(40, QLatin1Char('x')), true, QString(34, QLatin1Char('x'))},
        {QStringLiteral("OTHER=1"), false, QString(34, QLatin1Char(' '))},
    };
    // "ABC" is no seeded session and still joins: joining only asks whether an id was given, and
    // the server judges it at registration. The one object takes all three lines, so each id must
    // fully overwrite the last; "ABC" gains 31 blanks and forty x lose six.
    for (const Row& r : rows) {
        kernel::CommandLineParms().Parse({r.line});
        EXPECT_EQ(z->ZRVTVNSession(), r.joined) << r.line.toStdString();
        EXPECT_EQ(z->StoredSessionID(), r.stored) << r.line.toStdString();
    }
}

TEST_F(SessionSuited, RegistrationTrafficInOrder)
{
    ZRVClass* z = Open();
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->HasAliveTimer());
    EXPECT_EQ(z->AliveIntervalMs(), 500);
    // Two blanks ask for the current year, and the call writes the year it used back into this
    // variable.
    QString year = QStringLiteral("  ");
    session::SecurityRequestForModule(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"), year);
    EXPECT_EQ(year, QStringLiteral("24"));
    session::SendStartupRecords();
    QString app = QStringLiteral("BRANTEL"), module = QStringLiteral("SKARNEL"), def = z->strServer();
    EXPECT_EQ(z->GetServerIPFromModuleName(app, module, def), QStringLiteral("10.0.0.9"));
    // The seeded port is empty, and that empty answer replaces the default of 4000 passed in here.
    def = QStringLiteral("4000");
    EXPECT_EQ(z->GetServerPortFromModuleName(app, module, def), QString());  // the answer wins

    const QStringList calls = Calls();
    const QStringList order = {
        QStringLiteral("Message.Let.lngClientProcessID"),  QStringLiteral("Message.SetNormalProgramInstanceID"),
        QStringLiteral("Message.MessageToRQM"),            QStringLiteral("Message.Get.strCID"),
        QStringLiteral("Message.Get.strUserDiNo"),         QStringLiteral("Message.MessageToRQM"),
        QStringLiteral("Message.colModuleSecForYear"),     QStringLiteral("Message.colTaskSecForYear"),
        QStringLiteral("Message.MessageToRQM"),            QStringLiteral("Message.MessageToRQM"),
        QStringLiteral("Message.GetServerIPFromModuleName"), QStringLiteral("Message.GetServerPortFromModuleName"),
    };
    qsizetype at = 0;
    for (const QString& member : order) {
        // Searches onward from just behind the previous hit. Other calls may lie between, but the
        // repeated Message.MessageToRQM must be matched by a separate, later call each time.
        at = calls.indexOf(member, at);
        ASSERT_GE(at, 0) << member.toStdString() << " missing or out of order in " << calls.join(' ').toStdString();
        ++at;
    }
    // Unlike the search above this is an exact list, so a carried request too many also fails.
    EXPECT_EQ(Carried(), (QStringList{"ProcessRQMRequest", "ProcessSecurity", "Log", "Message"}));
    // The second entry's key tells the kind of registration: an ordinary program sends
    // SetupNormalProgram, and its own name follows as the third entry's value.
    const QJsonArray registration = CarriedCollection(QStringLiteral("ProcessRQMRequest"));
    EXPECT_EQ(registration.at(1).toArray().at(0).toString(), QStringLiteral("SetupNormalProgram"));
    EXPECT_EQ(registration.at(2).toArray().at(1).toString(), QStringLiteral("test_session"));
    const QJsonArray security = CarriedCollection(QStringLiteral("ProcessSecurity"));
    EXPECT_EQ(security.at(2).toArray().at(1).toString(), QStringLiteral("24"));
    // Application and module are each padded to 16 and joined, so the seven letters of BRANTEL are
    // followed by nine blanks before SKARNEL starts.
    EXPECT_EQ(security.at(3).toArray().at(1).toString(), QStringLiteral("BRANTEL         SKARNEL         "));
    const QJsonArray message = CarriedCollection(QStringLiteral("Message"));
    ASSERT_EQ(message.size(), 9);
    EXPECT_EQ(message.at(2).toArray().at(1).toString(), QStringLiteral("JSMITH"));
    EXPECT_EQ(message.at(7).toArray().at(1).toString(), QStringLiteral("JSMITH"));

    // Opening also fills the texts kept by the error trap. The seeded server name loses its
    // trailing blanks on the way, and strUserDiName, for which the seed has no value, reads "* N/A
    // *".
    const errortrap::SessionTexts& fst = errortrap::DavuZedi().session;
    EXPECT_EQ(fst.strCID, QStringLiteral("07"));
    EXPECT_EQ(fst.strServer, QStringLiteral("host1"));
    EXPECT_EQ(fst.strUserDiName, QStringLiteral("* N/A *"));
    EXPECT_TRUE(StatusHas(QStringLiteral("pzrvclass done opening RQM")));
}

TEST_F(SessionSuited, RefusedRegistrationEndsWithoutCloseDown)
{
    kernel::CommandLineParms().Parse({QStringLiteral("SID=SID0002")});
    session::InstallZRVClass(std::make_unique<ZRVClass>());
    ZRVClass* z = session::Zrv();
    ASSERT_TRUE(z->ZRVTVNSession());
    // Queued beforehand, because the box comes up inside ZRVOpenTVN and needs its answer there.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    int status = 0;
    // In the tests the end of the program arrives as an exception carrying the exit status.
    // Returning normally from ZRVOpenTVN would mean that the refusal was overlooked.
    try {
        z->ZRVOpenTVN();
        ADD_FAILURE() << "the program did not end";
    } catch (const testsupport::ProcessEnded& e) {
        status = e.status;
    }
    EXPECT_NE(status, 0);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].icon, static_cast<int>(shell::Critical));
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("Error - No ZRV ControlCenter session"));
    // The program ends before it is registered, so there is nothing to shut down: no close
    // routine, no timer, no status line and no session texts.
    EXPECT_EQ(gCloseDowns, 0);
    EXPECT_FALSE(z->HasAliveTimer());
    EXPECT_TRUE(status_.empty());
    EXPECT_TRUE(errortrap::DavuZedi().session.strCID.isEmpty());
}

TEST_F(SessionSuited, DriverRefusalAndControlCentreBranch)
{
    const QString driver = rt::App().Path + QStringLiteral("/session_driver");
    ASSERT_TRUE(QFile::exists(driver));
    QProcess refused;
    refused.start(driver, {QStringLiteral("SID=SID0002")});
    // Run as a real process, because the exit code and the order of output can be seen only from
    // outside. The driver answers its own boxes, so it ends without help.
    ASSERT_TRUE(refused.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(refused.readAllStandardOutput());
    EXPECT_EQ(refused.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("BOX 16|Error - No ZRV ControlCenter session|This program requires")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("CLOSEDOWN"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("STEP registered"))) << out.toStdString();

    // The control centre itself registers without asking and without the refusal.
    const qsizetype asked = Calls().count(QStringLiteral("Message.SetNormalProgramInstanceID"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString centre = dir.filePath(QStringLiteral("zrvCONTROLcenter"));
    // The same program under another file name, with the same refused session id, registers as
    // SetupTVN. The name alone therefore makes the difference.
    ASSERT_TRUE(QFile::copy(driver, centre));
    QProcess own;
    own.start(centre, {QStringLiteral("SID=SID0002")});
    ASSERT_TRUE(own.waitForStarted(10000));
    // Also ends when the child stops by itself, so an early exit fails at the checks below at once
    // instead of using up the 20 seconds.
    ASSERT_TRUE(PumpUntil([&] {
        own.waitForReadyRead(10);
        return own.state() == QProcess::NotRunning || Carried().contains(QStringLiteral("ProcessRQMRequest"));
    }, 20000));
    const QJsonArray registration = CarriedCollection(QStringLiteral("ProcessRQMRequest"));
    EXPECT_EQ(registration.at(1).toArray().at(0).toString(), QStringLiteral("SetupTVN"));
    EXPECT_EQ(registration.at(2).toArray().at(1).toString(), QStringLiteral("TVN"));
    EXPECT_EQ(Calls().count(QStringLiteral("Message.SetNormalProgramInstanceID")), asked);
    // Once registered, the copy stays in its event loop and would not end by itself. Waiting for
    // its end keeps the temporary directory from being removed while the program in it still runs.
    own.kill();
    own.waitForFinished(5000);
}

TEST_F(SessionSuited, DriverJoinsAndClosesWhenTheServerIsKilled)
{
    const QString driver = rt::App().Path + QStringLiteral("/session_driver");
    QProcess child;
    child.start(driver, {QStringLiteral("SID=SID0001")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QString out;
    // Each read takes the output away from the process, so it is gathered in one string; a line
    // can arrive in pieces spread over several rounds.
    ASSERT_TRUE(PumpUntil([&] {
        child.waitForReadyRead(10);
        out += QString::fromLocal8Bit(child.readAllStandardOutput());
        return out.contains(QStringLiteral("STEP records")) || child.state() == QProcess::NotRunning;
    }, 20000)) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("STEP rights 24"))) << out.toStdString();
    EXPECT_EQ(Carried(), (QStringList{"ProcessRQMRequest", "ProcessSecurity", "Log", "Message"}));
    ::kill(static_cast<pid_t>(server_->Pid()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(20000)) << "the program hangs without its server";
    // Fetches what the child wrote after the last round above. The shutdown line can only be in
    // this part, since the server was killed after that.
    out += QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("CLOSEDOWN")));
    EXPECT_EQ(child.exitCode(), 0);
    // The process is already dead, so the fixture drops it here and TearDown finds no server to
    // shut down.
    server_.reset();
}

// ---- The three error policies --------------------------------------------------------------

enum class Outcome { Empty, Dialog, Raise };

// Runs 6 members against 4 failures with trapping on and off, 48 sessions in all. Empty means that
// the caller gets a default value and notices nothing, Dialog that the error dialog ran, and Raise
// that the error reached the caller.
TEST_F(SessionSuited, MemberTimesFailureTable)
{
    struct Member {
        const char* name;  // the member on the wire
        std::function<void(ZRVClass&)> call;
        Outcome on[4];   // gone, busy, error 1234, no answer; trapping on
        Outcome off[4];  // the same, trapping off
    };
    using O = Outcome;
    // An expectation inside a getter's lambda counts only if the getter returns; when the error is
    // raised, the lambda is left before the comparison. strWEBAPIURL raises in each of its cases,
    // so its value is not looked at.
    const Member members[] = {
        {"Message.Get.strUserSuper", [](ZRVClass& z) { EXPECT_EQ(z.strUserSuper(), QString()); },
         {O::Empty, O::Empty, O::Dialog, O::Empty}, {O::Raise, O::Raise, O::Raise, O::Raise}},
        {"Message.Get.strUserName", [](ZRVClass& z) { EXPECT_EQ(z.strUserName(), QString()); },
         {O::Empty, O::Empty, O::Empty, O::Empty}, {O::Empty, O::Empty, O::Empty, O::Empty}},
        {"Message.Get.strWEBAPIURL", [](ZRVClass& z) { (void)z.strWEBAPIURL(); },
         {O::Raise, O::Raise, O::Raise, O::Raise}, {O::Raise, O::Raise, O::Raise, O::Raise}},
        {"Message.Get.lngConnectionWaitTime", [](ZRVClass& z) { EXPECT_EQ(z.lngConnectionWaitTime(), 0); },
         {O::Empty, O::Empty, O::Empty, O::Empty}, {O::Empty, O::Empty, O::Empty, O::Empty}},
        {"Message.Let.strProcessInfo", [](ZRVClass& z) { z.Let_strProcessInfo(QStringLiteral("p")); },
         {O::Dialog, O::Dialog, O::Dialog, O::Dialog}, {O::Raise, O::Raise, O::Raise, O::Raise}},
        {"Message.Let.strDesc", [](ZRVClass& z) { z.Let_strDesc(QStringLiteral("d")); },
         {O::Empty, O::Empty, O::Dialog, O::Empty}, {O::Raise, O::Raise, O::Raise, O::Raise}},
    };
    // The order has to match the columns of on and off, since k indexes all three.
    const char* kinds[] = {"gone", "busy", "error", "noanswer"};
    for (const Member& m : members) {
        for (int trapping = 0; trapping < 2; ++trapping) {
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(std::string(m.name) + " " + kinds[k] + (trapping ? " on" : " off"));
                // Each case is a session of its own: on a slow machine the alive check of the
                // one before may have closed it down while its server was failing.
                util::Util().gbooClosing = false;
                // Opened while the server still works. Only afterwards is the failure set, so
                // registration itself is not what fails.
                ZRVClass* z = Open();
                ASSERT_NE(z, nullptr);
                QJsonObject fail{{"cmd", "fail"}, {"kind", kinds[k]}};
                // "gone" concerns the whole server and takes no member. The other kinds hit just
                // this member's next call; the comma joins the three inserts into the single
                // statement that the condition governs.
                if (k != 0)
                    fail.insert("member", m.name), fail.insert("count", 1), fail.insert("number", 1234);
                ASSERT_TRUE(Admin(fail));
                errortrap::ResetForTesting();
                // The flag is inverted: 0 leaves error trapping on and -1 turns it off.
                errortrap::DavuZedi().fsDisabled = trapping ? 0 : -1;
                dialogs_ = 0;
                // Only the call that gets no answer waits briefly; opening keeps the usual wait.
                // A server silent for the whole wait is lost, and a road that carries on to the
                // link-loss handling tells the user so in its one box.
                testsupport::MsgBoxes().Reset();
                if (k == 3) {
                    qputenv("ZRVRQM_TIMEOUT_MS", "300");
                    testsupport::MsgBoxes().Answer(shell::ResultOK);
                }
                // Yields 0 when nothing was raised, so the number serves below as the sign of
                // whether the error came through.
                const int32_t raised = testsupport::ErrorOf([&] { m.call(*z); });
                qunsetenv("ZRVRQM_TIMEOUT_MS");
                for (const shell::MsgBoxCall& box : testsupport::MsgBoxes().Shown())
                    EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("The connection to the settings server ZRVRQM was lost")))
                        << box.prompt.toStdString();
                testsupport::MsgBoxes().Reset();
                const Outcome expected = trapping ? m.on[k] : m.off[k];
                // Both signs are checked against the one expected outcome, so Empty requires
                // neither, and a member that shows the dialog must not raise as well.
                EXPECT_EQ(raised != 0, expected == O::Raise) << raised;
                EXPECT_EQ(dialogs_ > 0, expected == O::Dialog);
                errortrap::DavuZedi().fsDisabled = 0;
                // The session is released and its objects flushed before the server is restored,
                // so the next round starts on a fresh link and not on the broken one.
                session::ReleaseZRVClass();
                Flush();
                ASSERT_TRUE(Admin({{"cmd", "restore"}}));
            }
        }
    }
}

TEST_F(SessionSuited, TrimsAndClosingGuard)
{
    ZRVClass* z = Open();
    EXPECT_EQ(z->strServer(), QStringLiteral("host1"));
    EXPECT_EQ(z->strPort(), QStringLiteral("30500"));
    // Server and port are read without their trailing blanks, but the key text keeps its blanks on
    // both sides.
    EXPECT_EQ(z->strKeyString1(), QStringLiteral(" k1 "));
    z->Let_strServer(QStringLiteral("h2  "));
    z->Let_strPort(QStringLiteral("1  "));
    z->Let_strKeyString1(QStringLiteral("topsecret-key"));
    EXPECT_EQ(z->strServer(), QStringLiteral("h2"));
    // The two setters differ on the wire: the port is trimmed before it is sent, whereas the
    // server name goes out as "h2  " and is trimmed only when it is read back.
    bool sawServer = false, sawPort = false;
    for (const QJsonObject& call : server_->Messages(QStringLiteral("call"))) {
        const QString member = call.value("member").toString();
        if (member == QLatin1String("Message.Let.strServer"))
            sawServer = call.value("args").toArray().at(0).toString() == QLatin1String("h2  ");
        if (member == QLatin1String("Message.Let.strPort"))
            sawPort = call.value("args").toArray().at(0).toString() == QLatin1String("1");
    }
    EXPECT_TRUE(sawServer);
    EXPECT_TRUE(sawPort);
    // Arguments of calls are recorded for error reports, so the key text must not turn up among
    // them.
    for (const errortrap::StackEntry& entry : errortrap::DavuZedi().fsCallStack)
        EXPECT_FALSE(entry.Arguments.contains(QStringLiteral("topsecret")));

    // Counted before the flag is set, so that the comparison at the end proves that none of the
    // members below sent anything. Even strWEBAPIURL, which raises on a failed call, simply
    // answers empty while the program is closing.
    const qsizetype before = Calls().size();
    util::Util().gbooClosing = true;
    EXPECT_EQ(z->strSessionID(), QString());
    EXPECT_EQ(z->ServerDate(), QString());
    EXPECT_EQ(z->lngTVNInstanceID(), 0);
    EXPECT_FALSE(z->ZRVTVNSession());
    EXPECT_EQ(z->strWEBAPIURL(), QString());
    z->Let_strUserName(QStringLiteral("X"));
    QString a = QStringLiteral("BRANTEL"), m = QStringLiteral("SKARNEL"), d;
    EXPECT_EQ(z->GetServerIPFromModuleName(a, m, d), QString());
    EXPECT_FALSE(z->booTVNSessComboUsed());
    EXPECT_EQ(Calls().size(), before);
}

TEST_F(SessionSuited, ServerDateAsksOnce)
{
    ZRVClass* z = Open();
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SID0001"}, {"name", "ServerDate"}, {"value", "20240105"}}));
    EXPECT_EQ(z->ServerDate(), QStringLiteral("20240105"));
    // Testing the value with one call and fetching it with a second would give 2 here.
    EXPECT_EQ(Calls().count(QStringLiteral("Message.Get.ServerDate")), 1);
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SID0001"}, {"name", "ServerTime"}, {"value", "   "}}));
    // A blank answer from the server is not handed on: the caller still gets six digits.
    const QString time = z->ServerTime();
    EXPECT_EQ(time.size(), 6);
    EXPECT_TRUE(rt::IsNumeric(time));
}

// ---- Carrying and the link-loss road ------------------------------------------------------

TEST_F(SessionSuited, LinkLossRoadRunsOnce)
{
    ZRVClass* z = Open();
    controls::Form* window = NewForm(QStringLiteral("frmA"), false);
    (void)window;
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"count", 2}, {"member", "Message.MessageToRQM"}, {"number", 462}}));
    session::SetCloseDown([] { ++gCloseDowns; });  // the program stays up for the second failure
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    kernel::ZRVCollection request, reply;
    request.Add(QByteArray("x"), "CMD");
    z->MessageToRQM(request, reply);
    z->MessageToRQM(request, reply);
    EXPECT_TRUE(z->booLostTVN());
    EXPECT_EQ(gCloseDowns, 1);
    // The second failure still writes its status line, but it neither closes nor tells the user
    // again. That gives two lines against one shutdown and one box.
    int lines = 0;
    for (const QString& line : status_)
        lines += line.contains(QStringLiteral("CLosing  err:462<errmsg>"));
    EXPECT_EQ(lines, 2);
    ExpectLossToldOnce();
    EXPECT_NE(util::Util().runExitStatus, 0);

    // Help members call the shutdown each time; the user was told already.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"count", 2}, {"member", "Message.HelpAddRequest"}, {"number", 462}}));
    z->HelpAddRequest(QStringLiteral("showmain"), {}, {}, {});
    z->HelpAddRequest(QStringLiteral("showmain"), {}, {}, {});
    // One shutdown from the carried requests and one from each of the two help calls make 3, while
    // the number of boxes stays at one.
    EXPECT_EQ(gCloseDowns, 3);
    ExpectLossToldOnce();
}

TEST_F(SessionSuited, OtherCarryFailuresAreIgnored)
{
    ZRVClass* z = Open();
    // Number 5 in place of the 462 used for a lost link. A failure of this kind ends in the
    // carrying call itself, with no close and no report.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"count", 1}, {"member", "Message.MessageToRQM"}, {"number", 5}}));
    kernel::ZRVCollection request, reply;
    z->MessageToRQM(request, reply);
    EXPECT_FALSE(z->booLostTVN());
    EXPECT_EQ(gCloseDowns, 0);
    EXPECT_FALSE(StatusHas(QStringLiteral("CLosing")));
}

TEST_F(SessionSuited, CloseTVNReleasesTheMessageObject)
{
    ZRVClass* z = Open();
    // Only the message object goes; the session object stays installed. Later calls therefore meet
    // error 91, and each member treats it by its own policy, swallowing or raising it.
    z->ZRVCloseTVN();
    EXPECT_EQ(z->strUserSuper(), QString());  // 91 is swallowed
    EXPECT_EQ(testsupport::ErrorOf([&] { (void)z->strWEBAPIURL(); }), 91);
    kernel::ZRVCollection request, reply;
    z->MessageToRQM(request, reply);
    EXPECT_EQ(gCloseDowns, 0);
    EXPECT_EQ(session::GetTVNInstanceIDfromCaller(), 0);  // the member swallows 91
    session::ReleaseZRVClass();
    // With no session object at all the answer is 2, which keeps this case apart from the 0 given
    // by a session that has been closed.
    EXPECT_EQ(session::GetTVNInstanceIDfromCaller(), 2);
}

// ---- Alive timer ------------------------------------------------------------------------------

TEST_F(SessionSuited, AliveTickStoresTheMainWindowOnce)
{
    ZRVClass* z = Open();
    // No window named frmMain exists yet, so the tick finds nothing to store and has to try again
    // next time.
    z->tmrIsRQMAlive_Tick();
    EXPECT_EQ(z->lnghWndfrmMain(), 0);
    controls::Form* main = NewForm(QStringLiteral("frmMain"), false);
    z->tmrIsRQMAlive_Tick();
    EXPECT_EQ(z->lnghWndfrmMain(), static_cast<int32_t>(main->hWnd()));
    // Destroys the first main window, so its pointer must not be used from here on. The later tick
    // keeps the handle already stored, and the server is told of it only once.
    forms_.clear();
    controls::Form* second = NewForm(QStringLiteral("frmMain"), false);
    z->tmrIsRQMAlive_Tick();
    EXPECT_NE(z->lnghWndfrmMain(), static_cast<int32_t>(second->hWnd()));
    EXPECT_EQ(Calls().count(QStringLiteral("Message.Let.lnghWndfrmMain")), 1);
    EXPECT_EQ(session::GetTVNInstanceIDfromCaller(), 3);
}

TEST_F(SessionSuited, AliveTickClosesWhenTheServerIsGone)
{
    ZRVClass* z = Open();
    NewForm(QStringLiteral("frmA"), true);
    // Drops the lines written while opening, so the check for an empty list below speaks for the
    // tick alone.
    status_.clear();
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "gone"}}));
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    z->tmrIsRQMAlive_Tick();
    EXPECT_EQ(gCloseDowns, 1);
    EXPECT_TRUE(util::Util().gbooClosing);
    // The shutdown releases the session object from within its own tick, so z points to nothing
    // valid after that call and only shared state is checked.
    EXPECT_EQ(session::gZRVClass, nullptr);
    EXPECT_TRUE(status_.empty());
    ExpectLossToldOnce();
    EXPECT_NE(util::Util().runExitStatus, 0);
}

// A reader whose getter answered empty asks whether the server is still there: while it is,
// nothing is told; once it has gone, the loss is told and the close begun before the answer.
TEST_F(SessionSuited, LinkStillThereTellsTheLossBeforeItAnswersFalse)
{
    ZRVClass* z = Open();
    EXPECT_TRUE(z->LinkStillThere());
    EXPECT_EQ(gCloseDowns, 0);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "gone"}}));
    EXPECT_EQ(z->strSessionID(), QString()) << "the getter swallows the loss";
    // Queued only now, right before the one call that is expected to show the box; the getter
    // above has to stay silent.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    EXPECT_FALSE(z->LinkStillThere());
    EXPECT_EQ(gCloseDowns, 1);
    EXPECT_TRUE(util::Util().gbooClosing);
    ExpectLossToldOnce();
    EXPECT_NE(util::Util().runExitStatus, 0);
}

// ---- Pushed commands ----------------------------------------------------------------------------

TEST_F(SessionSuited, LockTwiceThenUnlockRestoresWhatTheFirstHid)
{
    ZRVClass* z = Open();
    controls::Form* a = NewForm(QStringLiteral("frmA"), true);
    controls::Form* b = NewForm(QStringLiteral("frmB"), true);
    controls::Form* hidden = NewForm(QStringLiteral("frmC"), false);
    QMenu menu;  // not one of our windows
    menu.show();

    ASSERT_TRUE(Push(Pairs({{"CMD", "LOCKAPP"}})));
    ASSERT_TRUE(PumpUntil([&] { return !a->isVisible() && !b->isVisible(); }));
    EXPECT_TRUE(menu.isVisible());
    // Two windows are hidden and the list holds three, and after the unlock it still holds one.
    // The extra element stands for no window, and frmC, which was hidden already, is not recorded.
    EXPECT_EQ(z->HiddenWindows().size(), 3u);
    // Arrives when the windows are already hidden. If it started a new record, the first lock's
    // windows would be forgotten and the unlock could not bring them back.
    ASSERT_TRUE(Push(Pairs({{"CMD", "LOCKAPP"}})));
    ASSERT_TRUE(Push(Pairs({{"CMD", "UNLOCKAPP"}})));
    ASSERT_TRUE(PumpUntil([&] { return a->isVisible() && b->isVisible(); }));
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(z->HiddenWindows().size(), 1u);
    EXPECT_EQ(gCloseDowns, 0);
    EXPECT_TRUE(StatusHas(QStringLiteral("mRQMMessage_MessageFromRQM - After Unlock all forms")));
}

TEST_F(SessionSuited, CommandsThatCloseAndThoseThatDoNot)
{
    struct Row {
        std::vector<std::pair<const char*, const char*>> collection;
        bool closes;
        bool lost;
        const char* status;  // "" for none
    } rows[] = {
        {{{"CMD", "APROGRAMSTART"}}, false, false, ""},
        {{{"CMD", "LASTPROGRAMCLOSED"}}, false, false, ""},
        {{{"CMD", "APROGRAMCLOSED"}}, false, false, ""},
        {{{"CMD", "CLOSEDOWN"}, {"CLOSEDOWN", "bye"}}, true, true, "Lost TVN  Error from RQM: bye"},
        {{{"CMD", "TERMINATE"}}, true, false, "ZRVRQM has terminated this program:test_session"},
        {{{"CMD", "lockapp"}}, true, false, "Bad ActiveX Command from ZRVRQM: lockapp"},
        {{{"X", "1"}}, true, false, "Bad ActiveX Command from ZRVRQM:"},
    };
    // Commands are matched with their letter case, so "lockapp" is as unknown as a collection
    // without a "CMD" entry. An unknown command closes the program, but only CLOSEDOWN marks the
    // close as coming from the server.
    for (const Row& r : rows) {
        QJsonArray collection;
        for (const auto& [key, value] : r.collection)
            collection.append(QJsonArray{QString::fromLatin1(key), QString::fromLatin1(value)});
        SCOPED_TRACE(QJsonDocument(collection).toJson(QJsonDocument::Compact).toStdString());
        status_.clear();
        ZRVClass* z = Open();
        controls::Form* window = NewForm(QStringLiteral("frmA"), true);
        ASSERT_TRUE(Push(collection));
        // Commands arrive in order: once the lock that follows has hidden the window, the
        // command before it has been handled.
        ASSERT_TRUE(Push(Pairs({{"CMD", "LOCKAPP"}})));
        // Whichever comes first ends the wait: a shutdown by the tested command, or the hidden
        // window that shows the following lock was reached.
        ASSERT_TRUE(PumpUntil([&] { return gCloseDowns > 0 || !window->isVisible(); }));
        EXPECT_EQ(gCloseDowns > 0, r.closes);
        if (r.closes) {
            EXPECT_EQ(z->booCloseFromRQM, r.lost);
            // When a loss is expected this holds whatever the member says, because the member may
            // answer false once the program is closing. When none is expected, it demands that no
            // loss was recorded.
            EXPECT_EQ(z->booLostTVN() || r.lost, r.lost);  // guarded once closing
        }
        if (*r.status) {
            EXPECT_TRUE(StatusHas(QString::fromLatin1(r.status)));
        }
        // The session's own end is no lost server: nothing to tell.
        EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
        // Undoes what a shutdown leaves behind, so that the next row opens a session that is not
        // considered closing and counts from zero.
        forms_.clear();
        session::ReleaseZRVClass();
        Flush();
        util::Util().gbooClosing = false;
        gCloseDowns = 0;
    }
}

TEST_F(SessionSuited, NoAccessTestsBothIdentifiers)
{
    ZRVClass* z = Open();
    kernel::ZRVCollection noAccess;
    noAccess.Add(QByteArray("NOACCESS"), "CMD");
    // Same session id: ignored.
    z->mRQMMessage_MessageFromRQM(noAccess);
    EXPECT_EQ(gCloseDowns, 0);
    // Another id, but the command session id equals the mode apart from case: ignored.
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SID0001"}, {"name", "strSessionID"}, {"value", "OTHER"}}));
    // The seeded command session id is "A" and the mode is "a", which counts as equal. Once the
    // mode is set to "B" below, both tests fail and access is refused.
    z->mRQMMessage_MessageFromRQM(noAccess);
    EXPECT_EQ(gCloseDowns, 0);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
    // Both differ: the box (OK only, no icon), then the shutdown.
    ASSERT_TRUE(Admin({{"cmd", "set"}, {"session", "SID0001"}, {"name", "strZRVMode"}, {"value", "B"}}));
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    z->mRQMMessage_MessageFromRQM(noAccess);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].buttons, static_cast<int>(shell::OKOnly));
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].icon, 0);
    EXPECT_EQ(gCloseDowns, 1);
    // Losing access closes the program but is not marked as a close ordered by the server, unlike
    // CLOSEDOWN.
    EXPECT_FALSE(z->booCloseFromRQM);
}

// ---- Rights ------------------------------------------------------------------------------------

TEST_F(SessionSuited, RightsOfTheCurrentYear)
{
    Open();
    const qsizetype carriedBefore = Calls().size();
    session::InitModuleSecurity(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"));
    // Year 25 is asked for first and gives only R, while 24 gives W. The write flag is thus taken
    // from the current year, not from the first answer.
    EXPECT_TRUE(session::gbooModuleWrite);
    EXPECT_EQ(session::gstrSecurityApp, QStringLiteral("BRANTEL"));
    QStringList years;
    for (int i = 0; i < 2; ++i) {
        const QJsonArray c = CarriedCollection(QStringLiteral("ProcessSecurity"), i);
        years << c.at(2).toArray().at(1).toString();
    }
    EXPECT_EQ(years, (QStringList{"25", "24"}));

    const qsizetype requests = Calls().size();
    // Start and length are both input and output. 0 and 0 mean the whole text and come back as 1
    // and 4; start 3 with length 0 yields "YZ" but also returns 4, the full length and not the two
    // characters delivered. A start past the end or a negative length gives nothing and changes
    // neither.
    struct Row {
        const char* task;
        int start, length;
        bool module;
        const char* answer;
        int startAfter, lengthAfter;
    } rows[] = {
        {"MAIN", 0, 0, false, "YXYZ", 1, 4},
        {"MAIN", 2, 1, false, "X", 2, 1},
        {"MAIN", 3, 0, false, "YZ", 3, 4},
        {"MAIN", 9, 1, false, "", 9, 1},
        {"MAIN", 1, -1, false, "", 1, -1},
        {"NOPE", 1, 1, false, "", 1, 1},
        {"N/A", 1, 1, true, "M", 1, 1},
    };
    for (const Row& r : rows) {
        // Fresh copies for each row, because the look-up writes into them.
        int32_t start = r.start, length = r.length;
        EXPECT_EQ(session::SecurityRetrieveTask_Option(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                       QString::fromLatin1(r.task), start, length, r.module),
                  QString::fromLatin1(r.answer))
            << r.task << r.start;
        EXPECT_EQ(start, r.startAfter);
        EXPECT_EQ(length, r.lengthAfter);
    }
    EXPECT_EQ(session::SecurityRetrieveAccessFlag(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                  QStringLiteral("MAIN"), false),
              QStringLiteral("R"));
    EXPECT_EQ(Calls().size(), requests);  // look-ups send nothing
    EXPECT_GT(requests, carriedBefore);

    // The console password never reaches a status line.
    status_.clear();
    // Positions 45 to 50 are six Y and 51 to 60 the password. The caller gets all 16 characters,
    // while the status line shows the six Y and ten asterisks.
    int32_t start = 45, length = 0;
    EXPECT_EQ(session::SecurityRetrieveTask_Option(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                   QStringLiteral("SERVERCOMMANDS"), start, length, false),
              QStringLiteral("YYYYYYSECRETPASS"));
    // Without this check the loop below would also pass if no line had been written at all.
    ASSERT_FALSE(status_.empty());
    for (const QString& line : status_)
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET"))) << line.toStdString();
    EXPECT_TRUE(StatusHas(QStringLiteral("<SecurityRetrieveTask_Option>YYYYYY**********<")));

    // Starts as true, so that false afterwards proves the call really wrote the flag.
    bool refresh = true, failed = true;
    const auto accvel = session::AccvelRequestAll(refresh, &failed);
    EXPECT_FALSE(failed);
    ASSERT_EQ(accvel->Count(), 1);
    // The collection counts from 1. The cast gives null if the element is something other than a
    // record, so it is asserted before use.
    const auto entry = std::dynamic_pointer_cast<rqm::Record>(accvel->At(1).Object());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Field("parms"), QByteArray("ALICE"));
}

TEST_F(SessionSuited, RightsUnavailableAreRefused)
{
    Open();
    // Fails just one call, the task rights, which is enough to make the rights as a whole
    // unavailable. Because the count is 1, the request further down succeeds.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"count", 1}, {"member", "Message.colTaskSecForYear"}, {"number", 462}}));
    QString year = QStringLiteral("24");
    session::SecurityRequestForModule(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"), year);
    EXPECT_TRUE(session::State().rightsUnavailable);
    EXPECT_TRUE(StatusHas(QStringLiteral("unavailable")));
    // With no rights to consult, position 8 answers an explicit "N", whereas position 1 and the
    // access flag answer empty. None of them grants anything.
    int32_t start = 8, length = 1;
    EXPECT_EQ(session::SecurityRetrieveTask_Option(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                   QStringLiteral("MAIN"), start, length, false),
              QStringLiteral("N"));
    start = 1;
    EXPECT_EQ(session::SecurityRetrieveTask_Option(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                   QStringLiteral("MAIN"), start, length, false),
              QString());
    EXPECT_EQ(session::SecurityRetrieveAccessFlag(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                  QStringLiteral("N/A"), true),
              QString());
    // A later request that succeeds lifts it.
    session::SecurityRequestForModule(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"), year);
    EXPECT_FALSE(session::State().rightsUnavailable);
    start = 2;
    EXPECT_EQ(session::SecurityRetrieveTask_Option(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                   QStringLiteral("MAIN"), start, length, false),
              QStringLiteral("X"));

    // A failed user-security request is told apart from an empty one.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"count", 1}, {"carry", "AccvelRequestAll"}, {"number", 440}}));
    bool refresh = false, failed = false;
    // The result can be used even after a failure and is then just empty, so only the flag tells a
    // failed request from a user without entries.
    EXPECT_EQ(session::AccvelRequestAll(refresh, &failed)->Count(), 0);
    EXPECT_TRUE(failed);
}

TEST_F(SessionSuited, YearArgumentsAreReplacedInTheCallersVariable)
{
    Open();
    // Blanks, "100" and "-1" are replaced by the current year 24, in the caller's variable as well
    // as in what is sent. "AB" and "07" pass unchanged, so two characters are not tested for being
    // digits.
    struct Row {
        const char* given;
        const char* sent;
    } rows[] = {{"  ", "24"}, {"100", "24"}, {"-1", "24"}, {"", ""}, {"AB", "AB"}, {"07", "07"}};
    // Opening the session carries no rights request, so the number of the row is also the number
    // of its collection in the log.
    int nth = 0;
    for (const Row& r : rows) {
        QString year = QString::fromLatin1(r.given);
        session::SecurityRequestForModule(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"), year);
        EXPECT_EQ(year, QString::fromLatin1(r.sent));
        EXPECT_EQ(CarriedCollection(QStringLiteral("ProcessSecurity"), nth++).at(2).toArray().at(1).toString(),
                  QString::fromLatin1(r.sent));
    }
}

// ---- Help -----------------------------------------------------------------------------------------

TEST_F(SessionSuited, HelpAddRequestNormalisesAndChecksInOrder)
{
    ZRVClass* z = Open();
    // Command, manual and type are trimmed and put in lower case; the key is only trimmed, so
    // "Abc" keeps its capital. The type is not checked for showmain, which sends "xx", while open
    // refuses the same type.
    struct Row {
        const char* cmd;
        const char* manual;
        const char* key;
        const char* type;
        const char* message;  // "" when sent
        const char* sent[4];
    } rows[] = {
        {" OPEN ", " PLOV ", " Abc ", " US ", "", {"open", "plov", "Abc", "us"}},
        {"showmain", "", "", " XX ", "", {"showmain", "", "", "xx"}},
        {"videonew", "", "", "", "", {"videonew", "", "", ""}},
        {"bogus", "", "", "", "strCommand must be 'open', 'showsurv', 'showmain' or 'loadhide'", {}},
        {"open", "", "k", "", "If strCommand = 'open', strManual_Video must be specified", {}},
        {"open", "m", "k", "", "If strKey_Program specified, then strKeyType_mt_mf_po_us_rp_rx needs to be specified", {}},
        {"open", "m", "", "us", "If strKeyType_mt_mf_po_us_rp_rx specified, then strKey_Program needs to be specified", {}},
        {"open", "m", "k", "xx", "Key Type must be mt, mf, po, us, rp or rx", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cmd);
        testsupport::MsgBoxes().Reset();
        const qsizetype before = Calls().count(QStringLiteral("Message.HelpAddRequest"));
        // An answer is queued only for rows that expect a box, so a valid request finds none
        // waiting.
        if (*r.message)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        z->HelpAddRequest(QString::fromLatin1(r.cmd), QString::fromLatin1(r.manual), QString::fromLatin1(r.key),
                          QString::fromLatin1(r.type));
        if (*r.message) {
            ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
            EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QString::fromLatin1(r.message));
            EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("HelpAddRequest"));
            EXPECT_EQ(Calls().count(QStringLiteral("Message.HelpAddRequest")), before);
            continue;
        }
        QJsonArray args;
        // Each hit overwrites the last, so after the loop the arguments are those of the newest
        // call, the one made by this row.
        for (const QJsonObject& call : server_->Messages(QStringLiteral("call")))
            if (call.value("member").toString() == QLatin1String("Message.HelpAddRequest"))
                args = call.value("args").toArray();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(args.at(i).toString(), QString::fromLatin1(r.sent[i])) << i;
    }
}

TEST_F(SessionSuited, HelpMenuFromStoredLinksOncePerRun)
{
    Open();
    QMenu menu;
    auto* separator = menu.addSeparator();
    separator->setText(QStringLiteral("-"));
    // The loader finds its place in the menu by this object name and adds its entries after the
    // separator.
    separator->setObjectName(QStringLiteral("mnuHelpMeta(0)"));
    session::LoadHelpZRVMeta(&menu);
    // The second call must add nothing and ask nothing: the captions below appear once and the
    // server has seen a single request for links.
    session::LoadHelpZRVMeta(&menu);
    QStringList captions;
    for (QAction* action : menu.actions())
        captions << action->text();
    // Titles are filled up to 80 characters after the prefix, so the expected captions have to
    // carry the same blanks.
    const QString video = QStringLiteral("Video: ") + QStringLiteral("My Video").leftJustified(80);
    const QString docVideo = QStringLiteral("Doc: ") + QStringLiteral("Video: in a doc").leftJustified(80);
    const QString doc = QStringLiteral("Doc: ") + QStringLiteral("My Doc").leftJustified(80);
    EXPECT_EQ(captions, (QStringList{"-", "Documents, Links and Feedback", "Record My Screen...",
                                     "Show User Security Settings for this Program", "-",
                                     "Video: List all available Videos",
                                     "Video: List all available Videos for this program", video, "-",
                                     "Doc: List all available Documents/Manuals",
                                     "Doc: List all available Documents/Manuals for this program", docVideo, doc}));
    // The seeded link with too few parts is dropped, while the one for another program is kept but
    // gets no menu entry. " TEST_SESSION " does get one, so blanks and letter case do not count
    // when programs are compared.
    EXPECT_EQ(session::State().gHelpLinks.size(), 5u);  // the placeholder and four usable links
    EXPECT_EQ(Carried().count(QStringLiteral("HelpRetrieveProgramLinks")), 1);

    // A document whose title says "Video:" asks for a video.
    const auto sentFor = [&](int index) {
        // The index is the entry's place in the captions above, counted from 0 with the separators
        // included: 7 is the video, 11 and 12 are the two documents.
        session::HelpMenuClick(index);
        QJsonArray args;
        for (const QJsonObject& call : server_->Messages(QStringLiteral("call")))
            if (call.value("member").toString() == QLatin1String("Message.HelpAddRequest"))
                args = call.value("args").toArray();
        return QStringList{args.at(0).toString(), args.at(1).toString(), args.at(2).toString()};
    };
    EXPECT_EQ(sentFor(7), (QStringList{"video", "vid1", ""}));
    EXPECT_EQ(sentFor(11), (QStringList{"video", "", ""}));
    EXPECT_EQ(sentFor(12), (QStringList{"open", "doc1", ""}));
    EXPECT_EQ(sentFor(3), (QStringList{"accvel", "", "test_session"}));
}

TEST_F(SessionSuited, NoLinksNoHelpEntries)
{
    Open();
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"count", 1}, {"carry", "HelpRetrieveProgramLinks"}, {"number", 440}}));
    QMenu menu;
    auto* separator = menu.addSeparator();
    separator->setObjectName(QStringLiteral("mnuHelpMeta(0)"));
    session::LoadHelpZRVMeta(&menu);
    // With the request for links failed, only the separator put in above remains. Even the fixed
    // entries, such as the list of all videos, are left out.
    EXPECT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(session::State().glngHelpMetaState, 1);
}

}  // namespace

namespace {

TEST_F(SessionSuited, HelpFindKeyNormalisesTheCallersVariables)
{
    ZRVClass* z = Open();
    QString manual = QStringLiteral(" PLOV "), key = QStringLiteral(" Abc "), type = QStringLiteral(" US "),
            full = QStringLiteral(" FULL ");
    // All four arguments are changed in place. Only the key keeps its letter case; the others come
    // back in lower case.
    z->HelpFindKey(manual, key, type, full);
    EXPECT_EQ(manual, QStringLiteral("plov"));
    EXPECT_EQ(key, QStringLiteral("Abc"));
    EXPECT_EQ(type, QStringLiteral("us"));
    EXPECT_EQ(full, QStringLiteral("full"));
    EXPECT_EQ(Calls().count(QStringLiteral("Message.HelpFindKey")), 1);

    key = QStringLiteral("   ");
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    z->HelpFindKey(manual, key, type, full);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("strKey_Program must be specified"));
    // The key is trimmed before it is tested, so three blanks count as missing, and the caller
    // sees the trimmed text although nothing was sent.
    EXPECT_EQ(key, QString());
    EXPECT_EQ(Calls().count(QStringLiteral("Message.HelpFindKey")), 1);
}

TEST_F(SessionSuited, LogRecordsKeepTheirParameters)
{
    Open();
    session::AddLogParm(QStringLiteral("A"), QStringLiteral("1"));  // creates the collection
    session::AddLogParm(QStringLiteral("B"), QStringLiteral("2"));
    session::AddLogParm(QStringLiteral("A"), QStringLiteral("3"));  // replaces
    ASSERT_TRUE(session::State().colLog);
    EXPECT_EQ(session::State().colLog->Count(), 2);
    EXPECT_EQ(session::State().colLog->Text("A"), QByteArray("3"));
    // The last argument starts the collection afresh, so A and B are gone and this one entry
    // remains.
    session::AddLogParm(QStringLiteral("Request"), QStringLiteral("Log"), true);
    EXPECT_EQ(session::State().colLog->Count(), 1);
    session::SendLogCollection();
    session::SendLogCollection();  // sending does not empty it
    EXPECT_EQ(Carried().count(QStringLiteral("Log")), 2);
}

}  // namespace

namespace {

TEST_F(SessionSuited, ALinkCountAbove9999ReadsAsMany)
{
    QByteArray seed = R"({"suited_seed": 1, "sessions": [{"id": "SID0001", "instance": 1, "values": {}}], "help_links": [)";
    // One link more than the limit, which makes 10000. They are numbered from 1 so that the last
    // one kept can be recognised by its name.
    for (int i = 1; i <= session::kMaxProgramLinks + 1; ++i) {
        if (i > 1)
            seed += ',';
        seed += R"({"app": "test_session", "link": "p2dl<|>other<|>k)" + QByteArray::number(i) + R"(<|>a<|>b<|>c<|>T"})";
    }
    seed += "]}";
    SuitedProcess big(seed);
    ASSERT_TRUE(big.Started()) << big.Error().toStdString();
    // From here on sessions connect to this second server and not to the fixture's, so it has to
    // come before Open().
    big.Use();
    Open();
    const std::optional<QStringList> links = session::GetProgramLinks();
    ASSERT_TRUE(links);
    // The surplus link is cut from the end, which leaves k9999 as the last, but the status line
    // still reports the full count of 10000.
    EXPECT_EQ(links->size(), session::kMaxProgramLinks);
    EXPECT_TRUE(links->last().contains(QStringLiteral("<|>k9999<|>")));
    EXPECT_TRUE(StatusHas(QStringLiteral("ProgramLinkCount>10000<")));
    // The session must let go of this server before it is shut down, or it would be left holding a
    // broken link when TearDown runs.
    session::ReleaseZRVClass();
    Flush();
    big.Shutdown();
}

}  // namespace

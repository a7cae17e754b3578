// The server command console: what Execute sends per host kind (the NEBU command and its
// numeric parameters, MPE texts untouched), the label and the Parameters box per entry, the
// console password with its lock-out, the Enter key, the password prompt itself, and a
// command against the host stand-in with its canned output in the results box.

#include "MainLoadSupport.h"

#include "HostdProcess.h"

#include "admin/AdminState.h"
#include "admin/frmPassword.h"
#include "app/AppState.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "session/SessionSeam.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The password characters sit at 51 to 60 of the option.
QByteArray WithPassword(const QByteArray& switches, const QByteArray& password)
{
    return switches.leftJustified(50, ' ') + password;
}

class Console : public apptest::MainWindowTest {
protected:
    // Connects to a host of that kind and loads the window with the console option.
    app::frmMain* Open(const QByteArray& kind, const QByteArray& option)
    {
        ConnectTo(kind);
        apptest::SetTaskOption(QStringLiteral("SERVERCOMMANDS"), option);
        return LoadWindow();
    }

    // Chooses the entry as a person does.
    void Choose(const QString& text)
    {
        const int item = window_->qctcCommand()->Find(text);
        ASSERT_GE(item, 1) << text.toStdString();
        window_->qctcCommand()->SetListIndex(item);
        window_->qctcCommand_ItemSelected(item, true);
    }

    // Presses Execute as a person does: a disabled button does not press.
    void Execute() { window_->cmdSpecial()->click(); }

    // The next messages the host receives, once `count` requests in all have arrived.
    QList<QByteArray> Sent(int count)
    {
        EXPECT_TRUE(sockettest::PumpUntil([&] { return CommandMessages().size() >= count; }, 20000))
            << "requests: " << host_->Received().size();
        return CommandMessages();
    }
    // The messages of the server commands the host has received, in order: the new-files
    // checks the link sends between two commands (to tell their answers apart) left out.
    QList<QByteArray> CommandMessages()
    {
        QList<QByteArray> messages;
        for (const hostwire::Frame& frame : host_->Received()) {
            hostwire::Request request;
            if (frame.kind == hostwire::kRequest && hostwire::FromFrame(frame, request) && request.values[5] == "10")
                messages.append(request.values[hostwire::kMessageField]);
        }
        return messages;
    }

    // Every password prompt that opens gets `text` typed and OK pressed, and is counted; a
    // prompt a test does not expect is answered too, so nothing waits on it.
    void AnswerPrompts(const QString& text) { answer_ = text; }

    QString History() const { return window_->txtHistory()->toPlainText(); }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        answerer_ = std::make_unique<QTimer>();
        answerer_->setInterval(5);
        QObject::connect(answerer_.get(), &QTimer::timeout, answerer_.get(), [this] {
            for (controls::Form* form : controls::LoadedForms())
                if (auto* prompt = qobject_cast<admin::frmPassword*>(form); prompt && prompt->isVisible()) {
                    ++prompts_;
                    prompt->txtPassword()->setText(answer_);
                    prompt->OKButton()->click();
                }
        });
        answerer_->start();
    }
    void TearDown() override
    {
        answerer_.reset();
        util::SetStatusDisplay({});
        MainWindowTest::TearDown();
    }

    QString answer_ = QStringLiteral("unexpected");
    int prompts_ = 0;
    std::unique_ptr<QTimer> answerer_;
    QStringList status_;
};

struct SendCase {
    const char* entry;
    const char* parameters;
    QByteArray message;
    const char* parametersAfter;
};

TEST_F(Console, NebuSendsTheCommandWithOneBlankAndNumericParameters)
{
    Open("NEBU", WithPassword(QByteArray(32, ' '), QByteArray(10, ' ')));
    const SendCase cases[] = {
        {"Show active and scheduled jobs", "", "sj  ", ""},
        {"Abort a Job (Enter Number in Parms)", "00123", "dj  123", "123"},
        {"Display the $STDLIST for a Job (Enter Number in Parms)", " 4 5 6x", "prjob  456", "456"},
        {"Display the $STDLIST for a Job (Enter Number in Parms)", "; rm -rf /", "prjob  0", "0"},
        {"Show all ZRV processes running on Server", "", "ps -ef --heading|grep -e \"/opt/zrv/\"|grep -v grep  ", ""},
        {"Last 2000 lines of HR $STDLIST (RK05)", "", "tail -n 2000 $ZRV_DATA/tvn/rk05/rk05-stdout.log ", ""},
        {"Show TVN Server Jobs Status", "   ", "tvn_ctl --status     ", "   "},
    };
    int sent = 0;
    for (const SendCase& c : cases) {
        Choose(QString::fromLatin1(c.entry));
        window_->txtParms()->SetText(QString::fromLatin1(c.parameters));
        Execute();
        const QList<QByteArray> messages = Sent(++sent);
        ASSERT_EQ(messages.size(), sent);
        EXPECT_EQ(messages.last(), c.message) << c.entry;
        EXPECT_EQ(window_->txtParms()->Text(), QString::fromLatin1(c.parametersAfter)) << c.entry;
        // The history box keeps its own order; the line is there once, the time in front.
        EXPECT_EQ(History().count(QStringLiteral(" Command Sent: ") + QString::fromLatin1(c.message) + '\n'), 1)
            << History().toStdString();
    }
    // Each request carries the command's codes and nothing an earlier request left.
    const hostwire::Request first = SentRequest(0);
    EXPECT_EQ(first.values[0], "VOSK");
    EXPECT_EQ(first.values[5], "10");
    EXPECT_EQ(first.values[6], "01");
    EXPECT_EQ(first.values[7], "01");
}

TEST_F(Console, MpeSendsItsTextsAsTheyStand)
{
    Open("MPE", QByteArray("Y   Y   Y").leftJustified(60, ' '));
    const SendCase cases[] = {
        {"Parameters Only", "SHOWJOB", "SHOWJOB", "SHOWJOB"},
        {"LISTF ", "PUB", "LISTF  PUB", "PUB"},
        {"PRJOB ", "007", "PRJOB  007", "007"},
    };
    int sent = 0;
    for (const SendCase& c : cases) {
        Choose(QString::fromLatin1(c.entry));
        window_->txtParms()->SetText(QString::fromLatin1(c.parameters));
        Execute();
        const QList<QByteArray> messages = Sent(++sent);
        ASSERT_EQ(messages.size(), sent);
        EXPECT_EQ(messages.last(), c.message) << c.entry;
        EXPECT_EQ(window_->txtParms()->Text(), QString::fromLatin1(c.parametersAfter)) << c.entry;
        EXPECT_TRUE(window_->lblCmd()->text().isEmpty()) << c.entry;
    }
}

TEST_F(Console, ChoosingAnEntrySetsTheLabelTheParametersAndExecute)
{
    Open("NEBU", QByteArray(60, ' '));
    struct {
        const char* entry;
        const char* label;
        bool parameters;
    } cases[] = {
        {"Abort a Job (Enter Number in Parms)", "Server Command: dj ", true},
        {"Show active and scheduled jobs", "Server Command: sj", false},
        {"Show TVN Server Jobs Status", "Server Command: tvn_ctl --status", false},
        {"Last 2000 lines of HR $STDLIST (RK05)", "Server Command: tail -n 2000 $ZRV_DATA/tvn/rk05/rk05-stdout.log", false},
    };
    window_->txtParms()->SetText(QStringLiteral("42"));
    for (const auto& c : cases) {
        Choose(QString::fromLatin1(c.entry));
        EXPECT_EQ(window_->lblCmd()->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(window_->txtParms()->Enabled(), c.parameters) << c.entry;
        EXPECT_TRUE(window_->cmdSpecial()->Enabled()) << c.entry;
        // The typed number stays whatever is chosen.
        EXPECT_EQ(window_->txtParms()->Text(), QStringLiteral("42"));
    }
    // A choice from code changes nothing.
    window_->lblCmd()->clear();
    window_->qctcCommand()->SetListIndex(1);
    EXPECT_TRUE(window_->lblCmd()->text().isEmpty());
}

TEST_F(Console, AProtectedEntryAsksForTheStoredPasswordExactly)
{
    // Trailing blanks belong to the stored password.
    Open("NEBU", WithPassword(QByteArray(32, ' '), "SECRET    "));
    // Every status line, whatever its level.
    util::Util().intStatusDisplayLevel = 99;
    util::SetStatusDisplay([this](const QString& line) { status_ << line; });
    const QString abort = QStringLiteral("Abort a Job (Enter Number in Parms)");

    // Plain entries never ask.
    Choose(QStringLiteral("Show active and scheduled jobs"));
    AnswerPrompts(QStringLiteral("nothing"));
    Execute();
    EXPECT_EQ(Sent(1).size(), 1);
    EXPECT_EQ(prompts_, 0);

    // Without the blanks the entry is wrong: a box, nothing sent.
    Choose(abort);
    window_->txtParms()->SetText(QStringLiteral("7"));
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    AnswerPrompts(QStringLiteral("SECRET"));
    Execute();
    EXPECT_EQ(prompts_, 1);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("Invalid Password"));
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, QStringLiteral("You entered an invalid password, try again."));
    EXPECT_EQ(app::State().lngWrongPasswords, 1);

    // With them it matches and is sent; the count starts again.
    AnswerPrompts(QStringLiteral("SECRET    "));
    Execute();
    EXPECT_EQ(prompts_, 2);
    EXPECT_EQ(Sent(2).last(), "dj  7");
    EXPECT_EQ(app::State().lngWrongPasswords, 0);
    EXPECT_TRUE(app::State().booProtectedCommandsAllowed);

    // Once right, later protected commands go without asking.
    window_->txtParms()->SetText(QStringLiteral("8"));
    Execute();
    EXPECT_EQ(prompts_, 2);
    EXPECT_EQ(Sent(3).last(), "dj  8");

    // Neither password reaches a status line or the history.
    util::SetStatusDisplay({});
    EXPECT_FALSE(status_.isEmpty());
    for (const QString& text : status_ + QStringList{History()})
        EXPECT_FALSE(text.contains(QStringLiteral("SECRET"))) << text.toStdString();
}

TEST_F(Console, ABlankStoredPasswordAsksNothing)
{
    for (const QByteArray& option : {WithPassword(QByteArray(32, ' '), QByteArray(10, ' ')), QByteArray(40, ' ')}) {
        Open("NEBU", option);
        AnswerPrompts(QStringLiteral("x"));
        Choose(QStringLiteral("Abort a Job (Enter Number in Parms)"));
        window_->txtParms()->SetText(QStringLiteral("5"));
        Execute();
        EXPECT_EQ(Sent(1).last(), "dj  5");
        EXPECT_EQ(prompts_, 0);
        delete window_.data();
        hostlink::ReleaseSocketPVRT();
    }
}

TEST_F(Console, ThreeWrongPasswordsLockProtectedEntriesOnEveryRoad)
{
    Open("NEBU", WithPassword(QByteArray(32, ' '), "pw"));
    const QString abort = QStringLiteral("Abort a Job (Enter Number in Parms)");
    Choose(abort);
    AnswerPrompts(QStringLiteral("PW"));
    for (int wrong = 1; wrong <= 3; ++wrong) {
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        if (wrong == 3)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        Execute();
        EXPECT_EQ(prompts_, wrong);
    }
    const auto& boxes = testsupport::MsgBoxes().Shown();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[3].title, QStringLiteral("Invalid System Password Entry Limit Exceeded"));
    EXPECT_EQ(boxes[3].prompt, QStringLiteral("Invalid system password entry limit exceeded.\r\n"
                                              "Please contact your system administrator."));
    EXPECT_FALSE(window_->cmdSpecial()->Enabled());
    EXPECT_FALSE(app::State().booProtectedCommandsAllowed);

    // Inert now: the button, the Enter key, the handler itself. No prompt, no box.
    AnswerPrompts(QStringLiteral("pw"));
    Execute();
    window_->rtbResults_KeyUp(13, 0);
    window_->cmdSpecial_Click();
    EXPECT_EQ(prompts_, 3);

    // A protected entry keeps Execute off; while it is off even a plain entry chosen from
    // code is not sent by Enter. Chosen by a person, a plain one turns it on and sends.
    Choose(QStringLiteral("Display the $STDLIST for a Job (Enter Number in Parms)"));
    EXPECT_FALSE(window_->cmdSpecial()->Enabled());
    window_->qctcCommand()->SetListIndex(1);
    window_->rtbResults_KeyUp(13, 0);
    Choose(QStringLiteral("Show all printer status information - lpstat -t"));
    EXPECT_TRUE(window_->cmdSpecial()->Enabled());
    Execute();
    const QList<QByteArray> messages = Sent(1);
    EXPECT_EQ(messages, QList<QByteArray>{"lpstat -t "}) << "nothing went before the plain command";

    // Execute given back by a command's end while a protected entry is chosen: refused
    // without asking.
    window_->qctcCommand()->SetListIndex(window_->qctcCommand()->Find(abort));
    hostlink::Console().EnableExecute();
    ASSERT_TRUE(window_->cmdSpecial()->Enabled());
    Execute();
    Choose(QStringLiteral("Show active and scheduled jobs"));
    Execute();
    EXPECT_EQ(Sent(2).last(), "sj  ");
    EXPECT_EQ(CommandMessages().size(), 2);
    EXPECT_EQ(prompts_, 3);
}

TEST_F(Console, EnterInTheResultsBoxRunsExecuteAndNoOtherKeyDoes)
{
    Open("NEBU", QByteArray(60, ' '));
    Choose(QStringLiteral("Show active and scheduled jobs"));
    auto release = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(window_->rtbResults(), &event);
    };
    release(Qt::Key_A, Qt::NoModifier);
    release(Qt::Key_Space, Qt::ControlModifier);
    release(Qt::Key_Return, Qt::ShiftModifier);
    release(Qt::Key_Enter, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Sent(2), (QList<QByteArray>{"sj  ", "sj  "}));
}

// The results box's key-up and change events trace their calls with their arguments, and
// the history line of the command Enter sends traces through the history box.
TEST_F(Console, TheResultsBoxEventsTraceTheirCalls)
{
    Open("NEBU", QByteArray(60, ' '));
    Choose(QStringLiteral("Show active and scheduled jobs"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    auto release = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(window_->rtbResults(), &event);
    };
    release(Qt::Key_A, Qt::ControlModifier);
    release(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Sent(1), (QList<QByteArray>{"sj  "}));
    window_->rtbResults()->setPlainText(QStringLiteral("ONE"));

    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {"TolqafrmMain : Sub rtbResults_KeyUp : (KeyCode=65, Shift=2)", "TolqafrmMain : Sub rtbResults_KeyUp : (KeyCode=13, Shift=1)",
         "TolqafrmMain : Sub cmdSpecial_Click : ()", "modMain : Sub Add_History_Line : (strLine=Command Sent: sj  )",
         "TolqafrmMain : Sub rtbResults_Change : ()"});
    trace.fsWriteToDisk = false;
    trace.fsCaptureToDisk = false;
}

TEST_F(Console, NothingChosenSendsNothing)
{
    Open("NEBU", QByteArray(60, 'N'));
    EXPECT_EQ(window_->qctcCommand()->ListCount(), 0);
    Execute();
    window_->rtbResults_KeyUp(13, 0);
    EXPECT_TRUE(History().isEmpty());
    EXPECT_TRUE(host_->Received().empty());
}

TEST_F(Console, TheResultsAndTheMessagePanelTakeTheCommandReplies)
{
    Open("NEBU", QByteArray(60, ' '));
    hostlink::ConsolePort& port = hostlink::Console();
    port.SetResultsVisible(false);
    EXPECT_TRUE(window_->rtbResults()->isHidden());
    port.SetResultsText(QByteArray("ONE\r\nTW\xC9\r\n"));
    EXPECT_EQ(window_->rtbResults()->toPlainText(), QString::fromUtf8("ONE\nTW\u00C9\n"));
    port.SetResultsVisible(true);
    EXPECT_FALSE(window_->rtbResults()->isHidden());
    window_->txtParms()->SetText(QStringLiteral("9"));
    port.ClearParameters();
    EXPECT_TRUE(window_->txtParms()->Text().isEmpty());
    window_->cmdSpecial()->SetEnabled(false);
    port.EnableExecute();
    EXPECT_TRUE(window_->cmdSpecial()->Enabled());
    port.SetMessagePanel(QStringLiteral("Command complete."));
    EXPECT_EQ(window_->sbrMain(0)->Panel(1).Text(), QStringLiteral("Command complete."));

    // The window gone, the port does nothing.
    delete window_.data();
    port.SetResultsText("x");
    port.EnableExecute();
}

// ---- The prompt ------------------------------------------------------------------------------

class PasswordPrompt : public ::testing::Test {
protected:
    void SetUp() override { admin::ResetAdminForTesting(); }
    void TearDown() override
    {
        for (controls::Form* form : controls::LoadedForms())
            delete form;
        admin::ResetAdminForTesting();
    }
};

TEST_F(PasswordPrompt, LoadingForgetsOKKeepsWhatWasTypedAndOnlyTheProgramClosesIt)
{
    admin::Admin().gstrEnteredPassword = QStringLiteral("earlier");
    auto* prompt = new admin::frmPassword();
    prompt->Load();
    EXPECT_TRUE(admin::Admin().gstrEnteredPassword.isEmpty());
    EXPECT_EQ(prompt->Caption(), QStringLiteral("Enter Password"));
    EXPECT_EQ(prompt->txtPassword()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(prompt->windowFlags() & Qt::WindowCloseButtonHint);

    // A person's close is refused; there is no cancel.
    prompt->show();
    EXPECT_FALSE(prompt->close());
    EXPECT_TRUE(prompt->IsLoaded());

    QPointer<admin::frmPassword> alive(prompt);
    prompt->txtPassword()->setText(QStringLiteral(" Pass word  "));
    prompt->OKButton()->click();
    EXPECT_EQ(admin::Admin().gstrEnteredPassword, QStringLiteral(" Pass word  "));
    EXPECT_FALSE(prompt->IsLoaded());
    EXPECT_FALSE(prompt->isVisible());

    // Enter in the box is OK, an empty entry included.
    auto* again = new admin::frmPassword();
    again->Load();
    again->show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(again->txtPassword(), &enter);
    EXPECT_TRUE(admin::Admin().gstrEnteredPassword.isEmpty());
    EXPECT_FALSE(again->IsLoaded());

    // The program may still unload it.
    auto* third = new admin::frmPassword();
    third->Load();
    EXPECT_TRUE(third->Unload(controls::FormCode));
}

// ---- Against the host stand-in ----------------------------------------------------------------

// A session the stand-in host accepts: it wants a session id in its handshake.
class ConsoleHostSession : public apptest::FakeSession {
public:
    QString strSessionID() override { return QStringLiteral("CONSOLE-TEST-SESSION-0000000000001"); }
};

class SplashLog : public hostlink::FeedbackPort {
public:
    QStringList* splashes;
    explicit SplashLog(QStringList* sink) : splashes(sink) {}
    void SetSplash(const QString& caption, int /*percent*/) override { splashes->append(caption); }
};

class ConsoleWithHostd : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (!testsupport::HostdProcess::Available())
            GTEST_SKIP() << "no hostd in the program folder";
        session::gZRVClass = &hostSession_;
        hostd_.emplace(testsupport::HostdProcess::Options{});
        ASSERT_TRUE(hostd_->Started()) << hostd_->Error().toStdString();
        hostlink::InstallFeedback(std::make_unique<SplashLog>(&splashes_));
        hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
        hostlink::gSocketPVRT->Let_Server(QStringLiteral("127.0.0.1"));
        hostlink::gSocketPVRT->Let_Port(hostd_->PortText());
        hostlink::gSocketPVRT->MakeConnection();
        // The handshake's own conversation ends with the user list.
        ASSERT_TRUE(sockettest::PumpUntil(
            [&] { return splashes_.contains(QStringLiteral("Skarnel - Done receiving users...")); }, 60000))
            << splashes_.join('\n').toStdString();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        hostd_.reset();
    }
    // The data file's lines, line ends taken off.
    QList<QByteArray> DataLines(const QString& name) const
    {
        QFile file(hostd_->DataFolder() + QLatin1Char('/') + name);
        QList<QByteArray> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (QByteArray line : file.readAll().split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            lines.append(line);
        }
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    ConsoleHostSession hostSession_;
    std::optional<testsupport::HostdProcess> hostd_;
    QStringList splashes_;
};

TEST_F(ConsoleWithHostd, TheHostsCannedOutputFillsTheResultsBox)
{
    apptest::SetTaskOption(QStringLiteral("SERVERCOMMANDS"), QByteArray(60, ' '));
    app::frmMain* frm = LoadWindow();
    ASSERT_EQ(frm->qctcCommand()->ListCount(), 36);
    const QList<QByteArray> output = DataLines(QStringLiteral("commands/1.txt"));
    ASSERT_FALSE(output.isEmpty());
    ASSERT_EQ(DataLines(QStringLiteral("commands.txt")).value(0), "sj");

    frm->qctcCommand()->SetListIndex(1);
    frm->qctcCommand_ItemSelected(1, true);
    frm->cmdSpecial()->click();
    ASSERT_TRUE(sockettest::PumpUntil(
        [&] { return frm->sbrMain(0)->Panel(1).Text() == QStringLiteral("Command complete."); }, 30000))
        << frm->sbrMain(0)->Panel(1).Text().toStdString();

    // Each output line as wide as the widest, one per line.
    qsizetype width = 1;
    for (const QByteArray& line : output)
        width = qMax(width, line.size());
    QStringList expected;
    for (const QByteArray& line : output)
        expected << QString::fromLatin1(line.leftJustified(width, ' '));
    EXPECT_EQ(frm->rtbResults()->toPlainText(), expected.join('\n') + QLatin1Char('\n'));
    EXPECT_TRUE(frm->rtbResults()->isVisible() || !frm->rtbResults()->isHidden());
    EXPECT_TRUE(frm->cmdSpecial()->Enabled());

    // The host logged the request with its message; a command it does not know fails there.
    ASSERT_TRUE(hostd_->WaitForLog([](const std::vector<QJsonObject>& lines) {
        for (const QJsonObject& line : lines)
            if (line.value("type").toString() == "request" &&
                line.value("fields").toObject().value("cmd").toString() == "10")
                return true;
        return false;
    }));
    QStringList messages;
    for (const QJsonObject& line : hostd_->Log()) {
        const QJsonObject fields = line.value("fields").toObject();
        if (line.value("type").toString() == "request" && fields.value("cmd").toString() == "10") {
            EXPECT_EQ(fields.value("OptionIn").toString(), QStringLiteral("01"));
            EXPECT_EQ(fields.value("status").toString(), QStringLiteral("01"));
            messages << fields.value("Message").toString();
        }
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("sj  ")});

    // A command without a canned output fails at the host.
    const int unknown = frm->qctcCommand()->Find(QStringLiteral("First 2000 lines of Accounts Receiving $STDLIST (RK02)"));
    ASSERT_GE(unknown, 1);
    frm->qctcCommand()->SetListIndex(unknown);
    frm->qctcCommand_ItemSelected(unknown, true);
    frm->cmdSpecial()->click();
    ASSERT_TRUE(sockettest::PumpUntil(
        [&] { return frm->sbrMain(0)->Panel(1).Text() == QStringLiteral("Command failed"); }, 30000));
    EXPECT_TRUE(frm->rtbResults()->toPlainText().isEmpty());
}

}  // namespace

// The server command console of the last tab: the choice of a command, Execute with its
// password check, and the port through which the host link's command replies reach this
// window. The history box's lines are the file commands' (hostfiles::HistoryBox).

#include "app/frmMain.h"

#include "admin/AdminState.h"
#include "admin/frmPassword.h"
#include "app/AppState.h"
#include "app/ConsoleTables.h"
#include "app/Rights.h"
#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/Form.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"
#include "ui/SmallProcs.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QLabel>
#include <QLatin1String>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <memory>

namespace app {

namespace {

const QString kMainConsoleForm = QStringLiteral("TolqafrmMain");

// The command replies' view of the console. Like the window's other ports it outlives its
// window: once the window is gone it does nothing.
class MainConsole : public hostlink::ConsolePort {
public:
    explicit MainConsole(frmMain* window) : window_(window) {}
    void Attach(frmMain* window) { window_ = window; }

    void SetResultsVisible(bool visible) override
    {
        if (window_)
            window_->rtbResults()->setVisible(visible);
    }
    void SetResultsText(const QByteArray& text) override
    {
        if (window_)
            window_->rtbResults()->setPlainText(rt::FromCp1252(text));
    }
    void ClearParameters() override
    {
        if (window_)
            window_->txtParms()->SetText(QString());
    }
    void EnableExecute() override
    {
        if (window_)
            window_->cmdSpecial()->SetEnabled(true);
    }
    void SetMessagePanel(const QString& text) override
    {
        if (window_)
            ui::SetStatusBarMessage(window_->sbrMain(0), text);
    }

private:
    QPointer<frmMain> window_;
};

bool ProtectedTag(const controls::ZRVListBase& list, int item)
{
    return list.ListItemHasTag(item) && list.ListItemTag(item) == QLatin1String("P");
}

}  // namespace

void frmMain::InstallConsolePorts()
{
    // A port already in place keeps serving (a reply may hold it) and turns to this window.
    if (auto* console = dynamic_cast<MainConsole*>(&hostlink::Console()))
        console->Attach(this);
    else
        hostlink::InstallConsole(std::make_unique<MainConsole>(this));
}

void frmMain::cmdSpecial_Click()
{
    // No arguments to trace: what is typed into the prompt never reaches a trace or a log.
    errortrap::TraceFrame frame(kMainConsoleForm, QStringLiteral("Sub cmdSpecial_Click"), QStringLiteral("()"));
    MainWindowGlobals& g = State();
    // Execute acts only while it is enabled, whatever started it.
    if (!cmdSpecial_->Enabled())
        return;
    // A second click while the first waits in the password prompt is dropped.
    if (g.booExecuteBusy)
        return;
    g.booExecuteBusy = true;
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{g.booExecuteBusy};
    QPointer<frmMain> self(this);

    QString text;
    bool protectedEntry = false;
    if (!frame.Do(20, [&] {
            const int index = qctcCommand_->ListIndex();
            if (index < 1)
                return;
            text = qctcCommand_->List(index);
            protectedEntry = ProtectedTag(*qctcCommand_, index);
        }))
        return;
    if (rt::RTrim(text).isEmpty())
        return;

    if (protectedEntry) {
        // After the lock-out a protected entry is refused without asking again.
        if (!g.booProtectedCommandsAllowed)
            return;
        QString stored;
        if (!frame.Do(30, [&] {
                stored = modMain::TaskOption(QStringLiteral("SERVERCOMMANDS"), console::kPasswordStart,
                                             console::kPasswordLength);
            }))
            return;
        const bool noPassword = rt::RTrim(stored).isEmpty();
        if (!noPassword && !console::SamePassword(stored, admin::Admin().gstrEnteredPassword)) {
            if (!frame.Do(31, [&] { (new admin::frmPassword(this))->Show(true); }))
                return;
            if (controls::IsGone(self) || util::Closing())
                return;
            if (console::SamePassword(stored, admin::Admin().gstrEnteredPassword)) {
                g.lngWrongPasswords = 0;
            } else {
                shell::MsgBox(QStringLiteral("You entered an invalid password, try again."), shell::OKOnly,
                              QStringLiteral("Invalid Password"));
                ++g.lngWrongPasswords;
                if (g.lngWrongPasswords > 2) {
                    shell::MsgBox(QStringLiteral("Invalid system password entry limit exceeded.\r\n"
                                                 "Please contact your system administrator."),
                                  shell::OKOnly, QStringLiteral("Invalid System Password Entry Limit Exceeded"));
                    g.booProtectedCommandsAllowed = false;
                    cmdSpecial_->SetEnabled(false);
                }
                return;
            }
        }
    }

    // The link is read afresh at each step: the error window of a failed step lets events
    // run, and the close releases the link.
    auto link = [] { return hostlink::gSocketPVRT; };
    const bool nebu = link() && console::IsNebu(link()->SocketMgr().Server_Type());
    console::Outgoing out;
    if (!frame.Do(40, [&] {
            QString parameters = txtParms_->Text();
            out = console::BuildOutgoing(nebu, text, parameters);
            if (nebu)
                txtParms_->SetText(parameters);
        }))
        return;
    if (!frame.Do(50, [&] {
            cmdSpecial_->SetEnabled(true);
            rtbResults_->clear();
        }))
        return;
    if (!link() || util::Closing())
        return;
    const hostlink::HostRequest request = hostlink::HostRequest::Standard("10", "01", "01").Message(rt::ToCp1252(out.message));
    if (!frame.Do(60, [&] {
            if (hostlink::CSocketPVRT* l = link())
                l->Apply(request);
        }))
        return;
    if (!frame.Do(70, [&] {
            if (hostlink::CSocketPVRT* l = link())
                hostlink::History().Add_History_Line(QStringLiteral("Command Sent: ") +
                                                     rt::FromCp1252(l->SocketMgr().Message()));
        }))
        return;
    if (util::Closing())
        return;
    // Through the link, so that its answer is known as this command's, and one the host
    // never gives ends the wait and is told.
    frame.Do(80, [&] {
        if (hostlink::CSocketPVRT* l = link())
            l->Send(request);
    });
}

void frmMain::qctcCommand_ItemSelected(int ItemIndex, bool UserGenerated)
{
    errortrap::TraceFrame frame(kMainConsoleForm, QStringLiteral("Sub qctcCommand_ItemSelected"), [&] {
        return errortrap::TraceArgs().Value("ItemIndex", ItemIndex).Value("UserGenerated", UserGenerated).Text();
    });
    // A choice made from code changes nothing here.
    if (!UserGenerated)
        return;
    bool protectedEntry = false;
    if (!frame.Do(10, [&] {
            protectedEntry = ProtectedTag(*qctcCommand_, ItemIndex);
            txtParms_->SetEnabled(protectedEntry);
        }))
        return;
    if (!frame.Do(20, [&] { cmdSpecial_->SetEnabled(protectedEntry ? State().booProtectedCommandsAllowed : true); }))
        return;
    if (!frame.Do(30, [&] { lblCmd_->clear(); }))
        return;
    frame.Do(40, [&] { lblCmd_->setText(console::LabelFor(qctcCommand_->List(ItemIndex))); });
}

void frmMain::rtbResults_KeyUp(int KeyCode, int Shift)
{
    errortrap::TraceFrame frame(kMainConsoleForm, QStringLiteral("Sub rtbResults_KeyUp"), [&] {
        return errortrap::TraceArgs().Value("KeyCode", KeyCode).Value("Shift", Shift).Text();
    });
    // Enter runs Execute whatever modifier is held, asking the same question as the button.
    frame.Do(1, [&] {
        if (KeyCode == 13 && CommandAllowed(MainCommand::Execute))
            cmdSpecial_Click();
    });
}

void frmMain::rtbResults_Change()
{
    errortrap::TraceFrame frame(kMainConsoleForm, QStringLiteral("Sub rtbResults_Change"), QStringLiteral("()"));
}

void frmMain::rtbResults_DblClick()
{
    errortrap::TraceFrame frame(kMainConsoleForm, QStringLiteral("Sub rtbResults_DblClick"), QStringLiteral("()"));
    // A test of the error report for support staff, offered only with the diagnostic log on.
    if (!util::Util().booLoggingOn)
        return;
    int answer = shell::ResultNo;
    if (!frame.Do(1, [&] {
            answer = shell::MsgBox(QStringLiteral("Do you want to test a crash?"), shell::YesNo,
                                   QStringLiteral("Test Crash?"));
        }) ||
        answer != shell::ResultYes)
        return;
    QPointer<frmMain> self(this);
    if (!frame.Do(2, [&] { hide(); }))
        return;
    // The error goes through this handler's frame; once the report says go on, the window
    // comes back, unless the close began while the report stood.
    if (!frame.Do(3, [] { rt::Raise(11); }))
        return;
    frame.Do(4, [&] {
        if (!controls::IsGone(self) && !util::Closing())
            show();
    });
}

}  // namespace app

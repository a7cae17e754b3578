// What the program does when it knows the host will not answer a request: the request counts
// as refused, what was shown as done is taken back, nothing follows from it, and the user is
// told once. Requests whose caller waits for them are told by that caller.

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>

namespace hostlink {

namespace {

QString Reason(Unanswered why, int64_t waitMs)
{
    if (why == Unanswered::Overdue)
        return QStringLiteral("the host sent nothing for %1 seconds").arg(waitMs / 1000);
    return QStringLiteral("the host did not answer");
}

}  // namespace

QString CSocketPVRT::FileCommandName(const QByteArray& kind)
{
    if (kind == "0801")
        return QStringLiteral("Route");
    if (kind == "0503")
        return QStringLiteral("Delete");
    if (kind == "0504")
        return QStringLiteral("Make ready");
    if (kind == "0505")
        return QStringLiteral("Mark printed");
    if (kind == "0506")
        return QStringLiteral("Report Title Update");
    return {};
}

void CSocketPVRT::Unanswer(const Ask& ask, Unanswered why, int64_t waitMs)
{
    if (util::Util().gbooClosing)
        return;
    const QString reason = Reason(why, waitMs);
    const QByteArray& kind = ask.kind;
    ReplyStep([&] {
        util::Add_status(2, QStringLiteral("Request ") + QString::number(ask.number) + QStringLiteral(" (") +
                                QString::fromLatin1(kind) + QStringLiteral(") left unanswered: ") + reason);
    });
    // The second of two whose one answer could not be told apart: its silence says nothing
    // of it, and the lists show what the host did.
    if (untold_.erase(ask.number) > 0)
        return;
    // What it showed of the files is left out; a late acceptance puts it on again.
    SettleListed(ask.purpose, false);
    if (ask.purpose.unanswered) {
        ask.purpose.unanswered(why, waitMs);
        return;
    }
    // A transfer's: the running one fails; a stopped one's is let go.
    if (ask.purpose.exchange != 0) {
        if (gate_.Running() && running_.id == ask.purpose.exchange)
            FailTransfer(reason);
        return;
    }
    const HostLinkState& g = HostLink();
    // Before the main window was first shown, the start's requests: the start's road for a
    // host that does not answer.
    const bool starting = !g.gbooMainShown && !MainWindow().Visible();
    if (const QString name = FileCommandName(kind); !name.isEmpty()) {
        // One that never went (number 0) waited for an answer the host did not give.
        Tell(name + (ask.number == 0 ? QStringLiteral(" not sent, the host did not answer the one before it: ")
                                     : QStringLiteral(" not answered by the host: ")) +
             rt::FromCp1252(rt::RTrim(ask.purpose.designator)));
        if (ask.purpose.answered)
            ask.purpose.answered(QByteArray(), false, false);
        return;
    }
    if (kind == "1303" || kind == "1304") {
        Tell(kind == "1303" ? QStringLiteral("The printer profile could not be saved on the host: ") + reason + QLatin1Char('.')
                            : QStringLiteral("The printer profile could not be deleted on the host: ") + reason +
                                  QLatin1Char('.'));
        if (ask.purpose.answered)
            ask.purpose.answered(QByteArray(), false, false);
        return;
    }
    // A later request of the same kind stands in its place: that one is told, or answered.
    if (ask.superseded)
        return;
    if (kind == "04") {
        Reply04Failed(reason);
        ReplyStep([] { Browser().ReportListEnded(); });
    } else if (kind == "03" || kind == "06") {
        if (starting) {
            ReplyStep([] { Startup().HostDidNotAnswer(); });
            return;
        }
        const QString what = kind == "03" ? QStringLiteral("the user list") : QStringLiteral("the job listings");
        if (Browser().ReloadRunning()) {
            // The reload disabled the main window itself; the user list's end or the job
            // listings' would have enabled it again.
            ReplyStep([] { MainWindow().SetEnabled(true); });
            Reply04Failed(reason, what);
            ReplyStep([] { Browser().ReportListEnded(); });
            return;
        }
        // The job tab's choice of a user: its windows come back.
        ReplyStep([] { Feedback().EnableAllForms(true); });
        ReplyStep([] { Feedback().SetSplash(QStringLiteral("Skarnel - Done System files..."), -1); });
        ReplyStep([&] {
            MainWindow().SetStatusMess(QStringLiteral("ERROR retrieving ") + what + QStringLiteral(": ") + reason +
                                           QLatin1Char('.'),
                                       2, 0);
        });
    } else if (kind == "0101" || kind == "0102" || kind == "11" || kind == "12" || kind == "1301") {
        if (starting)
            ReplyStep([] { Startup().HostDidNotAnswer(); });
        else if (ask.purpose.again)
            Tell(QStringLiteral("The printer profiles did not come from the host: ") + reason + QLatin1Char('.'));
    } else if (kind == "1001") {
        ConsolePort& console = Console();
        ReplyStep([&] { console.SetResultsVisible(true); });
        ReplyStep([&] { console.EnableExecute(); });
        ReplyStep([&] { console.SetMessagePanel(QStringLiteral("Command failed")); });
        ReplyStep([] { Feedback().SetBusyPointer(false); });
        Tell(QStringLiteral("The command was not answered: ") + reason + QLatin1Char('.'));
    } else if (kind == "1302") {
        Tell(QStringLiteral("The printer profile's settings did not come: ") + reason + QLatin1Char('.'));
        ReplyStep([&] { PrintDialog().ProfileValuesMissing(reason); });
    } else if (kind == "07" && !ask.purpose.mark && !ask.purpose.userCheck) {
        ReplyStep([&] { util::Add_status(1, QStringLiteral("A check for new files was not answered: ") + reason); });
    }
}

}  // namespace hostlink

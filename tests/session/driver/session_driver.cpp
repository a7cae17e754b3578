// Runs the start routine's session steps against the settings server named by
// ZRVRQM_SOCKET, then waits for the session to close the program. Message boxes are
// answered OK and reported on standard output ("BOX <icon>|<title>|<prompt>"), as is the
// shutdown ("CLOSEDOWN") and each step ("STEP <name>").
//
//   session_driver SID=<id>

#include "platform/kernel/Kernel.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "session/modTVNLogging.h"
#include "session/modZRVEXERequired.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

namespace {

void Say(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void DriverCloseDown()
{
    util::UtilState& u = util::Util();
    if (u.gbooClosing)
        return;
    u.gbooClosing = true;
    Say(QStringLiteral("CLOSEDOWN"));
    if (session::ZRVClass* z = session::Zrv())
        z->ZRVCloseTVN();
    session::ReleaseZRVClass();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    kernel::CommandLineParms().Parse(args);
    shell::SetMsgBoxHandler([](const shell::MsgBoxCall& call) {
        Say(QStringLiteral("BOX %1|%2|%3").arg(call.icon).arg(call.title, call.prompt));
        return static_cast<int>(shell::ResultOK);
    });
    session::SetCloseDown(&DriverCloseDown);

    session::InstallZRVClass(std::make_unique<session::ZRVClass>());
    session::ZRVClass* z = session::Zrv();
    if (!z || !z->ZRVTVNSession()) {
        Say(QStringLiteral("STEP no session"));
        return 3;
    }
    z->ZRVOpenTVN();
    Say(QStringLiteral("STEP registered"));
    if (util::Util().gbooClosing)
        return 0;
    QString year = QStringLiteral("  ");
    session::SecurityRequestForModule(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"), year);
    Say(QStringLiteral("STEP rights ") + year);
    session::SendStartupRecords();
    Say(QStringLiteral("STEP records"));
    if (util::Util().gbooClosing)
        return 0;
    return app.exec();
}

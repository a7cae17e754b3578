// Reply 01: the session handshake. Ready → identification; accepted → framing secrets to
// the socket component; open → the start-up chain begins with the routable printers.

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Cp1252.h"
#include "platform/shell/MsgBox.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>

namespace hostlink {

using sockets::Field;

void CSocketPVRT::Reply01(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    // Compared as numbers here: "1" and "01" are the same.
    const qint64 option = NumericValue(MH.OptionIn);
    const qint64 status = NumericValue(MH.status);
    HostLinkState& g = HostLink();
    if (option == 1 && status == 0) {
        ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Receive ready from server..."), 25); });
        ReplyStep([&] { util::Add_status(0, QStringLiteral("Ready Received from Server")); });
        ReplyStep([&] { g.gstrServerVersion = QString::number(NumericValue(strInfo.left(4))); });
        ReplyStep([&] { g.gstrServerInfo = rt::FromCp1252(strInfo.mid(4, 47)); });
        ReplyStep([&] { g.gbooServerReady = true; });
        ReplyStep([&] {
            HostRequest request = HostRequest::Standard("01", "01", "00");
            session::SessionServices* z = session::gZRVClass;
            const QByteArray sessionId = z ? rt::ToCp1252(z->strSessionID()) : QByteArray();
            // An id the settings server, gone meanwhile, could not give is told as that loss;
            // sent empty, the host would refuse it and the user be told the wrong reason.
            if (z && sessionId.trimmed().isEmpty() && !z->LinkStillThere())
                return;
            request.Message(sessionId);
            // The record reads the system, module and task back from the component.
            Apply(request);
            request.Message(BuildRequestHeader(mSockets->Message(), z, *mSockets, "TOLQA", session::ExeName()));
            Send(request);
        });
        return;
    }
    // The answer to an identification or an opening given up (the start has gone its own road)
    // is let go.
    if (!StillWanted(MH))
        return;
    if (option == 1 && status == 1) {
        ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Send sentinels..."), 32); });
        ReplyStep([&] { util::Add_status(0, rt::FromCp1252(strInfo)); });
        // A secret read empty may be one the settings server, gone meanwhile, could not give.
        bool someEmpty = false;
        const auto read = [&](QString value) {
            someEmpty = someEmpty || value.isEmpty();
            return rt::ToCp1252(value);
        };
        ReplyStep([&] {
            session::SessionServices* z = session::gZRVClass;
            mSockets->Set_Key_Strings(z ? read(z->strKeyString1()) : QByteArray(),
                                      z ? read(z->strKeyString2()) : QByteArray());
        });
        ReplyStep([&] {
            session::SessionServices* z = session::gZRVClass;
            mSockets->Set_Sentinels(QString::number(handle_), z ? read(z->strBeginSentinel()) : QByteArray(),
                                    z ? read(z->strEndSentinel()) : QByteArray());
        });
        ReplyStep([&] {
            session::SessionServices* z = session::gZRVClass;
            if (someEmpty && z && !z->LinkStillThere())
                return;
            Send(HostRequest::Standard("01", "02", "00").Message(" "));
        });
        return;
    }
    if (option == 1 && (status == 2 || status == 3)) {
        ReplyStep([&] { util::Add_status(0, rt::FromCp1252(strInfo)); });
        // The program never vanishes without a word: the host's reason is told in one box
        // before the close. Inside the handler, so that the link's loss that follows the
        // refusal waits behind it and is not told as well.
        ReplyStep([&] {
            if (util::Closing())
                return;
            const QString why = rt::FromCp1252(strInfo).trimmed();
            shell::MsgBox(QStringLiteral("The host refused the session") +
                              (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')) +
                              QStringLiteral("; the '") + rt::App().Title + QStringLiteral("' program will now close!"),
                          shell::Critical | shell::OKOnly, QStringLiteral("TOlqa - Connection to Server Error"));
        });
        ReplyStep([] { session::CallCloseDown(); });
        return;
    }
    if (option == 2) {
        ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Get routable printers..."), 38); });
        ReplyStep([&] {
            session::SessionServices* z = session::gZRVClass;
            const QByteArray user = z ? rt::ToCp1252(z->strUserName()) : QByteArray();
            Send(HostRequest::Standard("11", "00", "00")
                     .Message(user.leftJustified(30, ' ', true) + rt::ToCp1252(g.gstrPrinterRequestOption).left(1)));
        });
    }
}

}  // namespace hostlink

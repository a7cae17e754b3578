// Replies 11 (routable printers), 12 (format files) and 13 (printer profiles): lists loaded
// once in the start-up chain, each end asking for the next list.

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "session/SessionSeam.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace hostlink {

using sockets::Field;

namespace {

QByteArray UserName30()
{
    session::SessionServices* z = session::gZRVClass;
    return (z ? rt::ToCp1252(z->strUserName()) : QByteArray()).leftJustified(30, ' ', true);
}

// The records a data reply carries: its count, but never past the end of its text.
qint64 RecordsIn(const sockets::udtMessageHeader& MH, const QByteArray& strInfo, qint64 width)
{
    const qint64 count = NumericValue(MH.RecordCount);
    if (width <= 0 || strInfo.isEmpty())
        return 0;
    return qMin(count, (strInfo.size() - 1) / width + 1);
}

}  // namespace

void CSocketPVRT::Reply11(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    if (!StillWanted(MH))
        return;
    HostLinkState& g = HostLink();
    if (MH.status == "01") {
        ReplyStep([&] { g.gRoutablePrinters.assign(1, nullptr); });
    } else if (MH.status == "02") {
        const qint64 width = NumericValue(MH.RecordWidth);
        const qint64 count = RecordsIn(MH, strInfo, width);
        for (lngRecordNo = 1; lngRecordNo <= count; ++lngRecordNo) {
            PumpForRecord();
            const QByteArray record = RecordSlice(strInfo, width, lngRecordNo);
            if (record.isEmpty())
                continue;
            ReplyStep([&] {
                auto item = ItemFromString(QStringLiteral("SYSCTL.D_PRINTER"), record, mSockets->Server_Type());
                auto* object = std::get_if<std::shared_ptr<RecordObject>>(&item);
                // A record that is no printer is reported, and no empty element is kept.
                if (!object || !*object)
                    throw rt::RuntimeError(13, QStringLiteral("Process_Command"),
                                           QStringLiteral("Printer record ") + QString::number(lngRecordNo) +
                                               QStringLiteral(" of the reply is not a printer record"));
                g.gRoutablePrinters.push_back(std::move(*object));
            });
        }
    } else if (MH.status == "03") {
        ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Request format files..."), 38); });
        ReplyStep([&] { Send(HostRequest::Standard("12", "00", "00").Message(" ")); });
    }
}

void CSocketPVRT::Reply12(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    if (!StillWanted(MH))
        return;
    HostLinkState& g = HostLink();
    if (MH.status == "01") {
        ReplyStep([&] {
            g.gFormatFileDescs.assign(1, QByteArray());
            g.gFormatFileNames.assign(1, QByteArray());
        });
    } else if (MH.status == "02") {
        const qint64 width = NumericValue(MH.RecordWidth);
        const qint64 count = RecordsIn(MH, strInfo, width);
        for (lngRecordNo = 1; lngRecordNo <= count; ++lngRecordNo) {
            PumpForRecord();
            if (RecordSlice(strInfo, width, lngRecordNo).isEmpty())
                continue;
            // The width only places the record; its two texts are 30 characters each.
            const qint64 start = width * (lngRecordNo - 1);
            ReplyStep([&] {
                g.gFormatFileDescs.push_back(strInfo.mid(start, 30));
                g.gFormatFileNames.push_back(strInfo.mid(start + 30, 30));
            });
        }
    } else if (MH.status == "03") {
        ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Request profile files..."), 38); });
        ReplyStep([&] { Send(HostRequest::Standard("13", "01", "00").Message(UserName30())); });
    }
}

void CSocketPVRT::Reply13(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    HostLinkState& g = HostLink();
    const qint64 width = NumericValue(MH.RecordWidth);
    if (MH.OptionIn == "01") {
        if (!StillWanted(MH))
            return;
        // Looked up at each use: the records let events run, and the print dialog's port
        // (which holds the names) may be put in place anew meanwhile.
        auto names = []() -> std::vector<QByteArray>& { return PrintDialog().gProfileNames(); };
        if (MH.status == "01") {
            ReplyStep([&] { names().assign(1, QByteArray()); });
        } else if (MH.status == "02") {
            const qint64 count = RecordsIn(MH, strInfo, width);
            for (lngRecordNo = 1; lngRecordNo <= count; ++lngRecordNo) {
                PumpForRecord();
                // Only a slice past the text's end is empty; a record of blanks is kept.
                if (RecordSlice(strInfo, width, lngRecordNo).isEmpty())
                    continue;
                const qint64 start = width * (lngRecordNo - 1);
                ReplyStep([&] { names().push_back(strInfo.mid(start, 32)); });
            }
        } else if (MH.status == "03") {
            ReplyStep([&] {
                // Upper-cased, by character codes; equal texts never change places. Element 0
                // stays empty: the exchange uses its own space.
                std::vector<QByteArray>& list = names();
                const size_t last = list.size() - 1;
                for (size_t i = 1; i + 1 <= last; ++i)
                    for (size_t j = i + 1; j <= last; ++j)
                        if (rt::StrComp(rt::UCase(list[i]), rt::UCase(list[j])) > 0)
                            std::swap(list[i], list[j]);
            });
            // A list asked again is the print dialog's alone: the start is long over.
            const bool again = current_ && current_->ask.purpose.again;
            ReplyStep([&] { PrintDialog().ProfilesListed(again); });
            if (again)
                return;
            ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Request user list..."), 38); });
            // The windows stay as they are once the shutdown has begun.
            if (util::Util().gbooClosing)
                return;
            ReplyStep([&] { Feedback().EnableAllForms(false); });
            ReplyStep([&] {
                session::SessionServices* z = session::gZRVClass;
                HostRequest request = HostRequest::Standard("03", "00", "00");
                request.Message(" ").Set(Field::ParamG, z ? rt::ToCp1252(z->strServerUserName()).right(8) : QByteArray());
                if (NumericValue(rt::ToCp1252(g.gstrLoadUsers)) == 0 && !g.gbooLoadUsersNow)
                    request.Set(Field::ParamA, "32");
                Send(request);
            });
        } else if (current_ && current_->ask.purpose.again) {
            // The dialog keeps the list it shows.
            Tell(QStringLiteral("The printer profiles did not come from the host: the host could not send them."));
        }
    } else if (MH.OptionIn == "02") {
        // The values of a fetch asked before the newest one are not the profile chosen now:
        // they are let go. The newest one's come also after its wait ended: the dialog takes
        // them while the profile is still the one chosen and untouched.
        if (!current_ || !current_->newest)
            return;
        if (MH.status == "01") {
            ReplyStep([&] { PrintDialog().SetProfileValue("DEFAULT", "DEFAULT"); });
        } else if (MH.status == "02") {
            const qint64 count = RecordsIn(MH, strInfo, width);
            for (lngRecordNo = 1; lngRecordNo <= count; ++lngRecordNo) {
                if (RecordSlice(strInfo, width, lngRecordNo).isEmpty())
                    continue;
                const qint64 start = width * (lngRecordNo - 1);
                ReplyStep([&] { PrintDialog().SetProfileValue(strInfo.mid(start + 60, 30), strInfo.mid(start + 90, 60)); });
                PumpForRecord();
            }
        } else if (MH.status == "03") {
            ReplyStep([&] { PrintDialog().ProfileValuesCame(Late()); });
        } else if (!Late()) {
            // Any other end (the host's failure): the values did not come, told at once as when
            // the host sends nothing; a late one adds nothing.
            const QString reason = QStringLiteral("the host could not send them");
            Tell(QStringLiteral("The printer profile's settings did not come: ") + reason + QLatin1Char('.'));
            ReplyStep([&] { PrintDialog().ProfileValuesMissing(reason); });
        }
    } else if (MH.OptionIn == "03" || MH.OptionIn == "04") {
        // A save or delete the host could not carry out (status 04) is told, and its sender
        // takes back what it showed as done; other answers stand as done.
        const bool accepted = MH.status != "04";
        const bool save = MH.OptionIn == "03";
        const AnswerHandler handler = current_ ? current_->ask.purpose.answered : AnswerHandler();
        const bool late = Late();
        auto act = [this, accepted, save, handler, late, status = MH.status] {
            if (late) {
                // Told as not done when its wait ended: a late refusal adds nothing; a late
                // acceptance is done after all, told once, and its sender shows it done again.
                if (!accepted)
                    return;
                Tell(save ? QStringLiteral("The printer profile was saved on the host after all: the host answered late.")
                          : QStringLiteral("The printer profile was deleted on the host after all: the host answered late."));
                if (handler)
                    RunAfterReply([handler, status] { handler(status, true, true); });
                return;
            }
            if (!accepted) {
                const QString message = save ? QStringLiteral("The printer profile could not be saved on the host.")
                                             : QStringLiteral("The printer profile could not be deleted on the host.");
                ReplyStep([&] { MainWindow().SetStatusMess(message, 2, 5); });
                ReplyStep([&] { History().Add_History_Line(message); });
            }
            if (handler)
                RunAfterReply([handler, status, accepted] { handler(status, accepted, false); });
        };
        if (!Defer(act))
            act();
    }
}

}  // namespace hostlink

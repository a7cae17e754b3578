// The report-file index request: its user list (8-character slots, remembered in the
// registry) and its look-back start date.

#include "app/Rights.h"
#include "app/modMain.h"

#include "errortrap/TraceFrame.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/socket/SocketMgr.h"
#include "session/SessionSeam.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

namespace modMain {

namespace {

const QString kUserFileRequestFile = QStringLiteral("modMain");
constexpr int kSlot = 8;
// At eight bytes a slot, the longest list is 8000 bytes.
constexpr int kMostSlots = 1000;

// Pads but never cuts: Digits(3, 2) gives "03", while a number wider than the field keeps all its
// digits.
QByteArray Digits(int value, int width) { return QByteArray::number(value).rightJustified(width, '0'); }

// Exactly eight bytes: "BOB" gets five blanks, and a longer name loses what follows its eighth
// byte.
QByteArray Slot(const QByteArray& name) { return name.left(kSlot).leftJustified(kSlot, ' '); }

QString UserName()
{
    session::SessionServices* z = session::gZRVClass;
    return z ? z->strUserName() : QString();
}

// The list padded with blanks to whole slots.
QByteArray WholeSlots(QByteArray list)
{
    // 11 bytes become (11 / 8 + 1) * 8 = 16. An empty list has no remainder and stays empty.
    if (list.size() % kSlot != 0)
        list = list.leftJustified((list.size() / kSlot + 1) * kSlot, ' ');
    return list;
}

}  // namespace

// The user name leads the key, so each user has a list of their own in the registry.
QString UserListRegistryKey(const QString& userName) { return userName + QStringLiteral("ReturnUserList"); }

// Returns the stored list in whole slots, with the own user's slot added at the end unless one is
// there already. An empty stored list gives just the own slot. The comparison ignores the padding
// but not upper and lower case.
QByteArray LoadedUsersAtStart(const QByteArray& stored, const QByteArray& ownServerUser)
{
    QByteArray list = WholeSlots(stored);
    const QByteArray own = Slot(ownServerUser);
    // A slot that names the own user, not a name that merely contains it ("BOB", "BOBBY").
    for (qsizetype at = 0; at < list.size(); at += kSlot)
        if (rt::Trim(list.mid(at, kSlot)) == rt::Trim(own))
            return list;
    return list + own;
}

// Leaves the start date in the host-link state as year, month and day text. With neither setting
// on, the fields stay blank at their full widths; with both on, the day-back block runs last and
// its date stands.
void SetLookBackDate()
{
    hostlink::HostLinkState& g = hostlink::HostLink();
    const QDate today = rt::WallNow().date();
    int year = today.year();
    int month = today.month();
    g.gstrLookBackYear = QByteArray(4, ' ');
    g.gstrLookBackMonth = QByteArray(2, ' ');
    g.gstrLookBackDay = QByteArray(2, ' ');
    if (g.glngMaxMonths > 0) {
        // Going back 4 months from 15 March 2024 passes February, January, December 2023 and
        // November, and gives 2023, 11, 15.
        for (int32_t k = 0; k < g.glngMaxMonths; ++k) {
            if (--month < 1) {
                month = 12;
                --year;
            }
        }
        // The day stays as it is: the host copes with 31 February.
        g.gstrLookBackYear = Digits(year, 4);
        g.gstrLookBackMonth = Digits(month, 2);
        g.gstrLookBackDay = Digits(today.day(), 2);
    }
    if (g.gbooSearchOneDayBack) {
        // Starts again from today, since the month loop may have moved year and month.
        year = today.year();
        month = today.month();
        int day = today.day() - 1;
        // Day 0 means the last day of the month before: 1 January 2024 becomes month 12 of 2023,
        // and kDays[11] gives day 31.
        if (day == 0) {
            if (--month == 0) {
                month = 12;
                --year;
            }
            static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            day = kDays[month - 1];
        }
        g.gstrLookBackYear = Digits(year, 4);
        g.gstrLookBackMonth = Digits(month, 2);
        g.gstrLookBackDay = Digits(day, 2);
    }
}

// Builds the list in order of preference: the names selected in the user store's list, else the
// remembered slots this user may see, else the user's own name. More than one slot is then sorted,
// and a changed list is saved.
QByteArray ReturnUserList()
{
    errortrap::TraceFrame frame(kUserFileRequestFile, QStringLiteral("Function ReturnUserList"), QStringLiteral("()"));
    hostlink::HostLinkState& g = hostlink::HostLink();
    QByteArray s;
    frame.Do(100, [&] {
        hostlink::ListPort& servers = hostlink::UserStore().lstServerUser();
        // The port's rows count from 1, so the last one is ListCount() itself.
        for (int k = 1; k <= servers.ListCount(); ++k)
            if (servers.Selected(k))
                s += Slot(rt::ToCp1252(servers.List(k)));
    });
    frame.Do(110, [&] {
        if (!rt::RTrim(s).isEmpty())
            return;
        // The stored list comes from outside: only the slots the user may see are asked for.
        QByteArray kept;
        // A list with fewer than two characters left after its trailing blanks are cut counts as
        // no list, both here and for the slots kept.
        if (rt::RTrim(g.gstrUserList).size() >= 2) {
            const QByteArray stored = WholeSlots(g.gstrUserList);
            for (qsizetype at = 0; at < stored.size(); at += kSlot) {
                const QByteArray slot = stored.mid(at, kSlot);
                if (!rt::Trim(slot).isEmpty() && CanSeeServerUser(slot))
                    kept += slot;
            }
        }
        s = rt::RTrim(kept).size() >= 2 ? kept : rt::ToCp1252(UserName());
    });
    if (!frame.Do(120, [&] {
            // A single slot needs no sorting; this also lets through the own user name, which is
            // not padded when it stands in for a list.
            if (s.size() <= kSlot)
                return;
            std::vector<QByteArray> pieces;
            for (qsizetype at = 0; at < s.size(); at += kSlot)
                pieces.push_back(s.mid(at, kSlot));
            // 1000 slots pass and 1001 throw. The throw comes before s is cleared, and a failed
            // step returns s unsorted and skips the save below.
            if (pieces.size() > size_t(kMostSlots))
                throw rt::RuntimeError(9, kUserFileRequestFile, QStringLiteral("More than 1000 users in the user list"));
            // After pass i the smallest remaining name, ignoring case, stands at position i. Equal
            // names are not swapped and duplicates stay. The limit above bounds the work to
            // 499,500 comparisons.
            for (size_t i = 0; i + 1 < pieces.size(); ++i)
                for (size_t j = i + 1; j < pieces.size(); ++j)
                    if (rt::LCase(pieces[i]) > rt::LCase(pieces[j]))
                        std::swap(pieces[i], pieces[j]);
            s.clear();
            for (const QByteArray& piece : pieces)
                s += piece;
        }))
        return s;
    frame.Do(130, [&] {
        // The registry is written only when the list differs from the one in memory, which is then
        // replaced, so an unchanged selection costs no write.
        if (s != g.gstrUserList)
            registry::SaveSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"), UserListRegistryKey(UserName()),
                                  rt::FromCp1252(s));
        g.gstrUserList = s;
    });
    return s;
}

void SetUser()
{
    errortrap::TraceFrame frame(kUserFileRequestFile, QStringLiteral("Sub SetUser"), QStringLiteral("()"));
    frame.Do(100, [] { hostlink::Feedback().EnableAllForms(false); });
    frame.Do(110, [] { hostlink::Feedback().SetSplash(QStringLiteral("Skarnel - Request users files..."), 38); });
    frame.Do(120, [] {
        hostlink::CSocketPVRT* link = hostlink::gSocketPVRT;
        if (!link)
            return;
        using sockets::Field;
        hostlink::HostLinkState& g = hostlink::HostLink();
        hostlink::HostRequest request = hostlink::HostRequest::Standard("04", "00", "00");
        // Must run before the parameters are filled, since they copy the three fields it sets.
        SetLookBackDate();
        // The date is not in order: the year goes into ParamD, the month into ParamB and the day
        // into ParamC. The user list travels as the message.
        request.Set(Field::ParamD, g.gstrLookBackYear)
            .Set(Field::ParamB, g.gstrLookBackMonth)
            .Set(Field::ParamC, g.gstrLookBackDay)
            .Message(ReturnUserList());
        // The list may have asked for the rights, and the program may be closing since.
        if (hostlink::gSocketPVRT == link)
            link->Send(request);
    });
}

}  // namespace modMain

// Reply 03: the host users. The end reply rebuilds the program-wide user store and the job
// tab's user drop-list from them, filtered by the user's rights, restores the earlier
// choices and starts the job-listing exchange.

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"

#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "util/FileUtils.h"
#include "util/MStringSortRoutines.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace hostlink {

using sockets::Field;

namespace {

// A user-security entry that lists host users: its first six characters are "tvnknu"
// (case ignored) and its program name is longer than six characters.
bool IsUserListEntry(const QByteArray& entry)
{
    return rt::RTrim(rt::LCase(entry.left(6))) == "tvnknu" && rt::RTrim(entry.left(8)).size() > 6;
}

// The six host users of such an entry, each trimmed (empty slots included).
std::vector<QByteArray> EntrySlots(const QByteArray& entry)
{
    const QByteArray padded = entry + QByteArray(60, ' ');
    std::vector<QByteArray> users;
    for (int start : {9, 18, 27, 36, 45, 54})
        users.push_back(rt::Trim(rt::Mid(padded, start, 8)));
    return users;
}

QString Text(const QByteArray& bytes) { return rt::FromCp1252(bytes); }

}  // namespace

void CSocketPVRT::Reply03(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    if (!StillWanted(MH))
        return;
    if (MH.status == "01") {
        ReplyStep([&] { booUsersStarted = false; });
        ReplyStep([&] { lngServerUserCount = 0; });
        ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Process users..."), 39); });
    } else if (MH.status == "02") {
        ReplyStep([&] {
            if (!booUsersStarted) {
                lngServerUserCount = NumericValue(rt::Mid(strInfo, 13, 4));
                strServerUsers = strInfo.mid(16);
            } else {
                strServerUsers += strInfo;
            }
        });
        ReplyStep([&] { booUsersStarted = true; });
    } else if (MH.status == "03") {
        Reply03End();
    }
}

void CSocketPVRT::Reply03End()
{
    HostLinkState& g = HostLink();
    // Looked up at each use: the user-selection window opened during one of the turns below
    // puts a store of its own in place, and the one held before is gone.
    auto store = []() -> UserStorePort& { return UserStore(); };
    auto servers = []() -> ListPort& { return UserStore().lstServerUser(); };
    auto dropList = []() -> ListPort& { return MainWindow().ZRVDLUsers(); };
    StartupPort& startup = Startup();
    const QByteArray own = OwnServerUser();
    const bool loadOwnOnly = NumericValue(rt::ToCp1252(g.gstrLoadUsers)) == 0;

    // 1
    ReplyStep([&] { Feedback().EnableAllForms(true); });
    // 2: the lists hold at least the signed-on user.
    ReplyStep([&] {
        if (lngServerUserCount == 0) {
            lngServerUserCount = 1;
            strServerUsers = own;
        }
    });
    // Names beyond what arrived are empty; a blank name is never listed or asked for.
    std::vector<QByteArray> names;
    bool blankReported = false;
    ReplyStep([&] {
        const qint64 received = (strServerUsers.size() + 7) / 8;
        for (qint64 i = 1; i <= lngServerUserCount; ++i) {
            const QByteArray name = i <= received ? strServerUsers.mid(8 * (i - 1), 8) : QByteArray();
            if (rt::Trim(name).isEmpty()) {
                if (!blankReported)
                    util::Add_status(1, QStringLiteral("Process_Command: the user list holds blank names (") +
                                            QString::number(lngServerUserCount) + QStringLiteral(" announced, ") +
                                            QString::number(received) + QStringLiteral(" received); skipped"));
                blankReported = true;
                continue;
            }
            names.push_back(name);
        }
    });
    // 3: the choices to keep.
    QStringList remembered;
    ReplyStep([&] {
        for (int k = 1; k <= servers().ListCount(); ++k)
            if (servers().Selected(k))
                remembered.append(servers().List(k));
    });
    if (servers().ListCount() == 0 && !rt::Trim(g.gstrUserList).isEmpty()) {
        try {
            const qint64 pieces = rt::CLng(double(g.gstrUserList.size()) / 8.0);
            for (qint64 k = 1; k <= pieces; ++k)
                remembered.append(Text(rt::Mid(g.gstrUserList, 8 * k - 7, 8)));
        } catch (const rt::RuntimeError&) {
            // Ignored, without a status line.
        }
    }
    // 4
    ReplyStep([&] { servers().Clear(); });
    ReplyStep([&] { store().lstTVNUser().Clear(); });
    ReplyStep([&] { store().lstTVNUserDesc().Clear(); });
    // 5
    QString rememberedDrop;
    ReplyStep([&] {
        if (dropList().ListIndex() > 0)
            rememberedDrop = dropList().List(dropList().ListIndex());
    });
    ReplyStep([&] { dropList().Clear(); });
    ReplyStep([&] { dropList().AddItem(QStringLiteral("  ")); });
    // 6
    bool anySelected = false;
    auto addServerUser = [&](const QByteArray& name) {
        const int item = servers().AddItem(Text(name));
        store().AddTVNUser(name);
        if (remembered.contains(Text(name))) {
            servers().SetSelected(item, true);
            anySelected = true;
        }
    };
    for (const QByteArray& name : names)
        ReplyStep([&] {
            if (startup.CanSeeServerUser(name))
                addServerUser(name);
        });
    // 7
    ReplyStep([] { rt::DoEvents(); });
    if (util::Util().gbooClosing)
        return;
    // 8: host users named by the user's own entries.
    if (loadOwnOnly) {
        ReplyStep([&] { startup.CanSeeServerUser("XXX"); });
        for (size_t e = 1; e < g.gServerUserAccessEntries.size(); ++e) {
            if (!IsUserListEntry(g.gServerUserAccessEntries[e]))
                continue;
            for (const QByteArray& slot : EntrySlots(g.gServerUserAccessEntries[e]))
                ReplyStep([&] {
                    if (slot.isEmpty())
                        return;
                    for (int k = 1; k <= servers().ListCount(); ++k)
                        if (rt::RTrim(servers().List(k)) == Text(slot))
                            return;
                    addServerUser(slot);
                });
        }
    }
    // 9
    ReplyStep([&] { servers().SetListIndex(-1); });
    ReplyStep([&] {
        if (anySelected)
            return;
        for (int k = 1; k <= servers().ListCount(); ++k)
            if (util::StringsAreEqual(servers().List(k), Text(own), true)) {
                servers().SetSelected(k, true);
                servers().SetListIndex(k);
                return;
            }
    });
    // 10
    ReplyStep([&] { store().ResetTVNListSelection(); });
    // 11
    ReplyStep([&] {
        if (startup.CanSeeServerUser(own))
            dropList().AddItem(Text(own));
    });
    // 12
    if (g.gstrSpoolListOption == QStringLiteral("A"))
        for (const QByteArray& name : names)
            ReplyStep([&] {
                if (rt::RTrim(name) != rt::RTrim(own) && startup.CanSeeServerUser(name))
                    dropList().AddItem(Text(name));
            });
    // 13
    if (loadOwnOnly) {
        ReplyStep([&] { startup.CanSeeServerUser("XXX"); });
        for (size_t e = 1; e < g.gServerUserAccessEntries.size(); ++e) {
            if (!IsUserListEntry(g.gServerUserAccessEntries[e]))
                continue;
            for (const QByteArray& slot : EntrySlots(g.gServerUserAccessEntries[e]))
                ReplyStep([&] {
                    for (int k = 1; k <= dropList().ListCount(); ++k)
                        if (rt::RTrim(dropList().List(k)) == Text(slot))
                            return;
                    dropList().AddItem(Text(slot));
                });
        }
    }
    // 14
    ReplyStep([&] { util::ZRVListAndTagSort(dropList(), false, false); });
    // 15
    ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Done receiving users..."), 40); });
    // No job listings are chosen or asked for once the shutdown has begun.
    if (util::Util().gbooClosing)
        return;
    // 16: the selection runs the browser's handler before this branch ends.
    bool chosen = false;
    ReplyStep([&] {
        int pick = -1;
        for (int k = 1; k <= dropList().ListCount() && pick < 0; ++k) {
            const QString entry = dropList().List(k);
            if (!rt::Trim(rememberedDrop).isEmpty()) {
                if (rt::Trim(entry) == rt::Trim(rememberedDrop))
                    pick = k;
            } else if (g.gstrLoadFiles == QStringLiteral("1") && g.gstrSpoolListOption != QStringLiteral("U")) {
                if (rt::RTrim(entry) == rt::RTrim(Text(own)))
                    pick = k;
            } else {
                pick = 1;
            }
        }
        if (pick > 0) {
            chosen = true;
            dropList().SetListIndex(pick);
        }
    });
    // 17: nothing chosen: the job listings of the own user (or of the choice) are asked here.
    if (chosen)
        return;
    ReplyStep([&] { Feedback().EnableAllForms(false); });
    ReplyStep([&] { startup.SetLookBackDate(); });
    ReplyStep([&] {
        HostRequest request = HostRequest::Standard("06", "00", "00");
        request.Set(Field::ParamD, g.gstrLookBackYear)
            .Set(Field::ParamB, g.gstrLookBackMonth)
            .Set(Field::ParamC, g.gstrLookBackDay);
        const QByteArray message = dropList().ListIndex() >= 1 ? rt::ToCp1252(dropList().List(dropList().ListIndex())) : own;
        request.Message(message);
        if (rt::RTrim(message).isEmpty() || !MainWindow().TabEnabledAndVisible(1))
            request.Set(Field::ParamA, "32");
        else
            g.gbooJobListingsLoaded = true;
        Send(request);
    });
}

}  // namespace hostlink

// The user-selection window's lists as the program's user store, offscreen: a users reply of
// 2,000 host users handled by the link's reply dispatcher, with 10,000 suite users (five per
// host user) behind them; then Select All, and single clicks on a server user, a suite user
// and a description.
// Reply: the end reply's rebuild of the three lists with their selection; best of 5. Goal:
// under 1,000 ms.
// Select All: every server user and its suite users selected; best of 5. Goal: under 300 ms.
// Clicks: each a person's click on the list (the window shown); best of 10. Goal: under 50 ms.
// Times are the thread's processor time (the wall time beside it); prints SLOW beside a
// figure that misses its goal, and exits 1 then. Trapping is on as shipped; each figure has
// the same with trapping off beside it, the two taking turns.

#include "BenchTiming.h"
#include "Trapping.h"
#include "admin/ChangeUserStore.h"
#include "admin/frmChangeUser.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/PlainListBox.h"
#include "platform/socket/SocketMgr.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QPoint>
#include <QTest>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace bench;

constexpr int kHostUsers = 2000;
constexpr int kSuiteUsersEach = 5;

QByteArray HostUser(int k) { return (QByteArray(k % 2 ? "U" : "u") + QByteArray::number(k)).leftJustified(8, ' '); }

// Every host user may be seen.
class AllUsers : public hostlink::StartupPort {
public:
    bool CanSeeServerUser(const QByteArray&) override { return true; }
};

std::vector<QByteArray> gUsers{QByteArray()}, gServers{QByteArray()}, gDescs{QByteArray()};

void UsersReply(hostlink::CSocketPVRT& link)
{
    sockets::udtMessageHeader mh;
    mh.cmd = "03";
    mh.status = "01";
    link.Process_Command(mh, QByteArray());
    QByteArray body = QByteArray(12, ' ') + QByteArray::number(kHostUsers).rightJustified(4, '0');
    for (int k = 1; k <= kHostUsers; ++k)
        body += HostUser(k);
    mh.status = "02";
    link.Process_Command(mh, body);
    mh.status = "03";
    link.Process_Command(mh, QByteArray());
}

void ClickOn(controls::PlainListBox* box, int index)
{
    box->scrollToItem(box->item(index));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(index)).center());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    util::Util().intStatusDisplayLevel = -1;
    util::Util().intStatusLogLevel = -1;
    for (int k = 1; k <= kHostUsers; ++k)
        for (int s = 0; s < kSuiteUsersEach; ++s) {
            const QByteArray id = "T" + QByteArray::number(k * kSuiteUsersEach + s);
            gUsers.push_back(id);
            gServers.push_back(HostUser(k).trimmed());
            gDescs.push_back("Suite user " + QByteArray::number(7919 * (k * kSuiteUsersEach + s) % 100003));
        }
    admin::ChangeUserHooks().TVNRecords = [] { return admin::ChangeUserLinks::Records{&gUsers, &gServers, &gDescs}; };
    hostlink::InstallStartup(std::make_unique<AllUsers>());
    admin::frmChangeUser& w = admin::LoadChangeUserStore();
    hostlink::CSocketPVRT link;
    bool slow = false;

    std::printf("user selection, offscreen, %d host users with %d suite users each\n", kHostUsers, kSuiteUsersEach);
    const BothWays replyBoth = BestTimingBothWays(5, [] {}, [&] { UsersReply(link); });
    const Timing& reply = replyBoth.shipped;
    const bool slowReply = reply.cpu >= 1000.0;
    std::printf("  users reply: %.1f ms (wall %.1f, best of 5), %d / %d / %d entries, goal under 1,000 ms%s%s\n",
                reply.cpu, reply.wall, w.lstServerUser()->ListCount(), w.lstTVNUser()->ListCount(),
                w.lstTVNUserDesc()->ListCount(), Mark(slowReply), OffNote(reply.cpu, replyBoth.off.cpu).c_str());
    slow = slow || slowReply;

    const BothWays allBoth = BestTimingBothWays(5, [&] { w.SelectNone(); }, [&] { w.Selectall(); });
    const Timing& all = allBoth.shipped;
    const bool slowAll = all.cpu >= 300.0;
    std::printf("  Select All: %.1f ms (wall %.1f, best of 5), %d suite users selected, goal under 300 ms%s%s\n",
                all.cpu, all.wall, w.lstTVNUser()->SelCount(), Mark(slowAll), OffNote(all.cpu, allBoth.off.cpu).c_str());
    slow = slow || slowAll;

    w.Show(false);
    struct Target {
        const char* name;
        controls::PlainListBox* list;
    };
    const Target targets[] = {{"a server user", w.lstServerUser()},
                              {"a suite user", w.lstTVNUser()},
                              {"a description", w.lstTVNUserDesc()}};
    for (const Target& t : targets) {
        const int index = t.list->ListCount() / 2;
        const BothWays clickBoth = BestTimingBothWays(10, [&] { w.SelectNone(); }, [&] { ClickOn(t.list, index); });
        const Timing& click = clickBoth.shipped;
        const bool slowClick = click.cpu >= 50.0;
        std::printf("  click on %s: %.2f ms (wall %.2f, best of 10), goal under 50 ms%s%s\n", t.name, click.cpu,
                    click.wall, Mark(slowClick), OffNote(click.cpu, clickBoth.off.cpu).c_str());
        slow = slow || slowClick;
    }
    return slow ? 1 : 0;
}

#include "browser/UserRemoval.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"

#include <QString>
#include <algorithm>

namespace browser {

namespace {

constexpr qsizetype kUserOffset = 6;
constexpr qsizetype kUserWidth = 8;
constexpr qsizetype kSlotWidth = 8;

QByteArrayView Trimmed(QByteArrayView s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == ' ')
        --end;
    qsizetype start = 0;
    while (start < end && s[start] == ' ')
        ++start;
    return s.sliced(start, end - start);
}

template <class Step>
void Quietly(Step&& step)
{
    try {
        step();
    } catch (const rt::RuntimeError&) {
    }
}

}  // namespace

size_t RemoveUserRecords(std::vector<hostlink::typPrintFileEntry>& files, QByteArrayView key)
{
    if (files.size() < 2)
        return 0;
    const QByteArrayView user = Trimmed(key);
    const auto gone = std::stable_partition(files.begin() + 1, files.end(), [&](const hostlink::typPrintFileEntry& r) {
        return Trimmed(QByteArrayView(r.Bytes()).sliced(kUserOffset, kUserWidth)) != user;
    });
    const size_t removed = static_cast<size_t>(files.end() - gone);
    files.erase(gone, files.end());
    return removed;
}

bool RemoveUserSlot(QByteArray& userList, QByteArrayView key)
{
    const QByteArrayView user = Trimmed(key);
    for (qsizetype at = 0; at < userList.size(); at += kSlotWidth) {
        if (Trimmed(QByteArrayView(userList).sliced(at, std::min(kSlotWidth, userList.size() - at))) == user) {
            userList.remove(at, kSlotWidth);
            return true;
        }
    }
    return false;
}

void ClearUserPrintFilesFromTree(const QByteArray& key, const UserRemovalSteps& steps)
{
    hostlink::HostLinkState& h = hostlink::HostLink();
    Quietly([&] { RemoveUserRecords(h.gPrintFiles, key); });
    Quietly([&] {
        if (steps.removeTreeNode)
            steps.removeTreeNode(key);
    });
    Quietly([&] { RemoveUserSlot(h.gstrUserList, key); });
    Quietly([&] {
        hostlink::ListPort& users = hostlink::UserStore().lstServerUser();
        const QByteArrayView user = Trimmed(key);
        for (int item = 1; item <= users.ListCount(); ++item) {
            if (users.Selected(item) && Trimmed(rt::ToCp1252(users.List(item))) == user) {
                users.SetSelected(item, false);
                break;
            }
        }
    });
    Quietly([] { hostlink::UserStore().ResetTVNListSelection(); });
    Quietly([&] {
        if (steps.showNewList)
            steps.showNewList();
    });
    Quietly([&] {
        if (steps.setupTree)
            steps.setupTree();
    });
}

}  // namespace browser

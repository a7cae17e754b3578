/*
 * Takes one user out of the client's shared state, then has the list and tree rebuilt from what is
 * left. Each step runs in its own Quietly call and skips a callback that is not set. User names
 * are compared trimmed on both sides throughout.
 */
#include "browser/UserRemoval.h"

#include "browser/Tree.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/RuntimeError.h"

#include <QString>
#include <algorithm>

namespace browser {

namespace {

constexpr qsizetype kUserOffset = 6;
constexpr qsizetype kUserRemovalUserWidth = 8;
constexpr qsizetype kSlotWidth = 8;

}  // namespace

size_t RemoveUserRecords(std::vector<hostlink::typPrintFileEntry>& files, QByteArrayView key)
{
    // Besides saving work, this keeps begin() + 1 valid when the vector is empty.
    if (files.size() < 2)
        return 0;
    const QByteArrayView user = Trimmed(key);
    const auto gone = std::stable_partition(files.begin() + 1, files.end(), [&](const hostlink::typPrintFileEntry& r) {
        return Trimmed(QByteArrayView(r.Bytes()).sliced(kUserOffset, kUserRemovalUserWidth)) != user;
    });
    const size_t removed = static_cast<size_t>(files.end() - gone);
    files.erase(gone, files.end());
    return removed;
}

bool RemoveUserSlot(QByteArray& userList, QByteArrayView key)
{
    const QByteArrayView user = Trimmed(key);
    // Steps by whole slots, so a name is never matched across two of them; a last slot shorter
    // than 8 characters is still compared.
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
    rt::Quietly([&] {
        // The records go before the rebuild at the end: SetupTree adds a branch for every user in
        // gPrintFiles without a node, so leftover records would bring the branch back.
        RemoveUserRecords(h.gPrintFiles, key);
        hostlink::Listed().ForgetUser(key);
    });
    rt::Quietly([&] {
        if (steps.removeTreeNode)
            steps.removeTreeNode(key);
    });
    rt::Quietly([&] { RemoveUserSlot(h.gstrUserList, key); });
    rt::Quietly([&] {
        hostlink::ListPort& users = hostlink::UserStore().lstServerUser();
        const QByteArrayView user = Trimmed(key);
        for (int item = 1; item <= users.ListCount(); ++item) {
            if (users.Selected(item) && Trimmed(rt::ToCp1252(users.List(item))) == user) {
                users.SetSelected(item, false);
                break;
            }
        }
    });
    rt::Quietly([] { hostlink::UserStore().ResetTVNListSelection(); });
    rt::Quietly([&] {
        if (steps.showNewList)
            steps.showNewList();
    });
    rt::Quietly([&] {
        if (steps.setupTree)
            steps.setupTree();
    });
}

}  // namespace browser

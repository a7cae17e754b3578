#pragma once
// Taking one host user's report files out of the client (the tree's "Remove this User
// from list"): the records, the tree node, the user's slot in the loaded-users list and
// its check in the user-selection window. Nothing is sent to the host.

#include "hostlink/typPrintFileEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <vector>

namespace browser {

// Removes every record of `files` (index 0 kept) whose user, trimmed, equals `key`
// trimmed (exact case), keeping the others in their order; records of another user
// between two of the user's stay. Returns how many went.
size_t RemoveUserRecords(std::vector<hostlink::typPrintFileEntry>& files, QByteArrayView key);

// Removes the first 8-character slot of `userList` whose text, trimmed, equals `key`
// trimmed; the later slots move up and keep their alignment. False when none matched.
bool RemoveUserSlot(QByteArray& userList, QByteArrayView key);

// What the removal asks of the window.
struct UserRemovalSteps {
    std::function<void(const QByteArray& key)> removeTreeNode;
    std::function<void()> showNewList;
    std::function<void()> setupTree;
};

// gPrintFiles, the tree node, gstrUserList, the first checked entry of lstServerUser with
// that text (and the suite-user lists that follow it), then the report grid and the tree
// rebuilt. Each step that fails is passed over.
void ClearUserPrintFilesFromTree(const QByteArray& key, const UserRemovalSteps& steps);

}  // namespace browser

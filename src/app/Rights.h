#pragma once
// The signed-on user's rights in one place. The option text of task "MAIN" of
// "BRANTEL"/"SKARNEL" holds one switch per position, compared exactly (an "x" is not an
// "X"); the user-security entries whose program key begins with "tvnknu" say which host
// users' files the user may see besides the own host user's.
//
// Every road to a command asks the question of its right here, and asks it again when the
// command runs.

#include "platform/kernel/ZRVCollection.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace modMain {

// A slice of the option text of a task of "BRANTEL"/"SKARNEL" (positions from 1); empty
// when the user has no entry or the text is shorter.
QString TaskOption(const QString& task, int32_t position, int32_t length = 1);
inline QString MainOption(int32_t position, int32_t length = 1) { return TaskOption(QStringLiteral("MAIN"), position, length); }

// Select User(s) and the five tabs of the main window from MAIN positions 1 to 6: a tab
// whose position is "X" is hidden, anything but "Y" disables it and its page. Once a run,
// after the main window's hidden load.
void SetTabSecurity();

// Reads the user-security entries into gServerUserAccessEntries (78 characters each: the
// key in 8, the parameters in 70) and answers whether every server user may be seen. A
// fetch that failed sees nothing: only the own host user stays visible.
bool InitServerUserAccess();

// Whether the files of host user `name` may be seen: the own host user (the first 8
// characters of the session's host user name) always; every user when the entries allow
// all; else a user named in a slot of a list entry. Names compare trimmed and ignoring
// case; parameter characters 55 and later are never read. The first call reads the entries.
bool CanSeeServerUser(const QByteArray& name);

// Select User(s) may be used (position 1 "Y", or entries that allow all or list users).
bool SelectUsersAllowed();

// The output commands: each is allowed unless MAIN position 8 ("all output") or its own
// position is "N".
enum class OutputRight {
    Print = 14,
    Route = 15,
    Download = 16,
    Word = 17,
    Excel = 18,
    ExcelWizard = 19,
    PDF = 20,
    Copy = 21,
};
bool OutputAllowed(OutputRight right);
// Deleting files: MAIN position 32 is not "N", or the user has write access to the module.
bool DeleteAllowed();
// Change Report Title: position 35 is not "N". Change Report Owner: position 36 is "Y".
bool ChangeTitleAllowed();
bool ChangeOwnerAllowed();
// Saving printer profiles for everyone: position 23 is "Y".
bool GlobalProfilesAllowed();
// Whether the files of host user `user` may be deleted as the user-list entries mark them:
// yes when no slot names the user, or when a slot naming it has a mark other than "N".
bool MayDeleteFilesOfServerUser(const QByteArray& user);

// Where InitServerUserAccess gets the entries (tests replace the settings server; an empty
// source restores it). `failed` tells that the request itself failed.
using AccvelSource = std::function<std::shared_ptr<kernel::ZRVCollection>(bool& failed)>;
void SetAccvelSourceForTesting(AccvelSource source);

}  // namespace modMain

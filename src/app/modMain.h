#pragma once
// Start-up of the program: the start routine, then the chain that the settings server's
// arrival events drive (the user master file, then the settings), up to the host link's
// connection and the main window's hidden load; and the report-file index request with its
// user list and look-back date. The globals live in app::State() and
// hostlink::HostLink().

#include "platform/kernel/ZRVCollection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace modMain {

// The program's first routine. `arguments` is the command line without the program name.
// Returns when start-up is under way; a road that ends the program ends the process.
void Main(const QStringList& arguments);

// The message shown when the command line names no session.
inline constexpr const char* kNoAccessText = "1 - You Do Not Have Access To This Module";
// The message of a start while the program already runs; the count follows it.
inline constexpr const char* kSecondInstanceText = "TotalProcessRunning:";
inline constexpr const char* kTimedOutText = "Server Timed Out -  Shutting Down...";
inline constexpr const char* kBadVersionText = "Error:  Bad version of server - exiting!";
// The message of a start whose settings never came.
inline constexpr const char* kSettingsTimedOutText =
    "The settings server did not send the settings in time -  Shutting Down...";

// The user master file has arrived: the suite's user lists, then the settings requests
// and the module rights.
void DoneGettingMF();
// Stores a master file's records under a list name (a stored one is cleared and replaced);
// nothing once the program is closing.
void ADDMFToMasterList(const QString& mstrListName, std::shared_ptr<kernel::ZRVCollection> mcolIncoming);
// The records stored under the name (trailing blanks ignored), or nothing.
std::shared_ptr<kernel::ZRVCollection> MasterListGet(const QString& listName);

// The last row of a settings answer has arrived. The first time: rights and preferences,
// the host connection, the wait for the host's ready reply, the version check, the main
// window's hidden load and its rights. Every time: the note on the load preferences.
void DoneGettingSettings();

// The settings arrival's reading of rights and preferences: the look-back months with their
// override (and its box) and cap, the MAIN options of the other rights, the load
// preferences with the positions that override them, and the other preferences.
void ReadStartupSettings();

// Sends the report-file index request (04/00/00) for the users of ReturnUserList with the
// look-back date; the windows stay disabled until its answer.
void SetUser();
// The look-back start date from the look-back months or the one-day search, into the
// link's year, month and day texts (4, 2 and 2 characters, all blank for no limit).
void SetLookBackDate();
// The checked server users as 8-character slots in ascending order of their lower-cased
// bytes; when none is checked, the loaded list (only the slots the user may see), else the
// suite user name. Remembered in the registry when it changed.
QByteArray ReturnUserList();

// The registry value of the loaded users: application "ZRVTolqa", section "Default", the
// user name followed by "ReturnUserList".
QString UserListRegistryKey(const QString& userName);

// The hooks that tie the layers below to this module: the shutdown for the session and
// the windows, the settings proxy's arrival hooks and link-loss test, and the host link's
// start-up port and feedback services.
void InstallHooks();

// The start routine's step 21: the stored list of loaded users, padded to whole slots,
// with the own host user's slot appended unless a slot already names it.
QByteArray LoadedUsersAtStart(const QByteArray& stored, const QByteArray& ownServerUser);

// Milestones of the start-up for an unattended run's record: "settings" (the settings have
// arrived), "ready" (the host is ready), "index" (the report-file index has arrived).
using StartupMark = void (*)(const char* name);
void SetStartupMark(StartupMark mark);
void MarkStartup(const char* name);

// The splash window's report of a start-up step, title "Skarnel   Initializing...".
void Splash(int16_t percent, const QString& caption, int16_t add = 0, bool autoHide = false);

}  // namespace modMain

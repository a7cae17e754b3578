#pragma once
// Small shared services: the host daemon's version check, the clean-up of local copies by
// path pattern, a file's last-modified date, a trailing-blank-insensitive comparison, the
// "holds a usable list" test and the "Record My Screen" hand-off to the net utility.

#include "platform/runtime/DateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace util {

// --- Version check ------------------------------------------------------------
// True when a server version text (two digits of major, two of minor once padded to four)
// does not fit the client: the majors differ or the server's minor is older. A mismatch
// tells the user, then writes a diagnostic log line. The host link passes its
// gstrServerVersion (hostlink::ServerVersionMismatch).
bool ServerVersionMismatchFor(const QString& serverVersion, int clientMajor, int clientMinor);
// The same against the running program's own version.
bool ServerVersionMismatchFor(const QString& serverVersion);

// --- Clean-up of files by path pattern ------------------------------------------
// Deletes every regular file under strFolder whose full path, ignoring case, contains
// strPattern. Links are never followed (nor deleted through), a root that is itself a link
// is not walked, and a file without its owner's write bit is read-only: it stays and is
// noted as a failure. Nothing reaches the caller; each deletion and each failure is a line
// of the diagnostic log.
void KillFilesForDirectory(const QString& strFolder, const QString& strPattern);
// Appends the matching regular files of `folder` and, depth first, of its real subfolders
// (links skipped) to `files` in name order: a folder's own files before its subfolders'.
// A folder that cannot be read adds nothing.
void CollectFilesForDirectory(const QString& folder, const QString& strPattern, QStringList& files);

// --- Small tests ------------------------------------------------------------------
// The file's last-modified time; the zero date when it is missing, empty, not a regular
// file or cannot be opened for reading.
rt::Date GetFileDateLastModified(const QString& path);

// Compares after removing trailing blanks; upper-cased when booIgnoreCase reads as true.
// booIgnoreCase is read as a truth value: a bool, a number (non-zero is true) or a text
// "True"/"False" (any case) or a numeric text; anything else raises 13.
bool StringsAreEqual(const QString& a, const QString& b, const QVariant& booIgnoreCase);

// True when the value holds a list (any sequential container, a QStringList or QVariantList
// included) with at least one element; a never-sized (empty) list, a text or any other
// value gives false.
bool IsArrayDimensioned(const QVariant& value);

// --- Record My Screen ----------------------------------------------------------------
// The command text as the suite states it: the control centre's folder in capitals and the
// program with ".exe". What actually starts is RecordMyScreenProgram() with the text after
// the program as its one argument.
QString RecordMyScreenCommandText();
// The information file given to the net utility: "verinfo.tzob" in the data folder's
// video folder (an existing folder of any case is used; none is created).
QString RecordMyScreenInfoFile();
// The net utility that is actually started: "zrvnetutl" in the install root's control
// centre folder, found whatever its case.
QString RecordMyScreenProgram();

// Writes the user information file (the about box's SaveUserInfoToFile); installed at
// start-up because this library cannot reach the about box.
using UserInfoWriter = std::function<void(const QString& path)>;
void SetUserInfoWriter(UserInfoWriter writer);

// Starts a program without waiting for it; false when it could not be started.
using DetachedStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void SetDetachedStarterForTesting(DetachedStarter starter);
// Starts a helper program with an argument list (never through a shell) without waiting,
// through the seam above when a test set one; false when it could not be started.
bool StartDetached(const QString& program, const QStringList& arguments);
// The same for a helper that ends by itself soon and says by its exit status whether it did
// its work: `failed` runs, from the event loop, when it could not start or ended with a
// status other than 0. Nothing waits for it. Under the seam, a start it refuses has failed.
void StartWatched(const QString& program, const QStringList& arguments, std::function<void()> failed);

// Writes the information file, then starts the net utility with the capture command and
// returns at once. A failure tells the user; nothing reaches the caller.
void StartRecordMyScreen();

}  // namespace util

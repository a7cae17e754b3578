#pragma once
// Files and folders: the per-user data folder, the documents' "\" paths on this
// system, names that people or other programs write in any case, atomic rewrites,
// and cleaning of outside texts that end up in file names.

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace rt {

// The per-user data folder: $APPDATA/zrv when APPDATA holds more than blanks (NULs count
// as blanks), else $XDG_DATA_HOME/zrv or ~/.local/share/zrv. Never a folder shared by all
// users. No trailing separator. Does not create it.
QString DataFolderFor(const QByteArray& appData, const QString& xdgDataHome, const QString& home);
QString DataFolder();

// From now on every file and folder this process creates is its owner's only (files 0600,
// folders 0700), whatever umask it was started with: one setting that every writer of
// the process obeys, the toolkit's and the programs it starts included.
void MakeNewFilesPrivate();

// From now on a write past the file-size limit (RLIMIT_FSIZE) fails, as a full disk does,
// and is told like one, instead of ending the process with SIGXFSZ.
void MakeOversizeWritesFail();

// Creates the folder (and missing parents) and makes it private to the user (0700).
// False when it cannot be created.
bool EnsurePrivateFolder(const QString& path);

// A "\" path of the documents as a native path: "\" becomes "/", doubled separators
// collapse. A leading separator is kept. Only for the program's own paths: a name that a
// person, the host or a folder's listing gives is used as given, "\" a letter of it.
QString NativePath(const QString& path);

// Joins two path pieces with exactly one separator, converting "\" on the way.
QString JoinPath(const QString& base, const QString& tail);

// The entry `name` in `folder` whatever its case: the exact name when it exists, else the
// first existing entry (in name order) equal ignoring case, else folder/name as given.
QString FindAnyCase(const QString& folder, const QString& name);

// A folder others also write into: an existing one of any case is used; otherwise
// `name` is created, private. Returns its path, or an empty text when it could not be made.
QString FindOrCreateFolderAnyCase(const QString& parent, const QString& name);

// The mark in the temporary name of every file this program writes whole and renames over
// its name: "<file>.zrvtmp.<six letters or digits>". No file of anybody else carries it, so
// what a write cut short leaves behind is known for the program's own.
inline constexpr const char* kTemporaryMark = ".zrvtmp.";
// The letters or digits drawn after the mark.
inline constexpr int kTemporaryDrawn = 6;
// The file in the data folder that notes the temporary names given outside the folders that
// the start walks anyway, each as its whole path ended by a NUL.
inline constexpr const char* kNotedWritesName = "skarnel.writes";

// The file that a write of `path` puts its bytes in: a link, or a chain of them, followed to
// its end as the system follows it, each relative step read against the real folder of the
// link that holds it. The answer is the real folder of that file joined with its name: no
// link on its way, and no link under it (the file itself may be missing). Nothing for a chain
// that leads round in a loop or a folder on the way that is not there; `error` says why. The
// name is taken as given: a "\" in it is a letter.
std::optional<QString> WrittenFile(const QString& path, QString* error = nullptr);

// A file written whole and renamed over its name by commit(), so that a reader never meets
// half a file and a failed write leaves the old one. Where the file system allows it the file
// has no name until it is whole: a process that dies while it writes leaves nothing anywhere.
// At the commit (or from the start, where nameless files are not to be had) it gets a
// temporary name beside the target, with the mark above; a temporary name in a folder the
// start does not walk anyway is noted in the data folder first, so that the next start
// removes what a crash left there. The file is private to the user (0600), whatever mode an
// older one had; a link is followed to the end of its chain (see WrittenFile) and that file
// is written, no link replaced. The name is taken as given: a "\" in it is part of a file
// name, never a separator. Not committed, the temporary file goes.
class SaveFile : public QFile {
public:
    explicit SaveFile(const QString& path);
    ~SaveFile() override;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Creates the temporary file, new and private. fileName() is empty while it has no name.
    bool open(OpenMode mode) override;
    // Puts the written file in place: false (the temporary file removed, the old file kept)
    // after cancelWriting, a failed write or a failed rename; errorString() says why.
    bool commit();
    // What is written from now on is not to be kept.
    void cancelWriting() { cancelled_ = true; }
    // The person agreed to replace the file: one read-only to them is replaced too, as its
    // folder allows. Before open().
    void ReplaceReadOnly() { replaceReadOnly_ = true; }
    // The file it replaces, as given.
    QString TargetName() const { return target_; }

private:
    void Discard();
    bool OpenNamed(OpenMode mode);
    bool GiveName();
    QString target_;
    QString replaced_;   // the file at the end of the target's links, as found at open()
    QString temporary_;  // the written file's name until the commit; empty while it has none
    bool cancelled_ = false;
    bool replaceReadOnly_ = false;
};

// Replaces the file's content as a whole through a SaveFile, private to the user (0600)
// also where an older file was not. On failure the old content stays and `error` says why.
bool AtomicWriteFile(const QString& path, const QByteArray& content, QString* error = nullptr);
// True for a name with the program's mark and six letters or digits after it: the temporary
// file that a write leaves beside its file when the process dies before the rename. Only such
// a name is the program's; a person's copy looks alike and is private all the same.
bool IsOwnTemporaryName(const QString& fileName);
// Removes the temporary files noted in this data folder that are still there, each a regular
// file with the program's mark (links and anything else stay), then the notes. Called at
// start, once the data folder's lock is held.
void RemoveNotedTemporaryFiles(const QString& dataFolder);
// Tests: false makes every SaveFile take a named temporary file from its open, as on a file
// system without nameless files; true restores the usual way.
void SetNamelessWritesForTesting(bool allowed);
// Tests: called in a commit once the written file has its temporary name, right before it
// replaces the target.
using BeforeRename = std::function<void(const QString& temporary)>;
void SetBeforeRenameForTesting(BeforeRename step);
// Tests: a non-empty answer for a path makes its next atomic writes fail with that text,
// after the temporary file was written and before it replaces anything.
using AtomicWriteFailure = std::function<QString(const QString& path)>;
void SetAtomicWriteFailureForTesting(AtomicWriteFailure failure);

// Why a write on an open file came up short, for the user: the toolkit counts a write cut
// short by a full disk or a file-size limit and says only "Unknown error". Call it at once,
// before the file is given up; it may add a byte to the file, which is not kept anyway.
QString WriteFailureText(QFileDevice& file);

// Appends bytes to a file in one unbuffered write; a new file is created private to the
// user (0600). The name is taken as given, as SaveFile takes it. On failure `error` says why.
bool AppendToFile(const QString& path, const QByteArray& content, QString* error = nullptr);
// Tests: a non-empty answer for a path makes its next appends fail with that text, as a
// full disk would, before anything is written.
using AppendFailure = std::function<QString(const QString& path)>;
void SetAppendFailureForTesting(AppendFailure failure);

// Reads a file that people or other programs put in place: only a regular file of at most
// `cap` bytes (a FIFO, device or folder under the name is refused at once, never waited
// on). Nothing when it is missing, of another kind, larger or unreadable; `error` says why.
std::optional<QByteArray> ReadPlacedFile(const QString& path, qint64 cap, QString* error = nullptr);

// Cleans a host-supplied text for use as (part of) a file name: "/", "\", NUL and other
// control characters become "_", and so does each dot the text starts with, so a cleaned
// part is never a hidden name. "." and ".." are refused with error 52.
QByteArray CleanNamePart(const QByteArray& text);
QString CleanNamePart(const QString& text);

}  // namespace rt

/*
 * Handles file and process chores around the program: checking a server's version against the
 * client's, deleting files whose path contains a text, reading file dates, comparing values and
 * starting helper programs. Deletion runs in two stages, first collecting the whole list and then
 * checking each file again just before it is removed. Process starts go through one replaceable
 * starter, and the screen recorder's information file is written by a replaceable writer; both
 * live in function-local statics. Failures mostly end as a log line, a message box or an empty
 * result.
 */
#include "util/FileUtils.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "util/SmallUtils.h"
#include "util/DiagnosticLog.h"
#include "util/UtilState.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSequentialIterable>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {

namespace {

// A line of the diagnostic log; a log that cannot be written changes nothing here.
void Note(const QString& text)
{
    // Callers report in the middle of their own work, so an error raised by the log must not stop
    // a clean-up or change a result.
    try {
        WriteToLogFile(text);
    } catch (...) {
    }
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Deletes one collected file unless it has become something else since it was listed,
// is read-only, or now lies outside the root (a folder on its way replaced by a link).
bool DeleteInside(const QString& path, const QString& canonicalRoot, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat describes the entry itself, so a link put in the file's place shows up as a link and
    // fails the next test instead of being followed.
    if (::lstat(native.constData(), &st) != 0) {
        *error = ErrnoText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("Not a regular file");
        return false;
    }
    // Deleting without force leaves a read-only file alone; here that is a file its owner
    // may not write.
    if ((st.st_mode & S_IWUSR) == 0) {
        *error = ErrnoText(EACCES);
        return false;
    }
    // Resolves the links in the containing folder only. The file itself has already been found to
    // be no link.
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    // The added slash makes the comparison stop at a folder boundary: with root /data/a, the
    // parent /data/a/x passes and /data/ab does not. Files directly in the root need the equality
    // test.
    if (parent.isEmpty() || (parent != canonicalRoot && !parent.startsWith(canonicalRoot + QLatin1Char('/')))) {
        *error = QStringLiteral("Outside the folder");
        return false;
    }
    if (::unlink(native.constData()) != 0) {
        *error = ErrnoText(errno);
        return false;
    }
    return true;
}

// A value read as a truth value, as the old runtime's conversion did.
bool ReadTruthValue(const QVariant& value)
{
    // No value counts as false. Text may be True or False in any case, or a number; any other type
    // must convert to a number, and everything but zero is true.
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return rt::CDbl(QStringView(text)) != 0;  // 13 when not a number
    }
    default:
        break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        throw rt::RuntimeError(13, QStringLiteral("StringsAreEqual"));
    return number != 0;
}

// Empty until SetUserInfoWriter is called; StartRecordMyScreen then skips writing the information
// file.
UserInfoWriter& Writer()
{
    static UserInfoWriter writer;
    return writer;
}

// Empty in normal running. Once set, it takes the place of QProcess in both StartDetached and
// StartWatched.
DetachedStarter& Starter()
{
    static DetachedStarter starter;
    return starter;
}

const QString kControlCentreFolder = QStringLiteral("ZRVCONTROLCENTER");
const QString kInfoFileName = QStringLiteral("verinfo.tzob");

QString VideoFolder() { return rt::FindAnyCase(Util().strDataFolder, QStringLiteral("video")); }

}  // namespace

// --- Version check ------------------------------------------------------------

bool ServerVersionMismatchFor(const QString& serverVersion, int clientMajor, int clientMinor)
{
    // Padding to four digits gives the major and minor numbers two places each: "312" becomes
    // "0312", read as major 3 and minor 12.
    const QString padded = rt::Format(serverVersion, QStringLiteral("0000"));
    const int serverMajor = static_cast<int>(rt::Val(QStringView(rt::Left(padded, 2))));
    const int serverMinor = static_cast<int>(rt::Val(QStringView(rt::Right(padded, 2))));
    // The major numbers must be equal, while the server may be ahead in the minor one. For client
    // 3.10, server 0312 passes; 0309 and 0400 are mismatches.
    if (serverMajor == clientMajor && serverMinor >= clientMinor)
        return false;

    shell::MsgBox(QStringLiteral("Client vs Server version mismatch.  Client Version: ") + QString::number(clientMajor)
                      + QLatin1Char('.') + QString::number(clientMinor) + QStringLiteral("  Server: ") + serverVersion,
                  shell::Critical, QStringLiteral("Version mismatch"));
    Note(QStringLiteral("app.major>") + QString::number(clientMajor) + QStringLiteral("<SERVER_VERSION_RQM>")
         + QStringLiteral("<SERVER_VERSION>") + serverVersion);
    return true;
}

bool ServerVersionMismatchFor(const QString& serverVersion)
{
    return ServerVersionMismatchFor(serverVersion, rt::App().Major, rt::App().Minor);
}

// --- Clean-up of files by path pattern ------------------------------------------

void CollectFilesForDirectory(const QString& folder, const QString& strPattern, QStringList& files)
{
    // QDir takes an empty name for the current folder, so without this test the walk would list
    // wherever the process stands.
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    // The pattern is plain text, not a wildcard, and is looked for in the whole path without
    // regard to case. "tmp" therefore also selects /data/Tmp/a.txt because of its folder, and an
    // empty pattern selects every listed file.
    const QString needle = strPattern.toLower();
    // Without QDir::System only regular files are listed; NoSymLinks keeps links out.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (!entry.isSymLink() && path.toLower().contains(needle))
            files.append(path);
    }
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& sub : folders) {
        // Staying out of linked folders keeps the walk inside the tree and prevents endless
        // recursion through a link to a parent.
        if (!sub.isSymLink())
            CollectFilesForDirectory(sub.absoluteFilePath(), strPattern, files);
    }
}

void KillFilesForDirectory(const QString& strFolder, const QString& strPattern)
{
    // A blank name must stop here, since a clean-up without a definite root could reach unintended
    // files.
    if (IsBlank(strFolder))
        return;
    const QFileInfo root(QDir::cleanPath(rt::NativePath(strFolder)));
    if (root.isSymLink() || !root.isDir())
        return;
    // Resolved once before the walk, so every file is held against the same root even if folders
    // change meanwhile.
    const QString canonicalRoot = root.canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return;

    // The list is complete before the first deletion, so no folder is being read while its entries
    // disappear.
    QStringList files;
    CollectFilesForDirectory(root.absoluteFilePath(), strPattern, files);
    for (const QString& path : files) {
        // Logged before the attempt, so a file that cannot be deleted gets this line and the
        // failure line. The loop then goes on with the next file.
        Note(QStringLiteral("KillFilesForDirectory Kill File:") + path);
        QString error;
        if (!DeleteInside(path, canonicalRoot, &error))
            Note(QStringLiteral("KillFilesForDirectory Failled to Kill File:") + path + QStringLiteral("<error>") + error);
    }
}

// --- Small tests ------------------------------------------------------------------

rt::Date GetFileDateLastModified(const QString& path)
{
    if (path.isEmpty())
        return {};
    try {
        // A pipe or device is never opened (an open can block or act on it) and never has a
        // date worth showing; a regular file must also open, as it did.
        const QByteArray native = QFile::encodeName(path);
        // stat follows links, so a link yields the date of its target. Missing, special and empty
        // files give an empty date.
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
            return {};
        // The path may have changed since stat, so the flags still matter: O_NONBLOCK keeps the
        // open from waiting on a pipe without a writer, and O_NOCTTY keeps a terminal from
        // becoming the controlling one.
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return {};  // unreadable
        ::close(fd);
        // The local time of the whole second, as the file's date has no finer part.
        const time_t seconds = st.st_mtim.tv_sec;
        struct tm local {};
        if (!::localtime_r(&seconds, &local))
            return {};
        // struct tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
        return rt::Date::FromQDate(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                                   QTime(local.tm_hour, local.tm_min, local.tm_sec));
    } catch (const rt::RuntimeError&) {
        return {};
    }
}

// Blanks at the end do not count but those in front do: "ab " equals "ab", " ab" does not. An
// ignore-case value that is neither a truth value nor a number raises an error to the caller.
bool StringsAreEqual(const QString& a, const QString& b, const QVariant& booIgnoreCase)
{
    const QString left = rt::RTrim(a);
    const QString right = rt::RTrim(b);
    if (ReadTruthValue(booIgnoreCase))
        return rt::UCase(left) == rt::UCase(right);
    return left == right;
}

bool IsArrayDimensioned(const QVariant& value)
{
    if (!value.isValid())
        return false;
    const int type = value.metaType().id();
    // Text is ruled out by type before the sequence test, so it never counts as an array of
    // characters.
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return false;
    if (!value.canView<QSequentialIterable>())
        return false;
    // An empty list counts as not dimensioned.
    return value.value<QSequentialIterable>().size() > 0;
}

// --- Record My Screen ----------------------------------------------------------------

QString RecordMyScreenInfoFile() { return rt::JoinPath(VideoFolder(), kInfoFileName); }

QString RecordMyScreenProgram()
{
    return rt::JoinPath(rt::FindAnyCase(Util().strInstallRoot, kControlCentreFolder), QStringLiteral("zrvnetutl"));
}

QString RecordMyScreenCommandText()
{
    const rt::AppInfo& app = rt::App();
    // StartRecordMyScreen looks for the two blanks before "cmd=" to separate the arguments from
    // the program, so both places must change together. The program path in this text is not used
    // for the start; RecordMyScreenProgram finds the real one.
    return Util().strInstallRoot + QLatin1Char('/') + kControlCentreFolder
           + QStringLiteral("/zrvnetutl.exe  cmd=capture;fileto=") + kInfoFileName + QStringLiteral(";filefrom=")
           + QString() + QStringLiteral(";filetopath=") + VideoFolder() + QLatin1Char('/') + QStringLiteral(";infodesc=")
           + QFileInfo(app.EXEName).completeBaseName() + QStringLiteral(" ver:") + QString::number(app.Major)
           + QLatin1Char('.') + QString::number(app.Minor) + QLatin1Char('.') + QString::number(app.Revision);
}

void SetUserInfoWriter(UserInfoWriter writer) { Writer() = std::move(writer); }

void SetDetachedStarterForTesting(DetachedStarter starter) { Starter() = std::move(starter); }

bool StartDetached(const QString& program, const QStringList& arguments)
{
    return Starter() ? Starter()(program, arguments) : QProcess::startDetached(program, arguments);
}

void StartWatched(const QString& program, const QStringList& arguments, std::function<void()> failed)
{
    // With a replacement starter, or without an application object to run an event loop, the
    // process cannot be watched. Then only a failure to start calls failed, not a bad exit code.
    if (Starter() || !QCoreApplication::instance()) {
        if (!StartDetached(program, arguments) && failed)
            failed();
        return;
    }
    // Owned by the application, so that one still running at the end is not leaked.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    // Nothing here reads the child's output, so it is sent to the null device instead of being
    // collected in this process.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         // Deletion is put off to the event loop because this runs inside a signal
                         // of the very object being deleted.
                         process->deleteLater();
                         if ((status != QProcess::NormalExit || exitCode != 0) && failed)
                             failed();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        // A program that fails to start never emits finished, so it is handled here. A crash emits
        // both signals; leaving it to the other handler keeps failed from being called twice.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (failed)
            failed();
    });
    // Started after both handlers are connected, so no outcome is missed. The call does not wait
    // for the program.
    process->start();
}

void StartRecordMyScreen()
{
    // Gathers every kind of failure, in writing the file, building the command or starting the
    // program, into the one message at the end.
    bool ok = true;
    try {
        // Without a data folder the file would land wherever the process happens to stand.
        if (Writer() && !IsBlank(Util().strDataFolder))
            Writer()(RecordMyScreenInfoFile());
    } catch (...) {
        ok = false;
    }
    if (ok) {
        try {
            // The search below finds the two blanks before "cmd=" and skips them, so the single
            // argument begins "cmd=capture;fileto=".
            const QString command = RecordMyScreenCommandText();
            const QString program = RecordMyScreenProgram();
            // The command after the program, whole, as one argument: no shell splits it.
            const QStringList arguments{command.mid(command.indexOf(QLatin1String("  cmd=")) + 2)};
            const QFileInfo info(program);
            // The tests run from left to right, so nothing is started unless the path is absolute
            // and names an executable file. A bare name could otherwise be looked up on PATH.
            ok = !IsBlank(Util().strInstallRoot) && info.isAbsolute() && info.isFile() && info.isExecutable()
                 && StartDetached(program, arguments);
        } catch (...) {
            ok = false;
        }
    }
    if (!ok)
        shell::MsgBox(QStringLiteral("Unable to start Record My Screen process"), shell::Critical,
                      QStringLiteral("Start Record My Screen Failed"));
}

}  // namespace util

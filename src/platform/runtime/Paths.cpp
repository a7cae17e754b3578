#include "platform/runtime/Paths.h"

#include "platform/runtime/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace rt {

QString DataFolderFor(const QByteArray& appData, const QString& xdgDataHome, const QString& home)
{
    QByteArray value = appData;
    value.replace('\0', ' ');
    while (!value.isEmpty() && value.endsWith(' '))
        value.chop(1);
    if (!value.trimmed().isEmpty())
        return JoinPath(QString::fromLocal8Bit(value), QStringLiteral("zrv"));
    // A blank APPDATA must not lead to one folder shared by every user.
    QString base = xdgDataHome.trimmed();
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = JoinPath(home, QStringLiteral(".local/share"));
    return JoinPath(base, QStringLiteral("zrv"));
}

QString DataFolder()
{
    return DataFolderFor(qgetenv("APPDATA"), qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
}

void MakeNewFilesPrivate() { ::umask(S_IRWXG | S_IRWXO); }

bool EnsurePrivateFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    QDir dir;
    if (!dir.mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString NativePath(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (QChar c : path) {
        if (c == QLatin1Char('\\'))
            c = QLatin1Char('/');
        if (c == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out.append(c);
    }
    return out;
}

QString JoinPath(const QString& base, const QString& tail)
{
    if (base.isEmpty())
        return NativePath(tail);
    if (tail.isEmpty())
        return NativePath(base);
    return NativePath(base + QLatin1Char('/') + tail);
}

QString FindAnyCase(const QString& folder, const QString& name)
{
    const QString exact = JoinPath(folder, name);
    if (QFileInfo::exists(exact))
        return exact;
    QDir dir(NativePath(folder));
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return JoinPath(folder, entry);
    }
    return exact;
}

QString FindOrCreateFolderAnyCase(const QString& parent, const QString& name)
{
    const QString found = FindAnyCase(parent, name);
    if (QFileInfo(found).isDir())
        return found;
    const QString made = JoinPath(parent, name);
    return EnsurePrivateFolder(made) ? made : QString();
}

namespace {
AtomicWriteFailure& WriteFailure()
{
    static AtomicWriteFailure failure;
    return failure;
}

void IgnoreSignal(int) {}

// What failed, for a write's errno. The toolkit's words for a failed open ("Permission
// denied") are English whatever the locale; so are these.
QString WriteErrorText(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("No space left on device");
    case EFBIG: return QStringLiteral("File too large");
    case EDQUOT: return QStringLiteral("Disk quota exceeded");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Writes the whole of `content` on the descriptor, going on after a short write. 0, or the
// errno of the write that failed: the toolkit answers a write cut short by a full disk or
// a file-size limit with a short count and "Unknown error", the reason lost.
int WriteAll(int fd, const QByteArray& content)
{
    qint64 done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}
}  // namespace

void MakeOversizeWritesFail()
{
    // A handler rather than SIG_IGN: an ignored signal stays ignored in the programs this one
    // starts, a handled one is reset to its default there.
    struct sigaction action {};
    action.sa_handler = &IgnoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
}

QString WriteFailureText(QFileDevice& file)
{
    if (file.error() != QFileDevice::NoError && file.errorString() != QLatin1String("Unknown error"))
        return file.errorString();
    // The condition that cut the write short still holds: one more byte where it stopped
    // meets it again and keeps its errno.
    if (const int fd = file.handle(); fd >= 0)
        if (const int failed = WriteAll(fd, QByteArray(1, '\0')); failed != 0)
            return WriteErrorText(failed);
    return QStringLiteral("the file was not written whole");
}

void SetAtomicWriteFailureForTesting(AtomicWriteFailure failure) { WriteFailure() = std::move(failure); }

namespace {

bool AsciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

}  // namespace

bool IsOwnTemporaryName(const QString& fileName)
{
    const qsizetype mark = qsizetype(std::strlen(kTemporaryMark));
    const qsizetype at = fileName.size() - kTemporaryDrawn - mark;
    if (at <= 0 || QStringView(fileName).mid(at, mark) != QLatin1String(kTemporaryMark))
        return false;
    return std::all_of(fileName.cbegin() + at + mark, fileName.cend(),
                       [](QChar c) { return AsciiLetterOrDigit(c.unicode()); });
}

namespace {

bool& NamelessAllowed()
{
    static bool allowed = true;
    return allowed;
}

BeforeRename& BeforeRenameSeam()
{
    static BeforeRename step;
    return step;
}

QString DrawTemporaryName(const QString& path)
{
    static constexpr char kDraw[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = path + QLatin1String(kTemporaryMark);
    for (int i = 0; i < kTemporaryDrawn; ++i)
        name += QLatin1Char(kDraw[QRandomGenerator::global()->bounded(int(sizeof kDraw - 1))]);
    return name;
}

QString NotesFile(const QString& dataFolder) { return dataFolder + QLatin1Char('/') + QLatin1String(kNotedWritesName); }

// The folders whose marked names the start removes without a note: the data folder, and a
// print-file folder under its user files that the start's walk reaches (no link on the way).
bool WalkedAtStart(const QString& folder)
{
    // The folder is a real one (no link on its way), and so is the data folder compared.
    QString data = QFileInfo(DataFolder()).canonicalFilePath();
    if (data.isEmpty())
        data = QDir::cleanPath(DataFolder());
    const QString path = QDir::cleanPath(folder);
    if (path == data)
        return true;
    const QString users = data + QStringLiteral("/UserFiles");
    if (!path.startsWith(users + QLatin1Char('/')) ||
        QFileInfo(path).fileName().compare(QLatin1String("PrintFiles"), Qt::CaseInsensitive) != 0)
        return false;
    for (QString step = path; step.size() > users.size(); step = QFileInfo(step).path()) {
        if (QFileInfo(step).isSymLink())
            return false;
    }
    return true;
}

// Notes a temporary name before the file gets it, so that the next start can remove what a
// crash leaves under it. On the disk before the name is given; appended whole in one write, so
// a note cut short is only ever the last and is never read. A note that cannot be made does
// not stop the write: the person's file matters more than its leftover.
void NoteTemporaryName(const QString& name)
{
    const QString absolute = QFileInfo(name).absoluteFilePath();
    if (WalkedAtStart(QFileInfo(absolute).path()))
        return;
    const int fd = ::open(QFile::encodeName(NotesFile(DataFolder())).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    if (WriteAll(fd, QFile::encodeName(absolute) + '\0') == 0)
        ::fsync(fd);
    ::close(fd);
}

}  // namespace

void SetNamelessWritesForTesting(bool allowed) { NamelessAllowed() = allowed; }

void SetBeforeRenameForTesting(BeforeRename step) { BeforeRenameSeam() = std::move(step); }

void RemoveNotedTemporaryFiles(const QString& dataFolder)
{
    if (dataFolder.isEmpty())
        return;
    const QString notes = NotesFile(dataFolder);
    const QByteArray encoded = QFile::encodeName(notes);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0)
        return;
    if (S_ISREG(st.st_mode)) {
        const std::optional<QByteArray> noted = ReadPlacedFile(notes, 64 * 1024 * 1024);
        const QList<QByteArray> names = noted ? noted->split('\0') : QList<QByteArray>();
        // The last piece is what follows the last NUL: empty, or a note cut short.
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            const QByteArray& name = names[i];
            if (name.isEmpty() || !IsOwnTemporaryName(QFileInfo(QFile::decodeName(name)).fileName()))
                continue;
            struct stat found {};
            if (::lstat(name.constData(), &found) == 0 && S_ISREG(found.st_mode))
                ::unlink(name.constData());
        }
    }
    // Only a file of that name is the program's notes; whatever else stands there is not read.
    if (!S_ISDIR(st.st_mode))
        ::unlink(encoded.constData());
}

namespace {

// The links one name may lead through, as many as the system's own lookups follow.
constexpr int kMostLinks = 40;

// The text the link holds; nothing (errno says why) when it cannot be read.
std::optional<QByteArray> LinkText(const QByteArray& link, qint64 size)
{
    // Some links tell a size of 0; a text that fills the buffer may have been cut.
    QByteArray text(qsizetype(std::max<qint64>(size, 255)) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.constData(), text.data(), size_t(text.size()));
        if (n < 0)
            return std::nullopt;
        if (n < text.size()) {
            text.truncate(n);
            return text;
        }
        text.resize(text.size() * 2);
    }
}

}  // namespace

std::optional<QString> WrittenFile(const QString& path, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name"));
    QByteArray step = QFile::encodeName(path);
    QSet<QByteArray> followed;
    for (;;) {
        // The folder as the system finds it, links and ".." taken in their order; a text that
        // drops ".." lands beside another folder when a link stands before it.
        const qsizetype slash = step.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : step.left(slash);
        char* real = ::realpath(folder.constData(), nullptr);
        if (!real)
            return fail(WriteErrorText(errno));
        QByteArray file(real);
        ::free(real);
        if (!file.endsWith('/'))
            file += '/';
        const qsizetype named = file.size();
        file += step.mid(slash + 1);
        struct stat st {};
        if (::lstat(file.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return QFile::decodeName(file);
        if (followed.contains(file))
            return fail(QStringLiteral("The links lead round in a loop"));
        if (followed.size() == kMostLinks)
            return fail(WriteErrorText(ELOOP));
        followed.insert(file);
        const std::optional<QByteArray> text = LinkText(file, st.st_size);
        if (!text)
            return fail(WriteErrorText(errno));
        // A relative text is read in the real folder that holds the link.
        step = text->startsWith('/') ? *text : file.left(named) + *text;
    }
}

SaveFile::SaveFile(const QString& path) : target_(path) {}

SaveFile::~SaveFile() { Discard(); }

bool SaveFile::open(OpenMode mode)
{
    if (isOpen() || target_.isEmpty()) {
        setErrorString(target_.isEmpty() ? QStringLiteral("No file name") : QStringLiteral("Already open"));
        return false;
    }
    cancelled_ = false;
    temporary_.clear();
    // The name as given, as every check before the write saw it: "\" is a letter of a name
    // here. A link is replaced by nothing: the file at the end of its chain is written, and
    // the rename at the commit replaces that file, beside which the temporary one is made.
    QString why;
    const std::optional<QString> written = WrittenFile(target_, &why);
    if (!written) {
        setErrorString(why);
        return false;
    }
    const QString path = *written;
    replaced_ = path;
    // What cannot be replaced is refused before anything is written.
    if (const QFileInfo existing(path); existing.isDir()) {
        setErrorString(QStringLiteral("Filename refers to a directory"));
        return false;
    } else if (existing.exists() && !existing.isWritable() && !replaceReadOnly_) {
        setErrorString(QStringLiteral("Existing file %1 is not writable").arg(path));
        return false;
    }
    // Nameless in the target's folder while it is written, where the file system and the
    // process's view of its own descriptors (through which it gets its name) allow it.
    if (NamelessAllowed()) {
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        const int rw = (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
        const int fd = ::open(folder.constData(), O_TMPFILE | rw | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            struct stat st {};
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            setFileName(QString());
            if (::stat(self.constData(), &st) == 0 && QFile::open(fd, mode, QFileDevice::AutoCloseHandle))
                return true;
            ::close(fd);
        }
    }
    return OpenNamed(mode);
}

bool SaveFile::OpenNamed(OpenMode mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = DrawTemporaryName(replaced_);
        NoteTemporaryName(name);
        setFileName(name);
        if (QFile::open(mode | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            temporary_ = name;
            return true;
        }
        if (!QFile::exists(name))
            break;  // not a name taken: the folder refuses
    }
    const QString why = errorString();
    setFileName(QString());
    setErrorString(why);
    return false;
}

// The nameless file, whole and on the disk, gets its temporary name beside the target.
bool SaveFile::GiveName()
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = DrawTemporaryName(replaced_);
        NoteTemporaryName(name);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(name).constData(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    setErrorString(WriteErrorText(errno));
    return false;
}

bool SaveFile::commit()
{
    if (!isOpen()) {
        setErrorString(QStringLiteral("The file was not open"));
        return false;
    }
    // The temporary file goes; the old file stays and the reason is kept.
    const auto fail = [this](const QString& why) {
        Discard();
        setErrorString(why);
        return false;
    };
    if (cancelled_)
        return fail(QStringLiteral("Writing was cancelled"));
    if (error() != QFileDevice::NoError || !flush())
        return fail(errorString());
    // On the disk before it replaces the old file, so a crash leaves the one or the other.
    if (::fsync(handle()) != 0)
        return fail(WriteErrorText(errno));
    if (temporary_.isEmpty() && !GiveName())
        return fail(errorString());
    close();
    if (BeforeRenameSeam())
        BeforeRenameSeam()(temporary_);
    if (::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(replaced_).constData()) != 0)
        return fail(WriteErrorText(errno));
    temporary_.clear();
    setFileName(QString());
    return true;
}

void SaveFile::Discard()
{
    if (isOpen())
        close();
    if (!temporary_.isEmpty())
        QFile::remove(temporary_);
    temporary_.clear();
    setFileName(QString());
}

bool AtomicWriteFile(const QString& path, const QByteArray& content, QString* error)
{
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Written on the temporary file's own descriptor, so that a failure keeps its reason.
    if (const int failed = WriteAll(file.handle(), content); failed != 0) {
        if (error)
            *error = WriteErrorText(failed);
        return false;  // the temporary file goes with `file`
    }
    if (WriteFailure()) {
        if (const QString why = WriteFailure()(path); !why.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

namespace {
AppendFailure& AppendFailureSeam()
{
    static AppendFailure failure;
    return failure;
}
}  // namespace

void SetAppendFailureForTesting(AppendFailure failure) { AppendFailureSeam() = std::move(failure); }

bool AppendToFile(const QString& path, const QByteArray& content, QString* error)
{
    if (AppendFailureSeam()) {
        if (const QString why = AppendFailureSeam()(path); !why.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
    }
    // The name as given, as SaveFile takes it: a "\" in it is a letter.
    QFile file(path);
    // One unbuffered write on an append-only file, so lines of writers close together do not mix.
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (const int failed = WriteAll(file.handle(), content); failed != 0) {
        if (error)
            *error = WriteErrorText(failed);
        return false;
    }
    return true;
}

// Separators, NUL and other control characters become "_", and so do the dots a part
// starts with: a name made of host texts is never hidden, and never "." or "..".
QByteArray CleanNamePart(const QByteArray& text)
{
    if (text == "." || text == "..")
        throw RuntimeError(52, QStringLiteral("CleanNamePart"));
    QByteArray out = text;
    bool leading = true;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        leading = leading && c == '.';
        if (leading || u < 32 || u == 127 || c == '/' || c == '\\')
            c = '_';
    }
    return out;
}

QString CleanNamePart(const QString& text)
{
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        throw RuntimeError(52, QStringLiteral("CleanNamePart"));
    QString out = text;
    bool leading = true;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        leading = leading && c == QLatin1Char('.');
        if (leading || u < 32 || u == 127 || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    }
    return out;
}

std::optional<QByteArray> ReadPlacedFile(const QString& path, qint64 cap, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name"));
    // Without O_NONBLOCK, opening a FIFO waits for a writer; the kind is checked on the
    // opened file itself, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("Not a regular file"));
    }
    if (st.st_size > cap) {
        ::close(fd);
        return fail(QStringLiteral("Larger than %1 bytes").arg(cap));
    }
    QByteArray bytes;
    const qint64 want = st.st_size;
    bytes.resize(static_cast<qsizetype>(std::max<qint64>(want, 0)));
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(want - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return fail(QString::fromLocal8Bit(std::strerror(e)));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(static_cast<qsizetype>(got));
    return bytes;
}

}  // namespace rt

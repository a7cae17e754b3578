/*
 * Runs a cupsd of the test's own out of a temporary folder and reads back what its queues
 * received. The constructor lays out the folder, writes the configuration and the backend script,
 * starts the process, points CUPS_SERVER and libcups at the new socket, waits for an answer and
 * then adds the queues. The scheduler hands each job to the script, which leaves its bytes, title
 * and options in the queue's capture folder, where the job methods find them. Control goes through
 * Run, which starts CUPS programs against this socket, and through a .fail file that the script
 * looks for at each job.
 */
#include "CupsdProcess.h"

#include "platform/runtime/Events.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <unistd.h>

#ifdef ZRV_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace testsupport {

namespace {

// A domain socket path holds at most 107 bytes, so the folder lives right under /tmp.
QString ShortTemplate() { return QStringLiteral("/tmp/zcups-XXXXXX"); }

// Where libcups keeps the user's printer instances for this process; empty: the user's own.
QString& OptionsHome()
{
    // One folder for the whole process, not for each object; the reference lets
    // KeepPrinterOptionsIn set it.
    static QString folder;
    return folder;
}

QString OptionsFile() { return OptionsHome() + QStringLiteral("/.cups/lpoptions"); }

// The system's CUPS programs that the scheduler runs from its ServerBin.
const char* const kServerBinFolders[] = {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"};
constexpr const char* kSystemServerBin = "/usr/lib/cups";

// Called without arguments a backend lists its devices; with a job it writes the job's
// bytes (standard input or the file named sixth) to a file of its own, renamed into
// place only when whole, and beside it the job's title and options as the scheduler hands
// them over.
// While a ".fail" file in the folder names a byte count and an exit code, it takes that
// many bytes of each job and fails with that code.
constexpr const char kCaptureBackend[] = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct capture "Unknown" "Job capture"'
    exit 0
fi
dir=${DEVICE_URI#capture:}
part="$dir/.job-$1.part"
if [ -f "$dir/.fail" ]; then
    read -r bytes code < "$dir/.fail"
    if [ -n "$6" ]; then
        head -c "$bytes" -- "$6" > "$part"
    else
        head -c "$bytes" > "$part"
    fi
    echo "ERROR: the capture device failed" >&2
    exit "$code"
fi
if [ -n "$6" ]; then
    cat -- "$6" > "$part" || exit 1
else
    cat > "$part" || exit 1
fi
job="$dir/job-$(printf '%08d' "$1")"
printf '%s' "$3" > "$job.title" || exit 1
printf '%s' "$5" > "$job.options" || exit 1
mv -- "$part" "$job.prn" || exit 1
exit 0
)sh";

QString Which(const char* program)
{
    const QString name = QString::fromLatin1(program);
    // The search path of a process may leave out the sbin folders, where cupsd and lpadmin often
    // lie, so these are tried second. The result is empty when neither search finds the program.
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

// libcups keeps the server it first looked up; point it at ours (or back) explicitly.
void PointLibcups(const QString& server)
{
#ifdef ZRV_HAVE_CUPS
    const QByteArray bytes = server.toLocal8Bit();
    // A null server sends libcups back to its default, for which it consults CUPS_SERVER, so a
    // caller that wants the old server back restores the variable first.
    cupsSetServer(server.isEmpty() ? nullptr : bytes.constData());
#else
    (void)server;
#endif
}

}  // namespace

QString CupsdProcess::Unavailable()
{
#ifndef ZRV_HAVE_CUPS
    return QStringLiteral("built without the libcups headers (libcups2-dev)");
#else
    if (geteuid() != 0)
        return QStringLiteral("a private CUPS scheduler needs root (its capture backend runs as root)");
    // The first program not found ends the search and is the one named in the answer.
    for (const char* program : {"cupsd", "lpadmin", "lpstat"}) {
        if (Which(program).isEmpty())
            return QStringLiteral("no %1 installed (package cups)").arg(QString::fromLatin1(program));
    }
    if (!QFileInfo(QString::fromLatin1(kSystemServerBin)).isDir())
        return QStringLiteral("no %1").arg(QString::fromLatin1(kSystemServerBin));
    return {};
#endif
}

void CupsdProcess::KeepPrinterOptionsIn(const QString& folder)
{
#ifdef ZRV_HAVE_CUPS
    // Kept for the child programs as well: Run hands them this folder as HOME, so lpoptions writes
    // where this process reads.
    OptionsHome() = folder;
    // An unset and an empty HOME both read as empty bytes, so whether it was set is noted apart
    // and the old state comes back exactly. HOME points elsewhere only during the one libcups
    // call.
    const QByteArray home = qgetenv("HOME");
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    qputenv("HOME", folder.toLocal8Bit());
    // The first call sets libcups up for this thread, home folder and all.
    (void)cupsLastError();
    if (hadHome)
        qputenv("HOME", home);
    else
        qunsetenv("HOME");
#else
    (void)folder;
#endif
}

// A step that fails sets error_ and returns with started_ still false. Nothing is thrown, so the
// destructor runs later and undoes what was done up to that point; a caller must ask Started()
// before using the queues.
CupsdProcess::CupsdProcess(const QStringList& queues, const QString& defaultQueue, int timeoutMs)
    : dir_(ShortTemplate())
{
    error_ = Unavailable();
    if (!error_.isEmpty())
        return;
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder: ") + dir_.errorString();
        return;
    }
    const QString root = dir_.path();
    socket_ = root + QStringLiteral("/sock");
    QDir folder(root);
    // mkpath makes the parents too, so "bin/backend" also gives the bin folder that the links
    // below need.
    for (const char* sub : {"bin/backend", "spool/tmp", "state", "cache", "log", "capture"}) {
        if (!folder.mkpath(QString::fromLatin1(sub))) {
            error_ = QStringLiteral("cannot make ") + root + QLatin1Char('/') + QString::fromLatin1(sub);
            return;
        }
    }
    // The backend folder is not linked: bin/backend is a real folder that holds the capture script
    // alone. A folder the system does not have is passed over, but a link that cannot be made ends
    // the start.
    for (const char* sub : kServerBinFolders) {
        const QString target = QString::fromLatin1(kSystemServerBin) + QLatin1Char('/') + QString::fromLatin1(sub);
        if (QFileInfo(target).isDir() && !QFile::link(target, root + QStringLiteral("/bin/") + QString::fromLatin1(sub))) {
            error_ = QStringLiteral("cannot link ") + target;
            return;
        }
    }
    // Each path the scheduler writes to is named here, since one left out would fall back to the
    // system's own place.
    const QByteArray r = root.toLocal8Bit();
    const QByteArray files = "ServerRoot " + r + "\nServerBin " + r + "/bin\nRequestRoot " + r + "/spool\nTempDir " + r +
                             "/spool/tmp\nStateDir " + r + "/state\nCacheDir " + r + "/cache\nAccessLog " + r +
                             "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r +
                             "/log/page_log\nPrintcap " + r + "/printcap\nSystemGroup root\n";
    // Anyone on the socket may do anything: the socket lies in a folder private to root.
    const QByteArray conf = "Listen " + socket_.toLocal8Bit() +
                            "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // The script gets rights for its owner only. Group or other rights on it would make cupsd run
    // it as an unprivileged user.
    if (!WriteFile(root + QStringLiteral("/cups-files.conf"), files, readable) ||
        !WriteFile(root + QStringLiteral("/cupsd.conf"), conf, readable) ||
        !WriteFile(root + QStringLiteral("/bin/backend/capture"), QByteArray(kCaptureBackend),
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return;

    process_.setProgram(Which("cupsd"));
    // With -f cupsd stays in the foreground, so the child of process_ is the scheduler itself and
    // Stop's signals reach it.
    process_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                           QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start();
    if (!process_.waitForStarted(timeoutMs)) {
        error_ = QStringLiteral("cannot start cupsd: ") + process_.errorString();
        return;
    }
    // An id other than 0 also tells Stop that there was a process to end.
    pid_ = process_.processId();

    // The old value is read before it is overwritten. pointed_ is set only after the change, so an
    // object that failed earlier leaves the variable and libcups alone when it goes.
    hadServer_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    oldServer_ = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket_.toLocal8Bit());
    PointLibcups(socket_);
    pointed_ = true;

    // Ready once the scheduler answers on its socket (lpstat -r exits 0 either way).
    QDeadlineTimer deadline(timeoutMs);
    QByteArray state;
    while (Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &state) != 0 || !state.contains("is running")) {
        // The wait of 50 ms is also the pause between two tries, and it ends early when cupsd
        // dies. The state is asked as well because waitForFinished returns false for a process
        // that is already over. The deadline is looked at only between tries, so a slow lpstat can
        // overrun it.
        if (deadline.hasExpired() || process_.waitForFinished(50) || process_.state() == QProcess::NotRunning) {
            error_ = QStringLiteral("cupsd did not answer: ") + QString::fromLocal8Bit(Log());
            return;
        }
    }
    // lpadmin talks to the running scheduler, so queues can be added only after it has answered.
    for (const QString& queue : queues) {
        if (!AddQueue(queue))
            return;
    }
    if (!defaultQueue.isEmpty()) {
        QByteArray out;
        if (Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), defaultQueue}, &out) != 0) {
            error_ = QStringLiteral("lpadmin -d failed: ") + QString::fromLocal8Bit(out);
            return;
        }
    }
    // Set last, so Started() means that the scheduler answered and that the queues and the default
    // were accepted.
    started_ = true;
}

CupsdProcess::~CupsdProcess()
{
    // The scheduler has to end first, while its folder still exists: dir_ is a member and removes
    // the folder only after this body has run.
    Stop();
    // With no folder set, OptionsFile() would name a path right under the root folder, hence the
    // check.
    if (!OptionsHome().isEmpty())
        QFile::remove(OptionsFile());
    if (pointed_) {
        // An unset variable is unset again and not left empty. This comes before PointLibcups, so
        // that a new look-up finds the old value.
        if (hadServer_)
            qputenv("CUPS_SERVER", oldServer_);
        else
            qunsetenv("CUPS_SERVER");
        PointLibcups({});
    }
}

bool CupsdProcess::WriteFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.setPermissions(permissions)) {
        error_ = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

bool CupsdProcess::AddQueue(const QString& queue)
{
    // The folder is made before the queue because the script writes into it and does not create
    // it.
    const QString folder = CaptureFolder(queue);
    if (!QDir().mkpath(folder)) {
        error_ = QStringLiteral("cannot make ") + folder;
        return false;
    }
    // No driver: a raw queue hands the backend the job's bytes as they came.
    QByteArray out;
    // The script cuts "capture:" off the device URI to get its folder:
    // "capture:/tmp/zcups-Ab12Cd/capture/laser" gives "/tmp/zcups-Ab12Cd/capture/laser".
    if (Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                        QStringLiteral("capture:") + folder},
            &out) != 0) {
        error_ = QStringLiteral("lpadmin -p %1 failed: ").arg(queue) + QString::fromLocal8Bit(out);
        return false;
    }
    return true;
}

QString CupsdProcess::CaptureFolder(const QString& queue) const
{
    return dir_.path() + QStringLiteral("/capture/") + queue;
}

bool CupsdProcess::FailJobs(const QString& queue, qint64 afterBytes, BackendFailure how) const
{
    // The script reads one line of two numbers: FailJobs(queue, 100, StopQueue) writes "100 4", so
    // it takes 100 bytes and exits with 4. A second call replaces the first, and the file stays in
    // force until MendJobs removes it.
    QFile fail(CaptureFolder(queue) + QStringLiteral("/.fail"));
    return fail.open(QIODevice::WriteOnly) &&
           fail.write(QByteArray::number(afterBytes) + ' ' + QByteArray::number(int(how)) + '\n') > 0;
}

bool CupsdProcess::MendJobs(const QString& queue) const
{
    // The .fail file goes before the queue is enabled, since a waiting job may start at once and
    // would fail again. A queue that was not failing is no error.
    const QString fail = CaptureFolder(queue) + QStringLiteral("/.fail");
    return (!QFile::exists(fail) || QFile::remove(fail)) &&
           Run(QStringLiteral("cupsenable"), {queue}) == 0;
}

QStringList CupsdProcess::Jobs(const QString& queue) const
{
    const QDir folder(CaptureFolder(queue));
    QStringList jobs;
    // The script pads the job number to eight digits, so the order of names is the order of
    // numbers: job-00000009 comes before job-00000010. It renames a job to .prn as its last step,
    // so a job listed here is whole and has its title and options beside it.
    for (const QString& name : folder.entryList({QStringLiteral("job-*.prn")}, QDir::Files, QDir::Name))
        jobs.append(folder.filePath(name));
    return jobs;
}

bool CupsdProcess::WaitForJobs(const QString& queue, int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The count takes in jobs from earlier in the test: to wait for one more after two, ask for
    // three.
    while (Jobs(queue).size() < count) {
        if (deadline.hasExpired())
            return false;
        rt::PumpOuterLoop(20);
    }
    return true;
}

int CupsdProcess::Run(const QString& program, const QStringList& arguments, QByteArray* output) const
{
    // Blocks the calling thread until the program ends, for 15 seconds at most, and runs no event
    // loop meanwhile.
    const QString path = Which(program.toLocal8Bit().constData());
    if (path.isEmpty())
        return -1;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child alone and straight from socket_, so the call does not depend on what this
    // process's own CUPS_SERVER says.
    env.insert(QStringLiteral("CUPS_SERVER"), socket_);
    // The programs see the printer instances this process sees.
    if (!OptionsHome().isEmpty())
        env.insert(QStringLiteral("HOME"), OptionsHome());
    run.setProcessEnvironment(env);
    run.setProgram(path);
    run.setArguments(arguments);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start();
    if (!run.waitForFinished(15000)) {
        // The killed program is waited for briefly, so that it is gone before its QProcess is
        // destroyed. The caller's output stays untouched on this path.
        run.kill();
        run.waitForFinished(1000);
        return -1;
    }
    if (output)
        *output = run.readAll();
    // A program that crashed has no exit code of use, so it counts as one that could not run.
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
}

QStringList CupsdProcess::JobTitles(const QString& queue) const
{
    QStringList titles;
    for (const QString& job : Jobs(queue)) {
        // Cutting the four characters of ".prn" gives the common name: job-00000012.prn leads to
        // job-00000012.title. An unreadable title adds an empty string, so entry n still belongs
        // to entry n of Jobs().
        QFile title(job.chopped(4) + QStringLiteral(".title"));
        titles.append(title.open(QIODevice::ReadOnly) ? QString::fromUtf8(title.readAll()) : QString());
    }
    return titles;
}

QStringList CupsdProcess::JobOptions(const QString& queue) const
{
    QStringList options;
    for (const QString& job : Jobs(queue)) {
        // Paired with Jobs() like the titles, with an empty string where the file cannot be read.
        QFile file(job.chopped(4) + QStringLiteral(".options"));
        options.append(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }
    return options;
}

bool CupsdProcess::AddInstance(const QString& queue, const QString& instance, const QStringList& options) const
{
    if (OptionsHome().isEmpty())
        return false;  // it would land in the user's own list
    QStringList arguments{QStringLiteral("-p"), queue + QLatin1Char('/') + instance};
    // Each option goes behind an -o of its own, so "media=A4" becomes the two arguments -o and
    // media=A4.
    for (const QString& option : options)
        arguments << QStringLiteral("-o") << option;
    return Run(QStringLiteral("lpoptions"), arguments) == 0;
}

bool CupsdProcess::SetDefaultPaper(const QString& queue, const QString& paper)
{
    // Letter and A4 with a quarter inch all round that the printer cannot reach; a PDF
    // passes to the backend unfiltered.
    const QByteArray p = paper.toLatin1();
    // Sizes are in points of 1/72 inch, so the quarter inch is 18: Letter's 612 by 792 leaves 18
    // to 594 across and 18 to 774 up, and A4's 595 by 842 leaves 577 and 824. The paper name goes
    // unchecked into all four Default lines and must match an entry spelled "Letter" or "A4".
    const QByteArray ppd = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"CAPTURE.PPD\"\n"
                           "*Manufacturer: \"Test\"\n*Product: \"(Capture)\"\n*ModelName: \"Capture\"\n"
                           "*ShortNickName: \"Capture\"\n*NickName: \"Capture\"\n*PSVersion: \"(3010.000) 0\"\n"
                           "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n"
                           "*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
                           "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
                           "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
                           "*DefaultPageSize: " + p + "\n"
                           "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                           "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
                           "*DefaultPageRegion: " + p + "\n"
                           "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                           "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
                           "*DefaultImageableArea: " + p + "\n*ImageableArea Letter/US Letter: \"18 18 594 774\"\n"
                           "*ImageableArea A4/A4: \"18 18 577 824\"\n*DefaultPaperDimension: " + p + "\n"
                           "*PaperDimension Letter/US Letter: \"612 792\"\n*PaperDimension A4/A4: \"595 842\"\n";
    const QString file = dir_.path() + QStringLiteral("/") + queue + QStringLiteral(".ppd");
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (!WriteFile(file, ppd, readable))
        return false;
    QByteArray out;
    if (Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-P"), file}, &out) != 0) {
        error_ = QStringLiteral("lpadmin -P failed: ") + QString::fromLocal8Bit(out);
        return false;
    }
    return true;
}

bool CupsdProcess::RemoveQueue(const QString& queue) const
{
    // Only the scheduler's queue goes; the capture folder stays, so jobs already caught can still
    // be read.
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}) == 0;
}

bool CupsdProcess::Stop(int timeoutMs)
{
    // False also when nothing runs any more, so a second call returns false even after an orderly
    // end. The destructor can therefore call it at any time.
    if (pid_ == 0 || process_.state() == QProcess::NotRunning)
        return false;
    process_.terminate();
    if (!process_.waitForFinished(timeoutMs)) {
        process_.kill();
        process_.waitForFinished(timeoutMs);
        return false;
    }
    // A crash or an exit code other than 0 is not counted as an orderly end.
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QByteArray CupsdProcess::Log()
{
    // Reading empties the process's buffer, so the text is gathered in output_ and later calls
    // return it again. The error log is read whole from its file each time.
    output_ += process_.readAll();
    QFile log(dir_.path() + QStringLiteral("/log/error_log"));
    const QByteArray errors = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    return output_ + errors;
}

}  // namespace testsupport

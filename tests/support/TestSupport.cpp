/*
 * Gives test programs scripted answers for message boxes and file dialogs, bounded runs of other
 * programs, readers for files and logs, form teardown and a temporary step down from root. A test
 * queues answers, and each Handle call records the dialog and takes the front answer. Both scripts
 * are function-local statics, so answers and records left by one test reach the next unless Reset
 * runs. The trace checks rest on TraceBodies, which cuts a log down to its entry or exit texts.
 */
#include "TestSupport.h"

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/RuntimeError.h"

#include <QCoreApplication>
#include <QEvent>

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <unistd.h>

namespace testsupport {

void MsgBoxScript::Reset()
{
    answers_.clear();
    shown_.clear();
}

int MsgBoxScript::Handle(const shell::MsgBoxCall& call)
{
    shown_.push_back(call);
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted message box: \"" << call.prompt.toStdString() << "\" (" << call.title.toStdString()
                      << ")";
        // ADD_FAILURE marks the test failed but does not leave the function, so the code under
        // test still needs an answer to go on with.
        return shell::DefaultAnswer(call);
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void FileDialogScript::Reset()
{
    answers_.clear();
    shown_.clear();
}

QString FileDialogScript::Handle(const shell::FileDialogCall& call)
{
    shown_.push_back(call);
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << call.title.toStdString();
        return {};
    }
    QString answer = answers_.front();
    answers_.pop_front();
    return answer;
}

int32_t ErrorOf(const std::function<void()>& step)
{
    try {
        // Only rt::RuntimeError becomes a number; an exception of another type passes through to
        // the caller.
        step();
    } catch (const rt::RuntimeError& e) {
        return e.Number();
    }
    return 0;
}

QStringList DiagnosticLogMessages(const QString& logFolder)
{
    QStringList messages;
    const QDir folder(logFolder);
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& record : f.readAll().split('\n')) {
            const qsizetype m = record.indexOf("<M>");
            // The text starts after the three bytes of the marker and stops three bytes before the
            // record's end. In a 10-byte record with the marker at 2, that keeps bytes 5 and 6.
            if (m >= 0)
                messages.push_back(QString::fromLatin1(record.mid(m + 3, record.size() - m - 3 - 3)));
        }
    }
    return messages;
}

void ExpectNoSanitizerFinding(const QByteArray& output, const char* program)
{
    for (const char* marker : {"runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer"}) {
        const qsizetype at = output.indexOf(marker);
        if (at >= 0) {
            // Starts the report at the beginning of the marker's line. On the first line
            // lastIndexOf gives -1, and adding 1 makes that 0.
            const qsizetype from = qMax<qsizetype>(0, output.lastIndexOf('\n', at) + 1);
            ADD_FAILURE() << program << " reported: " << output.mid(from, 2000).toStdString();
            return;
        }
    }
}

MsgBoxScript& MsgBoxes()
{
    static MsgBoxScript script;
    return script;
}

void UseScriptedMsgBoxes()
{
    // The script is looked up at each box, so answers queued after this call are used too.
    shell::SetMsgBoxHandler([](const shell::MsgBoxCall& call) { return MsgBoxes().Handle(call); });
}

FileDialogScript& FileDialogs()
{
    static FileDialogScript script;
    return script;
}

ProgramRun RunToEnd(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ProgramRun ran;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // This is also false when the program could not be started; exitCode then keeps its initial
    // -1, as it does after a timeout.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        ran.out = process.readAll();
        return ran;
    }
    ran.out = process.readAll();
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

::testing::AssertionResult QpdfAccepts(const QString& path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    if (!qpdf.waitForStarted(30000))
        return ::testing::AssertionFailure() << "qpdf did not run (the qpdf package is needed)";
    if (!qpdf.waitForFinished(120000)) {
        qpdf.kill();
        qpdf.waitForFinished(5000);
        return ::testing::AssertionFailure() << "qpdf --check did not end";
    }
    const QByteArray err = qpdf.readAllStandardError().trimmed();
    // Any text on the error channel rejects the file, even with exit code 0, because warnings
    // count as failures here.
    if (qpdf.exitStatus() != QProcess::NormalExit || qpdf.exitCode() != 0 || !err.isEmpty())
        return ::testing::AssertionFailure() << "qpdf --check " << path.toStdString() << " exit " << qpdf.exitCode()
                                             << ": " << err.toStdString();
    return ::testing::AssertionSuccess();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray AllBytes()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    return all;
}

rt::Date DateAt(int y, int mo, int d, int h, int mi, int s)
{
    return rt::Date::FromQDate(QDate(y, mo, d), QTime(h, mi, s));
}

void UnloadAllForms()
{
    for (controls::Form* f : controls::LoadedForms())
        f->Unload(controls::FormCode);
    SettleDeferredDeletes();
}

void SettleDeferredDeletes()
{
    // Objects given to deleteLater normally wait for an event loop, which a test may not be
    // running, so their events are delivered here for all receivers. The second pass takes deletes
    // that DestroyReleasedNow may itself have posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rt::DestroyReleasedNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

errortrap::State& TraceToPlainLog(const QString& path)
{
    errortrap::State& trace = errortrap::DavuZedi();
    trace.fsStarted = true;
    trace.fsCaptureToDisk = true;
    trace.fsWriteToDisk = true;
    trace.fsIncludeArguments = 1;
    trace.fsPlainLogFile = path;
    return trace;
}

QStringList TraceBodies(const QString& log, bool exit)
{
    const QString marker = exit ? QStringLiteral("] <-") : QStringLiteral("] ->");
    QStringList bodies;
    for (const QString& line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            continue;
        // Nesting depth is written as tabs after the arrow, so "] ->" followed by two tabs and
        // "Load" gives "Load".
        qsizetype from = at + marker.size();
        while (from < line.size() && line.at(from) == QLatin1Char('\t'))
            ++from;
        bodies << line.mid(from);
    }
    return bodies;
}

bool TraceHas(const QString& log, const QString& body, bool exit)
{
    // "Load*" becomes the prefix "Load" and matches "LoadAll"; without the star the whole body
    // must be equal.
    const bool prefix = body.endsWith(QLatin1Char('*'));
    const QString wanted = prefix ? body.chopped(1) : body;
    for (const QString& rest : TraceBodies(log, exit))
        if (prefix ? rest.startsWith(wanted) : rest == wanted)
            return true;
    return false;
}

QString ReadTraceLog(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

void ExpectEnteredAndLeft(const QString& log, const QStringList& bodies)
{
    for (const QString& body : bodies) {
        EXPECT_TRUE(TraceHas(log, body, false)) << "no entry of " << body.toStdString() << "\n" << log.toStdString();
        EXPECT_TRUE(TraceHas(log, body, true)) << "no exit of " << body.toStdString() << "\n" << log.toStdString();
    }
}

namespace {
constexpr uid_t kOrdinaryUser = 65534;
constexpr gid_t kOrdinaryGroup = 65534;
}  // namespace

OrdinaryAccount::OrdinaryAccount()
{
    // Under another account switched_ stays false and acting_ keeps its initial true, so the
    // destructor does nothing.
    if (::geteuid() != 0)
        return;
    // The group first: once the user is another, the group may not change. Root stays the
    // saved user, so the destructor can come back.
    switched_ = ::setresgid(kOrdinaryGroup, kOrdinaryGroup, 0) == 0;
    // When the group changed but the user did not, acting_ is false while switched_ is true, so
    // the destructor still restores the group.
    acting_ = switched_ && ::setresuid(kOrdinaryUser, kOrdinaryUser, 0) == 0;
}

OrdinaryAccount::~OrdinaryAccount()
{
    if (!switched_)
        return;
    // The reverse of the constructor's order: the user must be root again before the process has
    // the right to set its group ids.
    const bool back = ::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0;
    if (!back)
        std::abort();  // the rest of the run would not be what it believes it is
}

bool OrdinaryAccount::Own(const QString& folder)
{
    // Call this before an OrdinaryAccount is made: while one is acting, the effective user is no
    // longer root and this returns true without changing the owner. Only the folder itself changes
    // hands, not what it already contains.
    return ::geteuid() != 0 || ::chown(QFile::encodeName(folder).constData(), kOrdinaryUser, kOrdinaryGroup) == 0;
}

}  // namespace testsupport


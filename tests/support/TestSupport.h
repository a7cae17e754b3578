#pragma once
// What every test program shares: scripted message boxes and dialogs, finding
// controls by name, observing a road that ends the process, and a private data folder.

#include "errortrap/DavuZedi.h"
#include "platform/controls/Form.h"
#include "platform/runtime/Clock.h"
#include "platform/shell/MsgBox.h"

#include <QByteArray>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace rt {
class Date;
}

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }

namespace testsupport {

// The answers that the next message boxes give, in order, and the boxes shown.
// A box with no scripted answer fails the running test and answers its default button.
class MsgBoxScript {
public:
    void Answer(int answer) { answers_.push_back(answer); }
    const std::vector<shell::MsgBoxCall>& Shown() const { return shown_; }
    size_t Pending() const { return answers_.size(); }
    void Reset();
    int Handle(const shell::MsgBoxCall& call);

private:
    std::deque<int> answers_;
    std::vector<shell::MsgBoxCall> shown_;
};

// The same for file and folder dialogs: each scripted path answers one dialog.
class FileDialogScript {
public:
    void Answer(const QString& path) { answers_.push_back(path); }
    const std::vector<shell::FileDialogCall>& Shown() const { return shown_; }
    void Reset();
    QString Handle(const shell::FileDialogCall& call);

private:
    std::deque<QString> answers_;
    std::vector<shell::FileDialogCall> shown_;
};

MsgBoxScript& MsgBoxes();
// Hands every message box to MsgBoxes() again, after a test installed its own handler: a
// real box would wait for a click.
void UseScriptedMsgBoxes();
FileDialogScript& FileDialogs();

// Thrown instead of ending the process while a test runs.
struct ProcessEnded {
    int status;
};

// The runtime error number that `step` raises, 0 when it raises none.
int32_t ErrorOf(const std::function<void()>& step);

// The message texts of the diagnostic log files in a log folder, in file-name and line
// order: each record's text after "<M>", without its closing "<" and line end.
QStringList DiagnosticLogMessages(const QString& logFolder);

// Fails the running test when a program it started printed a sanitizer finding in
// `output`: an UndefinedBehaviorSanitizer finding stops that program and is printed on its
// error output, which only the test that started it sees.
void ExpectNoSanitizerFinding(const QByteArray& output, const char* program);

// What a program a test ran to its end printed (output and errors together) and its exit
// code: -1 when it crashed or did not end within `timeoutMs` (it is killed then).
struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
};
ProgramRun RunToEnd(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

// The data folder's parent that the test program set as APPDATA.
QString TestAppData();

// An independent reader's verdict on a PDF a test made: `qpdf --check` exits 0 without a
// warning (the qpdf package is needed).
::testing::AssertionResult QpdfAccepts(const QString& path);

// The whole file; "<unreadable>" when it cannot be read, so that a missing file does not
// pass for an empty one.
QByteArray ReadFile(const QString& path);
// Writes the whole file, making its folder first; whether every byte was written.
bool WriteFile(const QString& path, const QByteArray& content);

// Every byte value once, 0 to 255 in order.
QByteArray AllBytes();

// Root writes what a file's mode forbids, so a test of a read-only file proves nothing as
// root. While one of these lives, a process run as root acts as an ordinary account (nobody)
// and meets modes as a user does; under any other account it changes nothing. The folders
// the case writes in are first given to that account with Own.
class OrdinaryAccount {
public:
    OrdinaryAccount();
    ~OrdinaryAccount();
    OrdinaryAccount(const OrdinaryAccount&) = delete;
    OrdinaryAccount& operator=(const OrdinaryAccount&) = delete;
    // False when the process runs as root and could not become the ordinary account.
    bool Acting() const { return acting_; }
    // Gives the folder to the ordinary account (as root; true under any other account).
    static bool Own(const QString& folder);

private:
    bool switched_ = false;
    bool acting_ = true;
};

// The runtime's date for this day and time of day.
rt::Date DateAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0);

// Unloads every loaded window and destroys what that released.
void UnloadAllForms();

// Destroys the windows and objects released so far (deferred deletes, and what waits for
// the program's code to be off the stack): the test's own code is the only code running.
void SettleDeferredDeletes();

// The child control with this objectName; fails the test when there is none.
template <class T = QWidget>
T* FindControl(const QObject* root, const QString& name)
{
    T* found = root ? root->findChild<T*>(name) : nullptr;
    EXPECT_NE(found, nullptr) << "no control named " << name.toStdString();
    return found;
}

// Traces every procedure with its arguments into a plain log at this path, as a trace
// destination asks; whether the trace state was reset first is the caller's choice.
errortrap::State& TraceToPlainLog(const QString& path);
// The bodies of a plain trace log's entry ("->") or exit ("<-") lines, without their depth tabs.
QStringList TraceBodies(const QString& log, bool exit);
// Whether the log holds this entry (or exit) body; a body ending in "*" matches any rest.
bool TraceHas(const QString& log, const QString& body, bool exit);
// The text of the plain trace log at this path; empty when there is none.
QString ReadTraceLog(const QString& path);
// Fails the test unless the log holds an entry and an exit line of each body (matched as
// TraceHas does); a failure shows the log.
void ExpectEnteredAndLeft(const QString& log, const QStringList& bodies);

// Runs `show`, which shows a window of type T modally; once that window is up, `act` runs on
// it and must close it. Returns what `show` returns.
template <class T, class Show>
auto WhenShown(const std::function<void(T&)>& act, Show&& show)
{
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (controls::Form* form : controls::LoadedForms())
            if (auto* shown = qobject_cast<T*>(form); shown && shown->isVisible()) {
                timer.stop();
                act(*shown);
                return;
            }
    });
    timer.start();
    return show();
}

}  // namespace testsupport


// The program's entry: one application object on the one UI thread, then the start routine.
// The event loop runs until the shutdown has closed the last window; windows that merely
// hide (the splash window hides itself while the main window is still loading) end nothing.
//
// ZRV_UNATTENDED=<file> runs without anyone at the screen (tests, benchmarks): every
// message box takes its default answer and is written to the file as
// "BOX <icon>|<title>|<prompt>", the error window takes Continue and is written as
// "ERROR <number>|<description>", and the start-up's milestones as "MARK <name> <ms>" on
// the system's monotonic clock.

#include "app/CloseDown.h"
#include "app/modMain.h"

#include "errortrap/Application.h"
#include "errortrap/DavuZedi.h"
#include "platform/controls/FontMapping.h"
#include "platform/controls/Form.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Events.h"
#include "platform/shell/MsgBox.h"
#include "util/UtilState.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

QString& UnattendedFile()
{
    static QString path;
    return path;
}

void AppendLine(const QString& line)
{
    QFile file(UnattendedFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    QByteArray bytes = line.toUtf8();
    bytes.replace('\r', "\\r");
    bytes.replace('\n', "\\n");
    file.write(bytes + '\n');
}

void Mark(const char* name)
{
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    AppendLine(QStringLiteral("MARK %1 %2").arg(QLatin1String(name)).arg(now.count()));
}

// The main window's first showing is the last milestone.
class ShownWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && watched->objectName() == QLatin1String("frmMain")) {
            seen_ = true;
            Mark("shown");
        }
        return false;
    }

private:
    bool seen_ = false;
};

// A road that ends the program at once: what is written is flushed, and nothing else
// runs, as the program's End always did (the application object on this stack is not
// taken down).
[[noreturn]] void EndAtOnce(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

void EndEventLoop()
{
    // Queued: the shutdown may run inside a handler, or before the loop has started.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(util::Util().runExitStatus); });
}

}  // namespace

int main(int argc, char** argv)
{
    errortrap::Application app(argc, argv);
    QApplication::setApplicationName(rt::App().Title);
    QApplication::setQuitOnLastWindowClosed(false);
    controls::ApplyFontMapping();

    UnattendedFile() = qEnvironmentVariable("ZRV_UNATTENDED");
    if (!UnattendedFile().isEmpty()) {
        shell::SetMsgBoxHandler([](const shell::MsgBoxCall& call) {
            AppendLine(QStringLiteral("BOX %1|%2|%3").arg(call.icon).arg(call.title, call.prompt));
            return shell::DefaultAnswer(call);
        });
        // The error window's one answer is Continue.
        errortrap::SetErrorDialogHandler([] {
            const errortrap::ErrorInfoRow& row = errortrap::DavuZedi().fsErrorInfo[0];
            AppendLine(QStringLiteral("ERROR %1|%2").arg(row.Number).arg(row.Description));
            return int16_t(0);
        });
        modMain::SetStartupMark(&Mark);
        app.installEventFilter(new ShownWatcher(&app));
    }

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    modMain::SetEndOfRun(&EndEventLoop);
    rt::SetEndHandler(&EndAtOnce);
    errortrap::RunGuarded([&] { modMain::Main(arguments); });
    // A start that ended before any window came up has nothing left to wait for.
    if (controls::LoadedForms().empty())
        return util::Util().runExitStatus;
    return QApplication::exec();
}

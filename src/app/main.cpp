// The program's entry: one application object on the one UI thread, then the start routine.

#include "app/modMain.h"
#include "platform/runtime/App.h"
#include "platform/runtime/RuntimeError.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(rt::App().Title);
    QApplication::setQuitOnLastWindowClosed(true);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    try {
        modMain::Main(arguments);
    } catch (const rt::RuntimeError& e) {
        // An error nothing handled ends the program, as the old runtime did.
        QMessageBox::critical(nullptr, rt::App().Title,
                              QStringLiteral("Run-time error '%1':\n\n%2").arg(e.Number()).arg(e.Description()));
        return 1;
    }

    if (QApplication::topLevelWidgets().isEmpty())
        return 0;
    return QApplication::exec();
}

// The program's entry: one application object on the one UI thread, then the start routine.

#include "app/CloseDown.h"
#include "app/modMain.h"
#include "ui/CloseDownSeam.h"
#include "errortrap/Application.h"
#include "platform/runtime/App.h"

int main(int argc, char** argv)
{
    errortrap::Application app(argc, argv);
    QApplication::setApplicationName(rt::App().Title);
    QApplication::setQuitOnLastWindowClosed(true);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    ui::SetCloseDown(&modMain::CloseDown);
    errortrap::RunGuarded([&] { modMain::Main(arguments); });

    if (QApplication::topLevelWidgets().isEmpty())
        return 0;
    return QApplication::exec();
}

/*
 * Wraps Qt's event delivery in RunGuarded.
 */
#include "errortrap/Application.h"

namespace errortrap {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // RunGuarded returns nothing, so the handler's answer comes out through this captured
    // variable.
    bool result = false;
    RunGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

}  // namespace errortrap

#include "platform/runtime/Events.h"

#include "platform/runtime/Clock.h"

#include <QCoreApplication>
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

namespace rt {

namespace {
EndHandler g_endHandler = nullptr;
}

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PumpBriefly(int maxMs)
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::sendPostedEvents();
    if (CurrentClock().AdvanceOnPump(maxMs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Block until something happens or the short timer wakes us, whichever is first.
    auto* dispatcher = QCoreApplication::eventDispatcher();
    if (!dispatcher || maxMs <= 0)
        return;
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(maxMs);
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void EndProcess(int status)
{
    if (g_endHandler)
        g_endHandler(status);
    std::exit(status);
}

void SetEndHandler(EndHandler handler) { g_endHandler = handler; }

}  // namespace rt

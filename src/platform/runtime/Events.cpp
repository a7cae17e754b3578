#include "platform/runtime/Events.h"

#include "platform/runtime/Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <utility>
#include <vector>

namespace rt {

namespace {

EndHandler g_endHandler = nullptr;
int g_turnDepth = 0;
ClosingQuery g_closingQuery = nullptr;

// Released objects wait here, not in posted events: a deferred delete is carried out by
// the next plain event pump below the level that posted it, which may be a pump of the
// very procedure still using the object.
// Never destroyed itself: what still waits when the process ends is not taken down after
// the application object has gone.
std::vector<std::function<void()>>& Released()
{
    static auto* released = new std::vector<std::function<void()>>;
    return *released;
}

bool Idle()
{
    // The application's own loop, or a test's pump of its own, with nothing of the
    // program's code turning the loop below it.
    return g_turnDepth == 0 && QThread::currentThread()->loopLevel() <= 1;
}

void DestroyWaiting()
{
    // A destructor may release more; those wait for the next round.
    std::vector<std::function<void()>> now;
    now.swap(Released());
    for (std::function<void()>& destroy : now)
        destroy();
}

void ScheduleDestroy();

void TryDestroy()
{
    if (Released().empty())
        return;
    if (!Idle()) {
        // Looked at again a little later: the turn below us has to end first.
        ScheduleDestroy();
        return;
    }
    DestroyWaiting();
    if (!Released().empty())
        ScheduleDestroy();
}

void ScheduleDestroy()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    static QPointer<QCoreApplication> watched;
    if (watched != app) {
        watched = app;
        // Whatever still waits goes when the loop ends: no handler runs any more.
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { DestroyReleasedNow(); });
    }
    QTimer::singleShot(Idle() ? 0 : 50, app, [] { TryDestroy(); });
}

// Never destroyed: a wait held by a static outlives nothing it could be asked about.
std::vector<const PeerWait*>& PeerWaits()
{
    static auto* waits = new std::vector<const PeerWait*>;
    return *waits;
}

std::vector<std::function<void()>>& Closers()
{
    static std::vector<std::function<void()>> closers;
    return closers;
}

}  // namespace

void DoEvents()
{
    if (!QCoreApplication::instance())
        return;
    ScopedTurn turn;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

void Pump(int maxMs)
{
    QCoreApplication::sendPostedEvents();
    // Only a test clock asks whether a peer is awaited; the system clock never moves here.
    Clock& clock = CurrentClock();
    if (clock.MovesOnPump() && !PeerAwaited() && clock.AdvanceOnPump(maxMs)) {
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

}  // namespace

void PumpBriefly(int maxMs)
{
    if (!QCoreApplication::instance())
        return;
    ScopedTurn turn;
    Pump(maxMs);
}

void PumpOuterLoop(int maxMs)
{
    if (!QCoreApplication::instance())
        return;
    Pump(maxMs);
}

PeerWait::PeerWait(std::function<bool()> awaited) : awaited_(std::move(awaited)) { PeerWaits().push_back(this); }

PeerWait::~PeerWait() { std::erase(PeerWaits(), this); }

bool PeerAwaited()
{
    // The close waits for nobody: what it lets run meanwhile runs on the time given to it.
    if (ProgramClosing())
        return false;
    for (const PeerWait* wait : PeerWaits())
        if (!wait->awaited_ || wait->awaited_())
            return true;
    return false;
}

int TurnDepth() { return g_turnDepth; }

ScopedTurn::ScopedTurn() { ++g_turnDepth; }
ScopedTurn::~ScopedTurn() { --g_turnDepth; }

void DestroyWhenIdle(QObject* object)
{
    if (!object)
        return;
    QPointer<QObject> held(object);
    DestroyWhenIdle([held] { delete held.data(); });
}

void DestroyWhenIdle(std::function<void()> destroy)
{
    if (!destroy)
        return;
    Released().push_back(std::move(destroy));
    ScheduleDestroy();
}

void DestroyReleasedNow()
{
    while (!Released().empty())
        DestroyWaiting();
}

void SetClosingQuery(ClosingQuery query) { g_closingQuery = query; }

bool ProgramClosing() { return g_closingQuery && g_closingQuery(); }

void OnClosingBegun(std::function<void()> closer) { Closers().push_back(std::move(closer)); }

void ClosingBegun()
{
    for (const std::function<void()>& closer : Closers())
        closer();
}

void EndProcess(int status)
{
    if (g_endHandler)
        g_endHandler(status);
    std::exit(status);
}

void SetEndHandler(EndHandler handler) { g_endHandler = handler; }

}  // namespace rt

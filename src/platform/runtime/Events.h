#pragma once
// Letting pending events run on the one UI thread, and what may happen meanwhile: any
// window may close and the orderly close may begin inside any turn of the event loop.

#include <functional>

class QObject;

namespace rt {

// Runs the events that are pending now and returns.
void DoEvents();

// Runs pending events, then blocks for at most maxMs waiting for more, so that a
// waiting loop does not spin. Under a test clock the clock moves on instead, unless another
// process is awaited (PeerWait).
void PumpBriefly(int maxMs = 10);

// One round of the outermost loop, with no procedure of the program below the caller (the
// test programs' own waits): as PumpBriefly, but not a turn of the program's code, so what
// waits for the program to be off the stack may go meanwhile.
void PumpOuterLoop(int maxMs = 10);

// A wait of the program's, made on the event loop, for another process to answer: the host's
// ready, a reply, a transfer's next block, the settings' arrival. While one is awaited (and
// the close has not begun) a pump lets no test clock move on by itself but blocks as without
// one: a peer that is slow to answer is waited for as the program waits for it, and only a
// test that knows the peer will not answer moves the clock past the wait by hand.
class PeerWait {
public:
    // Awaited while the object lives, or while `awaited` says so.
    explicit PeerWait(std::function<bool()> awaited = {});
    ~PeerWait();
    PeerWait(const PeerWait&) = delete;
    PeerWait& operator=(const PeerWait&) = delete;

private:
    std::function<bool()> awaited_;
    friend bool PeerAwaited();
};
// Whether a wait for another process holds now.
bool PeerAwaited();

// How many turns of the event loop the program's own code is inside now: DoEvents and
// PumpBriefly calls, and modal loops (message boxes, dialogs, menus). 0 when only the
// application's own loop runs, with no procedure of the program below it on the stack.
int TurnDepth();
// Counts a loop of the program's own that runs events (a modal window's) as a turn.
class ScopedTurn {
public:
    ScopedTurn();
    ~ScopedTurn();
    ScopedTurn(const ScopedTurn&) = delete;
    ScopedTurn& operator=(const ScopedTurn&) = delete;
};

// Objects released while a procedure may still use them (a window unloaded by a handler
// that turned the event loop, the host link or the session released by the close) are
// destroyed only once no turn of the program's code is on the stack, never under it.
void DestroyWhenIdle(QObject* object);
void DestroyWhenIdle(std::function<void()> destroy);
// Destroys what waits now, whatever runs (the end of the event loop; tests).
void DestroyReleasedNow();

// The orderly close: once it has begun, no window opens or shows and the windows open
// are closed. The application tells whether it has begun; the close announces its start.
using ClosingQuery = bool (*)();
void SetClosingQuery(ClosingQuery query);
bool ProgramClosing();
// Called once when the close begins, in the order registered: what the platform layers
// keep open (message boxes, dialogs, menus) closes.
void OnClosingBegun(std::function<void()> closer);
void ClosingBegun();

// Ends the process with the status given, as the old End statement did. Tests replace
// the handler so that a road that ends the program can be observed.
[[noreturn]] void EndProcess(int status);
using EndHandler = void (*)(int status);
void SetEndHandler(EndHandler handler);

}  // namespace rt

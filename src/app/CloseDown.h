#pragma once
// The program's one orderly shutdown, taken on every road out.

namespace modMain {

// Safe to call more than once and from inside event handlers; every failing step is passed
// over. Every call takes the tray icon away. The first call marks the program as closing
// (util::Util().gbooClosing), sends the queued settings, lets events run for two seconds,
// stops the main window's timers and closes the windows. Then every call that still finds
// them sends the host daemon its shutdown request (98), sends what the closing windows
// queued, ends the registration with the settings server, releases the host link, the
// session and the settings proxy, and closes the windows that remain. A second call during
// the first one's wait does that part; the first then goes on with what is left. After a
// lost link to the settings server no settings go out. The local copies go by "SaveLocal"
// (app::RemoveLocalCopies) when the main window's close has not removed them already.
void CloseDown();

// What runs once the shutdown has closed the last window (the program's entry ends its
// event loop there); nothing when none is installed.
using EndOfRun = void (*)();
void SetEndOfRun(EndOfRun function);

// Makes CloseDown the shutdown that the session object and the windows call.
void InstallSessionCloseDown();
// Lets the platform layers know when the close has begun (util::Util().gbooClosing): from
// then on no window or box opens.
void InstallClosingQuery();

}  // namespace modMain

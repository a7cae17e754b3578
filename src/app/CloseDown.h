#pragma once
// The program's orderly shutdown.

namespace modMain {

// Every call takes the tray icon away. The first call marks the program as closing
// (util::Util().gbooClosing) and unloads every loaded window; later calls do no more.
// Failing steps are passed over. Then the session's registration ends (ZRVCloseTVN)
// and the session object is released.
void CloseDown();

// Makes CloseDown the shutdown that the session object calls (done at start-up by this
// file; callable again after a test replaced it).
void InstallSessionCloseDown();

}  // namespace modMain

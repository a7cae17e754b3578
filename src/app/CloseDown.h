#pragma once
// The program's orderly shutdown.

namespace modMain {

// Every call takes the tray icon away. The first call marks the program as closing
// (util::Util().gbooClosing) and unloads every loaded window; later calls do no more.
// Failing steps are passed over.
void CloseDown();

}  // namespace modMain

#pragma once
// The windows' way to the program's orderly shutdown, which lives in the application
// above them: the application installs it at start-up (and tests install theirs).

namespace ui {

using CloseDownFunction = void (*)();

// Installs the shutdown; nullptr removes it.
void SetCloseDown(CloseDownFunction function);

// Runs the installed shutdown; nothing when none is installed.
void CallCloseDown();

}  // namespace ui

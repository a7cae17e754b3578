#pragma once
// The error dialog: tells the user an error was intercepted, asks what they were doing,
// shows the recorded errors, the call trace and the system information.

#include <cstdint>

namespace errortrap {

// Fills and shows the dialog modally from the recorded error; returns the answer.
int16_t ShowErrorDialogWindow();

// Puts a text into the system-information box of the dialog when it is loaded.
void pfSetSystemInfoText(const class QString& text);

}  // namespace errortrap

#pragma once
// Add_status: one call through which every part of the program reports what it does.
// A message is shown when its level is at most intStatusDisplayLevel and logged when
// it is at most intStatusLogLevel (util::Util()). The status window plugs in as the
// display; the diagnostic log receives the logged lines.

#include <QString>
#include <cstdint>
#include <functional>

namespace util {

void Add_status(int16_t level, const QString& message);

// The window that shows status lines; it receives each finished display line (count,
// time of day, seconds, four blanks, the cleaned message; no line end) and puts it in
// front of the lines it shows.
using StatusDisplay = std::function<void(const QString& line)>;
void SetStatusDisplay(StatusDisplay display);
// The caption that tags every logged line (the status window's caption).
void SetStatusCaption(const QString& caption);

// True when a message of this level would be shown or logged: callers test this before
// building a costly message.
bool StatusWanted(int16_t level);

}  // namespace util

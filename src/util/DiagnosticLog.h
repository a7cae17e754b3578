#pragma once
// The diagnostic log: one plain text file per run in the data folder's log folder, off
// until the command-line value ZRVLOG=Y, the marker file LOGGINGON.txt in the log folder
// or a running program named WinMine switches it on; then on until the process ends.
//
// Record: a double quote, the line text, a double quote, CR LF. Line text:
//   Str(Timer) "<>" hh:mm:ss "<Line>" n "<M>" message "<"
// File: <log folder>/<program name without extension>_<yyyymmdd_hhmmss>.log, the stamp
// of the first call (made whether or not that call writes).

#include <QString>
#include <cstdint>
#include <functional>

namespace util {

// Writes one line when logging is on. Failures of the first call are ignored; later ones
// reach the caller (75: the file could not be written).
void WriteToLogFile(const QString& strMessage);

// Whether the marker file exists; looked for once per run. Derives the data folder
// when the start-up has not set it.
bool IsLoggingOnFilePresent();

// "0" in front until the text is `width` long; a longer text comes back unchanged.
QString PadWithZeros(const QString& text, int16_t width);

// The log's question "does a program whose file name starts with `name` run?". Walking
// the process list is costly: the log asks at most once a minute. Tests replace the
// look-up; an empty check restores the real one.
using ProcessRunningCheck = std::function<bool(const QString& name)>;
void SetProcessRunningCheck(ProcessRunningCheck check);

}  // namespace util

#pragma once
// Start-up of the program.

#include <QStringList>

namespace modMain {

// The program's first routine. `arguments` is the command line without the program name.
// Returns when start-up is under way; a road that ends the program ends the process.
void Main(const QStringList& arguments);

// The message shown when the command line names no session.
inline constexpr const char* kNoAccessText = "1 - You Do Not Have Access To This Module";

}  // namespace modMain

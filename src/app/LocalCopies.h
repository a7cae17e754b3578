#pragma once
// The local copies of print files and "SaveLocal": 0 or 2 remove them when the program
// closes, 3 (the preferences' "No") and any other value keep them. One routine removes
// them on every road out: the main window's own close, the orderly shutdown reached by
// any other road, and an end that bypasses the shutdown (an error nobody handled, through
// the exit hook that the main window's load registers once it has read "SaveLocal").

#include <QString>
#include <cstdint>

namespace app {

// Removes the regular files under the print-file folder (hostlink's gPrintFileFolder) and
// its subfolders when `saveLocal` is 0 or 2. Links are never followed nor removed, nothing
// outside that folder is touched, and nothing is done while the folder is unknown. Once a
// run: the first call decides (StartupGlobals::booLocalCopiesRemoved), later calls do
// nothing. No error reaches the caller; each removal and failure is a diagnostic log line.
void RemoveLocalCopies(int32_t saveLocal);

// Removes the working files that runs ended by a crash left in this data folder: the
// designer's plain copies and the temporary files of atomic writes cut short (a local copy's
// or a PDF's) in every print-file folder under it, the extraction writer's files, and the
// temporary file of a registry rewrite cut short, and the temporary files noted in the data
// folder as given in any other folder (a person's own). Called at start, once the data folder's
// lock is held, so no running instance owns them. Regular files only; links are neither
// followed nor removed.
void RemoveWorkingFilesLeftBehind(const QString& dataFolder);

}  // namespace app

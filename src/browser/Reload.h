#pragma once
// Reloading the file lists from the host and loading users: the reload that the commands
// start, the user drop-list's choice that asks for a user's job listings, the signed-on
// user put back among the loaded users, the delete right of the shown files, the local
// copies' kind, and the job-listing search applied a second after the last keystroke.
//
// The reload is a chain driven by the host's replies: new-files stamp 07/01/01 (optional,
// waited for), users 03/00/00, the drop-list's choice (job listings 06/00/00, or straight
// on), report files 04/00/00, whose end or failure ends the reload. A reload asked for
// while one runs starts no second chain: it runs once when the running one ends.

namespace browser {

class TreeWindow;

// Empties the tree, the two list grids, gPrintFiles and gShownSpoolFiles (gSpoolFiles and
// gShownPrintFiles stay), remembers the tree's state and sends the users request, after
// the new-files request and its wait when booCheckNewFiles. Nothing once the program
// closes (the new-files count restarts all the same).
void RefreshFiles(TreeWindow& window, bool booCheckNewFiles);
// The same on the installed window; nothing without one.
void RefreshFiles(bool booCheckNewFiles);
// Whether a reload chain runs (a chain older than ten minutes counts as ended).
bool ReloadRunning();
// The report-file list's end or failure reply has been handled: the reload is over, and a
// reload that waited for it runs once.
void ReportListEnded();

// The user drop-list's choice: the blank entry during a reload goes straight on to the
// report files; a named entry asks for that user's job listings ("32" when the job-listing
// tab is not both enabled and visible). The tab shown is kept for the reload on every road.
void ZRVDLUsers_ItemSelected(TreeWindow& window, int ItemIndex, bool UserGenerated);

// Puts the signed-on host user (the first 8 characters of its name) back among the loaded
// users of the user store when missing, selected, with its linked suite users.
void AddUserToList();

// The delete right of the shown report files by the user-security entries: False without a
// shown file or when every slot naming the first shown file's user carries "N"; True when
// no slot names it or one carries another mark.
bool CheckSessionUsers();

// The local copies' kind switched by the user (not by code, not while the window loads):
// the chosen grid refilled, the changed widths of grids 2 and 3 saved, the commands updated.
void ZRVOptionFileType_ItemCheck(TreeWindow& window, int ItemIndex, bool UserGenerated);

// A keystroke in the job-listing search box puts the search a second later; every
// keystroke pushes it back.
void qtbSearchSTDLIST_Change(TreeWindow& window);
// Timer1's first step: the search runs once its time has passed.
void ApplySearchFilterWhenDue(TreeWindow& window);
void ApplySearchFilter(TreeWindow& window);

// The print-file browser's procedures in the host link's browser port, in place of what
// was there; they act on the installed window.
void InstallBrowserPort();

}  // namespace browser

#pragma once
// The output runs: the main window's Print, PDF and Download commands, the batches that get
// each selected file local (one host transfer per call, continued by the host link when the
// transfer ends), printing the files, the combined PDF and download output and the hand-off
// of one file. One output run at a time: a command while one runs or waits is refused.

#include "output/OutputState.h"
#include "printing/PrintState.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace output {

// The main window's commands.
void PrintPrintFile();
void PrintPDFFile();
void PrintDownLoadFile();

// The batches: booInit starts one (from the print dialog's Print, the commands or the
// viewer's PDF command); the host link calls them again with false after each transfer.
void ProcessPrintFiles(bool booInit = false);
void ProcessPDFFiles(bool booInit = false);
void ProcessDownLoadFiles(bool booInit = false);

// The output steps, once every file of the batch is local.
void PrintSelectedFiles();
// How the printing of one file ended.
enum class FilePrinted {
    Whole,        // every copy went out whole (document ended, taken by the printer or spooler)
    NotWhole,     // it did not: a failure was told, or nothing of it reached the printer
    PrinterGone,  // the printer is not there; told once, no further file can print
};
// Prints one local copy in the dialog's number of copies, which the run's start checked. The
// first copy that fails ends the file.
FilePrinted PrintTheFile(const QString& path, const printing::PrintSettings& settings);
void PrintSelectedPDFFiles();
void PrintSelectedDownLoadFiles();

// Hands the current row's file to the designer (1), the word processor (2), the
// spreadsheet (3), its import wizard (4) or the PDF converter (5).
void SendFileToo(int32_t kind, int64_t hWnd);
// Minimises every window of the program, or shows them normally again and brings the
// window with handle hWnd (when above -1) to the front.
void MinimizeAllForms(bool minimise, int64_t hWnd);

// The combined file's bytes: each file's lines ended by CR LF (a lone CR or LF stays in its
// line); before the first line of every file after something was written, a line of a form
// feed and a blank unless that first line holds a form feed.
QByteArray CombineTexts(const QList<QByteArray>& plainTexts);
// "CF" + MMDDYYhhmmss + ".txt" in the folder; "_2", "_3"... before ".txt" while it exists.
QString CombinedFileName(const QString& folder, const QDateTime& now);

// Whether an output run is under way (started and not yet completed, failed or cancelled).
bool RunActive();
// Whether run `run` is the one under way.
bool RunActive(uint64_t run);
// Ends the run where it stands: windows enabled, its state cleared.
void CancelRun();
// Run `run` has failed with `message`: noted now, told by TellFailure.
void NoteFailure(uint64_t run, const QString& message);
// Tells the failure noted for run `run` (0: whichever is noted), once: the run ends and
// the box shows its text.
void TellFailure(uint64_t run = 0);
// The host link's output port: continues or fails the run, builds names, starts the net
// utility.
void InstallOutputPort();

}  // namespace output

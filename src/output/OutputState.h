#pragma once
// The output pipeline's own globals and what it needs of the windows above it. The mode of
// the run (gOutputMode), the key of the file fetched (gstrShortName) and the pending hand-off
// (gstrSendFileTo) live in the host link's state, because the link's transfer replies read
// them; the print dialog's choices are printing::Print().Settings; the rest lives here.
// The main window plugs in through OutputHooks, so this folder builds below it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace output {

struct OutputHooks {
    // The print dialog shown modally and unloaded; by default the one frmPrint.
    std::function<void()> showPrintDialog;
    std::function<void()> unloadPrintDialog;
    // The print stamp preference: 0 none, 1 after the text, 2 on a page of its own.
    std::function<int32_t()> printDateTimeStamp;
    // Clears the selection marks of the current tab's grid (frmMain.SetSelect 1).
    std::function<void()> clearSelection;
    // Lets the user order the entries; empty when the user left without processing. By
    // default the order dialog frmOrder.
    std::function<QStringList(const QStringList& entries)> orderEntries;
};

struct OutputState {
    // 2 one file, 3 the selected files.
    int32_t glngOutputFilesMode = 2;
    // The grid row after which each batch looks for its next file.
    int32_t lngPrintSearch = 0;
    int32_t lngPDFSearch = 0;
    int32_t lngDownLoadSearch = 0;
    // One output run at a time: set from its start until it completes, fails or is cancelled.
    bool booRunActive = false;
    // Each run's own number: what a fetch brings back goes to the run that asked for it.
    uint64_t lngRun = 0;
    // A run's failure the host link reported, not yet told (it is told once the reply handler
    // has returned, or at once when a new output command comes first): the run it ends, and
    // its text.
    uint64_t lngFailedRun = 0;
    QString strFailure;
    // Depth of the run's own calls under way (a batch step, its printing, its dialogs).
    int32_t lngInStep = 0;
    // Local copies the run found missing and told of: its output leaves them out.
    QStringList skippedCopies;
    OutputHooks hooks;
};

OutputState& State();
// A fresh state, hooks included (tests).
void ResetOutputForTesting();

}  // namespace output

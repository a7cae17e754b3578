#pragma once
// The print-file browser's own lists. The report-file and job-listing lists it shows live
// in hostlink::HostLinkState, where the replies fill them.

#include <QString>
#include <cstdint>
#include <vector>

namespace browser {

struct BrowserState {
    // File names of the local copies in the print-file folder, in the order the folder
    // listing gave them (not sorted); element 0 is an empty placeholder.
    std::vector<QString> gLocalTQPLFiles{QString()};
    std::vector<QString> gLocalOUTFiles{QString()};

    // The print-file tree's state as last remembered: the keys of the expanded nodes
    // (element 0 unused) and of the selected node (empty for none).
    std::vector<QString> gExpandedNodeKeys{QString()};
    QString gstrSelectedNodeKey;
    // The node whose report files grid 0 shows, by its key; empty for none.
    QString gCurrentNode;
    // A reload of the lists runs from RefreshFiles to the end of the report-file list; a
    // reload asked for meanwhile waits for it (with a new-files check when any asker wanted one).
    bool booReloadRunning = false;
    int64_t lngReloadStartMs = 0;
    bool booReloadWaiting = false;
    bool booReloadWaitingCheck = false;
    // The lists changed while the print dialog was open: their rows are built again once it
    // has closed, not under it.
    bool booReportRowsOwed = false;
    bool booListingRowsOwed = false;
};

BrowserState& Browser();
// A fresh state (tests).
void ResetBrowserForTesting();

}  // namespace browser

#pragma once
// The main window as the print-file tree, its node filter and the list reloads see it: its
// controls, the procedures of its other parts they call, its globals, and the services of
// the layers above the browser (settings, waits). The window installs itself while it
// exists; the browser's procedures that other parts call without a window (ShowNewList and
// the host link's reload chain) reach it through CurrentTreeWindow() and do nothing
// without one. Every member has a harmless default, so a stand-in says only what it needs.

#include <QString>
#include <array>
#include <cstdint>

namespace controls {
class ZRVDataGrid;
class ZRVDropList;
}  // namespace controls

namespace browser {

class PrintFileTree;

class TreeWindow {
public:
    virtual ~TreeWindow() = default;

    // ---- controls
    virtual PrintFileTree* trvMenu() { return nullptr; }
    // qdegItems(index): 0 report files, 1 job listings, 2 and 3 local copies.
    virtual controls::ZRVDataGrid* qdegItems(int /*index*/) { return nullptr; }
    virtual controls::ZRVDropList* ZRVDLUsers() { return nullptr; }
    virtual void SetLabel1(const QString& /*caption*/) {}
    // lblSTDLISTLoad, the job-listing tab's "load on demand" note.
    virtual void HideSTDLISTLoad() {}
    // SSTabItems: the shown tab, and whether a tab is both enabled and visible.
    virtual int Tab() { return 0; }
    virtual bool TabEnabledAndVisible(int /*tab*/) { return true; }
    // ZRVOptionFileType's chosen option, from 1.
    virtual int FileTypeOption() { return 1; }
    virtual bool Visible() { return false; }
    virtual bool Enabled() { return true; }
    virtual void SetEnabled(bool /*enabled*/) {}
    // The tree's pop-up menu mnuPop2All at the pointer; returns once it has closed.
    virtual void ShowTreePopUp() {}
    // Panel 1 of the message bar sbrMain(0), as text and tip; ClearStatusBarMessage blanks both.
    virtual void SetStatusBarMessage(const QString& /*text*/) {}
    virtual void ClearStatusBarMessage() {}

    // ---- procedures of the window's other parts
    virtual void UpdateMenuAndToolbars(int /*idxTab*/) {}
    virtual void SetupFilterOutputFiles() {}
    virtual void Load_Local_TQPL_Files() {}
    virtual void Load_Local_OUT_Files() {}

    // ---- the window's globals
    virtual std::array<bool, 6>& GridColsChanged() { return gridColsChanged_; }
    virtual int32_t LinkPrintStdlistUsers() { return 0; }
    // The window's load is running.
    virtual bool Loading() { return false; }
    // When the job-listing search is due, on the monotonic clock in milliseconds; -1 none.
    virtual int64_t& FilterDueTime() { return filterDueTime_; }
    // Timer1's count towards the next new-files check starts again.
    virtual void RestartNewFilesCount() {}
    // The key of the user node the tree's pop-up menu acts on.
    virtual void SetPopUpNodeKey(const QString& /*key*/) {}

    // ---- services of the layers above
    // Queues the widths of qdegItems(grid) under "qdegItems" and the number.
    virtual void SaveGridColsSizes(int /*grid*/) {}
    // Sends the queued setting updates and asks again for the sections the start asked for.
    virtual void RequestSettingsAgain() {}
    // Waits (letting events run, windows locked) for the new-files reply, kNewFilesWaitSeconds
    // at most, or the session's longer connection wait time.
    virtual void WaitForNewFilesReply() {}
    static constexpr int32_t kNewFilesWaitSeconds = 180;

private:
    std::array<bool, 6> gridColsChanged_{};
    int64_t filterDueTime_ = -1;
};

// The window the browser's procedures act on. RemoveTreeWindow takes it away only while it
// is the one installed, so a window going after another came leaves the newer one in place.
void InstallTreeWindow(TreeWindow* window);
void RemoveTreeWindow(TreeWindow* window);
TreeWindow* CurrentTreeWindow();

}  // namespace browser

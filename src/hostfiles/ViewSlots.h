#pragma once
// The nine view slots and the file designators that every host file command shares.
//
// A viewer's identity is its slot number 1 to 9: it goes to the host with the retrieve
// request and comes back in every reply, it begins the viewer's caption ("View #3  -   path")
// and its view key ("3|P0004711"), and it numbers the main window's view buttons. frmViewHold
// holds the viewer of each slot; a slot without one is free. The viewer window (frmView)
// implements ViewerWindow and plugs its factory in with InstallViewerFactory; its own
// closing frees its slot (frmViewHold().Release), unless the program is closing.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace controls {
class Form;
}

namespace hostfiles {

inline constexpr int kViewSlotCount = 9;

// What the file commands ask of a viewer window.
class ViewerWindow {
public:
    virtual ~ViewerWindow() = default;
    // The window itself: caption, showing and unloading go through it.
    virtual controls::Form& Window() = 0;
    // The view key (Tag): slot digits, "|", the file's key; empty for a file opened by name.
    virtual QString Tag() const = 0;
    virtual void SetTag(const QString& viewKey) = 0;
    // Restores the placement kept for the slot its caption names.
    virtual void SetFormSettings() = 0;
    // Shows it (not modally) and brings it to the front.
    virtual void ShowInFront() = 0;
    // A view just opened: shown, then brought to the front as the program brings its windows
    // forward (its status lines and trace tell it). By default as ShowInFront.
    virtual void ShowOpenedInFront() { ShowInFront(); }
    // Panel 1 of sbrView(bar), bar 0 upper, 1 lower; an empty text clears it.
    virtual void SetStatusBarMessage(int bar, const QString& text) = 0;
    // rtbView's font size, as the size lists write it ("10").
    virtual void SetTextFontSize(const QString& size) = 0;
    // Before a local copy goes in: rtbView, the records meter and "Cancel load" hidden, the
    // toolbar set for a loaded file (fit and fill buttons and their separator hidden).
    virtual void PrepareLocalLoad() = 0;
    // rtbView's whole text: the plain bytes of the file.
    virtual void SetText(const QByteArray& text) = 0;
    // The local copy at path as the text, read once and unscrambled; false when it cannot be
    // opened (the user has been told). Other failures are raised as LoadRTB raises them. By
    // default LoadRTB's bytes through SetText.
    virtual bool LoadLocalCopy(const QString& path);
    // The text is in.
    virtual void RTBLoaded() = 0;
    // After a local copy: rtbView, the search and page boxes shown, "Cancel load" kept hidden,
    // the focus on rtbView.
    virtual void ShowLoadedText() = 0;
};

// frmViewHold: slots 1 to 9 (no slot 0).
class ViewSlotTable {
public:
    // The viewer of the slot; null when the slot is free, out of 1..9, or its window is gone.
    ViewerWindow* Viewer(int slot) const;
    bool IsFree(int slot) const { return Viewer(slot) == nullptr; }
    // Which viewer the slot holds, as a number no other viewer of the run gets (0: none): what
    // was asked for one viewer is not handed to the next one of its slot.
    uint64_t Holder(int slot) const;
    // Puts the viewer into the slot; `viewer` must stay alive as long as its Window().
    void Hold(int slot, ViewerWindow* viewer);
    // The slot holds no viewer any more.
    void Release(int slot);
    void ReleaseAll();

private:
    struct Entry {
        QPointer<controls::Form> window;
        ViewerWindow* viewer = nullptr;
        uint64_t holder = 0;
    };
    std::array<Entry, kViewSlotCount + 1> slots_{};
    uint64_t holders_ = 0;
};

ViewSlotTable& frmViewHold();

// The lowest free slot 1..9, or 0 when all nine are taken. Changes nothing.
int16_t GetFirstOpenSpot();

// "View #" + slot + "  -   " + path.
QString ViewCaption(int slot, const QString& path);
// The slot a caption names: the numeric value of its characters 7 and 8 (0 for none).
int ViewSlotOfCaption(const QString& caption);
// slot + "|" + key.
QString ViewKey(int slot, const QString& key);

// Creating the viewer of a slot: a new frmView, loaded (its own load code has run), not yet
// shown. The viewer installs its factory at start; without one nothing can be viewed.
using ViewerFactory = std::function<ViewerWindow*(int slot)>;
void InstallViewerFactory(ViewerFactory factory);
// Null while no factory is installed or the viewer could not be made.
ViewerWindow* LoadViewer(int slot);

// ---- File designators --------------------------------------------------------------------
// The text that names one host file in a request. The retrieve (and the output fetch) send
// it framed by "&", built from trimmed values; route, delete and make ready send it unframed
// from the grid's cells as given (the group untrimmed); delete after a route or a print
// builds it from the record (17 characters); mark printed sends "P0" + file number only.

// "&P0" + file number + "." + group + "&", both with trailing blanks removed.
QByteArray FramedReportDesignator(const QByteArray& fileNumber, const QByteArray& group);
// "&" + spool file id with trailing blanks removed + ".OUT.HPSPOOL&".
QByteArray FramedListingDesignator(const QByteArray& spoolFileId);
// "P0" + file number + "." + group, exactly as given.
QByteArray ReportDesignator(const QByteArray& fileNumber, const QByteArray& group);
// Spool file id with trailing blanks removed + ".OUT.HPSPOOL".
QByteArray ListingDesignator(const QByteArray& spoolFileId);
// "P0" + file number: the short designator of a report file (8 characters from a record).
QByteArray ShortDesignator(const QByteArray& fileNumber);

}  // namespace hostfiles

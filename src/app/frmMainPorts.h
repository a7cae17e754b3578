#pragma once
// The host link's view of the main window: what its replies do to the window's real
// controls, and its drop-lists as the replies' lists. A port outlives its window (a reply
// may hold it while the program closes): once the window is gone, reads answer as for an
// empty, hidden window and writes do nothing, except list writes, which raise 91 (object
// not set) as touching a vanished control always did.

#include "hostlink/HostLinkPorts.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>

namespace controls {
class ZRVDropList;
}

namespace app {

class frmMain;

// A drop-list as a ListPort. Entries are numbered from 1; setting ListIndex to an entry
// raises the control's ItemSelected(entry, false) at once. Drop-lists have no per-entry
// selection: Selected answers false and SetSelected does nothing.
class DropListPort : public hostlink::ListPort {
public:
    explicit DropListPort(controls::ZRVDropList* list = nullptr) : list_(list) {}
    void Attach(controls::ZRVDropList* list) { list_ = list; }

    QString TypeName() const override;
    int ListCount() const override;
    QStringList ListAsArray() const override;
    bool ListItemHasTag(int item) const override;
    QString ListItemTag(int item) const override;
    void Clear() override;
    void LoadList(const QStringList& items) override;
    void LoadListAndTags(const QStringList& items, const QStringList& tags) override;

    int AddItem(const QString& text) override;
    QString List(int item) const override;
    void SetListItemTag(int item, const QString& tag) override;
    int Find(const QString& text) const override;
    int ListIndex() const override;
    void SetListIndex(int item) override;
    bool Selected(int item) const override;
    void SetSelected(int item, bool selected) override;

private:
    controls::ZRVDropList& Control() const;

    QPointer<controls::ZRVDropList> list_;
};

class MainWindowLink : public hostlink::MainWindowPort {
public:
    explicit MainWindowLink(frmMain* window);
    ~MainWindowLink() override;
    // Serves this window from now on.
    void Attach(frmMain* window);

    void SetLabel1(const QString& caption) override;
    bool Visible() override;
    bool Enabled() override;
    void SetEnabled(bool enabled) override;
    void Show() override;
    bool Minimized() override;
    void RestoreNormal() override;
    int Tab() override;
    void SetTab(int tab) override;
    bool TabEnabledAndVisible(int tab) override;
    void SSTabItems_Click(int previousTab) override;
    void SetTimer1(bool running) override;
    void SetStatusMess(const QString& text, int panel, int seconds) override;
    void SetTreeVisible(bool visible) override;
    void SetGridVisible(int grid, bool visible) override;
    void GridClear(int grid) override;
    void GridSize(int grid, int rows, int columns) override;
    void GridColumn(int grid, int column) override;
    void GridSetFocus(int grid) override;
    hostlink::ListPort& ZRVDLUsers() override;
    hostlink::ListPort& Filter(hostlink::FilterList which) override;

private:
    QPointer<frmMain> window_;
    DropListPort users_;
    std::array<DropListPort, 6> filters_;
};

}  // namespace app

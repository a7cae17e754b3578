#pragma once
// What the host-file command tests share: a viewer window that records what the commands
// ask of it, the viewer port the link's replies reach through the slot table, a main window
// with real grids filled by the browser's cell handlers from the shown lists, scripted
// message boxes and the history lines.

#include "TestSupport.h"

#include "browser/BrowserState.h"
#include "browser/GridCells.h"
#include "browser/GridColumns.h"
#include "browser/ListUpkeep.h"
#include "browser/TreeWindow.h"
#include "errortrap/DavuZedi.h"
#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostfiles/ViewSlots.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/ControlArray.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace hostfilestest {

class FakeViewer : public controls::Form, public hostfiles::ViewerWindow {
public:
    explicit FakeViewer(int slot) : controls::Form(QStringLiteral("frmView")), slot_(slot) {}

    controls::Form& Window() override { return *this; }
    QString Tag() const override { return tag; }
    void SetTag(const QString& viewKey) override { tag = viewKey; }
    void SetFormSettings() override { settingsSlot = hostfiles::ViewSlotOfCaption(Caption()); }
    void ShowInFront() override { shown = true; }
    void SetStatusBarMessage(int bar, const QString& text) override { bars[bar == 0 ? 0 : 1] = text; }
    void SetTextFontSize(const QString& size) override { fontSize = size; }
    void PrepareLocalLoad() override { preparedLocal = true; }
    void SetText(const QByteArray& value) override
    {
        text = value;
        hasText = true;
    }
    void RTBLoaded() override { rtbLoaded = true; }
    void ShowLoadedText() override { loadedShown = true; }

    QString tag;
    int settingsSlot = 0;
    bool shown = false;
    QString bars[2];
    QString fontSize;
    bool preparedLocal = false;
    QByteArray text;
    bool hasText = false;
    bool rtbLoaded = false;
    bool loadedShown = false;

protected:
    // As the viewer's own closing does: the slot its caption names is free again.
    void Form_Unload(int&) override { hostfiles::frmViewHold().Release(hostfiles::ViewSlotOfCaption(Caption())); }

private:
    int slot_;
};

// The link's replies reach the viewers of the slot table.
class SlotViewers : public hostlink::ViewerPort {
public:
    static FakeViewer* At(int slot) { return dynamic_cast<FakeViewer*>(hostfiles::frmViewHold().Viewer(slot)); }
    bool Exists(int slot) override { return At(slot) != nullptr; }
    uint64_t Holder(int slot) override { return At(slot) ? hostfiles::frmViewHold().Holder(slot) : 0; }
    bool Visible(int slot) override { return Exists(slot); }
    bool CancelLoadVisible(int slot) override { return Exists(slot); }
    bool ViewButtonVisible(int slot) override { return Exists(slot); }
    int MeterMax(int) override { return 1 << 30; }
    void ShowText(int slot, QByteArray text) override
    {
        if (FakeViewer* v = At(slot))
            v->SetText(text);
    }
    void ShowFailure(int slot, const QString& text) override { failures << QString::number(slot) + ":" + text; }
    void Unload(int slot) override
    {
        if (FakeViewer* v = At(slot))
            v->Unload();
    }
    QStringList failures;
};

class History : public hostlink::HistoryPort {
public:
    explicit History(QStringList* lines) : lines_(lines) {}
    void Add_History_Line(const QString& text) override { lines_->append(text); }

private:
    QStringList* lines_;
};

// The two kinds of local copy, each listed under a name that holds a "\", and the look-alike
// with a blank in its place.
struct LocalCopyKind {
    int fileType, grid;
    std::vector<QString>* list;
    QString name, lookalike;
};
inline std::vector<LocalCopyKind> LocalCopyKinds()
{
    browser::BrowserState& b = browser::Browser();
    return {{1, 2, &b.gLocalTQPLFiles, QStringLiteral("TQPL-a\\b.txt"), QStringLiteral("TQPL-a b.txt")},
            {2, 3, &b.gLocalOUTFiles, QStringLiteral("OUT-e\\f.txt"), QStringLiteral("OUT-e f.txt")}};
}

class FakeCommandWindow : public hostfiles::CommandWindow {
public:
    FakeCommandWindow()
    {
        root.resize(800, 600);
        for (int i = 0; i <= 3; ++i)
            grids.Add(i, new controls::ZRVDataGrid(&root))->resize(700, 400);
        grids.ConnectIndexed(&controls::ZRVDataGrid::FetchColumnSetup, &root,
                             [](int, controls::GridColumnSetup& setup) { browser::qdegItems_FetchColumnSetup(setup); });
        grids.ConnectIndexed(&controls::ZRVDataGrid::FetchCellValue, &root, [this](int index, int column) {
            browser::qdegItems_FetchCellValue(static_cast<int16_t>(index), column, *grids(index));
        });
    }
    // Fills grid `index` from its list (the shown report files, the shown listings, the
    // local copies) as the browser does.
    controls::ZRVDataGrid& Fill(int index)
    {
        const hostlink::HostLinkState& g = hostlink::HostLink();
        const browser::BrowserState& b = browser::Browser();
        size_t rows = 0;
        switch (index) {
        case 0: rows = g.gShownPrintFiles.size() - 1; break;
        case 1: rows = g.gShownSpoolFiles.size() - 1; break;
        case 2: rows = b.gLocalTQPLFiles.size() - 1; break;
        default: rows = b.gLocalOUTFiles.size() - 1; break;
        }
        grids(index)->SetupGrid(browser::kGridColumnCount[index], int(rows));
        if (rows > 0)
            grids(index)->SetCurrentCell(1, 1);
        return *grids(index);
    }

    controls::ZRVDataGrid* Grid(int index) override { return index >= 0 && index <= 3 ? grids(index) : nullptr; }
    int Tab() override { return tab; }
    int FileTypeOption() override { return fileType; }
    void SetStatusMess(const QString& text, int, int) override { messages << text; }
    void UpdateMenuAndToolbars(int t) override
    {
        updates.push_back(t);
        if (updateError != 0)
            rt::Raise(updateError);
    }
    void Load_Local_TQPL_Files() override { ++localLists; }
    void Load_Local_OUT_Files() override { ++localLists; }
    void ViewOpened(int slot) override { opened.push_back(slot); }
    bool DeleteAllowed() override { return deleteAllowed; }
    bool DeleteButtonEnabled() override { return deleteButton; }
    int32_t UseLocalCopy() override { return useLocalCopy; }
    int32_t UserPrintFileWidth() override { return userWidth; }
    int32_t SystemPrintFileWidth() override { return systemWidth; }
    int32_t DeleteAfterPrinting() override { return deleteAfterPrinting; }
    bool DeleteInProgress() override { return deleting; }
    int32_t& JobFileSelection() override { return jobFileSelection; }

    QWidget root;
    controls::ControlArray<controls::ZRVDataGrid> grids{QStringLiteral("qdegItems")};
    int tab = 0;
    int fileType = 1;
    bool deleteAllowed = true;
    bool deleteButton = true;
    int32_t useLocalCopy = 0;
    int32_t userWidth = 0;
    int32_t systemWidth = 134;
    int32_t deleteAfterPrinting = 2;
    bool deleting = false;
    int32_t jobFileSelection = 2;
    int32_t updateError = 0;  // raised by UpdateMenuAndToolbars when not 0
    QStringList messages;
    std::vector<int> updates;
    int localLists = 0;
    std::vector<int> opened;
};

// The browser as the program's file lists reach it: what the lists show of a file reaches
// the command window's grids, as it reaches the main window's.
template <class Base = hostlink::BrowserPort>
struct ListedBrowser : Base {
    hostlink::typPrintFileEntry* ListedReport(const QByteArray& number) override { return browser::ListedReport(number); }
    void RemoveReport(const QByteArray& number) override { browser::RemoveDeleted(number); }
    void RestoreReport(const hostlink::typPrintFileEntry& record) override { browser::RestoreDeleted(record); }
    void RemoveListing(const QByteArray& id) override { browser::RemoveDeletedSpoolFile(id); }
    void RestoreListing(const hostlink::typSpoolFileEntry& record) override { browser::RestoreDeletedSpoolFile(record); }
    void ShowReportFile(const QByteArray& number) override { browser::ShowReportFile(number); }
    void ShowNewList() override { browser::ShowNewList(); }
    void ShowNewSpoolFileList() override { browser::ShowNewSpoolFileList(); }
};

// The command window's grids as the browser finds them; `showings` counts the times the
// report list is shown again (each reaches for the tree).
struct GridsAsTree : browser::TreeWindow {
    controls::ZRVDataGrid* qdegItems(int index) override
    {
        return hostfiles::Window() ? hostfiles::Window()->Grid(index) : nullptr;
    }
    browser::PrintFileTree* trvMenu() override
    {
        ++showings;
        return nullptr;
    }
    int showings = 0;
};

// Fresh globals with the fakes installed; message boxes answered from a script (the
// default answer when the script is empty) and recorded.
class Harness {
public:
    // Without `reset` the globals stay as a fixture left them (a link already set up).
    explicit Harness(bool reset = true)
    {
        if (reset)
            Reset();
        auto window = std::make_unique<FakeCommandWindow>();
        w = window.get();
        hostfiles::InstallCommandWindow(std::move(window));
        browser::InstallTreeWindow(&tree);
        if (reset)
            hostlink::InstallBrowser(std::make_unique<ListedBrowser<>>());
        hostfiles::InstallViewerFactory([this](int slot) -> hostfiles::ViewerWindow* {
            auto* viewer = new FakeViewer(slot);
            viewer->Load();
            viewers.push_back(viewer);
            return viewer;
        });
        auto port = std::make_unique<SlotViewers>();
        viewerPort = port.get();
        hostlink::InstallViewer(std::move(port));
        hostlink::InstallHistory(std::make_unique<History>(&history));
        shell::SetMsgBoxHandler([this](const shell::MsgBoxCall& call) {
            boxes << call.title + "|" + call.prompt;
            icons.push_back(call.icon);
            if (answers.empty())
                return shell::DefaultAnswer(call);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        util::Util().intStatusDisplayLevel = 9;
        util::Util().intStatusLogLevel = -1;
        util::SetStatusDisplay([this](const QString& line) { status << line; });
        errortrap::SetErrorDialogHandler([] { return int16_t(0); });
    }
    ~Harness()
    {
        for (int slot = 1; slot <= hostfiles::kViewSlotCount; ++slot)
            if (hostfiles::ViewerWindow* v = hostfiles::frmViewHold().Viewer(slot))
                v->Window().Unload();
        testsupport::UseScriptedMsgBoxes();
        browser::RemoveTreeWindow(&tree);
        util::SetStatusDisplay({});
        errortrap::SetErrorDialogHandler({});
        Reset();
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    static void Reset()
    {
        hostfiles::ResetHostFilesForTesting();
        hostlink::ResetHostLinkForTesting();
        hostlink::ResetPortsForTesting();
        browser::ResetBrowserForTesting();
        browser::ResetRemovalsForTesting();
        util::ResetUtilForTesting();
        errortrap::ResetForTesting();
    }
    FakeViewer* Viewer(int slot) const { return SlotViewers::At(slot); }

    FakeCommandWindow* w = nullptr;
    GridsAsTree tree;
    SlotViewers* viewerPort = nullptr;
    std::vector<QPointer<FakeViewer>> viewers;
    QStringList history;
    QStringList boxes;
    std::vector<int> icons;  // the icon of each box shown, in order
    std::deque<int> answers;
    QStringList status;
};

}  // namespace hostfilestest

/*
 * TreeFake registers itself as the browser's tree window when built and withdraws when destroyed,
 * so tree code reaches it without being handed it. Its plain members are the answers a test sets
 * beforehand, while requests are noted in calls in the order made or kept as a last value.
 * TreeTest adds the tree's own seams to the set-up and tear-down of BrowserTest. SetFiles fills
 * the shared gPrintFiles by way of TreeRecord and Report, and Drawn and FileNumbers turn trees and
 * lists back into texts to compare.
 */
#pragma once
// What the tree, node-filter and reload tests share: a stand-in main window with a real
// tree, report grid and user list that records what the browser asks of it, report records
// by user and a few fields, and the tree drawn as indented text.

#include "BrowserTestSupport.h"

#include "browser/BrowserState.h"
#include "browser/ListUpkeep.h"
#include "browser/Tree.h"
#include "browser/TreeWindow.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/typPrintFileEntry.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <QWidget>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace browsertest {

class TreeFake : public browser::TreeWindow {
public:
    TreeFake()
    {
        root.resize(900, 600);
        tree = new browser::PrintFileTree(&root);
        tree->resize(300, 600);
        for (int i = 0; i < 4; ++i)
            grids[size_t(i)] = new controls::ZRVDataGrid(&root);
        users = new controls::ZRVDropList(&root);
        // Registered last, since from here on the browser may ask for the tree, the grids and the
        // user list, which must exist by then.
        browser::InstallTreeWindow(this);
    }
    // The destructor's body runs before the members go, so the browser lets go of this window
    // while its controls are still alive.
    ~TreeFake() override { browser::RemoveTreeWindow(this); }

    browser::PrintFileTree* trvMenu() override { return tree; }
    controls::ZRVDataGrid* qdegItems(int index) override
    {
        // The sign is checked before the cast, which would turn -1 into a huge index.
        return index >= 0 && index < 4 ? grids[size_t(index)] : nullptr;
    }
    controls::ZRVDropList* ZRVDLUsers() override { return users; }
    void SetLabel1(const QString& caption) override { label1 = caption; }
    void HideSTDLISTLoad() override { stdlistNoteShown = false; }
    int Tab() override { return tab; }
    bool TabEnabledAndVisible(int t) override { return t >= 0 && t < 5 && tabUsable[size_t(t)]; }
    int FileTypeOption() override { return fileType; }
    bool Visible() override { return visible; }
    bool Enabled() override { return enabled; }
    // The call is noted besides the state, so a test can see a disable followed by an enable even
    // though enabled ends as it began.
    void SetEnabled(bool e) override
    {
        enabled = e;
        calls << (e ? QStringLiteral("enable") : QStringLiteral("disable"));
    }
    void ShowTreePopUp() override { calls << QStringLiteral("popup"); }
    void SetStatusBarMessage(const QString& text) override { calls << QStringLiteral("bar:") + text; }
    void ClearStatusBarMessage() override { calls << QStringLiteral("bar cleared"); }
    void UpdateMenuAndToolbars(int idxTab) override { calls << QStringLiteral("menus %1").arg(idxTab); }
    void SetupFilterOutputFiles() override { calls << QStringLiteral("filter"); }
    void Load_Local_TQPL_Files() override { calls << QStringLiteral("local TQPL"); }
    void Load_Local_OUT_Files() override { calls << QStringLiteral("local OUT"); }
    std::array<bool, 6>& GridColsChanged() override { return colsChanged; }
    int32_t LinkPrintStdlistUsers() override { return linkUsers; }
    bool Loading() override { return loading; }
    // A reference, so the browser stores the due time in this window and a test can read it or set
    // it beforehand.
    int64_t& FilterDueTime() override { return filterDue; }
    void RestartNewFilesCount() override { calls << QStringLiteral("count restarted"); }
    void SetPopUpNodeKey(const QString& key) override { popUpKey = key; }
    void SaveGridColsSizes(int grid) override { calls << QStringLiteral("save widths %1").arg(grid); }
    void RequestSettingsAgain() override { calls << QStringLiteral("settings again"); }
    void WaitForNewFilesReply() override { calls << QStringLiteral("wait 07"); }

    // The calls of one kind, in order.
    QStringList Calls(const QString& prefix) const { return calls.filter(prefix); }

    QWidget root;
    browser::PrintFileTree* tree = nullptr;
    std::array<controls::ZRVDataGrid*, 4> grids{};
    controls::ZRVDropList* users = nullptr;
    QString label1;
    bool stdlistNoteShown = true;
    int tab = 0;
    // Indexes 0 to 4 answer TabEnabledAndVisible; other numbers count as unusable there.
    std::array<bool, 5> tabUsable{true, true, true, true, true};
    int fileType = 1;
    bool visible = true;
    bool enabled = true;
    std::array<bool, 6> colsChanged{};
    int32_t linkUsers = 0;
    bool loading = false;
    int64_t filterDue = -1;
    QString popUpKey;
    // Calls picks entries that contain the given text, so "bar" finds both messages and clearings,
    // while "bar:" finds just the messages.
    QStringList calls;
};

// The fixture of BrowserTest, with the tree's own seams fresh as well.
class TreeTest : public BrowserTest {
protected:
    void SetUp() override
    {
        // The base goes first because it clears the shared state. The tree has a host kind source
        // of its own, so MPE is set here in addition to the one in BrowserTest.
        BrowserTest::SetUp();
        browser::ResetRemovalsForTesting();
        browser::SetTreeHostKindSourceForTesting([] { return QByteArray("MPE"); });
    }
    void TearDown() override
    {
        // Undone before the base's tear-down, the reverse of the set-up.
        browser::SetTreeHostKindSourceForTesting({});
        browser::ResetRemovalsForTesting();
        BrowserTest::TearDown();
    }
};

// A report file of a user with the fields a tree reads.
struct TreeFields {
    // These are pointers, not copies: text other than a literal must stay alive until TreeRecord
    // has turned it into byte arrays.
    const char* user = "ANN";
    const char* file = "000001";
    const char* date = "20250131";
    const char* program = "PROG01";
    const char* programTitle = "Payroll";
    const char* reportTitle = "Checks";
    const char* job = "J00001";
};

inline hostlink::typPrintFileEntry TreeRecord(const TreeFields& t)
{
    // Fields that TreeFields lacks keep the defaults of ReportFields, such as account ACCT and
    // pages 1 to 12.
    ReportFields f;
    f.user = t.user;
    f.file = t.file;
    f.date = t.date;
    f.program = t.program;
    f.programTitle = t.programTitle;
    f.reportTitle = t.reportTitle;
    f.job = t.job;
    return Report(f);
}

inline void SetFiles(std::initializer_list<TreeFields> records)
{
    std::vector<hostlink::typPrintFileEntry>& files = hostlink::HostLink().gPrintFiles;
    // Assigning drops the earlier files and leaves one placeholder, so a second call replaces the
    // list instead of adding to it. Two records give a size of 3, and an empty argument gives a
    // size of 1.
    files.assign(1, hostlink::typPrintFileEntry());
    for (const TreeFields& r : records)
        files.push_back(TreeRecord(r));
}

// The file numbers of a list after its placeholder.
inline QStringList FileNumbers(const std::vector<hostlink::typPrintFileEntry>& files)
{
    QStringList numbers;
    for (size_t k = 1; k < files.size(); ++k)
        numbers << QString::fromLatin1(files[k].FileNum());
    return numbers;
}

// The tree as lines of text, two blanks of indent per level, in the order shown.
inline void DrawNode(const QTreeWidgetItem* node, int depth, QStringList& out)
{
    // A node is written before its children, so order and indent together show the parent: depth 0
    // has no blanks, a child two, a grandchild four.
    out << QString(depth * 2, QLatin1Char(' ')) + node->text(0);
    for (int i = 0; i < node->childCount(); ++i)
        DrawNode(node->child(i), depth + 1, out);
}

inline QStringList Drawn(const browser::PrintFileTree& tree)
{
    QStringList out;
    // Each top-level item starts again at depth 0, and an empty tree gives an empty list.
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        DrawNode(tree.topLevelItem(i), 0, out);
    return out;
}

// A key below a user, as the tree forms it.
inline QString Key(const char* user, const char* code, const char* value = "")
{
    // The key is formed by the browser's own NodeKey rather than spelled out, so the tests need
    // not know its layout.
    return browser::NodeKey(QString::fromLatin1(user), code, QString::fromLatin1(value));
}

}  // namespace browsertest

// The lists kept in step after a host command: records taken out of the master lists, and
// the report grid and tree shown again with their open branches and selection.

#include "TreeTestSupport.h"

#include "browser/ListUpkeep.h"
#include "browser/NodeFilter.h"
#include "browser/Tree.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/typSpoolFileEntry.h"
#include "platform/controls/ZRVDataGrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <vector>

using namespace browsertest;

namespace {

using Upkeep = TreeTest;

// Each case loads a fresh master list, removes numbers one after another and compares what is
// left, in order, with the count of status lines.
TEST_F(Upkeep, RemoveDeletedTakesOutTheFirstRecordOfThatNumberAndKeepsTheOrder)
{
    struct Case {
        const char* name;
        QStringList files;
        std::vector<QByteArray> removed;
        QStringList left;
        int unknown;  // status lines for numbers no record holds
    };
    // A number has to match in full: neither "00001 " nor "1" finds "000001". Each call takes out
    // one record, so removing "000001" twice from 1, 2, 1 leaves only "000002", while a second
    // removal of a number held once finds nothing and adds a status line.
    const Case cases[] = {
        {"first", {"000001", "000002", "000003"}, {"000001"}, {"000002", "000003"}, 0},
        {"last", {"000001", "000002", "000003"}, {"000003"}, {"000001", "000002"}, 0},
        {"only", {"000001"}, {"000001"}, {}, 0},
        {"unknown", {"000001", "000002"}, {"000009"}, {"000001", "000002"}, 1},
        {"not trimmed", {"000001"}, {"00001 ", "1"}, {"000001"}, 2},
        {"several", {"000001", "000002", "000003", "000004"}, {"000003", "000001"}, {"000002", "000004"}, 0},
        {"the same twice", {"000001", "000002", "000001"}, {"000001", "000001"}, {"000002"}, 0},
        {"once too often", {"000001", "000002"}, {"000002", "000002"}, {"000001"}, 1},
        {"blank number", {"000001"}, {"      "}, {"000001"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<hostlink::typPrintFileEntry>& files = hostlink::HostLink().gPrintFiles;
        // Element 0 is a placeholder and the records start at 1. Assigning also drops whatever the
        // previous case left.
        files.assign(1, hostlink::typPrintFileEntry());
        for (const QString& number : c.files)
            files.push_back(TreeRecord({.file = number.toLatin1().constData(), .date = "20250101"}));
        files.back().SetUser("LAST");  // the records keep their own content
        status.clear();
        for (const QByteArray& number : c.removed)
            browser::RemoveDeleted(number);
        // The vector is read directly below, so pending removals have to be carried out first.
        browser::CompactRemovedFiles();
        EXPECT_EQ(FileNumbers(files), c.left);
        ASSERT_FALSE(files.empty()) << "element 0 stays";
        EXPECT_EQ(status.filter(QStringLiteral("nothing removed")).size(), c.unknown);
        // The marked record can be checked only if it survived. With "the same twice" the list
        // ended in "000001" but "000002" is left, so the check is skipped. The user comes back
        // padded to eight characters.
        if (!c.left.isEmpty() && c.left.last() == c.files.last()) {
            EXPECT_EQ(files.back().User(), QByteArray("LAST    "));
        }
        EXPECT_EQ(errorDialogs, 0);
    }
}

// No explicit compaction comes before BuildSpoolFileList here, yet both the shown list and the
// master list must lack the removed record afterwards.
TEST_F(Upkeep, ARemovalIsGoneForEveryReaderOfTheList)
{
    SetFiles({{.file = "000001"}, {.file = "000002"}});
    browser::RemoveDeleted("000001");
    browser::BuildSpoolFileList("ANN", "!All", "!All", "!All", "!All", "!All");
    EXPECT_EQ(FileNumbers(hostlink::HostLink().gShownPrintFiles), QStringList{"000002"});
    EXPECT_EQ(FileNumbers(hostlink::HostLink().gPrintFiles), QStringList{"000002"});
    // A list replaced meanwhile is searched afresh.
    SetFiles({{.file = "000003"}, {.file = "000001"}});
    // "000001" was the first record of the old list and is the second of the new one, so a
    // position remembered from the earlier search would take out "000003" instead.
    browser::RemoveDeleted("000001");
    browser::CompactRemovedFiles();
    EXPECT_EQ(FileNumbers(hostlink::HostLink().gPrintFiles), QStringList{"000003"});
}

TEST_F(Upkeep, RemoveDeletedSpoolFileMatchesTheIdWithoutTrailingBlanks)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> removed;
        QStringList left;
        int unknown;
    };
    // The id passed in is compared as given: "#O1" finds its record, but "#O1  " finds none and
    // adds a status line.
    const Case cases[] = {
        {"first", {"#O1"}, {"#O2", "#O3"}, 0},
        {"last", {"#O3"}, {"#O1", "#O2"}, 0},
        {"several", {"#O2", "#O1"}, {"#O3"}, 0},
        {"unknown", {"#O9"}, {"#O1", "#O2", "#O3"}, 1},
        {"with blanks", {"#O1  "}, {"#O1", "#O2", "#O3"}, 1},
        {"all", {"#O1", "#O2", "#O3"}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<hostlink::typSpoolFileEntry>& spool = hostlink::HostLink().gSpoolFiles;
        spool = ListOf({Listing({.spoolId = "#O1"}), Listing({.spoolId = "#O2"}), Listing({.spoolId = "#O3"})});
        // The shown list is a separate copy of the placeholder and three listings. It must still
        // hold 4 elements after the removals, whatever happened to the master list.
        hostlink::HostLink().gShownSpoolFiles = spool;
        status.clear();
        for (const QByteArray& id : c.removed)
            browser::RemoveDeletedSpoolFile(id);
        // Unlike the print files, the master list is read straight after the removals, with no
        // compaction step between.
        QStringList left;
        for (size_t k = 1; k < spool.size(); ++k)
            left << QString::fromLatin1(spool[k].SpoolFileId()).trimmed();
        EXPECT_EQ(left, c.left);
        ASSERT_FALSE(spool.empty());
        EXPECT_EQ(status.filter(QStringLiteral("nothing removed")).size(), c.unknown);
        EXPECT_EQ(hostlink::HostLink().gShownSpoolFiles.size(), 4u) << "left to ShowNewSpoolFileList";
    }
}

TEST_F(Upkeep, ShowNewSpoolFileListRefiltersThroughTheWindow)
{
    // ShowNewSpoolFileList takes no window argument, so the fake has to exist before the call for
    // its filter to be reached.
    TreeFake w;
    browser::ShowNewSpoolFileList();
    EXPECT_EQ(w.calls, QStringList{"filter"});
}

// Loads four files of ANN on three dates and one of BOB. The date 20250202 holds two files, so
// removing one keeps its node and removing both empties it.
class ShowNew : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        SetFiles({{.user = "ANN", .file = "000001", .date = "20250101"},
                  {.user = "ANN", .file = "000002", .date = "20250202"},
                  {.user = "ANN", .file = "000003", .date = "20250202"},
                  {.user = "ANN", .file = "000004", .date = "20250303"},
                  {.user = "BOB", .file = "000005", .date = "20250101"}});
        // A node click reported by the tree goes to the same handler that Choose calls directly.
        browser::SetupTree(*w.tree, [this](QTreeWidgetItem* node) { browser::Process_NodeClick(w, node); });
    }
    // Puts the tree in the state a refresh has to restore: the DATA branch open, the node selected
    // and its files shown. A failed assertion here leaves only this helper, not the calling test.
    void Choose(const QString& key)
    {
        QTreeWidgetItem* node = w.tree->Node(key);
        ASSERT_NE(node, nullptr);
        w.tree->Node(Key("ANN", "DATA"))->setExpanded(true);
        w.tree->SelectNode(node);
        browser::Process_NodeClick(w, node);
    }
    QStringList Shown() const { return FileNumbers(hostlink::HostLink().gShownPrintFiles); }

    TreeFake w;
};

TEST_F(ShowNew, OneOfSeveralFilesGoneKeepsTheNodeItsSelectionAndTheOpenBranches)
{
    Choose(Key("ANN", "DATE", "20250202"));
    browser::RemoveDeleted("000002");
    browser::ShowNewList();
    // The node is looked up by its key again after the refresh instead of comparing with a pointer
    // taken before it.
    EXPECT_EQ(w.tree->SelectedNode(), w.tree->Node(Key("ANN", "DATE", "20250202")));
    EXPECT_TRUE(w.tree->Node(Key("ANN", "DATA"))->isExpanded());
    EXPECT_EQ(Shown(), QStringList{"000003"});
    // One row for the headings and one for the remaining file "000003".
    EXPECT_EQ(w.grids[0]->RowTotal(), 2);
    EXPECT_FALSE(w.grids[0]->isHidden());
    EXPECT_FALSE(w.tree->isHidden());
    EXPECT_EQ(w.label1, QStringLiteral(" "));
}

TEST_F(ShowNew, ANodeLeftWithoutFilesGoesAndItsNeighbourIsShown)
{
    Choose(Key("ANN", "DATE", "20250202"));
    // Two removals before one refresh.
    browser::RemoveDeleted("000002");
    browser::RemoveDeleted("000003");
    browser::ShowNewList();
    EXPECT_FALSE(w.tree->NodeExists(Key("ANN", "DATE", "20250202")));
    // The selection moves to the following date, 20250303, and not back to 20250101. The current
    // key, the selected node and the shown files have to agree on it.
    EXPECT_EQ(browser::Browser().gCurrentNode, Key("ANN", "DATE", "20250303"));
    EXPECT_EQ(w.tree->SelectedNode(), w.tree->Node(Key("ANN", "DATE", "20250303")));
    EXPECT_EQ(Shown(), QStringList{"000004"});
    EXPECT_FALSE(w.tree->isHidden()) << "another node is shown: the tree comes back";
    EXPECT_FALSE(w.grids[0]->isHidden());
    EXPECT_EQ(w.label1, QStringLiteral(" "));
    EXPECT_EQ(FileNumbers(hostlink::HostLink().gPrintFiles), (QStringList{"000001", "000004", "000005"}));
    EXPECT_EQ(errorDialogs, 0);
}

TEST_F(ShowNew, TheLastFileGoneClearsTheTreeAndLeavesTheLabel)
{
    // Both users' files go, so no neighbouring node is left to select and the refresh takes its
    // empty path.
    for (const char* number : {"000001", "000002", "000003", "000004", "000005"})
        browser::RemoveDeleted(number);
    browser::ShowNewList();
    EXPECT_EQ(w.tree->NodeCount(), 0);
    EXPECT_TRUE(w.tree->isHidden());
    EXPECT_TRUE(w.grids[0]->isHidden());
    EXPECT_EQ(w.label1, QStringLiteral("No print files or error retrieving print files"));
    // Only the placeholder remains; the list itself never becomes empty.
    ASSERT_EQ(hostlink::HostLink().gPrintFiles.size(), 1u);
}

TEST_F(ShowNew, WithoutAWindowOnlyTheListIsCompacted)
{
    // Once the window is taken off, ShowNewList has no tree to refresh, though w itself still
    // exists and can be inspected.
    browser::RemoveTreeWindow(&w);
    browser::RemoveDeleted("000001");
    browser::ShowNewList();
    // The placeholder and four of the five files remain. The tree still has the node for 20250101,
    // although "000001" was ANN's only file of that date, which shows that it was not rebuilt.
    EXPECT_EQ(hostlink::HostLink().gPrintFiles.size(), 5u);
    EXPECT_TRUE(w.tree->NodeExists(Key("ANN", "DATE", "20250101")));
}

}  // namespace

// The print-file tree built from small record lists: its shape, texts and order, the keys
// that tell users apart, the node a click shows, and the state kept across a rebuild.

#include "TreeTestSupport.h"

#include "browser/NodeFilter.h"
#include "browser/Tree.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <functional>
#include <vector>

using namespace browsertest;

namespace {

// Works on the real tree, grids and click handling in a fake window. Tests fill the master list
// with SetFiles, call Build, and then read the tree, the files shown or the keys clicked.
class TreeBuild : public TreeTest {
protected:
    // Clicks as the window's Process_NodeClick, counted.
    browser::NodeClick Click()
    {
        // The key is noted before the click is processed, so it is the key SetupTree passed and
        // does not depend on what the processing does. The function captures the fixture and must
        // not outlive it.
        return [this](QTreeWidgetItem* node) {
            clicked << browser::PrintFileTree::KeyOf(node);
            browser::Process_NodeClick(w, node);
        };
    }
    // Adds to whatever the tree already holds. A test that wants a full rebuild has to call
    // ClearTree first, since users already in the tree are skipped.
    void Build() { browser::SetupTree(*w.tree, Click()); }
    QStringList Shown() const { return FileNumbers(hostlink::HostLink().gShownPrintFiles); }
    QStringList Group(const char* user, const char* code) const
    {
        QStringList texts;
        QTreeWidgetItem* group = w.tree->Node(Key(user, code));
        // A missing group gives an empty list rather than a crash, so the comparison in the test
        // reports it.
        for (int i = 0; group && i < group->childCount(); ++i)
            texts << group->child(i)->text(0);
        return texts;
    }

    TreeFake w;
    QStringList clicked;
};

// Users and dates keep the order in which they first occur in the list, while program names and
// titles are sorted. BOB comes before ANN for that reason, and ABC before PRG2 although PRG2 was
// read first.
TEST_F(TreeBuild, EveryUserGetsTheSixGroupsWithTheirValuesInOrder)
{
    SetFiles({
        {.user = "BOB", .file = "000001", .date = "20250301", .program = "PRG2  ", .programTitle = "Zeta",
         .reportTitle = "Checks", .job = "J123  "},
        {.user = "ANN", .file = "000002", .date = "20250101"},
        {.user = "BOB", .file = "000003", .date = "20250115", .program = " PRG2 ", .programTitle = "alpha",
         .reportTitle = "  Audit  ", .job = "J00123"},
        {.user = "BOB", .file = "000004", .date = "20250301", .program = "ABC", .programTitle = "Beta",
         .reportTitle = "", .job = "S1X2  "},
    });
    Build();
    // Each level is indented by two blanks. A job becomes its letter and a five-digit number:
    // "J123  " gives J00123, and "S1X2  " gives S00001 because the X ends the number.
    EXPECT_EQ(Drawn(*w.tree), (QStringList{
                                  "BOB",
                                  "  All Files",
                                  "  Dates",
                                  "    20250301",  // first occurrence, not date order
                                  "    20250115",
                                  "  Job#",
                                  "    J00123",  // "J123  " and "J00123" are one job
                                  "    S00001",  // the number stops at the first other character
                                  "  Program Name",
                                  "    ABC",
                                  "    PRG2",  // blanks around it make no second node
                                  "  Program Title",
                                  "    Beta",  // binary order: upper case first
                                  "    Zeta",
                                  "    alpha",
                                  "  Report Title",
                                  "    *(Missing Comment)",
                                  "    Audit",
                                  "    Checks",
                                  "ANN",
                                  "  All Files",
                                  "  Dates",
                                  "    20250101",
                                  "  Job#",
                                  "    J00001",
                                  "  Program Name",
                                  "    PROG01",
                                  "  Program Title",
                                  "    Payroll",
                                  "  Report Title",
                                  "    Checks",
                              }));
    // Keys and tags: the user alone on top, user + separator + code + value below.
    QTreeWidgetItem* job = w.tree->Node(Key("BOB", "JOB#", "J00123"));
    // An assertion that stops the test, because the next line reads from the node.
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(browser::PrintFileTree::TagOf(job), QStringLiteral("BOB"));
    EXPECT_NE(w.tree->Node(QStringLiteral("BOB")), nullptr);
    // The missing-title node has a code of its own and no value. A report whose title really reads
    // "*(Missing Comment)" would be keyed as a title and could not be mixed up with it.
    EXPECT_NE(w.tree->Node(Key("BOB", "USEC")), nullptr);
    // Values in keys are trimmed: the stored title has blanks on both sides of Audit. The codes of
    // value nodes also differ from those of their groups, here USEW under USEA.
    EXPECT_NE(w.tree->Node(Key("BOB", "USEW", "Audit")), nullptr);
    EXPECT_NE(w.tree->Node(Key("BOB", "PNMB", "PRG2")), nullptr);
    EXPECT_NE(w.tree->Node(Key("BOB", "PROG", "alpha")), nullptr);
    EXPECT_NE(w.tree->Node(Key("BOB", "DATE", "20250115")), nullptr);
}

TEST_F(TreeBuild, TitlesThatAreBlankOrStartWithNulShareOneNodeOnlyTheReportTitle)
{
    // The length has to be given, because a QByteArray made from the bare literal would end at the
    // leading NUL and be empty.
    const QByteArray nulTitle("\0Lost", 5);
    const QByteArray nulProgram("\0P", 2);
    std::vector<hostlink::typPrintFileEntry>& files = hostlink::HostLink().gPrintFiles;
    SetFiles({{.file = "000001", .reportTitle = ""}, {.file = "000002"}, {.file = "000003"}});
    // Blanks before the NUL do not make it a title: the first character that is not a blank
    // decides. The index is 2 for the second file, since element 0 is a filler.
    files[2].SetReportTitle("   " + nulTitle);
    files[3].SetProgram(nulProgram);
    Build();
    EXPECT_EQ(Group("ANN", "USEA"), (QStringList{"*(Missing Comment)", "Checks"}));
    // Two files share the default program and the third has the one starting with NUL, which makes
    // two nodes. The special treatment is for report titles alone.
    EXPECT_EQ(Group("ANN", "PNMA").size(), 2) << "a program starting with NUL is a value like any other";
    // The missing-title node takes its sorted place among the titles.
    browser::ClearTree(*w.tree);
    SetFiles({{.file = "000001", .reportTitle = "#1"}, {.file = "000002", .reportTitle = ""},
              {.file = "000003", .reportTitle = "(a)"}, {.file = "000004", .reportTitle = "A"}});
    Build();
    // The order follows the character codes: # is 23 hex, ( is 28, * is 2A and A is 41. The
    // missing-title text is sorted by its asterisk and is not put first.
    EXPECT_EQ(Group("ANN", "USEA"), (QStringList{"#1", "(a)", "*(Missing Comment)", "A"}));
}

// On NEBU a job node shows the text as stored in the first file of that job, trailing blanks
// included; otherwise it shows the job value. The kind is compared with its case, so "nebu" is
// treated like MPE.
TEST_F(TreeBuild, JobTextsFollowTheHostKind)
{
    struct Case {
        const char* kind;
        QStringList texts;
    };
    for (const Case& c : {Case{"MPE", {"J00123"}}, Case{"NEBU", {"J123  "}}, Case{"nebu", {"J00123"}}}) {
        SCOPED_TRACE(c.kind);
        const QByteArray kind(c.kind);
        // The function holds its own copy of the kind, so it does not depend on a variable of this
        // loop pass.
        browser::SetTreeHostKindSourceForTesting([kind] { return kind; });
        browser::ClearTree(*w.tree);
        SetFiles({{.file = "000001", .job = "J123  "}, {.file = "000002", .job = "J00123"}});
        Build();
        // One text in each case: the two spellings share a single node on both kinds, only the
        // text differs.
        EXPECT_EQ(Group("ANN", "JOBA"), c.texts);
        // The key is the job value on both kinds, and it selects both files.
        QTreeWidgetItem* job = w.tree->Node(Key("ANN", "JOB#", "J00123"));
        ASSERT_NE(job, nullptr);
        browser::Process_NodeClick(w, job);
        EXPECT_EQ(Shown(), (QStringList{"000001", "000002"}));
    }
}

// AB followed by the code DATA reads ABDATA, which is also a user here. Without the separator in
// the keys, the Dates group of the one and the top node of the other would have the same key.
TEST_F(TreeBuild, AUserNamedLikeAnotherUserPlusACodeStillGetsItsOwnBranch)
{
    SetFiles({{.user = "AB", .file = "000001"}, {.user = "ABDATA", .file = "000002"}, {.user = "ab", .file = "000003"}});
    Build();
    ASSERT_EQ(w.tree->topLevelItemCount(), 3);
    // All three users need their full six groups, so neither ABDATA nor the lower-case ab may be
    // taken for something already in the tree.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.tree->topLevelItem(i)->childCount(), 6) << w.tree->topLevelItem(i)->text(0).toStdString();
    browser::Process_NodeClick(w, w.tree->Node(Key("ABDATA", "ALLA")));
    EXPECT_EQ(Shown(), QStringList{"000002"});
    browser::Process_NodeClick(w, w.tree->Node(QStringLiteral("AB")));
    EXPECT_EQ(Shown(), QStringList{"000001"}) << "compares are exact and case-sensitive";
}

// Selection and click go to different nodes: the user node is selected, while the click goes to
// its All Files node. The first user is the one met first in the list, BOB, not the first by name.
TEST_F(TreeBuild, TheFirstBuildSelectsTheFirstUserAndShowsItsFiles)
{
    SetFiles({{.user = "BOB", .file = "000001"}, {.user = "ANN", .file = "000002"}, {.user = "BOB", .file = "000003"}});
    Build();
    QTreeWidgetItem* bob = w.tree->Node(QStringLiteral("BOB"));
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(bob->isExpanded());
    EXPECT_EQ(w.tree->SelectedNode(), bob);
    EXPECT_FALSE(w.tree->Node(QStringLiteral("ANN"))->isExpanded());
    EXPECT_EQ(clicked, QStringList{Key("BOB", "ALLA")});
    EXPECT_EQ(browser::Browser().gCurrentNode, Key("BOB", "ALLA"));
    EXPECT_EQ(Shown(), (QStringList{"000001", "000003"}));
    // Two files and the header row.
    EXPECT_EQ(w.grids[0]->RowTotal(), 3);
    EXPECT_TRUE(status.contains(QStringLiteral("SetupTree done")));
    EXPECT_FALSE(w.tree->isHidden());
    // The tree must be visible and painting again when the build is over, or the window would keep
    // showing an empty or old picture.
    EXPECT_TRUE(w.tree->updatesEnabled());
}

TEST_F(TreeBuild, AnEmptyListAddsAndClicksNothing)
{
    Build();
    EXPECT_EQ(w.tree->topLevelItemCount(), 0);
    EXPECT_TRUE(clicked.isEmpty());
    EXPECT_FALSE(w.tree->isHidden());
    // Every step is reported even with nothing to build, so the build runs through to its normal
    // end instead of leaving early.
    const QStringList steps = status.filter(QStringLiteral("SetupTree"));
    EXPECT_EQ(steps, (QStringList{"SetupTree 1", "SetupTree 2", "SetupTree 3", "SetupTree done"}));
    browser::ClearTree(*w.tree);  // on an empty tree: nothing
    EXPECT_EQ(errorDialogs, 0);
}

// The build decides per user, not per file. ANN is already there, so her new date 20250202 is not
// added; CAL is new and gets a whole branch.
TEST_F(TreeBuild, ASecondBuildAddsNothingForUsersAlreadyThere)
{
    SetFiles({{.user = "ANN", .file = "000001", .date = "20250101"}});
    Build();
    std::vector<hostlink::typPrintFileEntry>& files = hostlink::HostLink().gPrintFiles;
    // The records are appended to the master list directly, so the earlier ones stay and the tree
    // is not cleared.
    files.push_back(TreeRecord({.user = "ANN", .file = "000002", .date = "20250202"}));
    files.push_back(TreeRecord({.user = "CAL", .file = "000003"}));
    clicked.clear();
    Build();
    EXPECT_EQ(Group("ANN", "DATA"), QStringList{"20250101"});
    ASSERT_NE(w.tree->Node(QStringLiteral("CAL")), nullptr);
    EXPECT_TRUE(w.tree->Node(QStringLiteral("CAL"))->isExpanded()) << "the first user built in this call";
    EXPECT_EQ(w.tree->NodeCount(), 2 * 12);
}

// The order of a reload is remember, clear, build. Remembering has to come first because it reads
// the open and selected nodes from the tree itself.
TEST_F(TreeBuild, ARebuildRestoresTheOpenBranchesAndClicksTheRememberedNode)
{
    SetFiles({{.user = "ANN", .file = "000001", .date = "20250101"},
              {.user = "BOB", .file = "000002", .date = "20250303"},
              {.user = "BOB", .file = "000003", .date = "20250404"}});
    Build();
    QTreeWidgetItem* date = w.tree->Node(Key("BOB", "DATE", "20250404"));
    ASSERT_NE(date, nullptr);
    // This state is the reverse of what a first build gives, where ANN is open and BOB closed.
    // BOB's open branch after the rebuild can therefore only come from the remembered state.
    w.tree->Node(QStringLiteral("BOB"))->setExpanded(true);
    w.tree->Node(Key("BOB", "DATA"))->setExpanded(true);
    w.tree->Node(QStringLiteral("ANN"))->setExpanded(false);
    w.tree->SelectNode(date);
    browser::PreserveTreeNodes(*w.tree, true, Click());
    EXPECT_EQ(browser::Browser().gstrSelectedNodeKey, Key("BOB", "DATE", "20250404"));

    browser::ClearTree(*w.tree);
    EXPECT_EQ(w.tree->NodeCount(), 0);
    EXPECT_FALSE(browser::NodeExists(*w.tree, QStringLiteral("BOB")));
    clicked.clear();
    Build();
    EXPECT_EQ(clicked, QStringList{Key("BOB", "DATE", "20250404")}) << "the All Files node is not clicked";
    EXPECT_EQ(w.tree->SelectedNode(), w.tree->Node(Key("BOB", "DATE", "20250404")));
    EXPECT_TRUE(w.tree->Node(Key("BOB", "DATA"))->isExpanded());
    EXPECT_TRUE(w.tree->Node(QStringLiteral("BOB"))->isExpanded());
    EXPECT_TRUE(w.tree->Node(QStringLiteral("ANN"))->isExpanded()) << "the first user is opened on every full build";
    EXPECT_EQ(Shown(), QStringList{"000003"});

    // The date is gone after the next reload: nothing is clicked at all.
    browser::PreserveTreeNodes(*w.tree, true, Click());
    browser::ClearTree(*w.tree);
    // Takes away file 000003, the only one dated 20250404. BOB keeps 000002, so his Dates group is
    // built again and can be opened, while the remembered node is missing.
    hostlink::HostLink().gPrintFiles.pop_back();
    clicked.clear();
    Build();
    EXPECT_TRUE(clicked.isEmpty());
    EXPECT_TRUE(w.tree->Node(Key("BOB", "DATA"))->isExpanded());
}

// The tree finds nodes by key through an index. An entry left there after its item is gone would
// lead to a deleted item, so removal must be noticed even when Qt's own calls take the item away.
TEST_F(TreeBuild, ANodeTakenAwayByAnyRoadLeavesTheIndexWithItsBranch)
{
    struct Road {
        const char* name;
        std::function<void(browser::PrintFileTree&)> take;
    };
    const Road roads[] = {
        {"RemoveNode", [](browser::PrintFileTree& t) { t.RemoveNode(Key("BOB", "DATA")); }},
        {"deleted", [](browser::PrintFileTree& t) { delete t.Node(Key("BOB", "DATA")); }},
        {"taken out, then deleted",
         [](browser::PrintFileTree& t) {
             // takeChild only detaches the branch and passes ownership to the caller, so the
             // delete is needed here. By then the item no longer belongs to the tree.
             QTreeWidgetItem* user = t.Node(QStringLiteral("BOB"));
             delete user->takeChild(user->indexOfChild(t.Node(Key("BOB", "DATA"))));
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Each road starts from a new tree. The previous pass left BOB with a bare Dates node, and
        // a build would skip a user already there.
        browser::ClearTree(*w.tree);
        SetFiles({{.user = "ANN", .file = "000001"}, {.user = "BOB", .file = "000002", .date = "20250101"}});
        Build();
        // Selects a node inside the branch that is about to go, so the selection has to move as
        // well.
        w.tree->SelectNode(w.tree->Node(Key("BOB", "DATE", "20250101")));
        const int before = w.tree->NodeCount();
        road.take(*w.tree);
        EXPECT_FALSE(w.tree->NodeExists(Key("BOB", "DATA")));
        EXPECT_FALSE(w.tree->NodeExists(Key("BOB", "DATE", "20250101")));
        // The Dates group and its single date are gone. The node count and the node list are
        // checked separately because both must agree.
        EXPECT_EQ(w.tree->NodeCount(), before - 2);
        EXPECT_EQ(int(w.tree->Nodes().size()), before - 2);
        EXPECT_EQ(w.tree->SelectedNode(), w.tree->Node(Key("BOB", "JOBA"))) << "the selection passed to the next group";
        // The key can be taken again.
        EXPECT_NE(w.tree->AddNode(w.tree->Node(QStringLiteral("BOB")), Key("BOB", "DATA"), QStringLiteral("Dates"),
                                  QStringLiteral("BOB"), false),
                  nullptr);
    }
}

// ---- A node chosen ------------------------------------------------------------------------------

TEST_F(TreeBuild, EachKindOfNodeShowsItsFiles)
{
    const QByteArray nulTitle("\0x", 2);
    // File 000003 has the same date, program, title and job as 000001 but belongs to BOB. It may
    // never appear for ANN, so each value node must filter by its user too.
    SetFiles({
        {.user = "ANN", .file = "000001", .date = "20250101", .program = "P1", .programTitle = "Pay",
         .reportTitle = "  Checks ", .job = "J00007"},
        {.user = "ANN", .file = "000002", .date = "20250202", .program = "P2", .programTitle = "pay",
         .reportTitle = "", .job = "J7    "},
        {.user = "BOB", .file = "000003", .date = "20250101", .program = "P1", .programTitle = "Pay",
         .reportTitle = "Checks", .job = "J00007"},
        {.user = "ANN", .file = "000004", .date = "20250101", .program = "P2", .programTitle = "Pay",
         .reportTitle = "Other", .job = "K00007"},
    });
    // Element 4 is file 000004, as the list counts from 1. Its title has to be set before the
    // build, which decides there which title node the file gets.
    hostlink::HostLink().gPrintFiles[4].SetReportTitle(nulTitle);
    Build();
    // A node of a code the tree never makes shows all of its user's files.
    w.tree->AddNode(w.tree->Node(QStringLiteral("ANN")), Key("ANN", "XXXX", "v"), QStringLiteral("odd"),
                    QStringLiteral("ANN"), false);
    struct Case {
        QString key;
        QStringList files;
    };
    // User and group nodes show all files of the user; value nodes narrow them down. For the job,
    // "J7    " matches J00007 by its value, while K00007 has the same number but another letter
    // and stays out.
    const Case cases[] = {
        {QStringLiteral("ANN"), {"000001", "000002", "000004"}},
        {Key("ANN", "ALLA"), {"000001", "000002", "000004"}},
        {Key("ANN", "DATA"), {"000001", "000002", "000004"}},
        {Key("ANN", "JOBA"), {"000001", "000002", "000004"}},
        {Key("ANN", "DATE", "20250101"), {"000001", "000004"}},
        {Key("ANN", "PNMB", "P2"), {"000002", "000004"}},
        {Key("ANN", "PROG", "Pay"), {"000001", "000004"}},  // "pay" differs in case
        {Key("ANN", "USEC"), {"000002", "000004"}},         // blank, and NUL-leading
        {Key("ANN", "USEW", "Checks"), {"000001"}},
        {Key("ANN", "JOB#", "J00007"), {"000001", "000002"}},
        {Key("ANN", "XXXX", "v"), {"000001", "000002", "000004"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QTreeWidgetItem* node = w.tree->Node(c.key);
        ASSERT_NE(node, nullptr);
        browser::Process_NodeClick(w, node);
        EXPECT_EQ(browser::Browser().gCurrentNode, c.key);
        EXPECT_EQ(Shown(), c.files);
        // One row per file shown, plus the header.
        EXPECT_EQ(w.grids[0]->RowTotal(), int(c.files.size()) + 1);
        EXPECT_EQ(w.Calls(QStringLiteral("menus")).last(), QStringLiteral("menus 0"));
    }
    EXPECT_TRUE(w.tree->Node(Key("ANN", "DATA"))->isExpanded()) << "a group clicked is opened";
    // The NUL-leading title was blanked in the master list for good.
    EXPECT_EQ(hostlink::HostLink().gPrintFiles[4].ReportTitle(), QByteArray(30, ' '));
}

TEST_F(TreeBuild, TheFilterTakesTheMissingTitleTextAndTheJobValueOnly)
{
    SetFiles({{.file = "000001", .reportTitle = "", .job = "J1234 "}, {.file = "000002", .job = "J01234"}});
    // The fourth argument is the report title and the fifth the job; "!All" leaves a field
    // unfiltered. The text of the missing-title node stands for blank titles, so only file 000001
    // matches.
    browser::BuildSpoolFileList("ANN", "!All", "!All", "*(Missing Comment)", "!All", "!All");
    EXPECT_EQ(Shown(), QStringList{"000001"});
    browser::BuildSpoolFileList("ANN", "!All", "!All", "!All", "J01234", "!All");
    EXPECT_EQ(Shown(), (QStringList{"000001", "000002"}));
    // The filter is compared with the job value made from the record, not with the stored text.
    // "J1234 " turns into J01234 in the record, but the argument is not converted, so the two
    // never match.
    browser::BuildSpoolFileList("ANN", "!All", "!All", "!All", "J1234 ", "!All");
    EXPECT_TRUE(Shown().isEmpty()) << "a stored text that is not its own job value selects nothing";
    browser::BuildSpoolFileList("!All", "!All", "!All", "!All", "!All", "!All");
    EXPECT_EQ(Shown().size(), 2);
}

TEST_F(TreeBuild, AUserNodeWithoutFilesEmptiesTheGrid)
{
    SetFiles({{.user = "ANN", .file = "000001"}, {.user = "BOB", .file = "000002"}});
    Build();
    EXPECT_EQ(w.grids[0]->RowTotal(), 2);
    // Leaves the filler element and ANN's file. The tree still has BOB's node, which now matches
    // no file.
    hostlink::HostLink().gPrintFiles.resize(2);  // BOB's file gone, the tree not rebuilt
    browser::Process_NodeClick(w, w.tree->Node(QStringLiteral("BOB")));
    EXPECT_TRUE(Shown().isEmpty());
    // Only the header remains. If the old row stayed, it would refer to a file that is no longer
    // in the shown list.
    EXPECT_EQ(w.grids[0]->RowTotal(), 1) << "no row may outlive the shown list";
}

// The changed flag is what starts the save. It is cleared afterwards, so the second click on the
// same node goes straight to the menus.
TEST_F(TreeBuild, ChangedWidthsAreSavedAndTheSettingsAskedForAgain)
{
    SetFiles({{.file = "000001"}});
    Build();
    w.calls.clear();
    w.colsChanged[0] = true;
    browser::Process_NodeClick(w, w.tree->Node(Key("ANN", "ALLA")));
    // The window is disabled during the save and enabled again before the menus are set. The
    // settings are asked for only after the widths have been saved, so the answer can include
    // them.
    EXPECT_EQ(w.calls, (QStringList{"disable", "bar:Saving column settings...", "save widths 0", "settings again",
                                    "enable", "bar cleared", "menus 0"}));
    EXPECT_FALSE(w.colsChanged[0]);
    w.calls.clear();
    browser::Process_NodeClick(w, w.tree->Node(Key("ANN", "ALLA")));
    EXPECT_EQ(w.calls, QStringList{"menus 0"});
}

// With linking on, a click selects the entry of the node's user, but only if the list is not
// already on it. Otherwise every click within one user's branch would start a new selection.
TEST_F(TreeBuild, TheLinkedUserListFollowsTheNodesUser)
{
    SetFiles({{.user = "ANN", .file = "000001"}, {.user = "BOB", .file = "000002"}});
    Build();
    QStringList chosen;
    QObject::connect(w.users, &controls::ZRVListBase::ItemSelected, &w.root,
                     [&](int item, bool) { chosen << w.users->List(item); });
    // The entries differ from the tree's user names in case or in trailing blanks, so an exact
    // comparison would find none of them.
    for (const char* entry : {"  ", "ann     ", "BOB     "})
        w.users->AddItem(QString::fromLatin1(entry));
    w.linkUsers = 1;
    browser::Process_NodeClick(w, w.tree->Node(Key("BOB", "ALLA")));
    EXPECT_EQ(chosen, QStringList{"BOB     "});
    browser::Process_NodeClick(w, w.tree->Node(Key("BOB", "DATA")));
    EXPECT_EQ(chosen.size(), 1) << "already on the node's user";
    browser::Process_NodeClick(w, w.tree->Node(Key("ANN", "ALLA")));
    EXPECT_EQ(chosen.last(), QStringLiteral("ann     ")) << "the user compare ignores case and blanks";
    w.linkUsers = 0;
    // The list is still on ANN and the node belongs to BOB, so only the switched-off link keeps a
    // third selection from happening.
    browser::Process_NodeClick(w, w.tree->Node(Key("BOB", "ALLA")));
    EXPECT_EQ(chosen.size(), 2);
}

// ---- The mouse ------------------------------------------------------------------------------------

class TreeMouse : public TreeBuild {
protected:
    // The tree is built first, and the calls and clicks of that build are dropped, so that
    // everything noted later comes from the mouse.
    void SetUp() override
    {
        TreeBuild::SetUp();
        SetFiles({{.user = "ANN", .file = "000001"}, {.user = "BOB", .file = "000002"}});
        Build();
        w.calls.clear();
        clicked.clear();
    }
    // The centre of a node's row, in twips.
    static QPoint At(browser::PrintFileTree& tree, QTreeWidgetItem* node)
    {
        // visualItemRect gives pixels within the tree's viewport, but the mouse handler expects
        // twips, so both coordinates are converted.
        const QPoint p = tree.visualItemRect(node).center();
        return {controls::PixelsToTwips(p.x()), controls::PixelsToTwips(p.y())};
    }
    void Up(int button, QPoint at) { browser::trvMenu_MouseUp(w, int16_t(button), 0, float(at.x()), float(at.y())); }
};

// The right button needs more than one loaded user. It then makes the node under the pointer the
// current one without showing its files, and the pop-up follows only on a user node.
TEST_F(TreeMouse, TheRightButtonOffersTheRemovalOnlyWithSeveralUsers)
{
    QTreeWidgetItem* bob = w.tree->Node(QStringLiteral("BOB"));
    // The user list is one string of 8-character slots, so this is a single user, even though the
    // tree itself shows two.
    hostlink::HostLink().gstrUserList = "ANN     ";
    const QString before = browser::Browser().gCurrentNode;
    Up(2, At(*w.tree, bob));
    EXPECT_EQ(browser::Browser().gCurrentNode, before) << "with one user the right button does nothing";
    EXPECT_TRUE(w.calls.isEmpty());

    hostlink::HostLink().gstrUserList = "ANN     BOB     ";
    Up(2, At(*w.tree, bob));
    EXPECT_EQ(browser::Browser().gCurrentNode, QStringLiteral("BOB"));
    EXPECT_EQ(w.popUpKey, QStringLiteral("BOB"));
    EXPECT_EQ(w.calls, QStringList{"popup"}) << "the node's files are not shown";

    w.calls.clear();
    // The node still becomes the current one. Only the pop-up is held back, because a group is not
    // a user that could be removed.
    Up(2, At(*w.tree, w.tree->Node(Key("ANN", "ALLA"))));
    EXPECT_EQ(browser::Browser().gCurrentNode, Key("ANN", "ALLA"));
    EXPECT_TRUE(w.calls.isEmpty()) << "no pop-up on a group node";
}

TEST_F(TreeMouse, TheLeftButtonShowsTheNodeUnderThePointer)
{
    Up(1, At(*w.tree, w.tree->Node(QStringLiteral("BOB"))));
    EXPECT_EQ(browser::Browser().gCurrentNode, QStringLiteral("BOB"));
    EXPECT_EQ(Shown(), QStringList{"000002"});
    // The point is 5 pixels from the left and 590 down, below the last row of the tree.
    Up(1, QPoint(controls::PixelsToTwips(5), controls::PixelsToTwips(590)));
    EXPECT_TRUE(browser::Browser().gCurrentNode.isEmpty()) << "empty space leaves no current node";
    // Clicking beside the nodes clears the current node only; the files of the last node stay on
    // show.
    EXPECT_EQ(Shown(), QStringList{"000002"});
}

// A list with a single user answers false even for that user. With several, slots and key are
// compared without their outer blanks but with their case, a last slot shorter than 8 characters
// still counts, and an empty key is never loaded.
TEST(TreeUsers, IsUserLoadedNeedsSeveralUsersAndComparesTrimmedSlots)
{
    struct Case {
        QByteArray list;
        const char* key;
        bool loaded;
    };
    const Case cases[] = {
        {"ANN     ", "ANN", false},          {"ANN     BOB     ", "BOB", true}, {"ANN     BOB     ", " BOB ", true},
        {"ANN     BOB     ", "bob", false},  {"ANN     BOB", "BOB", true},      {"ANN     BOB     ", "CAL", false},
        {"ANN     BOB     ", "", false},
    };
    for (const Case& c : cases) {
        // This test has no fixture, so it resets the shared host state itself, before each case
        // and once more at the end, to leave no user list behind for other tests.
        hostlink::ResetHostLinkForTesting();
        hostlink::HostLink().gstrUserList = c.list;
        EXPECT_EQ(browser::IsUserLoaded(QString::fromLatin1(c.key)), c.loaded) << c.list.constData() << "|" << c.key;
    }
    hostlink::ResetHostLinkForTesting();
}

}  // namespace

// What a trace shows of the main window's grid events, its local-copy lists and name parts, the
// tree's user check and its events: each call's entry and exit with its source and arguments.

#include "BrowserTestSupport.h"
#include "TreeTestSupport.h"

#include "browser/LocalCopies.h"
#include "browser/NodeFilter.h"
#include "browser/Reload.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <utility>
#include <vector>

namespace browsertest {
namespace {

// Runs the browser's calls one at a time with tracing written to a plain log and compares the
// procedures entered and left with the texts each case expects. The cases share one log, one
// window fake and one tree fake, so the log is emptied between cases while the fakes carry their
// state on from case to case.
class Frames : public BrowserTest {};

TEST_F(Frames, EachCallTracesItsNameAndArgumentsOnEntryAndExit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    errortrap::ResetForTesting();
    errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    // The names sit in blank-padded fields of eight characters, so "ADOE" is the second entry that
    // the user check below can find.
    hostlink::HostLink().gstrUserList = "JSMITH  ADOE    ";
    FakeWindow w;
    TreeFake tree;

    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList procedures;
    };
    // The callables capture w and tree by reference, so both have to be declared before this table
    // and outlive it.
    const std::vector<Case> cases{
        // A procedure text is its kind and name, whatever the procedure's scope.
        {"a grid's Dirty event", [&] { browser::qdegItems_Dirty(w, 2, QStringLiteral("edit")); },
         {"TolqafrmMain : Sub qdegItems_Dirty : (Index=2, Reason=edit)"}},
        {"a grid's row choice", [&] { browser::qdegItems_RowSelectChanged(w, 0, 3, 1, 0); },
         {"TolqafrmMain : Sub qdegItems_RowSelectChanged : (Index=0, Column=3, Row=1, Selected=0)"}},
        {"every row chosen", [&] { browser::SetSelect(w, 0); }, {"TolqafrmMain : Sub SetSelect : (Index=0)"}},
        {"the local copies listed",
         [&] {
             // Both procedures are traced with empty parentheses although they take arguments. Two
             // calls in one case need two expected texts.
             browser::Load_Local_TQPL_Files(*w.grids(2), *w.grids(3));
             browser::Load_Local_OUT_Files(*w.grids(2), *w.grids(3), 2);
         },
         {"TolqafrmMain : Sub Load_Local_TQPL_Files : ()", "TolqafrmMain : Sub Load_Local_OUT_Files : ()"}},
        {"a part of a local copy's name",
         [] { browser::Get_File_Name_Part(QStringLiteral("TQPL-20240115-1234-O0004711-A-B-C-9.txt"), browser::fnpTQPLJob); },
         {"TolqafrmMain : Function Get_File_Name_Part : (strFileName=TQPL-20240115-1234-O0004711-A-B-C-9.txt, lngPart=1)"}},
        {"the tree's user check", [] { browser::IsUserLoaded(QStringLiteral("ADOE")); },
         {"TolqafrmMain : Function IsUserLoaded : (key=ADOE)"}},
        {"a click in the tree", [&] { browser::trvMenu_MouseUp(tree, 1, 0, 10.0F, 20.0F); },
         {"TolqafrmMain : Sub trvMenu_MouseUp : (Button=1, Shift=0, x=10, y=20)"}},
        {"the file-type option set by the program", [&] { browser::ZRVOptionFileType_ItemCheck(tree, 1, false); },
         {"TolqafrmMain : Sub ZRVOptionFileType_ItemCheck : (ItemIndex=1, UserGenerated=False)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the records of the earlier cases would be read again with this one's. For
        // the first case a missing log does no harm.
        QFile::remove(trace.fsPlainLogFile);
        c.run();
        testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile), c.procedures);
    }
    // Tracing is reset while the temporary folder still exists, since the log lies inside it and
    // the folder is deleted when the test ends.
    errortrap::ResetForTesting();
}

}  // namespace
}  // namespace browsertest

// What a trace shows of the main window's grid Dirty event, the local-copy name parts, the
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

class Frames : public BrowserTest {};

TEST_F(Frames, EachCallTracesItsNameAndArgumentsOnEntryAndExit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    errortrap::ResetForTesting();
    errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    hostlink::HostLink().gstrUserList = "JSMITH  ADOE    ";
    FakeWindow w;
    TreeFake tree;

    struct Case {
        const char* what;
        std::function<void()> run;
        const char* procedure;
    };
    const std::vector<Case> cases{
        {"a grid's Dirty event", [&] { browser::qdegItems_Dirty(w, 2, QStringLiteral("edit")); },
         "TolqafrmMain : Private Sub qdegItems_Dirty : (Index=2, Reason=edit)"},
        {"a part of a local copy's name",
         [] { browser::Get_File_Name_Part(QStringLiteral("TQPL-20240115-1234-O0004711-A-B-C-9.txt"), browser::fnpTQPLJob); },
         "TolqafrmMain : Public Function Get_File_Name_Part : (strFileName=TQPL-20240115-1234-O0004711-A-B-C-9.txt, lngPart=1)"},
        {"the tree's user check", [] { browser::IsUserLoaded(QStringLiteral("ADOE")); },
         "TolqafrmMain : Function IsUserLoaded : (key=ADOE)"},
        {"a click in the tree", [&] { browser::trvMenu_MouseUp(tree, 1, 0, 10.0F, 20.0F); },
         "TolqafrmMain : Sub trvMenu_MouseUp : (Button=1, Shift=0, x=10, y=20)"},
        {"the file-type option set by the program", [&] { browser::ZRVOptionFileType_ItemCheck(tree, 1, false); },
         "TolqafrmMain : Sub ZRVOptionFileType_ItemCheck : (ItemIndex=1, UserGenerated=False)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(trace.fsPlainLogFile);
        c.run();
        testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile), {QString::fromLatin1(c.procedure)});
    }
    errortrap::ResetForTesting();
}

}  // namespace
}  // namespace browsertest

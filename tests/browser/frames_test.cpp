// What a trace shows of the main window's grid Dirty event, the local-copy name parts and
// the tree's user check: each call's entry and exit with its arguments.

#include "BrowserTestSupport.h"

#include "browser/LocalCopies.h"
#include "browser/NodeFilter.h"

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

    struct Case {
        const char* what;
        std::function<void()> run;
        const char* procedure;
    };
    const std::vector<Case> cases{
        {"a grid's Dirty event", [&] { browser::qdegItems_Dirty(w, 2, QStringLiteral("edit")); },
         "frmMain : Private Sub qdegItems_Dirty : (Index=2, Reason=edit)"},
        {"a part of a local copy's name",
         [] { browser::Get_File_Name_Part(QStringLiteral("TQPL-20240115-1234-O0004711-A-B-C-9.txt"), browser::fnpTQPLJob); },
         "frmMain : Public Function Get_File_Name_Part : (strFileName=TQPL-20240115-1234-O0004711-A-B-C-9.txt, lngPart=1)"},
        {"the tree's user check", [] { browser::IsUserLoaded(QStringLiteral("ADOE")); },
         "frmMain : Function IsUserLoaded : (key=ADOE)"},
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

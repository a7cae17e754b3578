// The host-file procedures in their frames: what a trace shows of them, and an error in a
// step that goes to the error window, whose answer decides how the procedure goes on.

#include "BrowserTestSupport.h"
#include "HostFilesTestSupport.h"

#include "hostfiles/HistoryBox.h"
#include "hostfiles/RouteRec.h"
#include "hostlink/CSocketPVRT.h"
#include "session/SessionSeam.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace hostfilestest {
namespace {

using browsertest::ListOf;
using browsertest::Report;

class UserSession : public session::SessionServices {
public:
    QString strServer() override { return {}; }
    QString strPort() override { return {}; }
    QString strUserName() override { return QStringLiteral("JSMITH"); }
    QString strUserDiNo() override { return {}; }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return {}; }
    QString strUserYear() override { return {}; }
    QString strServerUserName() override { return {}; }
    int32_t lngConnectionWaitTime() override { return 0; }
};

TEST(HostFilesFrames, ProceduresTraceTheirNamesAndArgumentsOnEntryAndExit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Harness h;
    const QString log = folder.filePath(QStringLiteral("trace.log"));
    testsupport::TraceToPlainLog(log);
    hostlink::HostLink().gShownPrintFiles = ListOf({Report({.file = "000101"})});
    h.w->Fill(0);
    QPlainTextEdit box;
    hostfiles::HistoryBox history(&box);
    const QString named = folder.filePath(QStringLiteral("named.txt"));

    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList procedures;
    };
    const std::vector<Case> cases{
        {"the lowest free view slot", [] { hostfiles::GetFirstOpenSpot(); },
         {"modMain : Function GetFirstOpenSpot : ()"}},
        {"a local name made of a shown record, its titles cleaned",
         [] { hostfiles::Get_File_Name(QStringLiteral("3|P0000101")); },
         {"modMain : Function Get_File_Name : (strShortName=3|P0000101)",
          "modMain : Function ReplaceCharacters : (filename=PROG01)"}},
        {"a text cleaned for a file name", [] { hostfiles::ReplaceCharacters("A-B.C"); },
         {"modMain : Function ReplaceCharacters : (filename=A-B.C)"}},
        {"a history line", [&] { history.Add_History_Line(QStringLiteral("Open file: x.txt")); },
         {"modMain : Sub Add_History_Line : (strLine=Open file: x.txt)"}},
        {"the route record into the transfer buffer", [] { hostfiles::MoveGenericToRouteRequest(); },
         {"modMain : Sub MoveGenericToRouteRequest : ()"}},
        {"the rows chosen, and the current one marked",
         [] {
             hostfiles::TotalUserFilesSelected();
             hostfiles::SetSelectedForPrintLine();
         },
         {"modMain : Function TotalUserFilesSelected : ()", "modMain : Sub SetSelectedForPrintLine : ()"}},
        {"a file made ready in the lists", [] { hostfiles::MakeFileReady("000101"); },
         {"modMain : Sub MakeFileReady : (strFileNum=000101)"}},
        {"a printed file that is not shown", [] { hostfiles::DeleteFileAfterPrint("P0000999", true); },
         {"modMain : Sub DeleteFileAfterPrint : (selectedPFiles=<typPFiles>)"}},
        // An enumeration shows its type; an optional argument its declared default.
        {"a named file opened", [&] { hostfiles::RetrievePrintFile(1, named); },
         {"modMain : Sub RetrievePrintFile : (gOpenFileFrom=<eOpenFileFrom>, filename=" + named + ")"}},
        {"a copy saved and loaded again",
         [&] {
             ASSERT_TRUE(hostfiles::SaveRTB("text", named));
             EXPECT_EQ(hostfiles::LoadRTB(named), QByteArray("text"));
         },
         {"modMain : Sub SaveRTB : (rtbCtl=<RichTextBox>, strFileName=" + named + ", lngFileType=<Long = rtfRTF>)",
          "modMain : Sub LoadRTB : (rtbCtl=<RichTextBox>, strFileName=" + named +
              ", lngFileType=<Long = rtfText>, strMess=<String = \"\">)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(log);
        c.run();
        testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(log), c.procedures);
    }
    EXPECT_TRUE(box.toPlainText().contains(QStringLiteral("Open file: x.txt")));
}

// The viewer's road sends its route through SendRoute, whose own frame takes the error of a
// missing link to the error window; the answer decides what follows, and the program goes
// on unless the answer ends it.
TEST(HostFilesFrames, ARouteWithoutALinkReachesTheErrorWindowAndItsAnswerDecides)
{
    struct Case {
        const char* what;
        int16_t answer;
        bool ended;
        bool sent;  // the retry found a link
    };
    const Case cases[] = {
        {"retry, with the link back", errortrap::ACTION_RETRY, false, true},
        {"next step", errortrap::ACTION_NEXT, false, false},
        {"leave", errortrap::ACTION_NONE, false, false},
        {"end", errortrap::ACTION_END, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        hostfiles::State().gRouteRec.SetDesignator("P0000101.GRP");
        int dialogs = 0;
        errortrap::SetErrorDialogHandler([&] {
            ++dialogs;
            if (c.answer == errortrap::ACTION_RETRY)
                hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
            return c.answer;
        });
        UserSession user;
        session::gZRVClass = &user;
        bool ended = false;
        try {
            hostfiles::SendRoute(false);
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(errortrap::DavuZedi().fsLastError.Number, 91);
        EXPECT_TRUE(errortrap::DavuZedi().fsLastError.Procedure.startsWith(QStringLiteral("Sub SendRoute")))
            << errortrap::DavuZedi().fsLastError.Procedure.toStdString();
        // The history line came before the request, once.
        EXPECT_EQ(h.history, QStringList{QStringLiteral("Route file for printing: P0000101.GRP") + QString(18, ' ')});
        if (!c.ended) {
            EXPECT_EQ(errortrap::DavuZedi().fsDepth, 0) << "every frame left the stack";
        }
        if (c.sent) {
            EXPECT_TRUE(hostlink::gSocketPVRT);
        }
        hostlink::ReleaseSocketPVRT();
        session::gZRVClass = nullptr;
    }
}

// The route command's own road keeps its own handler: the missing link ends the command with
// its status line, and no error window opens.
TEST(HostFilesFrames, TheRouteCommandKeepsItsOwnHandler)
{
    Harness h;
    int dialogs = 0;
    errortrap::SetErrorDialogHandler([&] {
        ++dialogs;
        return int16_t(errortrap::ACTION_NEXT);
    });
    hostlink::HostLink().gRoutablePrinters.push_back(nullptr);  // one printer
    UserSession user;
    session::gZRVClass = &user;
    hostfiles::State().seams.ShowRouteDialog = [] { return true; };
    hostlink::HostLink().gShownPrintFiles = ListOf({Report({.file = "000101"})});
    h.w->Fill(0);
    h.w->jobFileSelection = 5;
    hostfiles::RoutePrintFile();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(h.status.filter(QStringLiteral("ERROR in RoutePrintFile. ")).size(), 1) << h.status.join("\n").toStdString();
    session::gZRVClass = nullptr;
}

// The mark-printed request fails without a link: nothing went to the host, so whatever the
// error window says the row's "P" cell does not show it printed, and the program goes on.
TEST(HostFilesFrames, MarkFilePrintedGoesOnOrLeavesAsTheErrorWindowSays)
{
    for (const int16_t answer : {int16_t(errortrap::ACTION_NEXT), int16_t(errortrap::ACTION_NONE)}) {
        SCOPED_TRACE(answer);
        Harness h;
        int dialogs = 0;
        errortrap::SetErrorDialogHandler([&] {
            ++dialogs;
            return answer;
        });
        hostlink::HostLink().gShownPrintFiles = ListOf({Report({.file = "000101"})});
        controls::ZRVDataGrid& grid = h.w->Fill(0);
        grid.SetCellText(1, 5, QStringLiteral("N"));
        hostfiles::MarkFilePrinted("P0000101");
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(grid.CellText(1, 5), QStringLiteral("N"));
    }
}

}  // namespace
}  // namespace hostfilestest

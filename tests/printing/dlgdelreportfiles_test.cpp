// The delete-after-printing question: every answer sets both flags of the print dialog and
// closes; the close box leaves them as they were.

#include "TestSupport.h"

#include "platform/controls/Form.h"
#include "printing/PrintState.h"
#include "printing/dlgDelReportFiles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace {

using printing::Print;
using printing::dlgDelReportFiles;

// These checks put the delete-after-printing question through both of its ways out. In the loop a
// fresh dialog is loaded, one of its four buttons is clicked, and the two flags in the shared
// print state are compared with that row of the table. The last part shows the dialog and closes
// it without an answer. The state is reset before each dialog, because the flags outlive the
// dialog that wrote them.
TEST(DeleteReportFilesQuestion, EachAnswerSetsBothFlagsAndTheCloseBoxNeither)
{
    struct Case {
        const char* name;
        std::function<QPushButton*(dlgDelReportFiles&)> button;
        bool deleteReport;
        bool askAgain;
    };
    const Case cases[] = {
        {"Yes", [](dlgDelReportFiles& d) { return d.btnYes(); }, true, true},
        {"No", [](dlgDelReportFiles& d) { return d.btnNo(); }, false, true},
        {"Yes To All", [](dlgDelReportFiles& d) { return d.btnYesAll(); }, true, false},
        {"No To All", [](dlgDelReportFiles& d) { return d.btnNoAll(); }, false, false},
    };
    for (const Case& c : cases) {
        // Both starting values are needed to see that a flag was written: "No" over false would
        // pass even if the button did nothing, but over true it must turn booDeleteRpts to false.
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (before ? " over true" : " over false"));
            printing::ResetPrintStateForTesting();
            Print().booDeleteRpts = before;
            Print().booPromptPrintRpts = before;
            QPointer<dlgDelReportFiles> d = new dlgDelReportFiles();
            d->Load();
            EXPECT_EQ(d->Caption(), QStringLiteral("Delete Report Files"));
            EXPECT_EQ(d->btnYes()->text(), QStringLiteral("Yes"));
            EXPECT_FALSE(d->btnYes()->isDefault());
            c.button(*d)->click();
            EXPECT_EQ(Print().booDeleteRpts, c.deleteReport);
            EXPECT_EQ(Print().booPromptPrintRpts, c.askAgain);
            // The QPointer turns null if closing has already deleted the dialog, so IsLoaded is
            // called only on a dialog that still exists.
            EXPECT_FALSE(d && d->IsLoaded());
            testsupport::SettleDeferredDeletes();
        }
    }

    printing::ResetPrintStateForTesting();
    Print().booDeleteRpts = true;
    QPointer<dlgDelReportFiles> d = new dlgDelReportFiles();
    d->Show();
    d->close();
    EXPECT_FALSE(d && d->IsLoaded());
    EXPECT_TRUE(Print().booDeleteRpts);
    EXPECT_FALSE(Print().booPromptPrintRpts);
    testsupport::SettleDeferredDeletes();
    printing::ResetPrintStateForTesting();
}

}  // namespace

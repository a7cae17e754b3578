// An error raised in a traced step of the mask editor or the group-and-line dialog opens the
// error dialog, and its answer decides: retry the step, go on with the next, leave the
// procedure (its caller goes on), or end the program.
#include "DesignerWindowTest.h"
#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmAskGroupAndLine.h"
#include "designer/frmMakeMask.h"
#include "designer/frmReport.h"
#include "errortrap/DavuZedi.h"
#include "extract/ZRVMask.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/Pictures.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>

namespace {

using designer::frmAskGroupAndLine;
using designer::frmMakeMask;
using designer::frmReport;

struct Answer {
    const char* what;
    int16_t answer;
    int fetchesOfFailing;  // how often the failing picture was asked for
    bool nextPictureFetched;
    bool ended;
};

// Retry asks again and goes on; next skips the step; leaving skips the rest of the
// procedure; ending ends the program.
const Answer kAnswers[] = {
    {"retry", errortrap::ACTION_RETRY, 2, true, false},
    {"next", errortrap::ACTION_NEXT, 1, true, false},
    {"leave", errortrap::ACTION_NONE, 1, false, false},
    {"end", errortrap::ACTION_END, 1, false, true},
};

class DesignerFramesTest : public designertest::DesignerWindowTest {
protected:
    void TearDown() override
    {
        ui::SetPictureObserverForTesting({});
        errortrap::SetErrorDialogHandler({});
        errortrap::ResetForTesting();
        DesignerWindowTest::TearDown();
    }

    // The picture `failing` fails the first time it is asked for; the dialog answers `a`.
    void Arm(const Answer& a, const char* failing, const char* next)
    {
        errortrap::ResetForTesting();
        dialogs_ = 0;
        failingFetches_ = 0;
        nextFetched_ = false;
        errortrap::SetErrorDialogHandler([this, answer = a.answer] {
            ++dialogs_;
            return answer;
        });
        ui::SetPictureObserverForTesting([this, failing, next](const ui::PictureCall& call) {
            if (call.name == QLatin1String(next))
                nextFetched_ = true;
            if (call.name == QLatin1String(failing) && failingFetches_++ == 0)
                rt::Raise(53);
        });
    }
    void ExpectAnswered(const Answer& a, bool ended, const char* procedure)
    {
        EXPECT_EQ(dialogs_, 1);
        EXPECT_EQ(failingFetches_, a.fetchesOfFailing);
        EXPECT_EQ(nextFetched_, a.nextPictureFetched);
        EXPECT_EQ(ended, a.ended);
        EXPECT_TRUE(errortrap::DavuZedi().fsLastError.Procedure.startsWith(QLatin1String(procedure)))
            << errortrap::DavuZedi().fsLastError.Procedure.toStdString();
    }

    int dialogs_ = 0;
    int failingFetches_ = 0;
    bool nextFetched_ = false;
};

TEST_F(DesignerFramesTest, MaskEditorLoadAnswersTheErrorDialog)
{
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.what);
        Arm(a, "check", "cancel");
        bool ended = false;
        frmMakeMask* editor = nullptr;
        try {
            editor = &frmMakeMask::Instance(window_);
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        ExpectAnswered(a, ended, "Sub InitializeIcons");
        ui::SetPictureObserverForTesting({});
        if (ended) {
            // The window the ended load left behind goes, as the program would have taken it.
            errortrap::ResetForTesting();
            frmMakeMask::Instance(window_).CloseMe();
            continue;
        }
        // The load went on after the icons, whatever the answer, and the editor works.
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->lblCursorPosition()->text(), QStringLiteral("Character Position: 1"));
        editor->SetString(QStringLiteral("    AB"));
        editor->tbrMask_ButtonClick(1);
        ASSERT_TRUE(editor->Mask());
        EXPECT_EQ(editor->Mask()->Mask(), QStringLiteral("AB"));
        EXPECT_EQ(editor->Mask()->BeginColumn(), 5);
        EXPECT_EQ(editor->Mask()->EndColumn(), 6);
        editor->CloseMe();
    }
}

TEST_F(DesignerFramesTest, GroupAndLineDialogLoadAnswersTheErrorDialog)
{
    window_->qgrdSpecifications(0)->SetCellValue(1, 1, "B");
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.what);
        Arm(a, "create", "exit1");
        bool ended = false;
        frmAskGroupAndLine* dialog = nullptr;
        try {
            dialog = &controls::FormInstance<frmAskGroupAndLine>();
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        ExpectAnswered(a, ended, "Sub InitializeIcons");
        ui::SetPictureObserverForTesting({});
        if (ended) {
            errortrap::ResetForTesting();
            controls::FormInstance<frmAskGroupAndLine>().Unload();
            continue;
        }
        ASSERT_TRUE(dialog);
        dialog->AttachReportForm(window_);
        dialog->SetGroup(QStringLiteral("B"));
        EXPECT_EQ(dialog->qddGroupColumnData(0)->Text(), QStringLiteral("B"));
        dialog->cmdDefault_Click();
        EXPECT_EQ(dialog->Group(), QStringLiteral("B"));
        EXPECT_EQ(dialog->LineNumber(), 1);
        dialog->Unload();
    }
}

// With trapping off an error takes the ordinary road to the caller, and no dialog opens.
TEST_F(DesignerFramesTest, WithTrappingOffTheErrorReachesTheCaller)
{
    Arm(kAnswers[0], "check", "cancel");
    errortrap::DavuZedi().fsDisabled = -1;
    EXPECT_THROW(frmMakeMask::Instance(window_), rt::RuntimeError);
    EXPECT_EQ(dialogs_, 0);
    ui::SetPictureObserverForTesting({});
    errortrap::ResetForTesting();
    frmMakeMask::Instance(window_).CloseMe();
}

}  // namespace

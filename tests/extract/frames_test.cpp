// The writer's letter, delimiter and filter procedures, a mask's members and the download
// file viewer trace their entry and exit with their texts, and an error raised in the
// viewer's traced step is answered through the error dialog.

#include "ExtractTestSupport.h"

#include "errortrap/DavuZedi.h"
#include "extract/ZRVMask.h"
#include "extract/view/frmViewDownloadFile.h"
#include "platform/runtime/RuntimeError.h"
#include "ui/Pictures.h"
#include "viewer/rtbView.h"

#include <QCoreApplication>
#include <QPointer>
#include <functional>

namespace {

using namespace extracttest;
using extract::frmViewDownloadFile;
using extract::WriterProbe;

// Fixture for tests that use process-wide state: the error trap, its dialog handler, the picture
// observer and the viewer window. Set-up and tear-down both reset the error trap, so no test sees
// the last error or settings of another.
class ExtractFrames : public ExtractTest {
protected:
    void SetUp() override
    {
        ExtractTest::SetUp();
        errortrap::ResetForTesting();
    }
    void TearDown() override
    {
        // The observer and the dialog handler come off first, because the tests install lambdas
        // that hold references to locals of a test body that has ended by now.
        ui::SetPictureObserverForTesting({});
        errortrap::SetErrorDialogHandler({});
        // A QPointer turns null when its object is destroyed, so a window that is already gone is
        // not unloaded here.
        if (viewer_)
            viewer_->Unload();
        errortrap::ResetForTesting();
        ExtractTest::TearDown();
    }
    QPointer<frmViewDownloadFile> viewer_;
};

TEST_F(ExtractFrames, ProceduresTraceTheirNamesAndArguments)
{
    errortrap::State& trace = testsupport::TraceToPlainLog(Path(QStringLiteral("trace.log")));

    // A has one include and one exclude group, so the lookup of option X for A below finds exactly
    // one.
    auto w = Writer("REC 1\r\n", {Group("A", "I", "REC", 1), Group("A", "X", "NOPE", 1)},
                    Columns({{"A", 1, 1, 3}}, presets::DelimiterTab));
    WriterProbe probe{*w};
    probe.Split();

    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList entries;
    };
    const std::vector<Case> cases{
        {"the letter and option lookups",
         [&] {
             EXPECT_EQ(WriterProbe::Number("C"), 3);
             EXPECT_EQ(probe.OptionType("A", "X").size(), 1u);
         },
         {"DownloadFileWriter.cls : Function GetNumFromLetter : (pstrLetter=C)",
          "DownloadFileWriter.cls : Function GetGroupOptionType : (pstrGroup=A, pstrOption=X)"}},
        {"the delimiter",
         [&] { EXPECT_EQ(WriterProbe::Delimiter(presets::DelimiterTab), QByteArray("\t")); },
         {"DownloadFileWriter.cls : Function ReturnDelimeter : (pDel=<PresetDelimiter>)"}},
        {"the filters, which show report text as its length only",
         [&] {
             // The seven characters of "-1,2 CR" must appear in the trace as <7 bytes>. The "CR"
             // in the input is the marker that the check at the end of the loop looks for.
             EXPECT_EQ(WriterProbe::StripAlpha("-1,2 CR"), QByteArray("-12"));
             EXPECT_EQ(WriterProbe::StripChars("A-1"), QByteArray("A1"));
         },
         {"DownloadFileWriter.cls : Function StripAllAlpha : (pstrLine=<7 bytes>)",
          "DownloadFileWriter.cls : Function StripAllChars : (pstrLine=<3 bytes>)",
          "DownloadFileWriter.cls : Function IsAlpha : (pstrChar=<1 bytes>)"}},
        {"a mask's members",
         [] {
             extract::ZRVMask m;
             m.Let_Mask(QStringLiteral("@@"));
             EXPECT_EQ(m.Mask(), QStringLiteral("@@"));
         },
         {"ZRVMask.cls : Property (Let) Mask : (pstrMask=@@)", "ZRVMask.cls : Property (Get) Mask : ()"}},
        {"a mask's check: the mask's texts as they are, the line and its pieces as their lengths",
         [] {
             extract::ZRVMask m;
             // The mask is split at its first blank: "PAGE" is tested, then " ##" remains with one
             // more leading blank, then "##" is tested on columns 7 and 8, the "12" of the line.
             m.Let_Mask(QStringLiteral("PAGE  ##"));
             m.Let_MatchLine(QStringLiteral("PAGE  12 CR"));
             EXPECT_TRUE(m.CheckForMatch());
         },
         {"ZRVMask.cls : Property (Let) MatchLine : (pstrLine=<11 bytes>)",
          "ZRVMask.cls : Function CountLeadingSpaces : (pstrString= ##)",
          "ZRVMask.cls : Function DoesMaskHaveGeneralChars : (pstrMaskPart=##)",
          "ZRVMask.cls : Function CheckChunk : (pstrChunk=<2 bytes>, pstrMask=##)"}},
        {"the viewer's layout",
         [&] {
             // The window made here stays in viewer_ for the next case, which closes it, so these
             // two cases must keep their order.
             viewer_ = &controls::FormInstance<frmViewDownloadFile>();
             viewer_->show();
             viewer_->resize(viewer_->width() + 40, viewer_->height() + 30);
             // Qt may deliver the resize only through the event loop, so pending events are
             // handled before the log is read.
             QCoreApplication::processEvents();
         },
         {"frmViewDownloadFile.frm : Sub Form_Load : ()", "frmViewDownloadFile.frm : Sub InitializeIcons : ()",
          "frmViewDownloadFile.frm : Sub Form_Resize : ()"}},
        {"the viewer's close", [&] { viewer_->Unload(); }, {"frmViewDownloadFile.frm : Sub Form_Unload : (Cancel=0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is removed before each case, so entries left by the set-up or by an earlier case
        // cannot satisfy this one.
        QFile::remove(trace.fsPlainLogFile);
        c.run();
        const QString log = testsupport::ReadTraceLog(trace.fsPlainLogFile);
        testsupport::ExpectEnteredAndLeft(log, c.entries);
        EXPECT_FALSE(log.contains(QLatin1String("CR"))) << "no report text in the trace";
    }
}

// Retry asks for the picture again, next skips it, leaving skips the rest of the pictures,
// and ending ends the program; the window loads and shows its text in every other case.
TEST_F(ExtractFrames, ViewerLoadAnswersTheErrorDialog)
{
    struct Answer {
        const char* what;
        int16_t answer;
        // How often the picture "disj" is asked for: 2 only when the answer repeats the failed
        // fetch.
        int disjFetches;
        // Whether "cancel" was asked for as well, which tells whether loading went on past the
        // failed picture.
        bool cancelFetched;
        bool ended;
    };
    const Answer answers[] = {
        {"retry", errortrap::ACTION_RETRY, 2, true, false},
        {"next", errortrap::ACTION_NEXT, 1, true, false},
        {"leave", errortrap::ACTION_NONE, 1, false, false},
        {"end", errortrap::ACTION_END, 1, false, true},
    };
    ASSERT_TRUE(WriteFile(report, "\"1\",\"SMITH\"\r\n"));
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.what);
        errortrap::ResetForTesting();
        int dialogs = 0;
        int disj = 0;
        bool cancel = false;
        errortrap::SetErrorDialogHandler([&] {
            ++dialogs;
            return a.answer;
        });
        ui::SetPictureObserverForTesting([&](const ui::PictureCall& call) {
            cancel = cancel || call.name == QLatin1String("cancel");
            // Only the first fetch fails. After a retry the second one succeeds, so the count
            // reaches 2 while the dialog still comes up once.
            if (call.name == QLatin1String("disj") && disj++ == 0)
                rt::Raise(53);
        });
        bool ended = false;
        // Making the form runs its load, and with it the failing fetch. The answer that ends the
        // program arrives here as a ProcessEnded exception instead of stopping the test run.
        try {
            viewer_ = &controls::FormInstance<frmViewDownloadFile>();
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        // The observer writes to locals of this round, so it is removed as soon as the load is
        // over.
        ui::SetPictureObserverForTesting({});
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(disj, a.disjFetches);
        EXPECT_EQ(cancel, a.cancelFetched);
        EXPECT_EQ(ended, a.ended);
        EXPECT_TRUE(errortrap::DavuZedi().fsLastError.Procedure.startsWith(QLatin1String("Sub InitializeIcons")));
        if (ended) {
            // The window the ended load left behind goes, as the program would have taken it.
            errortrap::ResetForTesting();
            // The exception came before the assignment to viewer_, so the window has to be reached
            // through FormInstance again.
            controls::FormInstance<frmViewDownloadFile>().Unload();
            continue;
        }
        ASSERT_TRUE(viewer_);
        viewer_->LoadFile(report);
        EXPECT_EQ(viewer_->rtbViewReport()->Text(), QByteArray("\"1\",\"SMITH\"\r\n"));
        viewer_->Unload();
    }
}

}  // namespace

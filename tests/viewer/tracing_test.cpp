// The viewer's and the route dialog's procedures in the trace, and an error in one of their
// steps: the error window opens and its answer retries the step, goes on, ends the program
// or leaves the procedure, and the program goes on where the answer says so.
#include "BrowserTestSupport.h"
#include "ViewerTestSupport.h"
#include "ViewerWindowSupport.h"

#include "errortrap/DavuZedi.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/RecordObjects.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVProgressMeter.h"
#include "platform/shell/MsgBox.h"
#include "viewer/frmRoute.h"

#include <QAction>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using viewer::frmView;

std::shared_ptr<hostlink::D_PRINTER> Printer(const char* display, const char* host)
{
    auto p = std::make_shared<hostlink::D_PRINTER>();
    p->DisplayName = QByteArray(display).leftJustified(30, ' ');
    p->HostPrinter = QByteArray(host).leftJustified(30, ' ');
    p->DefaultFormatFile = QByteArray(30, ' ');
    return p;
}

// Shows the route dialog; `act` runs once it is up and must close it.
bool RunRouteDialog(const std::function<void(viewer::frmRoute&)>& act)
{
    return testsupport::WhenShown<viewer::frmRoute>(act, [] { return viewer::RouteDialog(); });
}

class ViewerTracing : public viewertest::ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        hostlink::HostLinkState& link = hostlink::HostLink();
        link.gRoutablePrinters = {nullptr, Printer("Laser one", "LP1"), Printer("Line", "LP2")};
        link.gShownPrintFiles = browsertest::ListOf({browsertest::Report({.file = "004711", .begin = 1, .end = 5})});
        hostfiles::State().gRouteRec.SetDesignator(QByteArray(30, ' '));
    }
    void TearDown() override
    {
        ViewerFixture::TearDown();
        errortrap::ResetForTesting();
    }

    // Tracing to a plain log with the arguments, as a trace destination has it.
    void TraceToLog()
    {
        errortrap::ResetForTesting();
        testsupport::TraceToPlainLog(Folder() + QStringLiteral("trace.log"));
    }
    // The lines written since the last call, each as its arrow and its entry without the
    // depth's indent: "->TolqafrmView : Sub OpenFile : ()".
    QStringList TraceLines()
    {
        const QString path = errortrap::DavuZedi().fsPlainLogFile;
        const QString log = testsupport::ReadTraceLog(path);
        QFile::remove(path);
        QStringList lines;
        for (const QString& line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            for (const char* arrow : {"] ->", "] <-"}) {
                const qsizetype at = line.indexOf(QLatin1String(arrow));
                if (at < 0)
                    continue;
                QString body = line.mid(at + 4);
                while (body.startsWith(QLatin1Char('\t')))
                    body.remove(0, 1);
                lines << QString::fromLatin1(arrow + 2) + body;
            }
        }
        return lines;
    }
    static void ExpectEntryAndExit(const QStringList& lines, const QString& entry)
    {
        EXPECT_TRUE(lines.contains(QStringLiteral("->") + entry)) << "entry of " << entry.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("<-") + entry)) << "exit of " << entry.toStdString();
    }

    // Every answer of the error window to an error made to happen once in a traced step.
    struct Answered {
        int16_t answer;
        const char* what;
    };
    static constexpr Answered kAnswers[] = {
        {errortrap::ACTION_RETRY, "retry"},
        {errortrap::ACTION_NEXT, "next step"},
        {errortrap::ACTION_END, "end"},
        {errortrap::ACTION_NONE, "leave"},
    };
    // Answers the error window with `answer` and keeps what it was asked about.
    void AnswerErrors(int16_t answer)
    {
        errortrap::ResetForTesting();
        errors_.clear();
        errortrap::SetErrorDialogHandler([this, answer] {
            const errortrap::LastError& e = errortrap::DavuZedi().fsLastError;
            errors_.push_back({e.Number, e.Module.trimmed(), e.Procedure.section(QStringLiteral("\r\n"), 0, 0)});
            return answer;
        });
    }
    struct Shown {
        int32_t number;
        QString module;
        QString procedure;
    };
    std::vector<Shown> errors_;
};

TEST_F(ViewerTracing, ViewerProceduresTraceTheirEntryAndExit)
{
    TraceToLog();
    QPointer<frmView> v;
    const QString x = QString::number(controls::PixelsToTwips(2));
    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList entries;
        QStringList untraced = {};
    };
    const std::vector<Case> cases{
        {"a view opens with its text",
         [&] {
             v = Open(1, QStringLiteral("1|P0004711"), viewertest::Report(3, 20), Folder() + QStringLiteral("a.txt"));
         },
         {"Sub Form_Load : ()", "Sub InitializeIcons : ()", "Sub LoadDropDowns : ()", "Sub SetFormSettings : ()",
          "Sub Form_Resize : ()", "Sub rtbView_Change : ()"}},
        {"the local copy's notice", [&] { v->RTBLoaded(); }, {"Sub RTBLoaded : ()"}},
        {"a page move from the toolbar",
         [&] { v->tbMainButton(18)->trigger(); },
         {"Sub tbMain_ButtonClick : (Button=<MSComctlLib.Button>)", "Sub qcbToolBarButton_Click : (Index=17)",
          "Sub ShowPage : (intRequest=18)", "Sub rtbView_SelChange : ()"}},
        {"the font one size larger",
         [&] { v->tbMainButton(25)->trigger(); },
         {"Sub tbMain_ButtonClick : (Button=<MSComctlLib.Button>)",
          "Sub qcboFontSize_ItemSelected : (itemIndex=13, Usergenerated=False)"}},
        {"a backward search from the menu",
         [&] {
             v->txtInfo()->setText(QStringLiteral("student"));
             v->lngSearchPos = 0;
             testsupport::MsgBoxes().Answer(shell::ResultNo);  // the start-of-file question
             v->mnuOptions(14)->trigger();
         },
         {"Sub txtInfo_Change : ()", "Sub mnuOptions_Click : (Index=14)", "Sub qcbToolBarButton_Click : (Index=14)",
          "Sub SearchBack : ()"}},
        {"a page number and Enter in its box",
         [&] {
             v->sbrView(1)->Panel(1).SetText(QStringLiteral("Pages(Lines): 1/3 (60)"));
             v->txtPage()->setText(QStringLiteral("x2"));
             QTest::keyClick(v->txtPage(), Qt::Key_Return);
         },
         {"Sub txtPage_Change : ()", "Sub Form_KeyDown : (KeyCode=13, Shift=0)", "Sub Form_KeyPress : (KeyAscii=13)",
          "Sub qcbToolBarButton_Click : (Index=19)", "Sub Search_For_Page : ()"}},
        {"the boxes get the focus",
         [&] {
             QFocusEvent info(QEvent::FocusIn);
             QApplication::sendEvent(v->txtInfo(), &info);
             QFocusEvent page(QEvent::FocusIn);
             QApplication::sendEvent(v->txtPage(), &page);
         },
         {"Sub txtInfo_GotFocus : ()", "Sub txtPage_GotFocus : ()"}},
        {"a key in the text",
         [&] { QTest::keyClick(v->rtbView(), Qt::Key_A); },
         {"Sub Form_KeyDown : (KeyCode=65, Shift=0)", "Sub Form_KeyPress : (KeyAscii=97)",
          "Sub rtbView_KeyDown : (KeyCode=65, Shift=0)", "Sub rtbView_KeyPress : (KeyAscii=97)"}},
        {"a click in the text",
         [&] { QTest::mouseClick(v->rtbView()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); },
         {"Sub rtbView_MouseUp : (Button=1, Shift=0, x=" + x + ", y=" + x + ")", "Sub rtbView_Click : ()"}},
        {"the hand-offs from the menu",
         [&] {
             testsupport::FileDialogs().Answer(QString());  // the open dialog cancelled
             v->mnuOptions(0)->trigger();
             testsupport::MsgBoxes().Answer(shell::ResultOK);  // no local copy for the spreadsheet
             v->mnuOptions(7)->trigger();
             v->mnuOptions(4)->trigger();
         },
         {"Sub OpenFile : ()", "Sub OpenInExcel : (lngidx=7)", "Sub OpenDownloadReportForm : ()"}},
        {"the route from the menu, cancelled in its dialog",
         [&] {
             hostfiles::State().seams.ShowRouteDialog = [] { return false; };
             v->mnuOptions(2)->trigger();
         },
         {"Sub mnuOptions_Click : (Index=2)", "Sub RouteToPrinter : ()"}},
        {"a forward search, whose placing of the hit is untraced",
         [&] {
             v->txtInfo()->setText(QStringLiteral("student"));
             v->mnuOptions(13)->trigger();
         },
         {"Sub mnuOptions_Click : (Index=13)", "Sub qcbToolBarButton_Click : (Index=13)"},
         {"AdjustFindPage"}},
        {"the copy menu, untraced", [&] { v->mnuCopyItem(2)->trigger(); }, {}, {"mnuCopyItem_Click"}},
        {"Exit", [&] { v->mnuFileExit()->trigger(); }, {"Sub mnuFileExit_Click : ()", "Sub Form_Unload : (Cancel=0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        const QStringList lines = TraceLines();
        for (const QString& entry : c.entries)
            ExpectEntryAndExit(lines, QStringLiteral("TolqafrmView : ") + entry);
        for (const QString& untraced : c.untraced)
            EXPECT_TRUE(lines.filter(untraced).isEmpty()) << untraced.toStdString();
    }
    EXPECT_FALSE(v && v->IsLoaded());
}

TEST_F(ViewerTracing, RouteDialogProceduresTraceTheirEntryAndExit)
{
    TraceToLog();
    struct Case {
        const char* what;
        std::function<void(viewer::frmRoute&)> act;
        QStringList entries;
    };
    const std::vector<Case> cases{
        {"routed from the menu after the pages were checked",
         [](viewer::frmRoute& d) {
             d.ZRVPrinter()->SetListIndex(2);
             d.ZRVMskEdBox1_LostFocus(1);
             d.mnuRoute()->trigger();
         },
         {"Sub Form_Load : ()", "Sub ZRVPrinter_ItemSelected : (ItemIndex=1, UserGenerated=False)",
          "Sub ZRVPrinter_ItemSelected : (ItemIndex=2, UserGenerated=False)", "Sub SetDefaultFormatFile : ()",
          "Sub InitializeIcons : ()", "Sub ZRVMskEdBox1_LostFocus : (Index=1)", "Sub mnuRoute_Click : ()",
          "Sub Route : ()", "Sub Form_Unload : (Cancel=0)"}},
        {"cancelled from the toolbar",
         [](viewer::frmRoute& d) { d.tbrRouteButton(2)->trigger(); },
         {"Sub tbrRoute_ButtonClick : (Button=<MSComctlLib.Button>)", "Sub CancelPrint : ()"}},
        {"cancelled from the menu",
         [](viewer::frmRoute& d) { d.mnuCancel()->trigger(); },
         {"Sub mnuCancel_Click : ()", "Sub CancelPrint : ()", "Sub Form_Unload : (Cancel=0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostfiles::State().gRouteRec.SetDesignator("P0004711.GRPA");
        RunRouteDialog(c.act);
        const QStringList lines = TraceLines();
        for (const QString& entry : c.entries)
            ExpectEntryAndExit(lines, QStringLiteral("frmRoute : ") + entry);
    }
}

// The open dialog fails once inside Open (toolbar button 1); the step after it sets the
// records meter's maximum to 1.
TEST_F(ViewerTracing, AnErrorInAViewerStepIsAnsweredInTheErrorWindow)
{
    frmView* v = Open(1, QStringLiteral("1|P0004711"), viewertest::Report(3, 20), Folder() + QStringLiteral("a.txt"));
    ASSERT_TRUE(v);
    for (const Answered& a : kAnswers) {
        SCOPED_TRACE(a.what);
        AnswerErrors(a.answer);
        int asked = 0;
        shell::SetFileDialogHandler([&](const shell::FileDialogCall&) -> QString {
            if (++asked == 1)
                throw rt::RuntimeError(5, QStringLiteral("CommonDialog1"), QStringLiteral("Invalid procedure call"));
            return QString();
        });
        v->qpmLines()->SetMax(50);
        bool ended = false;
        try {
            v->tbMain_ButtonClick(1);
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        shell::SetFileDialogHandler(
            [](const shell::FileDialogCall& call) { return testsupport::FileDialogs().Handle(call); });
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].number, 5);
        EXPECT_EQ(errors_[0].module, QStringLiteral("TolqafrmView"));
        EXPECT_EQ(errors_[0].procedure, QStringLiteral("Sub OpenFile"));
        EXPECT_EQ(ended, a.answer == errortrap::ACTION_END);
        // Retry asks again; the others go on (next), end or leave without asking again.
        EXPECT_EQ(asked, a.answer == errortrap::ACTION_RETRY ? 2 : 1);
        // Leaving skips the meter; retry and next go on to it.
        const bool wentOn = a.answer == errortrap::ACTION_RETRY || a.answer == errortrap::ACTION_NEXT;
        EXPECT_EQ(v->qpmLines()->Max(), wentOn ? 1 : 50);
        // Whatever the answer, the toolbar is free again and the view works on.
        EXPECT_FALSE(v->booToolbarBusy);
        ASSERT_TRUE(v->IsLoaded());
        v->rtbView()->SetSelStart(0);
        errortrap::SetErrorDialogHandler({});
        v->tbMain_ButtonClick(18);
        EXPECT_EQ(v->rtbView()->SelText(), QByteArray("PAGE    2"));
    }
}

// The page search hides the text box while it probes; an error there, answered by leaving the
// search, must not leave the report hidden.
TEST_F(ViewerTracing, APageSearchLeftAfterAnErrorShowsTheTextAgain)
{
    class FailingView : public viewertest::PlainView {
    public:
        using PlainView::PlainView;
        qint64 Find(QByteArrayView needle, qint64 from) override
        {
            if (std::exchange(fail, false))
                throw rt::RuntimeError(5, QStringLiteral("rtbView"), QStringLiteral("Invalid procedure call"));
            return PlainView::Find(needle, from);
        }
        bool fail = true;
    } view(viewertest::Report(3, 20));
    viewer::PageSearch pages(view);
    AnswerErrors(errortrap::ACTION_NONE);
    QString page = QStringLiteral("2");
    pages.Search_For_Page(page, QStringLiteral("Pages(Lines): 1/3 (60)"));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].procedure, QStringLiteral("Sub Search_For_Page"));
    EXPECT_TRUE(view.visible);
}

// A route the host link cannot send (no link) is an error of the route command, told in the
// error window; it used to pass untrapped out of the event handler and end the program.
TEST_F(ViewerTracing, ARouteWithoutTheHostLinkOpensTheErrorWindowAndTheViewGoesOn)
{
    ASSERT_EQ(hostlink::gSocketPVRT, nullptr);
    frmView* v = Open(1, QStringLiteral("1|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
    ASSERT_TRUE(v);
    hostfiles::State().seams.ShowRouteDialog = [] { return true; };
    AnswerErrors(errortrap::ACTION_NONE);
    EXPECT_EQ(testsupport::ErrorOf([&] { v->mnuOptions(2)->trigger(); }), 0);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].number, 91);
    // Told by the route command itself (or by the sending it calls, once that traps its own).
    EXPECT_TRUE(errors_[0].procedure == QStringLiteral("Sub RouteToPrinter") ||
                errors_[0].procedure == QStringLiteral("Sub SendRoute"))
        << errors_[0].procedure.toStdString();
    EXPECT_TRUE(v->IsLoaded());
    EXPECT_FALSE(v->booOptionsBusy);
}

// The delete-after-printing preference fails once while the route dialog loads (its step 9);
// the label of the routed file is written later in the load (step 14).
TEST_F(ViewerTracing, AnErrorInARouteDialogStepIsAnsweredInTheErrorWindow)
{
    const QString label =
        QStringLiteral("Route File: ") + QString::fromLatin1(QByteArray("P0004711.GRPA").leftJustified(30, ' '));
    for (const Answered& a : kAnswers) {
        SCOPED_TRACE(a.what);
        AnswerErrors(a.answer);
        grid_->deleteAfterPrintingAsked = 0;
        grid_->failDeleteAfterPrinting = 1;
        hostfiles::State().gRouteRec.SetDesignator("P0004711.GRPA");
        QString shownLabel;
        bool ended = false;
        bool routed = false;
        try {
            routed = RunRouteDialog([&](viewer::frmRoute& d) {
                shownLabel = d.lblRoute()->text();
                d.Route();
            });
        } catch (const testsupport::ProcessEnded& e) {
            ended = true;
            EXPECT_EQ(e.status, 1);
        }
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].number, 5);
        EXPECT_EQ(errors_[0].module, QStringLiteral("frmRoute"));
        EXPECT_EQ(errors_[0].procedure, QStringLiteral("Sub Form_Load"));
        EXPECT_EQ(grid_->deleteAfterPrintingAsked, a.answer == errortrap::ACTION_RETRY ? 2 : 1);
        EXPECT_EQ(ended, a.answer == errortrap::ACTION_END);
        if (ended) {
            // The program would be gone; here the dialog it left loaded goes, without telling
            // the caller that has already been left.
            std::vector<QPointer<controls::Form>> left;
            for (controls::Form* form : controls::LoadedForms())
                if (qobject_cast<viewer::frmRoute*>(form))
                    left.emplace_back(form);
            for (const QPointer<controls::Form>& form : left)
                if (form) {
                    QObject::disconnect(form, &controls::Form::Unloaded, nullptr, nullptr);
                    form->Unload();
                }
            continue;
        }
        // Retry and next go on with the load; leaving it shows the dialog as far as it came.
        const bool wentOn = a.answer == errortrap::ACTION_RETRY || a.answer == errortrap::ACTION_NEXT;
        EXPECT_EQ(shownLabel, wentOn ? label : QString());
        // The dialog still routes: the program goes on.
        EXPECT_TRUE(routed);
        EXPECT_EQ(hostfiles::State().gRouteRec.Printer().trimmed(), QByteArray("LP1"));
    }
}

}  // namespace

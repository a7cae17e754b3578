// The route dialog: its presets from the host's lists and the file's record, Route filling
// the record, every other way out blanking the designator, and the page checks.

#include "BrowserTestSupport.h"
#include "HostFilesTestSupport.h"
#include "TextRoom.h"

#include "errortrap/DavuZedi.h"
#include "hostfiles/RouteRec.h"
#include "hostlink/RecordObjects.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/kernel/ZRVCollection.h"
#include "platform/rqm/Record.h"
#include "platform/runtime/Cp1252.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/runtime/RuntimeError.h"
#include "settings/MFProxy.h"
#include "session/SessionState.h"
#include "session/modZRVEXERequired.h"
#include "settings/SettingsState.h"
#include "ui/Pictures.h"
#include "viewer/frmRoute.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace settings {
// The proxy's row handler, to hand it rows without a settings server: a row of the answer
// to a send, one that asked for nothing taken as made when no send waits.
struct MFProxyTestAccess {
    static void Row(MFProxy& p, const rqm::typSettingsEntry& row, bool last)
    {
        if (p.sends_.empty())
            p.sends_.push_back(MFProxy::Send{});
        p.mRQMRequest_DoneGettingSettings(row, last);
    }
};
}  // namespace settings

namespace hostfilestest {
namespace {

using browsertest::ListOf;
using browsertest::Report;

std::shared_ptr<hostlink::D_PRINTER> Printer(const char* display, const char* host, const char* format)
{
    auto p = std::make_shared<hostlink::D_PRINTER>();
    p->DisplayName = QByteArray(display).leftJustified(30, ' ');
    p->HostPrinter = QByteArray(host).leftJustified(30, ' ');
    p->DefaultFormatFile = QByteArray(format).leftJustified(30, ' ');
    return p;
}

class RouteDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostlink::HostLinkState& g = hostlink::HostLink();
        g.gRoutablePrinters = {nullptr, Printer("Laser one", "LP1", "FMT2"), Printer("Line", "LP2", "")};
        g.gFormatFileDescs = {QByteArray(), QByteArray("Wide paper").leftJustified(30, ' '), QByteArray(30, ' ')};
        g.gFormatFileNames = {QByteArray(), QByteArray("FMT1").leftJustified(30, ' '),
                              QByteArray("FMT2").leftJustified(30, ' ')};
        g.gShownPrintFiles = ListOf({Report({.file = "000101", .begin = 3, .end = 12})});
        hostfiles::State().gRouteRec.SetDesignator("P0000101.GRP     ");
    }
    // Shows the dialog; `act` runs once it is up and must close it.
    bool Run(std::function<void(viewer::frmRoute&)> act)
    {
        return testsupport::WhenShown<viewer::frmRoute>(act, [] { return viewer::RouteDialog(); });
    }
    hostfiles::typRouteRec& Rec() { return hostfiles::State().gRouteRec; }

    Harness h;
};

TEST_F(RouteDialogTest, RouteFillsTheRecordFromThePresetsAndTheFilesOwnRecord)
{
    QString label, to, format;
    const bool routed = Run([&](viewer::frmRoute& d) {
        label = d.lblRoute()->text();
        to = d.lblTo()->text();
        format = d.ZRVCombo1(1)->Text();
        d.Route();
    });
    EXPECT_TRUE(routed);
    EXPECT_EQ(label, "Route File: " + QString::fromLatin1(QByteArray("P0000101.GRP").leftJustified(30, ' ')));
    EXPECT_EQ(to, "(12)");
    // The first printer's own default format file, shown by its name (its description is blank).
    EXPECT_EQ(format, "FMT2");
    EXPECT_EQ(Rec().Designator().trimmed(), "P0000101.GRP");
    EXPECT_EQ(Rec().Printer().trimmed(), "LP1");
    EXPECT_EQ(Rec().FormatFile().trimmed(), "FMT2");
    EXPECT_EQ(Rec().Copies(), "01");
    EXPECT_EQ(Rec().OutputPriority(), "08");
    EXPECT_EQ(Rec().DeleteFlag(), "N");  // "DeleteAfterPrinting" is not 0
    EXPECT_EQ(Rec().FromPage(), "000003");
    EXPECT_EQ(Rec().ToPage(), "999999");
    EXPECT_EQ(Rec().OutputRecordSize(), "000132");
    EXPECT_EQ(Rec().HostValue() + Rec().BeginNum() + Rec().EndNum(), "000000030012");
}

TEST_F(RouteDialogTest, ItsLoadFetchesTheWindowIconAndTheToolbarPictures)
{
    std::vector<ui::PictureCall> fetched;
    ui::SetPictureObserverForTesting([&](const ui::PictureCall& call) { fetched.push_back(call); });
    bool iconSet = false, routePicture = false, cancelPicture = false;
    Run([&](viewer::frmRoute& d) {
        iconSet = !d.windowIcon().isNull();
        routePicture = !d.tbrRouteButton(1)->icon().isNull();
        cancelPicture = !d.tbrRouteButton(2)->icon().isNull();
        d.CancelPrint();
    });
    ui::SetPictureObserverForTesting({});
    QStringList asked;
    for (const ui::PictureCall& call : fetched)
        asked << call.name + " " + QString::number(call.width) + "x" + QString::number(call.height);
    EXPECT_EQ(asked, (QStringList{"ZRVTOLQA 16x16", "copy1 24x24", "cancel 24x24"}));
    EXPECT_TRUE(iconSet);
    EXPECT_TRUE(routePicture);
    EXPECT_TRUE(cancelPicture);
}

// The window icon's step fails once; the error window's answer decides whether the toolbar
// pictures still come: leaving the icon loading fetches none of them.
TEST_F(RouteDialogTest, AFailedIconStepLeftInTheErrorWindowFetchesNoLaterPicture)
{
    struct Case {
        const char* what;
        int16_t answer;
        QStringList asked;
    };
    const Case cases[] = {
        {"retry", errortrap::ACTION_RETRY, {"ZRVTOLQA", "ZRVTOLQA", "copy1", "cancel"}},
        {"next", errortrap::ACTION_NEXT, {"ZRVTOLQA", "copy1", "cancel"}},
        {"leave", errortrap::ACTION_NONE, {"ZRVTOLQA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errortrap::ResetForTesting();
        int dialogs = 0;
        errortrap::SetErrorDialogHandler([&] {
            ++dialogs;
            return c.answer;
        });
        QStringList asked;
        ui::SetPictureObserverForTesting([&](const ui::PictureCall& call) {
            asked << call.name;
            if (call.name == QLatin1String("ZRVTOLQA") && asked.size() == 1)
                rt::Raise(53);
        });
        bool routePicture = false;
        Run([&](viewer::frmRoute& d) {
            routePicture = !d.tbrRouteButton(1)->icon().isNull();
            d.CancelPrint();
        });
        ui::SetPictureObserverForTesting({});
        errortrap::SetErrorDialogHandler({});
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(errortrap::DavuZedi().fsLastError.Procedure.startsWith(QLatin1String("Sub InitializeIcons")));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(routePicture, c.answer != errortrap::ACTION_NONE);
    }
    errortrap::ResetForTesting();
}

TEST_F(RouteDialogTest, EveryOtherWayOutBlanksTheDesignator)
{
    struct Case {
        const char* what;
        std::function<void(viewer::frmRoute&)> close;
    } cases[] = {
        {"Cancel", [](viewer::frmRoute& d) { d.CancelPrint(); }},
        {"the toolbar's Cancel", [](viewer::frmRoute& d) { d.tbrRouteButton(2)->trigger(); }},
        {"the menu's Cancel", [](viewer::frmRoute& d) { d.mnuCancel()->trigger(); }},
        {"the close box", [](viewer::frmRoute& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rec().SetDesignator("P0000101.GRP");
        Rec().SetPrinter("OLD");
        EXPECT_FALSE(Run(c.close));
        EXPECT_TRUE(Rec().DesignatorBlank());
        EXPECT_EQ(Rec().Printer().trimmed(), "OLD");
    }
    // Several files: a blank designator, and Route still answers routed.
    Rec().SetDesignator("");
    EXPECT_TRUE(Run([](viewer::frmRoute& d) { d.Route(); }));
}

// Route lets events run once the dialog is hidden: a close begun then routes nothing, and no
// dialog is made once it has begun.
TEST_F(RouteDialogTest, ACloseBegunAsRouteGoesRoutesNothing)
{
    Rec().SetPrinter("OLD");
    EXPECT_FALSE(Run([](viewer::frmRoute& d) {
        QTimer::singleShot(0, [] { util::Util().gbooClosing = true; });
        d.Route();
    }));
    EXPECT_TRUE(util::Util().gbooClosing);
    EXPECT_TRUE(Rec().DesignatorBlank());
    EXPECT_EQ(Rec().Printer().trimmed(), "OLD");

    auto dialogs = [] {
        int n = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            n += qobject_cast<viewer::frmRoute*>(widget) ? 1 : 0;
        return n;
    };
    const int before = dialogs();
    Rec().SetDesignator("P0000101.GRP");
    EXPECT_FALSE(viewer::RouteDialog());
    EXPECT_EQ(dialogs(), before) << "a dialog made while closing";
}

// The window's font is "MS Sans Serif" 9.75 (the file's name above it 12 bold), and its
// fields sit in one frame, one below the other in the designed order, each with its note
// beside it; every caption and shown entry fits its box.
TEST_F(RouteDialogTest, TheFieldsSitInOneFrameAtTheWindowsFont)
{
    Run([&](viewer::frmRoute& d) {
        EXPECT_EQ(d.font().family(), QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(d.font().pointSizeF(), 9.75);
        const QFont name = d.lblRoute()->font();
        EXPECT_EQ(name.family(), QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(name.pointSizeF(), 12);
        EXPECT_TRUE(name.bold());
        QWidget* frame = d.Frame1();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        const std::vector<QWidget*> fields = {
            d.ZRVPrinter(),      d.ZRVCombo1(1),      d.ZRVCombo1(3),      d.ZRVCombo1(4),      d.ZRVCombo1(2),
            d.ZRVDropList1(1),   d.ZRVMskEdBox1(2),   d.ZRVDropList1(0),   d.ZRVMskEdBox1(0),   d.ZRVMskEdBox1(1)};
        int above = -1;
        for (QWidget* field : fields) {
            SCOPED_TRACE(field->objectName().toStdString());
            EXPECT_EQ(field->parentWidget(), frame);
            EXPECT_EQ(field->font().family(), QStringLiteral("MS Sans Serif"));
            EXPECT_EQ(field->font().pointSizeF(), 9.75);
            EXPECT_GT(field->y(), above);
            above = field->y();
        }
        for (auto [note, field] : std::vector<std::pair<QWidget*, QWidget*>>{
                 {d.Label2(0), d.ZRVDropList1(1)}, {d.Label2(1), d.ZRVMskEdBox1(2)}, {d.lblTo(), d.ZRVMskEdBox1(1)}}) {
            SCOPED_TRACE(note->objectName().toStdString());
            EXPECT_EQ(note->parentWidget(), frame);
            EXPECT_EQ(note->y(), field->y());
            EXPECT_GE(note->x(), field->geometry().right());
        }
        EXPECT_EQ(testsupport::Describe(QStringLiteral("frmRoute"), testsupport::TextOverflows(&d)), QString());
        EXPECT_EQ(testsupport::Describe(QStringLiteral("frmRoute"), testsupport::ControlArea(&d),
                                        testsupport::ControlsOutsideWindow(&d)),
                  QString());
        d.CancelPrint();
    });
}

TEST_F(RouteDialogTest, PageChecksAndTheDeleteChoiceWithoutTheRight)
{
    h.w->deleteAfterPrinting = 0;
    h.w->deleteAllowed = false;
    bool deleteShown = true;
    Run([&](viewer::frmRoute& d) {
        deleteShown = d.ZRVDropList1(0)->isVisibleTo(&d);
        d.ZRVMskEdBox1(0)->SetText("7");
        d.ZRVMskEdBox1(1)->SetText("3");
        d.ZRVMskEdBox1_LostFocus(1);
        EXPECT_EQ(d.ZRVMskEdBox1(0)->Text(), "3");
        EXPECT_EQ(d.ZRVMskEdBox1(1)->Text(), "999999");
        d.ZRVMskEdBox1(0)->SetText("9");
        d.ZRVMskEdBox1(1)->SetText("20");
        d.ZRVMskEdBox1_LostFocus(2);  // the record size: no check
        EXPECT_EQ(d.ZRVMskEdBox1(0)->Text(), "9");
        // Route checks the range too: a From above To goes back to the file's first page.
        d.ZRVMskEdBox1(1)->SetText("5");
        d.Route();
    });
    EXPECT_FALSE(deleteShown);
    EXPECT_EQ(Rec().DeleteFlag(), "N");
    EXPECT_EQ(Rec().FromPage(), "000003");
    EXPECT_EQ(Rec().ToPage(), "000005");
}

// The user's MAIN access options, for the delete list's "U" at position 7; gone again when
// the scope ends.
class MainOptions {
public:
    explicit MainOptions(const QByteArray& options)
    {
        session::SessionState& st = session::State();
        st.rightsUnavailable = false;
        st.gcolTaskSecurity = std::make_shared<kernel::ZRVCollection>();
        auto entry = std::make_shared<rqm::Record>();
        entry->Set("AccessFlag", "W");
        entry->Set("OptionText", options);
        const QByteArray key = rt::ToCp1252(session::PadToWidth(QStringLiteral("BRANTEL"), 16, true) +
                                            session::PadToWidth(QStringLiteral("SKARNEL"), 16, true) +
                                            session::PadToWidth(QStringLiteral("MAIN"), 16, true));
        st.gcolTaskSecurity->Add(kernel::ObjectPtr(entry), key);
    }
    ~MainOptions() { session::State().gcolTaskSecurity.reset(); }
};

// The delete list is shown only where the main window's delete button is on: the button is
// off without the right, on a tab without entries and on the history and console tabs,
// whatever tab the route came from.
TEST_F(RouteDialogTest, TheDeleteChoiceFollowsTheMainWindowsDeleteButton)
{
    struct Case {
        const char* what;
        int tab;
        char position7;
        bool button;
        bool right;
        bool shown;
        const char* flag;
    };
    const Case cases[] = {
        {"the button on, with U", 0, 'U', true, true, true, "Y"},
        {"the button off on the report tab without entries", 0, 'U', false, true, false, "N"},
        {"the button off on the history tab", 3, 'U', false, true, false, "N"},
        {"the button off on the console tab", 4, 'U', false, true, false, "N"},
        {"no delete right", 0, 'U', true, false, false, "N"},
        {"without U the list is hidden but keeps its choice", 0, ' ', true, true, false, "Y"},
        {"the local copies", 2, 'U', true, true, false, "N"},
    };
    h.w->deleteAfterPrinting = 0;  // "Yes" to begin with
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray options(40, ' ');
        options[6] = c.position7;
        MainOptions rights(options);
        h.w->tab = c.tab;
        h.w->deleteButton = c.button;
        h.w->deleteAllowed = c.right;
        Rec().SetDesignator("P0000101.GRP");
        bool shown = !c.shown;
        ASSERT_TRUE(Run([&](viewer::frmRoute& d) {
            shown = d.ZRVDropList1(0)->isVisibleTo(&d);
            d.Route();
        }));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Rec().DeleteFlag(), c.flag);
    }
}

TEST_F(RouteDialogTest, TheSavedChoicesComeBackAndThePrintersDefaultFormatFileFollowsIt)
{
    qunsetenv("ZRVRQM_SOCKET");
    auto proxy = std::make_unique<settings::MFProxy>(1);
    proxy->Let_strSettingsUserID("SMITH");
    proxy->Let_strSettingsAppID("VOSK");
    proxy->Let_strSettingsModID("TQPL");
    const std::vector<std::pair<QByteArray, QByteArray>> rows = {
        {"PRINTER", "Line"}, {"FORMATFILE", "Wide paper"}, {"COPIES", "03"}, {"OUTPRI", "05"}};
    for (size_t i = 0; i < rows.size(); ++i)
        settings::MFProxyTestAccess::Row(*proxy, {"SMITH", "VOSK", "TQPL", "MROUTE", rows[i].first, rows[i].second, "d"},
                                         i + 1 == rows.size());
    settings::Settings().gMFProxy = std::move(proxy);
    QString printer;
    EXPECT_TRUE(Run([&](viewer::frmRoute& d) {
        printer = d.ZRVPrinter()->Text();
        d.Route();
    }));
    settings::Settings().gMFProxy.reset();
    EXPECT_EQ(printer, "Line");
    EXPECT_EQ(Rec().Printer().trimmed(), "LP2");
    // The chosen printer has no format file of its own: none is sent.
    EXPECT_EQ(Rec().FormatFile(), QByteArray(30, ' '));
    EXPECT_EQ(Rec().Copies(), "03");
    // Without the right to choose it the saved priority is not restored.
    EXPECT_EQ(Rec().OutputPriority(), "08");
}

}  // namespace
}  // namespace hostfilestest

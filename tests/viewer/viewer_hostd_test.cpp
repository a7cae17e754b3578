// Viewers against the host daemon stand-in: a report of several blocks shown, whole also when
// the lists reload meanwhile, a load cancelled or a viewer hidden showing what came without a
// copy, a viewer closed while its file arrives and its slot used again, and a route.

#include "ChainFixture.h"
#include "HostFilesTestSupport.h"
#include "TreeTestSupport.h"

#include "browser/BrowserState.h"
#include "browser/Reload.h"
#include "hostd/Content.h"
#include "hostd/DataFolder.h"
#include "hostd/Records.h"
#include "hostfiles/HostFiles.h"
#include "hostfiles/HostFilesState.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/PrintLineConverter.h"
#include "hostlink/RecordObjects.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVProgressMeter.h"
#include "platform/controls/StatusBar.h"
#include "platform/runtime/Strings.h"
#include "util/Cipher.h"
#include "util/UtilState.h"
#include "util/Status.h"
#include "viewer/ViewerHooks.h"
#include "viewer/frmView.h"
#include "viewer/rtbView.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

using hostlink::HostLink;
using viewer::frmView;

class ViewerHostd : public linktest::ChainTest {
protected:
    void Open(testsupport::HostdProcess::Options options = {})
    {
        Start(options);
        ASSERT_TRUE(folder_.isValid());
        testsupport::MsgBoxes().Reset();
        hostfiles::ResetHostFilesForTesting();
        viewer::ResetHooksForTesting();
        auto window = std::make_unique<hostfilestest::FakeCommandWindow>();
        w_ = window.get();
        hostfiles::InstallCommandWindow(std::move(window));
        viewer::InstallViewer();
        HostLink().gPrintFileFolder = folder_.path() + "/";
        hostlink::gSocketPVRT->MakeConnection();
        ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gbooMainShown || hostlink::MainWindow().Visible(); }, 60000))
            << Dump();
        hostlink::HostLinkState& g = HostLink();
        g.gShownPrintFiles = g.gPrintFiles;
        ASSERT_GT(g.gShownPrintFiles.size(), 3u);
        w_->Fill(0);
        data_.emplace(host_->DataFolder());
        QString error;
        ASSERT_TRUE(data_->Load(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        for (int slot = 1; slot <= 9; ++slot)
            if (frmView* v = viewer::ViewerOfSlot(slot))
                v->Unload();
        testsupport::SettleDeferredDeletes();
        hostfiles::ResetHostFilesForTesting();
        viewer::ResetHooksForTesting();
        ChainTest::TearDown();
    }
    bool Idle() { return !hostlink::gSocketPVRT->Gate().Running(); }
    // The grid row of a report whose content has at least `lines` lines; a report of
    // another user is put on the list (and the grid) first.
    int RowOf(qint64 lines, int skip = 0, qint64 most = -1)
    {
        auto& shown = HostLink().gShownPrintFiles;
        for (const QByteArray& r : data_->reports) {
            const auto content = data_->ReportContent(r);
            if (!content || content->Count() < lines || (most >= 0 && content->Count() > most) ||
                hostd::Get(r, hostd::report::PFileMissing) == "Y" || skip-- > 0)
                continue;
            for (size_t i = 1; i < shown.size(); ++i)
                if (shown[i].FileNum() == hostd::Get(r, hostd::report::FileNum))
                    return int(i);
            shown.push_back(hostlink::typPrintFileEntry::FromSlice(r, r.size()));
            w_->Fill(0);
            return int(shown.size() - 1);
        }
        return 0;
    }
    void Retrieve(int row)
    {
        w_->tab = 0;
        hostlink::MainWindow().SetTab(0);
        w_->grids(0)->SetCurrentCell(row, 1);
        hostfiles::RetrievePrintFile(0);
    }
    QByteArray CopyOf(int row)
    {
        QFile f(folder_.path() + "/" + hostfiles::Get_File_Name(QStringLiteral("1|P0") +
                                                               QString::fromLatin1(HostLink().gShownPrintFiles[size_t(row)].FileNum())) +
                ".txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    int CountOf(const QString& code)
    {
        int n = 0;
        for (const QJsonObject& r : Requests())
            n += linktest::Code(r) == code;
        return n;
    }
    // What a viewer shows of the first `lines` content lines of the report on `row` (all of
    // them when negative), at the record width the last retrieve asked for, converted as the
    // link converts them.
    QByteArray Expected(int row, qint64 lines = -1)
    {
        int width = 0;
        for (const QJsonObject& r : Requests())
            if (linktest::Code(r) == QStringLiteral("05/01/01"))
                width = linktest::Field_(r, "ParamD").toInt();
        const QByteArray number = HostLink().gShownPrintFiles[size_t(row)].FileNum();
        for (const QByteArray& r : data_->reports) {
            if (hostd::Get(r, hostd::report::FileNum) != number)
                continue;
            const auto content = data_->ReportContent(r);
            // None asked: the file's own.
            if (width <= 0)
                width = content->OwnWidth();
            util::StringBuilder received;
            // The host's two header lines, which the report tab's conversion leaves out.
            received.Add("header");
            received.Add("header");
            for (qint64 i = 0; i < (lines < 0 ? content->Count() : lines); ++i) {
                QByteArray line = content->Line(i).leftJustified(width, ' ', true);
                received.Add(width > 134 ? rt::RTrim(line) : line);
            }
            QByteArray text;
            hostlink::ConverterState state;
            hostlink::ConverterContext ctx;
            ctx.offsetLines = HostLink().glngOffsetLines;
            ctx.removeOneBlankLineOnMacro = HostLink().gRemoveOneBlankLineonMacro;
            hostlink::RunConversionPassInto(received, text, state, ctx, true);
            return text;
        }
        return "<no such report>";
    }

    QTemporaryDir folder_;
    hostfilestest::FakeCommandWindow* w_ = nullptr;
    std::optional<hostd::DataFolder> data_;
};

TEST_P(ViewerHostd, AReportOfSeveralBlocksIsShownAndItsCopyStaysScrambled)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const int row = RowOf(2500);
    ASSERT_GT(row, 0);
    Retrieve(row);
    frmView* v = viewer::ViewerOfSlot(1);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle() && !v->rtbView()->Text().isEmpty(); }, 60000)) << Dump();
    const QByteArray copy = CopyOf(row);
    ASSERT_TRUE(copy.startsWith(util::kCipherMarker));
    EXPECT_EQ(v->rtbView()->Text(), util::StringEncryptORDecrypt(copy, util::eDecrypt));
    EXPECT_GT(v->rtbView()->LineCount(), 2500);
    EXPECT_FALSE(v->qcbToolBarButton(10)->isVisible());
    EXPECT_TRUE(v->tbMainButton(1)->isVisible());
    EXPECT_EQ(v->lngTextLength, v->rtbView()->Text().size());
}

// The lists reloaded in the middle of a transfer of several windows, while the host holds
// its second window: by Check For New Files or by a new-files reply that found a change,
// during a retrieve or an output run's fetch. The transfer owns its lines and arrives whole.
TEST_P(ViewerHostd, AReloadOfTheListsDuringATransferLeavesItsLinesAlone)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    options.faults = R"([{"cmd": "05", "option": "02", "status": "05", "act": "delay", "value": "2500"},
                         {"cmd": "09", "option": "02", "status": "05", "act": "delay", "value": "2500"}])";
    Open(options);
    w_->useLocalCopy = 2;
    struct Runs : hostlink::OutputPort {
        std::vector<int32_t> continued;
        QStringList failures;
        void ContinueRun(int32_t mode, uint64_t) override { continued.push_back(mode); }
        void FailRun(const QString& message, uint64_t) override { failures.append(message); }
    };
    auto owned = std::make_unique<Runs>();
    Runs* runs = owned.get();
    hostlink::InstallOutput(std::move(owned));
    browsertest::TreeFake lists;
    const int row = RowOf(2500);
    ASSERT_GT(row, 0);
    struct Case {
        const char* name;
        bool output;
        bool checkNewFiles;
    };
    for (const Case& c : {Case{"Check For New Files during a retrieve", false, true},
                          Case{"a new-files reply's reload during a retrieve", false, false},
                          Case{"Check For New Files during an output run's fetch", true, true}}) {
        SCOPED_TRACE(c.name);
        // The stand-in chain ends a reload at its users: the one before is over here.
        browser::ResetBrowserForTesting();
        testsupport::MsgBoxes().Reset();
        const int reloads = CountOf(QStringLiteral("03/00/00"));
        frmView* v = nullptr;
        if (c.output) {
            // The fetch asks as the retrieve before asked.
            QJsonObject asked;
            for (const QJsonObject& r : Requests())
                if (linktest::Code(r) == QStringLiteral("05/01/01"))
                    asked = r;
            hostlink::TransferContext t;
            t.kind = hostlink::TransferContext::Kind::Output;
            t.key = "OUTPUT";
            t.localName = QStringLiteral("OUTPUT");
            t.outputMode = 2;
            hostlink::gSocketPVRT->StartTransfer(t, hostlink::HostRequest::Standard("09", "01", "01")
                                                        .Message(linktest::Field_(asked, "Message"))
                                                        .Set(sockets::Field::ParamD, linktest::Field_(asked, "ParamD"))
                                                        .Set(sockets::Field::ParamC, " "));
        } else {
            Retrieve(row);
            v = viewer::ViewerOfSlot(1);
            ASSERT_NE(v, nullptr);
        }
        // The first window is in; the host holds the second.
        ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gsbReceivedLines.lCount() >= 1000; }, 60000))
            << Dump();
        browser::RefreshFiles(lists, c.checkNewFiles);
        EXPECT_FALSE(Idle()) << "the reload came inside the transfer";
        ASSERT_TRUE(sockettest::PumpUntil([&] { return CountOf(QStringLiteral("03/00/00")) > reloads; }, 20000))
            << "the reload asked for the users " << Dump();
        if (c.output) {
            ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle() && (!runs->continued.empty() || !runs->failures.isEmpty()); },
                                              60000))
                << Dump();
            EXPECT_EQ(runs->failures, QStringList());
            EXPECT_EQ(runs->continued, std::vector<int32_t>{2});
            QFile copy(folder_.path() + "/OUTPUT.txt");
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(util::StringEncryptORDecrypt(copy.readAll(), util::eDecrypt), Expected(row));
        } else {
            ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle(); }, 60000)) << Dump();
            EXPECT_EQ(v->rtbView()->Text(), Expected(row));
            EXPECT_EQ(v->rtbView()->Text(), util::StringEncryptORDecrypt(CopyOf(row), util::eDecrypt));
            v->Unload();
        }
        QStringList told;
        for (const shell::MsgBoxCall& box : testsupport::MsgBoxes().Shown())
            told << box.prompt;
        EXPECT_EQ(told, QStringList());
    }
    browser::ResetBrowserForTesting();
}

TEST_P(ViewerHostd, CancelLoadOrHideViewEndsTheTransferAndTheViewerStays)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const int row = RowOf(2500);
    // Each round fetches from the host, not the copy the round before left.
    w_->useLocalCopy = 2;
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "Hide View" : "Cancel load");
        const int stops = CountOf(QStringLiteral("05/02/06"));
        Retrieve(row);
        frmView* v = viewer::ViewerOfSlot(1);
        ASSERT_NE(v, nullptr);
        // The user acts as soon as the first records are counted.
        qint64 came = -1;  // the lines received when Cancel load was clicked
        QObject::connect(v->qpmLines(), &QProgressBar::valueChanged, v, [v, hide, &came] {
            if (hide) {
                v->mnuOptions_Click(22);
            } else if (came < 0) {
                came = HostLink().gsbReceivedLines.lCount();
                v->qcbToolBarButton(10)->click();
            }
        });
        ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle() && CountOf(QStringLiteral("05/02/06")) > stops; }, 60000))
            << "idle " << Idle() << " stops " << stops << " now " << CountOf(QStringLiteral("05/02/06"));
        EXPECT_EQ(viewer::ViewerOfSlot(1), v) << "the viewer stays loaded";
        EXPECT_EQ(v->isVisible(), !hide);
        v->rtbView()->FinishLoading();
        EXPECT_LT(v->rtbView()->LineCount(), 2500) << "only what arrived before the stop";
        if (!hide) {
            // The lines that came, those before the click at least, are shown as the report
            // begins (the host's two first lines are no part of it); no copy is kept of a part.
            const QByteArray& shown = v->rtbView()->Text();
            ASSERT_GT(came, 2);
            EXPECT_TRUE(shown.startsWith(Expected(row, came - 2))) << shown.left(200).toStdString();
            EXPECT_TRUE(Expected(row).startsWith(shown)) << shown.left(200).toStdString();
            EXPECT_EQ(v->sbrView(0)->Panel(1).Text(), QStringLiteral("Load cancelled."));
            EXPECT_EQ(CopyOf(row), "<missing>");
        }
        v->Unload();
    }
}

// Every other road on which the link tells the host to stop ends the transfer as Cancel load
// does: the viewer stays (hidden, when it was) with what came and "Load cancelled.", and no
// copy is kept of the part, which a later retrieve would open as the whole report. A minimised
// viewer is still there to be seen: its file comes whole.
TEST_P(ViewerHostd, AViewerHiddenDuringItsTransferKeepsNoCopyOfThePart)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    // The host ends a stopped transfer a moment later: time to show a hidden viewer again.
    testsupport::HostdProcess::Options options;
    options.faults = R"([{"cmd": "05", "option": "02", "status": "06", "act": "delay", "value": "1500"}])";
    Open(options);
    const int row = RowOf(2500);
    ASSERT_GT(row, 0);
    // Each round fetches from the host, not a copy the round before left.
    w_->useLocalCopy = 2;
    struct Case {
        const char* name;
        std::function<void(frmView*)> act;  // as soon as the first records are counted
        bool showAgain;                     // shown once the host has been told to stop
        bool hidden;                        // hidden at the end
        bool whole;
    };
    const Case cases[] = {
        {"Hide View from the Options menu (Ctrl+H)", [](frmView* v) { v->mnuOptions(22)->trigger(); }, false, true, false},
        {"Hide View's toolbar button", [](frmView* v) { v->tbMain_ButtonClick(24); }, false, true, false},
        {"hidden from outside, as a lock of the program hides every window", [](frmView* v) { v->Hide(); }, false, true,
         false},
        {"hidden, and shown again before the host's end", [](frmView* v) { v->mnuOptions_Click(22); }, true, false, false},
        {"its Cancel load hidden otherwise", [](frmView* v) { v->qcbToolBarButton(10)->setVisible(false); }, false, false,
         false},
        {"minimised", [](frmView* v) { v->showMinimized(); }, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int stops = CountOf(QStringLiteral("05/02/06"));
        Retrieve(row);
        frmView* v = viewer::ViewerOfSlot(1);
        ASSERT_NE(v, nullptr);
        bool acted = false;
        const auto hook = QObject::connect(v->qpmLines(), &QProgressBar::valueChanged, v, [&c, &acted, v] {
            if (!std::exchange(acted, true))
                c.act(v);
        });
        bool shownAgain = false;
        ASSERT_TRUE(sockettest::PumpUntil(
            [&] {
                const bool stopped = CountOf(QStringLiteral("05/02/06")) > stops;
                if (c.showAgain && stopped && !shownAgain) {
                    shownAgain = true;
                    v->Show();
                }
                return Idle() && (c.whole ? !v->rtbView()->Text().isEmpty() : stopped);
            },
            60000))
            << Dump();
        QObject::disconnect(hook);
        ASSERT_TRUE(acted);
        EXPECT_EQ(viewer::ViewerOfSlot(1), v) << "the viewer stays loaded";
        EXPECT_EQ(v->isVisible(), !c.hidden);
        v->rtbView()->FinishLoading();
        const QByteArray& shown = v->rtbView()->Text();
        if (c.whole) {
            EXPECT_EQ(CountOf(QStringLiteral("05/02/06")), stops);
            EXPECT_TRUE(shown == Expected(row)) << shown.size() << " bytes";
            EXPECT_TRUE(shown == util::StringEncryptORDecrypt(CopyOf(row), util::eDecrypt));
        } else {
            // The first window came: its 998 lines after the host's two.
            EXPECT_TRUE(shown == Expected(row, 998)) << shown.size() << " bytes: " << shown.left(200).toStdString();
            EXPECT_EQ(v->sbrView(0)->Panel(1).Text(), QStringLiteral("Load cancelled."));
            EXPECT_TRUE(CopyOf(row) == "<missing>") << "no copy is kept of a part";
        }
        v->Unload();
        testsupport::SettleDeferredDeletes();
    }
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

// Cancel load pressed while the handler of a window's last block lets events run (its pass at
// line 1000), with the host's wait for the next window read in the same burst: the host is
// told to stop once, and the viewer shows the lines that came with "Load cancelled.", no
// failure. Closing that viewer and retrieving into its slot before the host has answered the
// stop (held back here) gets the new file whole.
TEST_P(ViewerHostd, CancelLoadAtTheThousandLinePassStopsOnce)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    options.faults = R"([{"cmd": "05", "option": "02", "status": "06", "act": "delay", "value": "3000"}])";
    Open(options);
    w_->useLocalCopy = 2;
    const int big = RowOf(2500);
    const int small = RowOf(50, 1, 900);
    ASSERT_TRUE(big > 0 && small > 0);
    // What the status window is told.
    std::vector<QString> status_;
    util::Util().intStatusDisplayLevel = 9;
    util::SetStatusDisplay([&status_](const QString& line) { status_.push_back(line); });
    struct Restore {
        ~Restore() { util::SetStatusDisplay(nullptr); }
    } restore;
    for (const bool retrieveAgain : {false, true}) {
        SCOPED_TRACE(retrieveAgain ? "closed, and its slot used again before the stop is answered" : "the viewer stays");
        testsupport::MsgBoxes().Reset();
        const int stops = CountOf(QStringLiteral("05/02/06"));
        const size_t statusLines = status_.size();
        Retrieve(big);
        frmView* v = viewer::ViewerOfSlot(1);
        ASSERT_NE(v, nullptr);
        // The person clicks as soon as the pass at line 1000 shows its line.
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, v, [&] {
            if (!clicked && v->sbrView(0)->Panel(1).Text() == QStringLiteral("Receive line:  1000")) {
                clicked = true;
                EXPECT_TRUE(hostlink::gSocketPVRT->ProcessingReply()) << "inside the block's handler";
                v->qcbToolBarButton(10)->click();
            }
        });
        watch.start(0);
        ASSERT_TRUE(sockettest::PumpUntil([&] { return clicked && Idle(); }, 60000)) << Dump();
        watch.stop();
        EXPECT_EQ(viewer::ViewerOfSlot(1), v) << "the viewer stays loaded";
        v->rtbView()->FinishLoading();
        EXPECT_TRUE(v->rtbView()->Text() == Expected(big, 998)) << v->rtbView()->Text().size() << " bytes";
        EXPECT_EQ(v->sbrView(0)->Panel(1).Text(), QStringLiteral("Load cancelled."));
        EXPECT_EQ(CopyOf(big), "<missing>") << "no copy is kept of a part";
        if (retrieveAgain) {
            v->Unload();
            testsupport::SettleDeferredDeletes();
            Retrieve(small);
            frmView* next = viewer::ViewerOfSlot(1);
            ASSERT_NE(next, nullptr);
            ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle() && !next->rtbView()->Text().isEmpty(); }, 60000))
                << Dump();
            EXPECT_TRUE(next->rtbView()->Text() == Expected(small)) << next->rtbView()->Text().left(200).toStdString();
            EXPECT_EQ(next->rtbView()->Text(), util::StringEncryptORDecrypt(CopyOf(small), util::eDecrypt));
            EXPECT_EQ(next->sbrView(0)->Panel(1).Text(), QString());
            next->Unload();
        } else {
            // The stop's answer, however late, is the stopped transfer's own.
            ASSERT_TRUE(host_->WaitForLog([&](const auto&) { return CountOf(QStringLiteral("05/02/06")) > stops; }, 20000));
            ASSERT_TRUE(sockettest::PumpUntil([] { return !hostlink::gSocketPVRT->StoppedTransfersOwe(); }, 60000))
                << "the stop's answer came and was read " << Dump();
            EXPECT_EQ(v->sbrView(0)->Panel(1).Text(), QStringLiteral("Load cancelled."));
            v->Unload();
        }
        testsupport::SettleDeferredDeletes();
        EXPECT_EQ(CountOf(QStringLiteral("05/02/06")), stops + 1) << "one stop";
        EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
        for (size_t i = statusLines; i < status_.size(); ++i)
            EXPECT_FALSE(status_[i].contains("ERROR") || status_[i].contains("could not")) << status_[i].toStdString();
    }
}

TEST_P(ViewerHostd, AViewerClosedWhileItsFileArrivesFreesItsSlotForTheNext)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const int big = RowOf(2500);
    Retrieve(big);
    frmView* first = viewer::ViewerOfSlot(1);
    ASSERT_NE(first, nullptr);
    QPointer<frmView> gone(first);
    QObject::connect(first->qpmLines(), &QProgressBar::valueChanged, first, [first] {
        QTimer::singleShot(0, first, [first] { first->Unload(); });
    });
    ASSERT_TRUE(sockettest::PumpUntil([&] { return viewer::ViewerOfSlot(1) == nullptr; }, 60000)) << Dump();
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle(); }, 60000)) << Dump();
    // The next file takes slot 1 again and arrives whole.
    const int small = RowOf(50, 1);
    Retrieve(small);
    frmView* second = viewer::ViewerOfSlot(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle() && !second->rtbView()->Text().isEmpty(); }, 60000)) << Dump();
    EXPECT_EQ(second->rtbView()->Text(), util::StringEncryptORDecrypt(CopyOf(small), util::eDecrypt));
}

// A host that stops answering in the middle of a file: Cancel load, or closing the viewer,
// ends that transfer at once, and the retrieval waiting behind it is served.
TEST_P(ViewerHostd, CancelLoadOrClosingEndsAStalledTransferAtOnce)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    options.faults = R"([{"cmd": "05", "act": "stall_after", "value": "1"}])";
    Open(options);
    w_->useLocalCopy = 2;
    const int big = RowOf(2500);
    const int small = RowOf(50, 0, 900);  // one window
    ASSERT_TRUE(big > 0 && small > 0);
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "closing the viewer" : "Cancel load");
        const int windows = CountOf(QStringLiteral("05/02/05"));
        Retrieve(big);
        frmView* stalled = viewer::ViewerOfSlot(1);
        ASSERT_NE(stalled, nullptr);
        ASSERT_TRUE(sockettest::PumpUntil([&] { return CountOf(QStringLiteral("05/02/05")) > windows; }, 60000))
            << Dump();
        Retrieve(small);
        frmView* next = viewer::ViewerOfSlot(2);
        ASSERT_NE(next, nullptr);
        sockettest::PumpUntil([] { return false; }, 200);
        EXPECT_TRUE(next->rtbView()->Text().isEmpty()) << "it waits its turn";
        if (close)
            stalled->Unload();
        else
            stalled->qcbToolBarButton(10)->click();
        ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle() && !next->rtbView()->Text().isEmpty(); }, 20000))
            << Dump();
        EXPECT_EQ(next->rtbView()->Text(), util::StringEncryptORDecrypt(CopyOf(small), util::eDecrypt));
        EXPECT_EQ(CopyOf(big), "<missing>") << "no copy is kept of a part";
        if (!close) {
            // The first window came: its 998 lines after the host's two are shown.
            EXPECT_EQ(viewer::ViewerOfSlot(1), stalled) << "the viewer stays";
            EXPECT_EQ(stalled->rtbView()->Text(), Expected(big, 998));
            EXPECT_EQ(stalled->sbrView(0)->Panel(1).Text(), QStringLiteral("Load cancelled."));
            stalled->Unload();
        }
        next->Unload();
        testsupport::SettleDeferredDeletes();
    }
}

TEST_P(ViewerHostd, RoutingTheViewedFileSendsTheRouteRequest)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    ASSERT_GT(HostLink().gRoutablePrinters.size(), 1u) << "the host lists routable printers";
    const int row = RowOf(10);
    Retrieve(row);
    frmView* v = viewer::ViewerOfSlot(1);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle() && !v->rtbView()->Text().isEmpty(); }, 60000)) << Dump();
    int dialogs = 0;
    hostfiles::State().seams.ShowRouteDialog = [&] {
        ++dialogs;
        hostfiles::typRouteRec& rec = hostfiles::State().gRouteRec;
        rec.SetPrinter("LP1");
        rec.SetCopies("01");
        rec.SetDeleteFlag("N");
        return true;
    };
    // Another tab: the route goes, nothing is deleted afterwards.
    hostlink::MainWindow().SetTab(3);
    v->mnuOptions(2)->trigger();
    ASSERT_TRUE(sockettest::PumpUntil([&] { return CountOf(QStringLiteral("08/01/01")) == 1; }, 20000)) << Dump();
    EXPECT_EQ(dialogs, 1);
    const hostlink::typPrintFileEntry& file = HostLink().gShownPrintFiles[size_t(row)];
    for (const QJsonObject& r : Requests())
        if (linktest::Code(r) == QStringLiteral("08/01/01")) {
            EXPECT_TRUE(linktest::Field_(r, "Message").startsWith("P0" + file.FileNum() + "." + file.Group()))
                << linktest::Field_(r, "Message").toStdString();
        }
}

TEST_P(ViewerHostd, PrintFromAListingViewerMarksThatListing)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    hostlink::HostLinkState& g = HostLink();
    g.gShownSpoolFiles = {hostlink::typSpoolFileEntry()};
    for (const QByteArray& r : data_->joblists)
        g.gShownSpoolFiles.push_back(hostlink::typSpoolFileEntry::FromSlice(r, r.size()));
    ASSERT_GT(g.gShownSpoolFiles.size(), 2u) << "two listings at least";
    controls::ZRVDataGrid& listings = w_->Fill(1);
    w_->tab = 1;
    hostlink::MainWindow().SetTab(1);
    listings.SetCurrentCell(2, 1);
    hostfiles::RetrievePrintFile(0);
    frmView* v = viewer::ViewerOfSlot(1);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle() && !v->rtbView()->Text().isEmpty(); }, 60000)) << Dump();
    QStringList printed;
    viewer::Hooks().ShowPrintDialog = [&](const QString& tag) { printed << tag; };
    // The user has moved on in the main window; the print marks the viewed listing.
    listings.SetCurrentCell(1, 1);
    for (int row = 1; row < listings.RowTotal(); ++row)
        listings.SetCellText(row, 3, QStringLiteral("Y"));
    v->tbMain_ButtonClick(2);
    const QByteArray id = g.gShownSpoolFiles[2].SpoolFileId().trimmed();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].trimmed(), QStringLiteral("1|") + QString::fromLatin1(id));
    for (int row = 1; row < listings.RowTotal(); ++row)
        EXPECT_EQ(listings.CellText(row, 3), row == 2 ? QStringLiteral("Y") : QStringLiteral("N")) << row;
    EXPECT_EQ(listings.ActiveRow(), 2);
}

INSTANTIATE_TEST_SUITE_P(HostKinds, ViewerHostd, ::testing::Values("MPE"));

}  // namespace

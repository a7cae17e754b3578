// Reply 04 (the report-file index: its records, its end that sorts them and brings up the
// main window, its failure) and reply 07 (the new-files check, whose greater mark reloads
// the lists, as does a check asked while they no longer show the host's state; never under
// the print dialog).

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostText.h"
#include "hostlink/RecordSorts.h"

#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/Strings.h"
#include "platform/shell/MsgBox.h"
#include "util/Status.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <functional>

namespace hostlink {

namespace {

// The progress window, the boxes and the sort let events run: a shutdown begun meanwhile
// Runs a step of the new-files refresh: a failing step is skipped without a report.
void SilentStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace

void CSocketPVRT::Reply04(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    HostLinkState& g = HostLink();
    // The list of a request given up (its wait ended) or asked again since is let go: it
    // must neither fill nor end the list asked now.
    if (!Wanted()) {
        if (!MH.status.startsWith("02"))
            ReplyStep([&] {
                util::Add_status(2, QStringLiteral("A reply to a report-file list no longer waited for was let go: 04/") +
                                        QString::fromLatin1(MH.OptionIn + "/" + MH.status) + QLatin1Char('.'));
            });
        return;
    }
    if (MH.status == "01") {
        reportListCut_ = false;
        ReplyStep([&] { MainWindow().SetLabel1(QStringLiteral("Retrieving print files...")); });
        ReplyStep([&] {
            g.gPrintFiles.resize(1);
            Listed().Emptied(false);
        });
        ReplyStep([&] { Feedback().SetSplash(QStringLiteral("Skarnel - Request user's print files..."), 85); });
        ReplyStep([&] { lngSpoolFileCount = 0; });
    } else if (MH.status == "02") {
        const qint64 count = NumericValue(MH.RecordCount);
        const qint64 width = NumericValue(MH.RecordWidth);
        if (count > 0 && width <= 0) {
            util::Add_status(1, QStringLiteral("Process_Command: report-file index of record width ") + QString::number(width) +
                                    QStringLiteral(" skipped"));
            return;
        }
        if (width > typPrintFileEntry::kSize)
            util::Add_status(1, QStringLiteral("Process_Command: report-file index of record width ") + QString::number(width) +
                                    QStringLiteral(": the first 160 characters of each record kept"));
        for (lngRecordNo = 1; lngRecordNo <= count; ++lngRecordNo) {
            PumpForRecord();
            const QByteArray slice = RecordSlice(strInfo, width, lngRecordNo);
            if (slice.isEmpty()) {
                // The text ends before the count: the missing records are not made up.
                util::Add_status(1, QStringLiteral("Process_Command: report-file index announced ") + QString::number(count) +
                                        QStringLiteral(" records and held ") + QString::number(lngRecordNo - 1));
                reportListCut_ = true;
                break;
            }
            ReplyStep([&] {
                typPrintFileEntry record = typPrintFileEntry::FromSlice(slice, width);
                record.RewriteJobNum();
                g.gPrintFiles.push_back(std::move(record));
            });
            ++lngSpoolFileCount;
            if (lngSpoolFileCount % 50 == 0)
                ReplyStep([&] {
                    Feedback().SetSplash(QStringLiteral("Skarnel - Received user's print file index:") +
                                             SignedNumber(qint64(g.gPrintFiles.size()) - 1) + QStringLiteral("  Name:") +
                                             rt::FromCp1252(g.gPrintFiles.back().FileNum()),
                                         90);
                });
        }
    } else if (MH.status == "03") {
        // A list that lost records is no list of the user's files.
        if (reportListCut_)
            Reply04Failed(QStringLiteral("the host sent fewer files than it announced"));
        else
            Reply04End();
        ReplyStep([] { Browser().ReportListEnded(); });
    } else if (MH.status == "04") {
        Reply04Failed();
        ReplyStep([] { Browser().ReportListEnded(); });
    }
}

void CSocketPVRT::Reply04End()
{
    HostLinkState& g = HostLink();
    FeedbackPort& feedback = Feedback();
    MainWindowPort& main = MainWindow();
    ReplyStep([&] { feedback.SetSplash(QStringLiteral("Skarnel - Request users files..."), -1); });
    ReplyStep([&] { feedback.EnableAllForms(true); });
    ReplyStep([&] { feedback.SetSplash(QStringLiteral("Skarnel - Sorting files..."), 92); });
    ReplyStep([&] {
        SortPrintFiles(g.gPrintFiles, g.glngDefaultSort, g.glngASCDSC, [&](qint64 i, qint64 n) {
            feedback.SetSplash(QStringLiteral("Skarnel - Sorting files - Line: ") + SignedNumber(i) + QStringLiteral(" of ") +
                                   SignedNumber(n),
                               92);
            rt::DoEvents();
        });
    });
    if (util::Closing())
        return;
    // The commands sent since the list was asked show on top of it.
    ReplyStep([&] { Listed().ListCame(false, Asked()); });
    const bool none = g.gPrintFiles.size() <= 1;
    if (none) {
        // The job listings go with the files until they are listed again: a listing
        // command answered meanwhile writes none back.
        ReplyStep([&] {
            g.gShownSpoolFiles.resize(1);
            g.gSpoolFiles.resize(1);
            Listed().Emptied(true);
            g.gShownPrintFiles.resize(1);
        });
        ReplyStep([&] { main.GridClear(0); });
        ReplyStep([&] { main.GridSize(1, int(g.gShownSpoolFiles.size()) - 1, 18); });
        ReplyStep([&] {
            shell::MsgBox(g.gbooSearchOneDayBack
                              ? QStringLiteral("The selected user(s) don't have files within your Maximum Search setting "
                                               "of one day back.")
                              : QStringLiteral("The selected user(s) don't have files within your Maximum Search Months "
                                               "setting of: ") +
                                    SignedNumber(g.glngMaxMonths),
                          shell::OKOnly, rt::App().Title);
        });
    }
    ReplyStep([&] { feedback.SetSplash(QStringLiteral("Skarnel - Done sorting files - loading grid"), 97); });
    if (util::Closing())
        return;
    ReplyStep([&] { main.SetGridVisible(0, true); });
    ReplyStep([&] { Browser().SetupTree(); });
    if (none)
        ReplyStep([&] { main.SetTab(g.glngCurrentTab); });
    ReplyStep([&] { main.SetGridVisible(0, true); });
    ReplyStep([&] { main.SetTreeVisible(true); });
    const bool quiet = g.gbooQuietRefresh && g.gbooMainShown;
    if (!quiet)
        ReplyStep([&] { main.Show(); });
    if (!g.gbooMainShown)
        ReplyStep([&] { feedback.MakeMainWindowAlwaysTopThenNormal(); });
    ReplyStep([] { rt::DoEvents(); });
    if (util::Closing())
        return;
    ReplyStep([&] { main.SetTab(g.glngCurrentTab); });
    ReplyStep([&] { main.SSTabItems_Click(g.glngCurrentTab); });
    if (!quiet)
        ReplyStep([&] {
            if (main.Tab() == 0)
                main.GridSetFocus(0);
        });
    ReplyStep([&] {
        g.gbooQuietRefresh = false;
        g.gbooMainShown = true;
    });
    ReplyStep([&] { feedback.SetSplash(QStringLiteral("Skarnel - Done receiving Print files..."), -1); });
    if (g.gNewFilesShowTop == 0)
        ReplyStep([&] { feedback.BlockStatusMessages(true); });
    ReplyStep([&] { main.SetLabel1(QStringLiteral(" ")); });
}

void CSocketPVRT::Reply04Failed(const QString& why, const QString& what)
{
    HostLinkState& g = HostLink();
    FeedbackPort& feedback = Feedback();
    MainWindowPort& main = MainWindow();
    const QString told = QStringLiteral("No print files or error retrieving print files");
    const QString failedWhat = what.isEmpty() ? QStringLiteral("user files") : what;
    ReplyStep([&] { SendNewFilesCheck(); });
    ReplyStep([&] { feedback.EnableAllForms(true); });
    ReplyStep([&] { main.SetGridVisible(0, false); });
    ReplyStep([&] { main.SetLabel1(told); });
    // The notice sits where the grid was; a reload from another tab must be told too, and
    // a list that broke off says why.
    ReplyStep([&] {
        main.SetStatusMess(why.isEmpty() ? told : QStringLiteral("ERROR retrieving ") + failedWhat + QStringLiteral(": ") + why + QLatin1Char('.'), 2, 0);
    });
    ReplyStep([&] { main.SetTreeVisible(false); });
    ReplyStep([&] { main.Show(); });
    ReplyStep([] { rt::DoEvents(); });
    if (util::Closing())
        return;
    ReplyStep([&] { main.SSTabItems_Click(0); });
    ReplyStep([&] {
        util::Add_status(1, why.isEmpty() ? QStringLiteral("ERROR retrieving user files!!!")
                                          : QStringLiteral("ERROR retrieving ") + failedWhat + QStringLiteral(": ") + why);
    });
    ReplyStep([&] { feedback.SetSplash(QStringLiteral("Skarnel - Done receiving Print files..."), -1); });
    if (g.gNewFilesShowTop == 0)
        ReplyStep([&] { feedback.BlockStatusMessages(true); });
}

void CSocketPVRT::Reply07(const sockets::udtMessageHeader& MH, const QByteArray& strInfo)
{
    HostLinkState& g = HostLink();
    // New-files answers are all alike (the newest file's date, time and number): the user's
    // check ends with the first that arrives after it was asked, whichever check it answers,
    // an older one the host may have dropped or a mark included.
    const bool mark = current_->ask.purpose.mark;
    const Ask* waiting = ledger_.Find(g.glngAwaitedRequest);
    const bool userWaits = waiting && waiting->kind == "07" && !waiting->purpose.mark;
    // A check sent only to mark the stream marks it: its answer refreshes nothing and moves no
    // baseline, unless a check asked for itself waits for an answer (the host may have
    // dropped the mark): it is served by this one.
    const bool checkWaits = std::any_of(ledger_.Book().begin(), ledger_.Book().end(),
                                        [](const Ask& a) { return a.kind == "07" && !a.purpose.mark && !a.told; });
    if (mark && !userWaits && !checkWaits)
        return;
    const uint64_t asked = userWaits ? waiting->number : Asked();
    // Every check asked before this answer came has had its answer: one whose own answer the
    // host drops is no unanswered check.
    ledger_.Serve([](const Ask& a) { return a.kind == "07" && !a.purpose.mark; });
    if (MH.status != "03") {
        Replied(asked);
        return;
    }
    const bool newer = rt::StrComp(strInfo, g.gstrNewestFileMark) > 0;
    if (g.gbooNewFilesBaseline) {
        ReplyStep([&] {
            g.gstrNewestFileMark = strInfo;
            g.gbooNewFilesBaseline = false;
        });
    } else if ((newer || g.gbooListsStale) && g.gbooPrintDialogOpen) {
        // Nothing reloads the lists under the print dialog: the file chosen is the one that
        // prints. They reload once it closes; the mark stays, so that reload finds the new
        // files as new.
        g.gbooListsStale = true;
    } else if (newer || g.gbooListsStale) {
        MainWindowPort& main = MainWindow();
        FeedbackPort& feedback = Feedback();
        const QString found = newer ? QStringLiteral("New files found - Refreshing..")
                                    : QStringLiteral("Loading the lists again from the host..");
        g.gbooListsStale = false;
        // Once the shutdown has begun nothing is refreshed and no timer or tray icon comes
        // back; a wait for this reply still ends.
        auto ended = [&] {
            if (!util::Closing())
                return false;
            Replied(asked);
            return true;
        };
        if (newer)
            ReplyStep([&] { g.gstrNewestFileMark = strInfo; });
        SilentStep([&] { main.SetTimer1(false); });
        SilentStep([] { rt::DoEvents(); });
        if (ended())
            return;
        SilentStep([&] { main.SetStatusMess(found, 2, 5); });
        SilentStep([&] { History().Add_History_Line(found); });
        SilentStep([] { Browser().AddUserToList(); });
        SilentStep([] { Browser().RefreshFiles(false); });
        if (ended())
            return;
        SilentStep([&] { main.GridColumn(0, 8); });
        SilentStep([&] { main.SetTimer1(true); });
        // Only new files bring the window up or show the balloon.
        if (newer && g.gNewFilesShowTop == 1) {
            SilentStep([&] {
                if (main.Minimized())
                    main.RestoreNormal();
            });
            SilentStep([&] { feedback.MakeMainWindowAlwaysTopThenNormal(); });
            SilentStep([] { rt::DoEvents(); });
        }
        if (ended())
            return;
        if (newer && g.gNewFilesPopUp == 1) {
            SilentStep([&] { feedback.AddTrayIcon(QStringLiteral("Skarnel")); });
            SilentStep([&] {
                feedback.ShowTrayBalloon(
                    QStringLiteral("New print/report files found.\r\nThis setting is in File|Preferences"),
                    QStringLiteral("Skarnel - New Files"));
            });
            SilentStep([&] { g.glngBalloonEndTime = int32_t(rt::MonotonicMs() / 1000 + 3); });
        }
        SilentStep([&] { main.SetTab(g.glngCurrentTab); });
    }
    ReplyStep([&] { Replied(asked); });
}

}  // namespace hostlink

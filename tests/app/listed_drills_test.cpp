// What the lists show of a file is the host's, whatever order its answers come in. Against the
// real stand-ins, the program started as the demo starts it and driven by control name: one
// file is changed twice and more while the host answers in time, late, refuses in time or
// late, or leaves a command unanswered, with a reload, a check or the print dialog in
// between. Once every answer is in, each row shows what the host holds, without a reload by
// hand, and the user was told once and truthfully. And one answer that may belong to either
// of two requests decides nothing: neither is told wrongly and the lists come again from the
// host, whichever request sends the check that follows.

#include "SilenceDrills.h"

#include "hostd/DataFolder.h"
#include "hostfiles/HostFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <optional>
#include <string>

namespace {

using apptest::ChangeOwner;
using apptest::InPrintDialog;
using apptest::kChainMs;
using apptest::MakeReady;
using apptest::NotReadyRow;
using apptest::PFileName;
using apptest::PrintedLines;
using apptest::PumpUntil;
using apptest::Retitle;

class ListedDrill;

struct Mix {
    const char* name;
    std::function<void(ListedDrill&)> road;
};

class ListedDrill : public apptest::LateAnswerDrill, public ::testing::WithParamInterface<Mix> {};

// The file as a title change names it.
QString TitleFile(const QByteArray& number) { return QString::fromLatin1(number.rightJustified(6, '0')); }
QString TitleNotAnswered(const QByteArray& number)
{
    return "Report Title Update not answered by the host: " + TitleFile(number);
}
QString TitleLate(const QByteArray& number) { return "Report Title Update done, the host answered late: " + TitleFile(number); }

// ---- One file changed twice

// Its title changed to FIRST, then to SECOND: the host answers the first by `first` ("late",
// "refused late", "dropped") and the second by `second` ("late", "refused", "dropped", "in
// time"; an answer behind a held one is held with it). The user is told each command's
// outcome once.
void TitleTwice(ListedDrill& t, const QByteArray& first, const QByteArray& second)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid());
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    const QString original = t.Grid()->CellText(row, browser::kColTitle).trimmed();
    // The job tab shows the title too, on the listings of the file's job; the user goes
    // back to the report files to retitle.
    t.ShowJobListings();
    ASSERT_FALSE(t.JoinedRows(row).isEmpty());
    t.Main()->SSTabItems()->setCurrentIndex(0);
    if (first == "late" || first == "refused late")
        t.Hold("05", "06");
    if (first == "refused late")
        t.Fault("status", "05", "06", {}, 1, "04");
    if (first == "dropped")
        t.Drop("05", "06");
    if (second == "refused")
        t.Fault("status", "05", "06", {}, 2, "04");
    if (second == "dropped")
        t.Drop("05", "06", {}, 2);

    Retitle(t, row, QStringLiteral("FIRST TITLE"));
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), browser::kColTitle), QStringLiteral("FIRST TITLE")) << "shown as sent";
    t.EndTheWait("05/06/01", 1, [&] { return t.TimesTold(TitleNotAnswered(number)) >= 1; });
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), browser::kColTitle).trimmed(), original) << "left out";

    Retitle(t, t.RowOf(number), QStringLiteral("SECOND TITLE"));
    ASSERT_TRUE(t.Reached("05/06/01", 2));
    const bool secondSilent = second == "late" || second == "dropped";
    if (secondSilent) {
        t.EndTheWait("05/06/01", 2, [&] { return t.TimesTold(TitleNotAnswered(number)) >= 2; });
        ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString() << "\n" << t.Debug().toStdString();
    }
    // The held answers go; the second's in its wait unless it was to be late.
    t.ClearFaults();
    t.ExpectRowsAsHost({number}, "both answers in");
    const bool firstDone = first == "late", secondDone = second == "late" || second == "in time";
    EXPECT_EQ(QString::fromLatin1(t.HostField(number, hostd::report::ReportTitle).trimmed()),
              secondDone ? QStringLiteral("SECOND TITLE") : firstDone ? QStringLiteral("FIRST TITLE") : original);
    const int lates = (firstDone ? 1 : 0) + (second == "late" ? 1 : 0);
    EXPECT_TRUE(PumpUntil([&] { return t.TimesTold(TitleLate(number)) == lates && t.Idle(); }, kChainMs))
        << t.History().toStdString();
    EXPECT_EQ(t.TimesTold(TitleNotAnswered(number)), secondSilent ? 2 : 1) << t.History().toStdString();
    EXPECT_FALSE(t.Told("could not be told apart")) << t.History().toStdString();
}
void TitleLateThenLate(ListedDrill& t) { TitleTwice(t, "late", "late"); }
void TitleDroppedThenDropped(ListedDrill& t) { TitleTwice(t, "dropped", "dropped"); }
void TitleLateThenRefused(ListedDrill& t) { TitleTwice(t, "late", "refused"); }
void TitleRefusedLateThenInTime(ListedDrill& t) { TitleTwice(t, "refused late", "in time"); }
void TitleDroppedThenInTime(ListedDrill& t) { TitleTwice(t, "dropped", "in time"); }

// Retitled to FIRST and at once to SECOND, the host answering neither: both told not
// answered, and the row shows the title the host kept.
void TitleTwiceAtOnceNeitherAnswered(ListedDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid());
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    t.Drop("05", "06", {}, 0);
    Retitle(t, row, QStringLiteral("FIRST TITLE"));
    Retitle(t, t.RowOf(number), QStringLiteral("SECOND TITLE"));
    ASSERT_TRUE(t.Reached("05/06/01", 2));
    t.EndTheWait("05/06/01", 2, [&] { return t.TimesTold(TitleNotAnswered(number)) >= 2; });
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    t.ExpectRowsAsHost({number}, "neither answered");
    EXPECT_EQ(t.TimesTold(TitleNotAnswered(number)), 2);
}

// A title answered late while the user's Check For New Files reloads the lists: the late
// answer is told once, and the reloaded row shows the host's title.
void TitleLateAcrossAReload(ListedDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid());
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    t.Hold("05", "06");
    Retitle(t, row, QStringLiteral("ACROSS A RELOAD"));
    t.EndTheWait("05/06/01", TitleNotAnswered(number));
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    // The check waits behind the held title: its answers go from inside that wait.
    const qsizetype before = t.Asked().size();
    t.ReleaseWhen([&] { return t.Asked().mid(before).contains("07/01/01"); });
    t.Trigger(t.Main(), "mnuOptions(17)");
    EXPECT_TRUE(PumpUntil([&] { return t.Asked().mid(before).contains("04/00/00") && t.Idle(); }, kChainMs))
        << t.Asked().mid(before).join(' ').toStdString();
    t.ExpectRowsAsHost({number}, "the reload");
    EXPECT_EQ(t.HostField(number, hostd::report::ReportTitle).trimmed(), "ACROSS A RELOAD");
    EXPECT_EQ(t.TimesTold(TitleLate(number)), 1) << t.History().toStdString();
}

// Routed without delete twice: the first mark printed answered late (held), the second
// behind it. The row shows printed as the host has it, each late answer told once.
void MarkedTwiceFirstLate(ListedDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.UnprintedRow();
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    const QString silent = "Mark printed not answered by the host: " + PFileName(number);
    t.Hold("05", "05");
    t.Choose(row);
    t.EndTheWait("05/05/01", silent);
    t.Route(false);
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    EXPECT_NE(t.Grid()->CellText(t.RowOf(number), browser::kColPrinted), QStringLiteral("Y")) << "left out";
    // The second route goes; its answer, and so its mark, waits behind the first mark's answer.
    t.Choose(t.RowOf(number));
    t.Route(false);
    ASSERT_TRUE(t.Reached("08/01/01", 2));
    t.ClearFaults();
    t.ExpectRowsAsHost({number}, "both marks answered");
    EXPECT_EQ(t.HostField(number, hostd::report::Printed), "Y");
    EXPECT_EQ(t.TimesTold("Mark printed done, the host answered late: " + PFileName(number)), 1) << t.History().toStdString();
    EXPECT_EQ(t.TimesTold(silent), 1);
}

// A file that is not ready made ready, the host leaving it unanswered (`late`: answering it
// once told so): its wait ends, told. Its file number in `number`.
void MadeReadyNotAnswered(ListedDrill& t, bool late, QByteArray& number)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = NotReadyRow(t);
    ASSERT_GT(row, 0) << "no file that is not ready";
    number = t.NumberOf(row);
    if (late)
        t.Hold("05", "04");
    else
        t.Drop("05", "04");
    MakeReady(t, row);
    t.EndTheWait("05/04/01", "Make ready not answered by the host: " + PFileName(number));
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
}

// Made ready, the host leaving it unanswered; made ready again, answered in time.
void ReadyDroppedThenInTime(ListedDrill& t)
{
    QByteArray number;
    MadeReadyNotAnswered(t, false, number);
    if (::testing::Test::HasFatalFailure())
        return;
    t.ExpectRowsAsHost({number}, "the first unanswered");
    MakeReady(t, t.RowOf(number));
    ASSERT_TRUE(t.Reached("05/04/01", 2));
    t.ExpectRowsAsHost({number}, "the second answered");
    EXPECT_EQ(t.HostField(number, hostd::report::Ready), "F");
}

// Made ready, answered late; deleted meanwhile (the question answered with its default):
// the late answer is told once, and the file is gone as on the host.
void ReadyLateThenDeleted(ListedDrill& t)
{
    QByteArray number;
    MadeReadyNotAnswered(t, true, number);
    if (::testing::Test::HasFatalFailure())
        return;
    // The delete's own reload waits behind the held make ready: its answers go from inside
    // that wait.
    t.ReleaseWhen([&] { return t.Asked().contains("05/03/01"); });
    t.Choose(t.RowOf(number));
    t.Delete();
    t.ExpectRowsAsHost({number}, "made ready and deleted");
    EXPECT_FALSE(t.HostRecord(number));
    EXPECT_EQ(t.TimesTold("Make ready done, the host answered late: " + PFileName(number)), 1) << t.History().toStdString();
}

// Deleted, the host refusing it (`dropped`: leaving it unanswered); the delete's own reload
// lists the file again, as the host has it; deleted again, answered in time: gone.
void DeletedTwice(ListedDrill& t, bool dropped)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    if (dropped)
        t.Drop("05", "03");
    else
        t.Fault("status", "05", "03", {}, 1, "04");
    t.Choose(row);
    t.Delete();
    if (dropped) {
        t.EndTheWait("05/03/01", "Delete not answered by the host: P0" + QString::fromLatin1(number));
        ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    }
    t.ExpectRowsAsHost({number}, "the first delete");
    ASSERT_GT(t.RowOf(number), 0);
    t.ExpectUsable("the first delete");
    t.Choose(t.RowOf(number));
    t.Delete();
    ASSERT_TRUE(t.Reached("05/03/01", 2));
    t.ExpectRowsAsHost({number}, "the second delete");
    EXPECT_FALSE(t.HostRecord(number));
}
void DeletedDroppedThenAgain(ListedDrill& t) { DeletedTwice(t, true); }
void DeletedRefusedThenAgain(ListedDrill& t) { DeletedTwice(t, false); }

// Deleted, the host answering late while the delete's own reload waits behind it: the late
// answer is told once, and the file is not listed, as on the host.
void DeletedLateAcrossItsReload(ListedDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    t.Hold("05", "03");
    t.Choose(row);
    // The delete's own reload waits behind it: once the delete's wait has ended, its answers
    // go from inside that wait.
    t.EndTheWait("05/03/01", "Delete not answered by the host: P0" + QString::fromLatin1(number));
    t.ReleaseOnceEnded();
    t.Delete();
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    t.ExpectRowsAsHost({number}, "the late answer and the reload");
    EXPECT_FALSE(t.HostRecord(number));
    EXPECT_EQ(t.TimesTold("Delete done, the host answered late: P0" + QString::fromLatin1(number)), 1)
        << t.History().toStdString();
}

// A job listing deleted on the job tab, the host leaving it unanswered; the delete's own
// reload lists it again, as the host has it; deleted again, answered in time: gone.
void ListingDeletedDroppedThenAgain(ListedDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    controls::ZRVDataGrid* jobs = t.ShowJobListings();
    const auto rowOf = [&](const QByteArray& id) {
        for (int r = 1; r < jobs->RowTotal(); ++r)
            if (jobs->CellValue(r, 4).trimmed() == id)
                return r;
        return 0;
    };
    const auto onHost = [&](const QByteArray& id) {
        hostd::DataFolder data(t.HostData());
        QString error;
        if (!data.Load(&error))
            return false;
        for (const QByteArray& r : data.joblists)
            if (hostd::Get(r, hostd::job::SpoolFileId).trimmed() == id)
                return true;
        return false;
    };
    QByteArray id;
    for (int r = 1; r < jobs->RowTotal() && id.isEmpty(); ++r)
        if (jobs->CellText(r, 11).trimmed().toUpper() != QLatin1String("CREATE"))
            id = jobs->CellValue(r, 4).trimmed();
    ASSERT_FALSE(id.isEmpty()) << "no job listing to delete: " << jobs->RowTotal() << " rows, "
                               << hostlink::HostLink().gSpoolFiles.size() << " listings, "
                               << hostlink::HostLink().gShownSpoolFiles.size() << " shown";
    const auto choose = [&] {
        for (int r = 1; r < jobs->RowTotal(); ++r)
            jobs->SetCellValue(r, browser::kColSlct, "N");
        jobs->SetCurrentCell(rowOf(id), 1);
    };
    t.Drop("05", "03");
    choose();
    t.EndTheWait("05/03/02", "Delete not answered by the host: " + QString::fromLatin1(id));
    t.Delete();
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return t.Idle() && rowOf(id) > 0; }, kChainMs)) << "listed again";
    EXPECT_TRUE(onHost(id));
    t.ExpectUsable("the first delete");
    choose();
    t.Delete();
    ASSERT_TRUE(t.Reached("05/03/02", 2)) << t.Asked().join(' ').toStdString() << "; tab " << t.Main()->SSTabItems()->currentIndex()
                                          << ", row " << rowOf(id) << ", current " << jobs->ActiveRow() << "\n"
                                          << t.History().toStdString() << "\nboxes: " << t.AllTold().join(" | ").toStdString();
    EXPECT_TRUE(PumpUntil([&] { return t.Idle() && rowOf(id) == 0 && !onHost(id); }, kChainMs))
        << "listed " << rowOf(id) << ", on the host " << onHost(id);
}

// The owner changed, the host leaving it unanswered; changed again, answered in time. The
// dialog's reload after each shows the owner the host keeps.
void OwnerDroppedThenInTime(ListedDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid());
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    const QByteArray owner = t.HostField(number, hostd::report::User).trimmed();
    t.Drop("05", "07");
    t.EndTheWait("05/07/01", "Change Owner - the host did not answer..");
    const QByteArray first = ChangeOwner(t, row, owner);
    ASSERT_FALSE(first.isEmpty()) << "no other host user to choose";
    ASSERT_TRUE(t.WaitEnded()) << t.AllTold().join('\n').toStdString();
    t.ExpectUsable("the unanswered owner change");
    t.ExpectRowsAsHost({number}, "the first unanswered");
    EXPECT_EQ(t.HostField(number, hostd::report::User).trimmed(), owner);
    const int now = t.RowOf(number);
    ASSERT_GT(now, 0);
    const QByteArray second = ChangeOwner(t, now, owner);
    ASSERT_FALSE(second.isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return t.Told("Change Owner Complete..") && t.Idle() && t.Main()->isEnabled(); }, kChainMs))
        << t.AllTold().join('\n').toStdString();
    EXPECT_EQ(t.HostField(number, hostd::report::User).trimmed(), second);
    // Listed under its new owner as the host lists it, or not listed when that owner's files
    // are not loaded.
    if (t.RowOf(number) > 0)
        t.ExpectRowsAsHost({number}, "the second answered");
}

// ---- A late route and the print dialog

// Route A with delete after route, told not answered; the two files below it chosen and the
// print dialog opened; the route's late acceptance comes under the dialog and A's delete
// follows: the grid is not built again under the dialog, both chosen files print, and A's
// row goes once the dialog has closed.
void RouteLateUnderThePrintDialog(ListedDrill& t)
{
    std::optional<apptest::PrintQueue> queue;
    if (!t.BeginWithQueue(queue))
        return;
    const int a = t.UnprintedRow();
    ASSERT_GT(a, 0);
    const QByteArray numberA = t.NumberOf(a);
    QList<int> chosen;
    for (int r = a + 1; r < t.Grid()->RowTotal() && chosen.size() < 2; ++r)
        if (t.Grid()->CellValue(r, browser::kColPFile) == "Exists" && t.Grid()->CellValue(r, browser::kColReady) == "Y")
            chosen << r;
    ASSERT_EQ(chosen.size(), 2);
    const QList<QByteArray> numbers = {t.NumberOf(chosen[0]), t.NumberOf(chosen[1])};
    t.Hold("08");
    t.Choose(a);
    t.EndTheWait("08/01/01", "Route not answered by the host: " + PFileName(numberA));
    t.Route(true);
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    t.ExpectUsable("the route's wait");
    t.Choose(chosen[0]);
    t.Grid()->SetCellValue(chosen[0], browser::kColSlct, "Y");
    t.Grid()->SetCellValue(chosen[1], browser::kColSlct, "Y");
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        EXPECT_TRUE(t.Release([&] {
            return t.Told("Route done, the host answered late: " + PFileName(numberA)) && !t.HostRecord(numberA) &&
                   hostlink::gSocketPVRT->PendingFileCommands() == 0 && t.Idle();
        })) << t.History().toStdString() << "\n" << t.Debug().toStdString();
        EXPECT_GT(t.RowOf(numberA), 0) << "the grid was built again under the print dialog";
        for (const QByteArray& number : numbers) {
            ASSERT_GT(t.RowOf(number), 0);
            EXPECT_EQ(t.Grid()->CellValue(t.RowOf(number), browser::kColSlct), "Y") << number.constData() << " no longer chosen";
        }
        apptest::ChooseQueue(dialog, 2);
        dialog.mnuPrint()->trigger();
    });
    ASSERT_TRUE(queue->cups.WaitForJobs(apptest::PrintQueue::Name(), 2, kChainMs)) << t.AllTold().join('\n').toStdString();
    ASSERT_TRUE(PumpUntil([&] { return t.Idle() && !output::RunActive() && !hostlink::HostLink().gbooPrintDialogOpen; }, kChainMs));
    // The two jobs are the two chosen files: each one's lines, as many and beginning alike
    // (a raw job pads its lines to the width it was fetched at).
    QList<QList<QByteArray>> printed;
    for (const QString& job : queue->cups.Jobs(apptest::PrintQueue::Name())) {
        QFile f(job);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        printed << PrintedLines(f.readAll());
    }
    for (const QByteArray& number : numbers) {
        const std::optional<QByteArray> text = t.HostText(hostfiles::Get_File_Name(PFileName(number)) + QStringLiteral(".txt"));
        ASSERT_TRUE(text);
        const QList<QByteArray> want = PrintedLines(*text);
        EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [&](const QList<QByteArray>& job) {
            return job.size() == want.size() && job.mid(0, 2) == want.mid(0, 2);
        })) << number.constData() << " not printed";
    }
    t.ExpectRowsAsHost({numberA, numbers[0], numbers[1]}, "the print dialog closed");
}

// ---- A slow route in a run

// A run of ten routes, with delete after route or marking printed after it, under a
// connection wait of four seconds; the host answers the seventh route six and a half seconds
// after it came, and what follows the routes a moment after it came. Every file ends as the host holds it, and no
// answer is taken for another's.
void RunWithOneSlowRoute(ListedDrill& t, bool deleteAfter)
{
    t.Begin(false, [&t] { t.SetWaitTime(4); });
    ASSERT_TRUE(t.Begun());
    const QList<QByteArray> numbers = t.ChooseFresh(10);
    ASSERT_EQ(numbers.size(), 10);
    t.Fault("delay", "08", {}, {}, 7, "6500");
    // What follows each route is answered a little after it came, so the answer before the
    // slow route's comes once the next file's has gone: the slow route stands between two.
    t.Fault("delay", "05", deleteAfter ? "03" : "05", {}, 0, "300");
    t.Route(deleteAfter);
    const auto done = [&] {
        for (const QByteArray& number : numbers)
            if (t.Routed().filter(QString::fromLatin1(number)).isEmpty() ||
                (deleteAfter ? t.HostRecord(number).has_value() : t.HostField(number, hostd::report::Printed) != "Y"))
                return false;
        return t.Idle() && hostlink::gSocketPVRT->PendingFileCommands() == 0;
    };
    EXPECT_TRUE(PumpUntil(done, kChainMs)) << t.History().toStdString() << "\n" << t.Debug().toStdString();
    t.ExpectRowsAsHost(numbers, "the run");
    EXPECT_FALSE(t.Told("could not be told apart")) << t.History().toStdString();
    EXPECT_EQ(t.TimesTold("Route done, the host answered late"), 1) << t.History().toStdString();
}
void RunWithOneSlowRouteThenDelete(ListedDrill& t) { RunWithOneSlowRoute(t, true); }
void RunWithOneSlowRouteThenMark(ListedDrill& t) { RunWithOneSlowRoute(t, false); }

// ---- One answer that may be either of two requests

// What sends the check for new files that follows.
enum class Then { TimersCheck, UsersCheck, DeletesReload };

void Follow(ListedDrill& t, Then then, const QByteArray& deleted)
{
    switch (then) {
    case Then::TimersCheck: t.TimersCheck(); break;
    case Then::UsersCheck: t.Trigger(t.Main(), "mnuOptions(17)"); break;
    case Then::DeletesReload:
        t.Choose(t.RowOf(deleted));
        t.Delete();
        break;
    }
}

// The host drops the first of two requests and the check between them, and carries out the
// second; `then` sends a check. Neither is told wrongly, and the rows come to show the
// host's own state. `act(first)`, `act(second)`: the user's two commands; `said`: how the
// user is told that one answer could not be told apart.
void EitherOfTwo(ListedDrill& t, Then then, const QByteArray& cmd, const QByteArray& option,
                 const std::function<void(const QList<QByteArray>&)>& act, const QString& name, const QString& silence,
                 const QString& late, bool ready = false)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    QList<QByteArray> numbers;
    for (int i = 0; i < 2; ++i) {
        const int row = ready ? t.UnprintedRow() : t.FreshRow(t.Grid(), false, true);
        ASSERT_GT(row, 0);
        numbers << t.NumberOf(row);
    }
    const int spare = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(spare, 0);
    const QByteArray deleted = t.NumberOf(spare);
    t.Drop(cmd, option);
    // The check sent between the two (a route run sends one before its second route as well).
    t.Drop("07", {}, {}, cmd == "05" && option == "05" ? 2 : 1);
    act(numbers);
    ASSERT_TRUE(t.Reached(QString::fromLatin1(cmd + "/" + option + "/01"), 2)) << t.Asked().join(' ').toStdString();
    // The second's answer came, and may be either's.
    ASSERT_TRUE(PumpUntil([&] { return t.Idle() && !hostlink::gSocketPVRT->Gate().Running(); }, kChainMs));
    t.ClearFaults();
    Follow(t, then, deleted);
    const QString either = name + ": one answer came for ";
    t.PassTheWaitTime([&] { return t.Told(either) && t.Idle(); });
    EXPECT_TRUE(t.Told(either) && t.Told("and could not be told apart; the lists are loaded again from the host."))
        << t.History().toStdString() << "\n" << t.Debug().toStdString();
    for (const QByteArray& number : numbers) {
        EXPECT_FALSE(t.Told(silence + number)) << t.History().toStdString();
        EXPECT_FALSE(t.Told(late + number)) << t.History().toStdString();
    }
    QList<QByteArray> shown = numbers;
    if (then == Then::DeletesReload)
        shown << deleted;
    t.ExpectRowsAsHost(shown, "the lists loaded again");
    EXPECT_EQ(t.TimesTold(either), 1) << t.History().toStdString();
}

void TwoTitles(ListedDrill& t, Then then)
{
    EitherOfTwo(
        t, then, "05", "06",
        [&](const QList<QByteArray>& n) {
            Retitle(t, t.RowOf(n[0]), QStringLiteral("FIRST NEVER ON HOST"));
            Retitle(t, t.RowOf(n[1]), QStringLiteral("SECOND ON THE HOST"));
        },
        QStringLiteral("Report Title Update"), QStringLiteral("Report Title Update not answered by the host: "),
        QStringLiteral("Report Title Update done"));
}
// The rows of both files chosen, the first the current one.
void ChooseBoth(ListedDrill& t, const QList<QByteArray>& n)
{
    t.Choose(t.RowOf(n[0]));
    t.Grid()->SetCellValue(t.RowOf(n[0]), browser::kColSlct, "Y");
    t.Grid()->SetCellValue(t.RowOf(n[1]), browser::kColSlct, "Y");
}
void TwoMarks(ListedDrill& t, Then then)
{
    EitherOfTwo(
        t, then, "05", "05",
        [&](const QList<QByteArray>& n) {
            ChooseBoth(t, n);
            t.Route(false);
        },
        QStringLiteral("Mark printed"), QStringLiteral("Mark printed not answered by the host: P0"),
        QStringLiteral("Mark printed done"), true);
}
void TwoDeletes(ListedDrill& t, Then then)
{
    EitherOfTwo(
        t, then, "05", "03",
        [&](const QList<QByteArray>& n) {
            ChooseBoth(t, n);
            t.Delete();
        },
        QStringLiteral("Delete"), QStringLiteral("Delete not answered by the host: P0"), QStringLiteral("Delete done"));
}

TEST_P(ListedDrill, EveryRowShowsWhatTheHostHolds)
{
    GetParam().road(*this);
    if (Begun() && !HasFatalFailure())
        ExpectUsable(GetParam().name);
}

const Mix kMixes[] = {
    {"title late, then late", TitleLateThenLate},
    {"title dropped, then dropped", TitleDroppedThenDropped},
    {"title late, then refused in time", TitleLateThenRefused},
    {"title refused late, then in time", TitleRefusedLateThenInTime},
    {"title dropped, then in time", TitleDroppedThenInTime},
    {"title twice at once, neither answered", TitleTwiceAtOnceNeitherAnswered},
    {"title late across a reload", TitleLateAcrossAReload},
    {"marked printed twice, the first late", MarkedTwiceFirstLate},
    {"made ready, dropped, then in time", ReadyDroppedThenInTime},
    {"made ready late, then deleted", ReadyLateThenDeleted},
    {"deleted, dropped, then again", DeletedDroppedThenAgain},
    {"deleted, refused, then again", DeletedRefusedThenAgain},
    {"deleted late across its reload", DeletedLateAcrossItsReload},
    {"job listing deleted, dropped, then again", ListingDeletedDroppedThenAgain},
    {"owner dropped, then in time", OwnerDroppedThenInTime},
    {"route late under the print dialog", RouteLateUnderThePrintDialog},
    {"a run with one slow route, delete after route", RunWithOneSlowRouteThenDelete},
    {"a run with one slow route, mark printed", RunWithOneSlowRouteThenMark},
    {"two titles one answer, the timer's check", [](ListedDrill& t) { TwoTitles(t, Then::TimersCheck); }},
    {"two titles one answer, the user's check", [](ListedDrill& t) { TwoTitles(t, Then::UsersCheck); }},
    {"two titles one answer, a delete's reload", [](ListedDrill& t) { TwoTitles(t, Then::DeletesReload); }},
    {"two marks one answer, the timer's check", [](ListedDrill& t) { TwoMarks(t, Then::TimersCheck); }},
    {"two marks one answer, the user's check", [](ListedDrill& t) { TwoMarks(t, Then::UsersCheck); }},
    {"two marks one answer, a delete's reload", [](ListedDrill& t) { TwoMarks(t, Then::DeletesReload); }},
    {"two deletes one answer, the timer's check", [](ListedDrill& t) { TwoDeletes(t, Then::TimersCheck); }},
    {"two deletes one answer, the user's check", [](ListedDrill& t) { TwoDeletes(t, Then::UsersCheck); }},
    {"two deletes one answer, a delete's reload", [](ListedDrill& t) { TwoDeletes(t, Then::DeletesReload); }},
};

INSTANTIATE_TEST_SUITE_P(EachMix, ListedDrill, ::testing::ValuesIn(kMixes),
                         [](const ::testing::TestParamInfo<Mix>& info) { return apptest::CaseName(info.param.name); });

}  // namespace

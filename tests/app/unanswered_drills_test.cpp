// The host leaves one request unanswered, of every kind the program sends, and the user goes
// on as a user would. Against the real stand-ins, the program started as the demo starts it
// and driven by control name: nothing acts on another request's answer, nothing on the host
// is deleted or marked that the host did not accept for that file, nothing is shown as done
// that the host did not accept, every wait ends within the connection wait time and is told,
// and the windows come back.

#include "SilenceDrills.h"

#include "app/AppState.h"
#include "app/MainWindowGlobals.h"
#include "app/modMain.h"
#include "output/RawPrint.h"
#include "viewer/frmView.h"

#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using apptest::BeginWithQueue;
using apptest::ChangeOwner;
using apptest::ChooseCommand;
using apptest::ChooseProfile;
using apptest::ChooseQueue;
using apptest::InPrintDialog;
using apptest::kChainMs;
using apptest::MakeReady;
using apptest::NotReadyRow;
using apptest::PrintQueue;
using apptest::PumpUntil;
using apptest::Retitle;
using apptest::SaveNewProfile;

class UnansweredDrill;

// One request the host leaves unanswered, and the road of the user around it.
struct Silence {
    const char* name;
    std::function<void(UnansweredDrill&)> road;
};

class UnansweredDrill : public apptest::SilenceDrill, public ::testing::WithParamInterface<Silence> {};

// ---- The roads

// Route A: the host leaves it unanswered. Route B: the host routes it and accepts. Both with
// delete after route: A stays on the host, never printed, B is deleted.
void RouteAThenB(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int a = t.FreshRow(t.Grid(), false, true), b = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(b, 0);
    const QByteArray numberA = t.NumberOf(a), numberB = t.NumberOf(b);
    t.Drop("08");
    t.Choose(a);
    t.Route(true);
    ASSERT_TRUE(t.Reached("08/01/01"));
    t.Choose(t.RowOf(numberB));
    t.Route(true);
    ASSERT_TRUE(t.Reached("08/01/01", 2));
    ASSERT_TRUE(PumpUntil([&] { return t.Asked().contains("05/03/01") && t.Idle(); }, kChainMs));
    t.ExpectUsable("the routes");
    EXPECT_TRUE(t.HostRecord(numberA)) << "A, never routed, stays on the host";
    EXPECT_FALSE(t.HostRecord(numberB)) << "B, routed, is deleted";
    const QStringList routed = t.Routed();
    EXPECT_EQ(routed.filter(QString::fromLatin1(numberB)).size(), 1) << routed.join('\n').toStdString();
    EXPECT_TRUE(routed.filter(QString::fromLatin1(numberA)).isEmpty());
    for (const QByteArray& m : t.Messages("05/03/01"))
        EXPECT_FALSE(m.contains(numberA)) << "a delete of A went: " << m.constData();
    EXPECT_TRUE(t.Told("Route not answered by the host: P0" + QString::fromLatin1(numberA))) << t.History().toStdString();
}

// Route A: the host leaves it unanswered, and the check the program asks after it to tell
// the answers apart. Route B, with delete after route: it goes once another check has shown
// that A will never be answered, and only B is deleted.
void RouteAAndItsCheckThenB(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int a = t.FreshRow(t.Grid(), false, true), b = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(b, 0);
    const QByteArray numberA = t.NumberOf(a), numberB = t.NumberOf(b);
    t.Silent();
    t.Drop("08");
    t.Drop("07");
    t.Choose(a);
    t.Route(true);
    ASSERT_TRUE(t.Reached("08/01/01"));
    t.Choose(t.RowOf(numberB));
    t.Route(true);
    ASSERT_TRUE(t.Reached("07/01/01"));
    EXPECT_EQ(t.Asked().count(QStringLiteral("08/01/01")), 1) << "B waits for A's answer";
    t.StepAfter("07/01/01");
    EXPECT_TRUE(PumpUntil([&] { return t.Told("Route not answered by the host: P0" + QString::fromLatin1(numberA)); }, kChainMs))
        << t.History().toStdString();
    t.StopStepping();
    ASSERT_TRUE(PumpUntil([&] { return t.Asked().contains("05/03/01") && t.Idle(); }, kChainMs)) << t.Asked().join(' ').toStdString();
    EXPECT_TRUE(t.HostRecord(numberA)) << "A stays on the host";
    EXPECT_FALSE(t.HostRecord(numberB)) << "B, routed, is deleted";
    for (const QByteArray& m : t.Messages("05/03/01"))
        EXPECT_FALSE(m.contains(numberA)) << "a delete of A went: " << m.constData();
}

// Make ready: the host leaves it unanswered. Delete the file: the question for a file that
// is not ready comes, because nothing says the host made it ready.
void MakeReadyThenDelete(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = NotReadyRow(t);
    ASSERT_GT(row, 0) << "no file that is not ready";
    const QByteArray number = t.NumberOf(row);
    t.Drop("05", "04");
    MakeReady(t, row);
    ASSERT_TRUE(t.Reached("05/04/01"));
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), 4), QStringLiteral("Y"));
    t.Choose(t.RowOf(number));
    t.Delete();
    ASSERT_TRUE(PumpUntil([&] { return t.Idle(); }, kChainMs));
    EXPECT_TRUE(t.Told("print file that isn't ready?")) << t.AllTold().join('\n').toStdString();
    t.ExpectUsable("the delete");
    EXPECT_TRUE(t.Told("Make ready not answered by the host: P0" + QString::fromLatin1(number))) << t.History().toStdString();
}

// A delete the host leaves unanswered: the file comes back in the list and the user is told;
// the host keeps it.
void DeleteUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    t.Drop("05", "03");
    t.Choose(row);
    t.Delete();
    ASSERT_TRUE(t.Reached("05/03/01"));
    t.ExpectUsable("the delete");
    EXPECT_TRUE(PumpUntil([&] { return t.Told("Delete not answered by the host: P0" + QString::fromLatin1(number)); }, kChainMs))
        << t.History().toStdString();
    EXPECT_TRUE(t.HostRecord(number));
    EXPECT_GT(t.RowOf(number), 0) << "listed again";
}

// Route with no delete after it: the host accepts the route and leaves the mark printed
// that follows unanswered. Once its wait has run out, the mark is taken back and told; the
// host never marked the file.
void MarkPrintedUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    const QString before = t.Grid()->CellText(row, browser::kColPrinted);
    t.Silent();
    t.Drop("05", "05");
    t.Choose(row);
    t.Route(false);
    ASSERT_TRUE(t.Reached("05/05/01"));
    t.StepAfter("05/05/01");
    EXPECT_TRUE(PumpUntil([&] { return t.Told("Mark printed not answered by the host: P0" + QString::fromLatin1(number)); }, kChainMs))
        << t.History().toStdString();
    t.StopStepping();
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), browser::kColPrinted), before) << "the mark taken back";
    ASSERT_TRUE(t.HostRecord(number));
    EXPECT_NE(hostd::Get(*t.HostRecord(number), hostd::report::Printed), "Y");
}

// A new title the host leaves unanswered: once its wait has run out the old title is back on
// the row, and the user is told.
void TitleUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid());
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    const QString before = t.Grid()->CellText(row, 11);
    t.Silent();
    t.Drop("05", "06");
    Retitle(t, row, QStringLiteral("NEVER ON THE HOST"));
    ASSERT_TRUE(t.Reached("05/06/01"));
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), 11), QStringLiteral("NEVER ON THE HOST"));
    t.StepAfter("05/06/01");
    EXPECT_TRUE(PumpUntil([&] { return t.Told("Report Title Update not answered by the host: " + QString::fromLatin1(number.rightJustified(6, '0'))); }, kChainMs))
        << t.History().toStdString();
    t.StopStepping();
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), 11), before) << "the old title back";
    ASSERT_TRUE(t.HostRecord(number));
    EXPECT_EQ(hostd::Get(*t.HostRecord(number), hostd::report::ReportTitle).trimmed(), before.toLatin1().trimmed());
}

// An owner change the host leaves unanswered: the wait ends with the connection wait time, the
// user is told, the lists reload and the file keeps its owner.
void OwnerUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.FreshRow(t.Grid());
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    const QByteArray owner = hostd::Get(*t.HostRecord(number), hostd::report::User);
    t.Silent();
    t.Drop("05", "07");
    t.StepAfter("05/07/01");
    ASSERT_FALSE(ChangeOwner(t, row, owner).isEmpty()) << "no other host user to choose";
    EXPECT_TRUE(PumpUntil([&] { return t.Told("Change Owner - the host did not answer.."); }, kChainMs))
        << t.AllTold().join('\n').toStdString();
    t.StopStepping();
    t.ExpectUsable("the owner change");
    EXPECT_EQ(hostd::Get(*t.HostRecord(number), hostd::report::User), owner);
}

// A server command the host never answers: Execute comes back with "Command failed" once the
// connection wait time has passed, and the user is told.
void ConsoleUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    app::frmMain* frm = t.Main();
    ASSERT_TRUE(ChooseCommand(frm)) << "no command that needs no password";
    t.Silent();
    t.Drop("10");
    frm->cmdSpecial_Click();
    ASSERT_TRUE(t.Reached("10/01/01"));
    t.StepAfter("10/01/01");
    EXPECT_TRUE(PumpUntil([&] { return t.Told("The command was not answered: the host sent nothing for"); }, kChainMs))
        << t.AllTold().join('\n').toStdString();
    t.StopStepping();
    EXPECT_TRUE(frm->cmdSpecial()->Enabled()) << "Execute comes back";
}

// The timer's check for new files the host leaves unanswered, then the user's own check: it
// ends with the answer to it, not after the connection wait time (the clock stands still),
// and the lists reload.
void TimersCheckThenTheUsers(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    t.Silent();
    t.Drop("07");
    app::State().glngCheckForFiles = 0;
    app::State().glngNewFilesTicks = 29;
    t.Main()->Timer1_Timer();
    ASSERT_TRUE(t.Reached("07/01/01"));
    t.Trigger(t.Main(), "mnuOptions(17)");
    EXPECT_TRUE(PumpUntil([&] { return t.Asked().contains("04/00/00") && t.Idle(); }, kChainMs))
        << t.Asked().join(' ').toStdString();
    EXPECT_FALSE(t.Told("did not answer the check for new files"));
}

// The user's own check the host leaves unanswered: a status line says so once the wait has
// run out, and the reload goes on.
void UsersCheckUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    t.Silent();
    t.Drop("07");
    t.StepAfter("07/01/01");
    t.Trigger(t.Main(), "mnuOptions(17)");
    EXPECT_TRUE(PumpUntil([&] { return t.Asked().contains("04/00/00") && t.Idle(); }, kChainMs));
    t.StopStepping();
    EXPECT_TRUE(t.Told("The host did not answer the check for new files.")) << t.AllTold().join('\n').toStdString();
}

// The lists of a reload, each left unanswered in its turn, and the job tab's listings of a
// chosen user: the windows come back with the user told what did not come, and the next
// check reloads the lists whole.
void ReloadListUnanswered(UnansweredDrill& t, const QByteArray& cmd, const QString& told)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    t.Silent();
    t.Drop(cmd);
    const QString code = QString::fromLatin1(cmd) + QStringLiteral("/00/00");
    t.StepAfter(code);
    t.Trigger(t.Main(), "mnuOptions(17)");
    ASSERT_TRUE(t.Reached(code));
    EXPECT_TRUE(PumpUntil([&] { return t.Told(told) && t.Idle() && t.Main()->isEnabled(); }, kChainMs))
        << t.AllTold().join('\n').toStdString() << "; idle " << t.Idle() << ", enabled " << t.Main()->isEnabled();
    t.StopStepping();
    // The next check reloads the lists whole.
    const int requests = int(t.Asked().count(QStringLiteral("04/00/00")));
    t.Trigger(t.Main(), "mnuOptions(17)");
    EXPECT_TRUE(PumpUntil([&] { return t.Asked().count(QStringLiteral("04/00/00")) > requests && t.Idle(); }, kChainMs));
    EXPECT_GT(t.Grid()->RowTotal(), 3);
}
// (The host may answer a check of the timer's asked after it before the wait runs out: then
// it is known unanswered at once, "the host did not answer".)
void UsersUnanswered(UnansweredDrill& t) { ReloadListUnanswered(t, "03", QStringLiteral("ERROR retrieving the user list: the host")); }
void JobsUnanswered(UnansweredDrill& t) { ReloadListUnanswered(t, "06", QStringLiteral("ERROR retrieving the job listings: the host")); }
void ReportsUnanswered(UnansweredDrill& t) { ReloadListUnanswered(t, "04", QStringLiteral("ERROR retrieving user files: the host")); }

void JobTabUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    app::frmMain* frm = t.Main();
    controls::ZRVDropList* users = frm->ZRVDLUsers();
    int entry = 0;
    for (int i = 1; i <= users->ListCount() && entry == 0; ++i)
        if (!users->List(i).trimmed().isEmpty() && i != users->ListIndex())
            entry = i;
    if (entry == 0)
        for (int i = 1; i <= users->ListCount() && entry == 0; ++i)
            if (!users->List(i).trimmed().isEmpty())
                entry = i;
    ASSERT_GT(entry, 0) << "no user to choose";
    t.Silent();
    t.Drop("06");
    t.StepAfter("06/00/00");
    users->SetListIndex(entry);
    ASSERT_TRUE(t.Reached("06/00/00"));
    EXPECT_TRUE(PumpUntil([&] { return t.Told("ERROR retrieving the job listings: the host") && frm->isEnabled(); }, kChainMs))
        << t.AllTold().join('\n').toStdString() << "\nasked: " << t.Asked().join(' ').toStdString() << "; enabled "
        << frm->isEnabled();
    t.StopStepping();
}


// A format file the host leaves unanswered: the print dialog's wait ends and the user is
// asked whether to print without it.
void FormatFileUnanswered(UnansweredDrill& t)
{
    std::optional<PrintQueue> queue;
    if (!BeginWithQueue(t, queue))
        return;
    const int row = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(row, 0);
    t.Choose(row);
    t.Silent();
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        // A host format file, past the fixed entries.
        ASSERT_GT(dialog.ZRVDLFormat()->ListCount(), 3);
        ChooseQueue(dialog, dialog.ZRVDLFormat()->ListCount());
        t.Drop("14");
        t.StepAfter("14/01/00");
        dialog.mnuPrint()->trigger();
        t.StopStepping();
    });
    EXPECT_TRUE(t.Reached("14/01/00"));
    EXPECT_TRUE(t.Told("did not arrive from the host")) << t.AllTold().join('\n').toStdString();
    EXPECT_TRUE(queue->cups.Jobs(PrintQueue::Name()).isEmpty()) << "printed without being asked";
}

// A PDF run whose fetch and the stop that follows it the host leaves unanswered fails, told;
// a new report lands on the host; the user prints two ready files. The check that marks where
// the stopped fetch's answers end refreshes nothing: both files print, and the lists are not
// reloaded under the print dialog.
void PrintRunAfterADroppedStop(UnansweredDrill& t)
{
    std::optional<PrintQueue> queue;
    if (!BeginWithQueue(t, queue))
        return;
    QTemporaryDir pdfs;
    ASSERT_TRUE(pdfs.isValid());
    t.Silent();
    t.Drop("09", "01", "01");
    t.Drop("09", "02", "06");
    t.StepAfter("09/01/01");
    t.RunRoad(t.Main(), apptest::Road::PdfRun, pdfs.filePath(QStringLiteral("run.pdf")));
    EXPECT_TRUE(PumpUntil([&] { return t.Told("could not be retrieved") && t.Idle() && !output::RunActive(); }, kChainMs))
        << t.AllTold().join('\n').toStdString();
    ASSERT_TRUE(t.Reached("09/02/06")) << t.Asked().join(' ').toStdString();
    t.StopStepping();
    t.ClearFaults();

    ASSERT_FALSE(t.AddReport().isEmpty());

    const int first = t.FreshRow(t.Grid(), false, true), second = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(second, 0);
    controls::ZRVDataGrid* grid = t.Grid();
    for (int row = 1; row < grid->RowTotal(); ++row)
        grid->SetCellValue(row, browser::kColSlct, "N");
    for (int row : {first, second})
        grid->SetCellValue(row, browser::kColSlct, "Y");
    grid->SetCurrentCell(first, 1);
    const int historyBefore = int(t.History().size());
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        ChooseQueue(dialog, 2);
        ASSERT_EQ(dialog.ZRVDLFormat()->Text(), QLatin1String(output::kRawEntry));
        dialog.mnuPrint()->trigger();
    });
    EXPECT_TRUE(queue->cups.WaitForJobs(PrintQueue::Name(), 2, kChainMs))
        << t.History().toStdString() << "\ntold: " << t.AllTold().join('\n').toStdString() << "\nasked: "
        << t.Asked().join(' ').toStdString() << "\n" << t.Debug().toStdString();
    EXPECT_TRUE(PumpUntil([&] { return t.Idle() && !output::RunActive(); }, kChainMs));
    EXPECT_FALSE(t.History().left(int(t.History().size()) - historyBefore).contains("New files found"))
        << t.History().toStdString();
}

// The host drops the fetch of one profile; the user chooses another, then the first again:
// the dialog shows the values of the profile chosen last, its own.
void ProfileFetchUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        dialog.ZRVOptionGroup3()->SetValue(2);
        ASSERT_TRUE(ChooseProfile(dialog, QStringLiteral("DISTRICT DEFAULT")));
        ASSERT_TRUE(PumpUntil([&] { return dialog.ZRVDropList1(4)->Text() == QLatin1String(".12"); }, kChainMs));
        t.Drop("13", "02");
        ASSERT_TRUE(ChooseProfile(dialog, QStringLiteral("CHECKS")));
        ASSERT_TRUE(t.Reached("13/02/00"));
        ASSERT_TRUE(ChooseProfile(dialog, QStringLiteral("DISTRICT DEFAULT")));
        ASSERT_TRUE(t.Reached("13/02/00", 2));
        ASSERT_TRUE(ChooseProfile(dialog, QStringLiteral("CHECKS")));
        EXPECT_TRUE(PumpUntil(
            [&] {
                return dialog.ZRVDropList1(2)->Text() == QLatin1String("10") &&
                       dialog.ZRVDropList1(4)->Text() == QLatin1String(".25") &&
                       dialog.ZRVDropList1(5)->Text() == QLatin1String(".25");
            },
            kChainMs))
            << dialog.ZRVDropList1(2)->Text().toStdString() << " " << dialog.ZRVDropList1(4)->Text().toStdString() << " "
            << dialog.ZRVDropList1(5)->Text().toStdString();
    });
}

// A profile of the user's own, made and saved in the dialog; then a save and a delete of it
// the host leaves unanswered: each is told once its wait has run out, the saved profile
// counts as changed again, the deleted one is listed again.
void ProfileSaveAndDeleteUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    t.Silent();
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        SaveNewProfile(t, dialog);
        if (::testing::Test::HasFatalFailure())
            return;

        dialog.ZRVDropList1(2)->SetListIndex(dialog.ZRVDropList1(2)->ListCount());
        ASSERT_TRUE(printing::Print().booDirty);
        t.Drop("13", "03", "03");
        t.StepAfter("13/03/03", 2);
        dialog.SaveProfile();
        EXPECT_FALSE(printing::Print().booDirty);
        EXPECT_TRUE(PumpUntil([&] { return t.Told("The printer profile could not be saved on the host: the host sent nothing for"); }, kChainMs))
            << t.AllTold().join('\n').toStdString();
        EXPECT_TRUE(printing::Print().booDirty) << "counted changed again";
        t.StopStepping();

        printing::Print().booDirty = false;
        const QString entry = dialog.qdpOutputName()->Text();
        t.Drop("13", "04");
        t.StepAfter("13/04/01");
        ASSERT_TRUE(dialog.DeleteProfile());
        EXPECT_FALSE(dialog.qdpOutputName()->ListAsArray().contains(entry));
        EXPECT_TRUE(PumpUntil([&] { return dialog.qdpOutputName()->ListAsArray().contains(entry); }, kChainMs))
            << "listed again";
        EXPECT_TRUE(t.Told("The printer profile could not be deleted on the host: the host sent nothing for"));
        t.StopStepping();
        printing::Print().booDirty = false;
        printing::Print().booDirtyProfileAdded = false;
    });
}

// A PDF download the host leaves unanswered: the window's wait ends and it says so.
void PdfUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    QTemporaryDir pdfs;
    ASSERT_TRUE(pdfs.isValid());
    t.Silent();
    t.Drop("15");
    t.StepAfter("15/00/00");
    t.RunRoad(t.Main(), apptest::Road::Pdf, pdfs.filePath(QStringLiteral("drill.pdf")));
    EXPECT_TRUE(PumpUntil([&] { return t.Told("the host did not answer in time") && t.Idle(); }, kChainMs))
        << t.AllTold().join('\n').toStdString();
    t.StopStepping();
    EXPECT_FALSE(QFile::exists(pdfs.filePath(QStringLiteral("drill.pdf"))));
}

// A retrieval the host leaves unanswered, and the stop the program sends it: the viewer is
// told once the wait has run out; the next file retrieved into the same slot arrives whole.
void RetrievalUnanswered(UnansweredDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    t.Silent();
    t.Drop("05", "01", "01");
    t.Drop("05", "02", "06");
    t.StepAfter("05/01/01");
    t.RunRoad(t.Main(), apptest::Road::Retrieve, {});
    EXPECT_TRUE(PumpUntil([&] { return t.Told("could not be retrieved: the host sent nothing for") && t.Idle(); }, kChainMs))
        << t.AllTold().join('\n').toStdString();
    ASSERT_TRUE(t.Reached("05/02/06")) << t.Asked().join(' ').toStdString();
    t.StopStepping();
    t.UnloadOutputWindows();
    t.RunRoad(t.Main(), apptest::Road::Retrieve, {});
    viewer::frmView* view = apptest::ArrivedInSlotOne(kChainMs);
    ASSERT_NE(view, nullptr) << "the next file never arrived";
    t.UnloadOutputWindows();
}
TEST_P(UnansweredDrill, NothingActsForAnotherAndEveryWaitEndsTold)
{
    GetParam().road(*this);
    if (Begun() && !HasFatalFailure())
        ExpectUsable(GetParam().name);
}

const Silence kSilences[] = {
    {"route A unanswered, then B, with delete after route", RouteAThenB},
    {"route A and the check after it unanswered, then B", RouteAAndItsCheckThenB},
    {"make ready unanswered, then delete", MakeReadyThenDelete},
    {"delete unanswered", DeleteUnanswered},
    {"mark printed unanswered", MarkPrintedUnanswered},
    {"title unanswered", TitleUnanswered},
    {"owner change unanswered", OwnerUnanswered},
    {"console command unanswered", ConsoleUnanswered},
    {"the timer's check unanswered, then the user's", TimersCheckThenTheUsers},
    {"the user's check unanswered", UsersCheckUnanswered},
    {"users unanswered in a reload", UsersUnanswered},
    {"job listings unanswered in a reload", JobsUnanswered},
    {"report list unanswered in a reload", ReportsUnanswered},
    {"job listings unanswered on the job tab", JobTabUnanswered},
    {"format file unanswered", FormatFileUnanswered},
    {"profile fetch unanswered, then another", ProfileFetchUnanswered},
    {"profile save and delete unanswered", ProfileSaveAndDeleteUnanswered},
    {"PDF unanswered", PdfUnanswered},
    {"a print run after a PDF run's fetch and stop went unanswered", PrintRunAfterADroppedStop},
    {"retrieval and its stop unanswered", RetrievalUnanswered},
};

INSTANTIATE_TEST_SUITE_P(EachRequest, UnansweredDrill, ::testing::ValuesIn(kSilences),
                         [](const ::testing::TestParamInfo<Silence>& info) { return apptest::CaseName(info.param.name); });

// ---- The start's requests, left unanswered: the program as a process, with a connection wait
// time of ten seconds. Before the main window is shown, the start's road for a host that does
// not answer: its box, then its end at once, without the shutdown. The report-file list, the
// last of them, fails as every list does: the main window shows, saying the files could not be
// retrieved.

struct StartSilence {
    const char* name;
    QByteArray cmd, option;
    bool ends;
};

class UnansweredStart : public ::testing::TestWithParam<StartSilence> {
protected:
    void SetUp() override
    {
        if (!testsupport::HostdProcess::Available() || !QFile::exists(apptest::SkarnelProcess::Program()))
            GTEST_SKIP() << "hostd or skarnel is not built";
    }
};

TEST_P(UnansweredStart, TheStartEndsToldOrShowsItsWindowTold)
{
    const StartSilence& c = GetParam();
    testsupport::HostdProcess::Options options;
    options.reports = 600;
    options.faults = R"([{"cmd": ")" + c.cmd + R"(", "option": ")" + c.option + R"(", "act": "no_reply", "occurrence": 1}])";
    apptest::DemoDistrict district(options);
    ASSERT_TRUE(district.Started()) << district.Error().toStdString();
    ASSERT_TRUE(district.Suited()
                    .Admin({{"cmd", "set"}, {"session", "DEMO-SESSION-1"}, {"name", "lngConnectionWaitTime"}, {"value", "10"}})
                    .value_or(QJsonObject())
                    .value("ok")
                    .toBool());
    apptest::SkarnelProcess program(district);
    ASSERT_TRUE(program.Started());
    const QString code = QString::fromLatin1(c.cmd + "/" + c.option + "/00");
    if (c.ends) {
        ASSERT_TRUE(program.WaitForExit(apptest::kStartMs)) << program.Output().toStdString();
        EXPECT_EQ(program.ExitCode(), 0);
        EXPECT_EQ(program.Boxes(), QStringList{QStringLiteral("0|Skarnel|") + QString::fromLatin1(modMain::kTimedOutText)});
        EXPECT_FALSE(program.Marks().contains("shown"));
        EXPECT_EQ(district.ShutdownRequests(), 0) << "the start ends at once, without the shutdown";
    } else {
        ASSERT_TRUE(program.WaitForMark(QStringLiteral("shown"), apptest::kStartMs)) << program.Output().toStdString();
        EXPECT_TRUE(program.Boxes().isEmpty()) << program.Boxes().join('\n').toStdString();
        ASSERT_TRUE(district.Push("TERMINATE"));
        ASSERT_TRUE(program.WaitForExit(apptest::kExitMs)) << program.Output().toStdString();
        EXPECT_EQ(program.ExitCode(), 0);
        EXPECT_EQ(district.ShutdownRequests(), 1);
    }
    EXPECT_TRUE(district.Codes().contains(code)) << district.Codes().join(' ').toStdString();
}

const StartSilence kStartSilences[] = {
    {"identification", "01", "01", true}, {"opening", "01", "02", true}, {"printers", "11", "00", true},
    {"format files", "12", "00", true},   {"profile list", "13", "01", true}, {"users", "03", "00", true},
    {"job listings", "06", "00", true},   {"report list", "04", "00", false},
};

INSTANTIATE_TEST_SUITE_P(EachStartRequest, UnansweredStart, ::testing::ValuesIn(kStartSilences),
                         [](const ::testing::TestParamInfo<StartSilence>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

}  // namespace

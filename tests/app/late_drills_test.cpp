// The host answers a request after its wait has ended. Against the real stand-ins, the program
// started as the demo starts it and driven by control name: the wait still ends on time and is
// told, and what was shown as done is taken back; when the answer then comes it is that
// request's own: an acceptance shows the change as done again, what was to follow it follows,
// and the user is told once. Nothing acts for another request, and the windows come back.

#include "SilenceDrills.h"

#include "app/AppState.h"
#include "app/MainWindowGlobals.h"
#include "hostfiles/HostFiles.h"

#include <QGroupBox>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace {

using apptest::ChangeOwner;
using apptest::ChooseCommand;
using apptest::InPrintDialog;
using apptest::kChainMs;
using apptest::MakeReady;
using apptest::NotReadyRow;
using apptest::PumpUntil;
using apptest::Retitle;
using apptest::SaveNewProfile;

class LateDrill;

// One request the host answers late, and the road of the user around it.
struct Late {
    const char* name;
    std::function<void(LateDrill&)> road;
};

class LateDrill : public apptest::LateAnswerDrill, public ::testing::WithParamInterface<Late> {};

using apptest::PFileName;
using apptest::PrintedLines;

// ---- File commands

// A route answered late: the wait ends told, with nothing deleted or marked; the late answer
// is the route's own: the file is deleted (or marked printed) after it, told once.
void RouteLate(LateDrill& t, bool deleteAfter)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.UnprintedRow();
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    t.Hold("08");
    t.EndTheWait("08/01/01", "Route not answered by the host: " + PFileName(number));
    t.Choose(row);
    t.Route(deleteAfter);
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    EXPECT_TRUE(t.Told("Not deleted or marked printed: " + PFileName(number))) << t.History().toStdString();
    t.ExpectUsable("the route's wait");
    ASSERT_GT(t.RowOf(number), 0);
    EXPECT_NE(t.Grid()->CellText(t.RowOf(number), browser::kColPrinted), QStringLiteral("Y"));
    EXPECT_TRUE(t.HostRecord(number));
    EXPECT_FALSE(t.Asked().contains("05/03/01") || t.Asked().contains("05/05/01")) << t.Asked().join(' ').toStdString();

    const QString late = "Route done, the host answered late: " + PFileName(number);
    if (deleteAfter) {
        EXPECT_TRUE(t.Release([&] {
            return t.Told(late) && t.Asked().contains("05/03/01") && t.Idle() && !t.HostRecord(number) && t.RowOf(number) == 0;
        }))
            << t.History().toStdString() << "\n" << t.Debug().toStdString();
    } else {
        EXPECT_TRUE(t.Release([&] {
            return t.Told(late) && t.HostField(number, hostd::report::Printed) == "Y" && t.RowOf(number) > 0 &&
                   t.Grid()->CellText(t.RowOf(number), browser::kColPrinted) == QLatin1String("Y") && t.Idle();
        })) << t.History().toStdString() << "\n" << t.Debug().toStdString();
        EXPECT_TRUE(t.HostRecord(number)) << "marked, not deleted";
    }
    EXPECT_EQ(t.TimesTold(late), 1) << t.History().toStdString();
    EXPECT_EQ(t.Routed().filter(QString::fromLatin1(number)).size(), 1) << t.Routed().join('\n').toStdString();
    // What followed the route went for its file alone.
    const QString after = deleteAfter ? QStringLiteral("05/03/01") : QStringLiteral("05/05/01");
    EXPECT_EQ(t.Messages(after).size(), 1) << t.Asked().join(' ').toStdString();
    for (const QByteArray& m : t.Messages(after))
        EXPECT_TRUE(m.contains(number)) << m.constData();
    EXPECT_FALSE(t.Asked().contains(deleteAfter ? "05/05/01" : "05/03/01")) << t.Asked().join(' ').toStdString();
}
void RouteLateThenDelete(LateDrill& t) { RouteLate(t, true); }
void RouteLateThenMark(LateDrill& t) { RouteLate(t, false); }

// A make ready answered late: the ready cell goes back to "N" when the wait ends, and shows
// "Y" again with the late answer. The host made the file ready at once.
void MakeReadyLate(LateDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = NotReadyRow(t);
    ASSERT_GT(row, 0) << "no file that is not ready";
    const QByteArray number = t.NumberOf(row);
    t.Hold("05", "04");
    MakeReady(t, row);
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), browser::kColReady), QStringLiteral("Y"));
    t.EndTheWait("05/04/01", "Make ready not answered by the host: " + PFileName(number));
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), browser::kColReady), QStringLiteral("N")) << "taken back";
    t.ExpectUsable("the make ready's wait");
    const QString late = "Make ready done, the host answered late: " + PFileName(number);
    EXPECT_TRUE(t.Release([&] {
        return t.Told(late) && t.Grid()->CellText(t.RowOf(number), browser::kColReady) == QLatin1String("Y") && t.Idle();
    })) << t.History().toStdString();
    EXPECT_EQ(t.HostField(number, hostd::report::Ready), "F");
    EXPECT_EQ(t.TimesTold(late), 1) << t.History().toStdString();
}

// A route without delete after it, answered in time; the mark printed that follows is
// answered late: the printed cell is taken back when its wait ends, and shows "Y" again with
// the late answer, as the host has it.
void MarkPrintedLate(LateDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int row = t.UnprintedRow();
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    const QString before = t.Grid()->CellText(row, browser::kColPrinted);
    t.Hold("05", "05");
    t.EndTheWait("05/05/01", "Mark printed not answered by the host: " + PFileName(number));
    t.Choose(row);
    t.Route(false);
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), browser::kColPrinted), before) << "the mark taken back";
    t.ExpectUsable("the mark's wait");
    const QString late = "Mark printed done, the host answered late: " + PFileName(number);
    EXPECT_TRUE(t.Release([&] {
        return t.Told(late) && t.Grid()->CellText(t.RowOf(number), browser::kColPrinted) == QLatin1String("Y") && t.Idle();
    })) << t.History().toStdString();
    EXPECT_EQ(t.HostField(number, hostd::report::Printed), "Y");
    EXPECT_EQ(t.TimesTold(late), 1) << t.History().toStdString();
    EXPECT_EQ(t.Routed().filter(QString::fromLatin1(number)).size(), 1);
    EXPECT_EQ(t.Messages("05/05/01").size(), 1) << t.Asked().join(' ').toStdString();
}

// A new title answered late: the old title is back when the wait ends, the new one with the
// late answer, as the host has it.
void TitleLate(LateDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    constexpr int kTitle = 11;
    const int row = t.FreshRow(t.Grid());
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    const QString before = t.Grid()->CellText(row, kTitle);
    const QString title = QStringLiteral("ON THE HOST LATE");
    const QString file = QString::fromLatin1(number.rightJustified(6, '0'));
    t.Hold("05", "06");
    Retitle(t, row, title);
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), kTitle), title);
    t.EndTheWait("05/06/01", "Report Title Update not answered by the host: " + file);
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString();
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(number), kTitle), before) << "the old title back";
    t.ExpectUsable("the title's wait");
    const QString late = "Report Title Update done, the host answered late: " + file;
    EXPECT_TRUE(t.Release([&] { return t.Told(late) && t.Grid()->CellText(t.RowOf(number), kTitle) == title && t.Idle(); }))
        << t.History().toStdString();
    EXPECT_EQ(t.HostField(number, hostd::report::ReportTitle).trimmed(), title.toLatin1());
    EXPECT_EQ(t.TimesTold(late), 1) << t.History().toStdString();
}

// An owner change answered late: its wait ends told; the late completion is told once, the
// host has the new owner, and the grid shows what the host has.
void OwnerLate(LateDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    constexpr int kUser = 14;
    const int row = t.FreshRow(t.Grid());
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    t.Hold("05", "07");
    // The reload after the change waits for the host inside the dialog's command: the held
    // answers go from in there.
    t.EndTheWait("05/07/01", "Change Owner - the host did not answer..");
    t.ReleaseOnceEnded();
    const QByteArray chosen = ChangeOwner(t, row, t.HostField(number, hostd::report::User));
    ASSERT_FALSE(chosen.isEmpty()) << "no other host user to choose";
    ASSERT_TRUE(t.WaitEnded()) << t.AllTold().join('\n').toStdString();
    const QString late = QStringLiteral("Change Owner Complete - the host answered late..");
    EXPECT_TRUE(PumpUntil([&] { return t.Told(late) && t.Idle() && t.Main()->isEnabled(); }, kChainMs))
        << t.AllTold().join('\n').toStdString() << "\n" << t.Debug().toStdString();
    EXPECT_EQ(t.HostField(number, hostd::report::User).trimmed(), chosen);
    EXPECT_EQ(t.TimesTold(late), 1) << t.History().toStdString();
    // The grid agrees with the host: the file under its new owner, or not listed.
    if (const int now = t.RowOf(number); now > 0) {
        EXPECT_EQ(t.Grid()->CellText(now, kUser).trimmed().toLatin1(), chosen);
    }
}

// A server command answered late: its wait ends told; its output then shows, the command
// complete, told once.
void ConsoleLate(LateDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    app::frmMain* frm = t.Main();
    ASSERT_TRUE(ChooseCommand(frm)) << "no command that needs no password";
    t.Hold("10");
    t.EndTheWait("10/01/01", "The command was not answered: the host sent nothing for");
    frm->cmdSpecial_Click();
    ASSERT_TRUE(t.WaitEnded()) << t.AllTold().join('\n').toStdString();
    EXPECT_TRUE(frm->rtbResults()->toPlainText().trimmed().isEmpty()) << frm->rtbResults()->toPlainText().toStdString();
    // The host's output of the command it was sent.
    const QList<QByteArray> sent = t.Messages("10/01/01");
    ASSERT_EQ(sent.size(), 1);
    QList<QByteArray> output;
    QFile commands(t.HostData() + QStringLiteral("/commands.txt"));
    ASSERT_TRUE(commands.open(QIODevice::ReadOnly));
    const QList<QByteArray> texts = commands.readAll().split('\n');
    for (int k = 0; k < texts.size() && output.isEmpty(); ++k)
        if (!texts[k].trimmed().isEmpty() && texts[k].trimmed().toLower() == sent[0].trimmed().toLower()) {
            QFile file(t.HostData() + QStringLiteral("/commands/%1.txt").arg(k + 1));
            if (file.open(QIODevice::ReadOnly))
                output = file.readAll().trimmed().split('\n');
        }
    ASSERT_FALSE(output.isEmpty()) << "no output for " << sent[0].constData();

    const QString late = QStringLiteral("The command's output came after all: the host answered late.");
    EXPECT_TRUE(t.Release([&] { return t.Told(late) && !frm->rtbResults()->toPlainText().trimmed().isEmpty(); }))
        << t.AllTold().join('\n').toStdString();
    QStringList shown = frm->rtbResults()->toPlainText().split(QLatin1Char('\n'));
    while (!shown.isEmpty() && shown.last().trimmed().isEmpty())
        shown.removeLast();
    ASSERT_EQ(shown.size(), output.size()) << frm->rtbResults()->toPlainText().toStdString();
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].trimmed(), QString::fromLatin1(output[i].trimmed())) << "line " << i;
    EXPECT_TRUE(frm->cmdSpecial()->Enabled());
    // The message panel says the command is over, not that it was not answered.
    const QString panel = frm->sbrMain(0)->Panel(1).Text();
    EXPECT_TRUE(panel == QLatin1String("Command complete.") || panel == late) << panel.toStdString();
    EXPECT_EQ(t.TimesTold(late), 1) << t.History().toStdString();
}

// ---- Printer profiles

// The host's records of the profile `name`: setting and value, in its order.
QList<QPair<QByteArray, QByteArray>> HostProfile(LateDrill& t, const QByteArray& name)
{
    hostd::DataFolder data(t.HostData());
    QString error;
    QList<QPair<QByteArray, QByteArray>> settings;
    if (!data.Load(&error))
        return settings;
    for (const QByteArray& r : data.profiles)
        if (hostd::Get(r, hostd::profile::Name).trimmed() == name)
            settings.append({hostd::Get(r, hostd::profile::Setting).trimmed(), hostd::Get(r, hostd::profile::Value).trimmed()});
    return settings;
}

// A save answered late: counted changed again when its wait ends, saved with the late answer,
// told once. The host saved it at once.
void ProfileSaveLate(LateDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const QString late = QStringLiteral("The printer profile was saved on the host after all: the host answered late.");
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        SaveNewProfile(t, dialog);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_FALSE(HostProfile(t, "DRILL").isEmpty());
        controls::ZRVDropList* size = dialog.ZRVDropList1(2);
        size->SetListIndex(size->ListCount());
        const QByteArray chosen = size->Text().trimmed().toLatin1();
        ASSERT_TRUE(printing::Print().booDirty);
        t.Hold("13", "03", "03");
        dialog.SaveProfile();
        EXPECT_FALSE(printing::Print().booDirty);
        t.EndTheWait("13/03/03", "The printer profile could not be saved on the host: the host sent nothing for", 2);
        ASSERT_TRUE(t.WaitEnded()) << t.AllTold().join('\n').toStdString();
        EXPECT_TRUE(printing::Print().booDirty) << "counted changed again";
        EXPECT_TRUE(HostProfile(t, "DRILL").contains({"FontSize", chosen})) << "the host saved it at once";
        EXPECT_TRUE(t.Release([&] { return t.Told(late) && !printing::Print().booDirty && t.Idle(); }))
            << t.AllTold().join('\n').toStdString();
        EXPECT_EQ(dialog.qdpOutputName()->Text().trimmed(), QStringLiteral("P:DRILL"));
        printing::Print().booDirty = false;
        printing::Print().booDirtyProfileAdded = false;
    });
    EXPECT_EQ(t.TimesTold(late), 1) << t.History().toStdString();
}

// A delete answered late: listed again when its wait ends, gone with the late answer, told
// once. The host deleted it at once.
void ProfileDeleteLate(LateDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const QString late = QStringLiteral("The printer profile was deleted on the host after all: the host answered late.");
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        SaveNewProfile(t, dialog);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_FALSE(HostProfile(t, "DRILL").isEmpty());
        printing::Print().booDirty = false;
        const QString entry = dialog.qdpOutputName()->Text();
        t.Hold("13", "04");
        ASSERT_TRUE(dialog.DeleteProfile());
        EXPECT_FALSE(dialog.qdpOutputName()->ListAsArray().contains(entry));
        t.EndTheWait("13/04/01", "The printer profile could not be deleted on the host: the host sent nothing for");
        ASSERT_TRUE(t.WaitEnded()) << t.AllTold().join('\n').toStdString();
        EXPECT_TRUE(dialog.qdpOutputName()->ListAsArray().contains(entry)) << "listed again";
        EXPECT_TRUE(HostProfile(t, "DRILL").isEmpty()) << "the host deleted it at once";
        EXPECT_TRUE(t.Release([&] { return t.Told(late) && !dialog.qdpOutputName()->ListAsArray().contains(entry) && t.Idle(); }))
            << t.AllTold().join('\n').toStdString() << "\n" << dialog.qdpOutputName()->ListAsArray().join('|').toStdString();
        printing::Print().booDirty = false;
        printing::Print().booDirtyProfileAdded = false;
    });
    EXPECT_EQ(t.TimesTold(late), 1) << t.History().toStdString();
}

// ---- The print dialog

using apptest::ChooseProfile;
using apptest::ChooseQueue;
using apptest::PrintQueue;

// What Print hands to the output run now, caught where the dialog hands it over (no run
// starts); none when it printed nothing.
std::optional<printing::PrintSettings> PrintCaught(printing::frmPrint& dialog)
{
    std::optional<printing::PrintSettings> caught;
    printing::PrintHooksT& hooks = printing::PrintHooks();
    const std::function<void(bool)> run = hooks.ProcessPrintFiles;
    hooks.ProcessPrintFiles = [&caught](bool) { caught = printing::Print().Settings; };
    dialog.mnuPrint()->trigger();
    hooks.ProcessPrintFiles = run;
    return caught;
}

// The settings a print took are the profile's as the host holds them (its printer aside:
// the demo's queue is not installed here, and the dialog keeps one that is).
void ExpectProfilePrinted(const printing::PrintSettings& printed, const QList<QPair<QByteArray, QByteArray>>& profile)
{
    using printing::PrintSettings;
    const std::pair<const char*, QString PrintSettings::*> fields[] = {
        {"FontName", &PrintSettings::FontName},       {"FontSize", &PrintSettings::FontSize},
        {"Orientation", &PrintSettings::Orientation}, {"MarginTop", &PrintSettings::MarginTop},
        {"MarginLeft", &PrintSettings::MarginLeft},   {"Copies", &PrintSettings::Copies},
        {"VLM", &PrintSettings::VLM},                 {"FormatFile", &PrintSettings::FormatText},
    };
    ASSERT_FALSE(profile.isEmpty());
    for (const auto& [setting, value] : profile)
        for (const auto& [name, field] : fields) {
            if (setting == name) {
                EXPECT_EQ((printed.*field).trimmed(), QString::fromLatin1(value)) << name;
            }
        }
}

// The fetch of profile Y's values is answered late (held) or never (dropped); with
// `anotherFirst`, the fetch of profile X went just before it and is answered late too. While
// Y's values have not come, its settings are off and Print prints nothing; Y's own values,
// come late or asked for again, fill the dialog and are what Print hands on.
void ProfileFetch(LateDrill& t, bool anotherFirst, bool dropped)
{
    std::optional<PrintQueue> queue;
    if (!t.BeginWithQueue(queue))
        return;
    const QString x = QStringLiteral("DISTRICT DEFAULT"), y = QStringLiteral("CHECKS");
    const QList<QPair<QByteArray, QByteArray>> own = HostProfile(t, y.toLatin1());
    ASSERT_FALSE(own.isEmpty());
    const QString missing = "The settings of profile " + y + " did not come from the host: choose it again to ask for them.";
    const QString cameLate = "The settings of profile " + y + " came from the host late.";
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        dialog.ZRVOptionGroup3()->SetValue(2);
        // The profile shown before: one whose values came.
        ASSERT_TRUE(ChooseProfile(dialog, anotherFirst ? y : x));
        ASSERT_TRUE(PumpUntil([&] { return t.Idle() && !dialog.ProfileValuesAwaited(); }, kChainMs));
        const int fetched = int(t.Asked().count(QStringLiteral("13/02/00")));
        if (dropped)
            t.Drop("13", "02");
        else
            t.Hold("13", "02", {}, 0);
        const int asked = fetched + (anotherFirst ? 2 : 1);
        t.EndTheWait("13/02/00", asked, [&] { return dialog.lblPrintPage()->text() == missing; });
        if (anotherFirst) {
            ASSERT_TRUE(ChooseProfile(dialog, x));
            ASSERT_TRUE(t.Reached("13/02/00", fetched + 1));
        }
        ASSERT_TRUE(ChooseProfile(dialog, y));
        EXPECT_FALSE(dialog.Frame3()->isEnabled()) << "settings shown under Y's name before its values came";
        EXPECT_EQ(dialog.lblPrintPage()->text(), "Getting the settings of profile " + y + " from the host...");
        ASSERT_TRUE(t.WaitEnded()) << dialog.lblPrintPage()->text().toStdString();
        EXPECT_FALSE(dialog.Frame3()->isEnabled());
        EXPECT_TRUE(t.Told("The printer profile's settings did not come")) << t.History().toStdString();
        const int before = int(t.Asked().size());
        EXPECT_FALSE(PrintCaught(dialog)) << "printed without Y's values";
        EXPECT_TRUE(t.Told("The settings of profile " + y + " did not come from the host: nothing was printed.\r\n"
                           "Choose the profile again to ask for them."))
            << t.AllTold().join('\n').toStdString();
        EXPECT_EQ(t.Asked().size(), before) << "Print asked the host: " << t.Asked().mid(before).join(' ').toStdString();

        if (dropped) {
            // Asked for again, they come.
            t.ClearFaults();
            ASSERT_TRUE(ChooseProfile(dialog, x));
            ASSERT_TRUE(ChooseProfile(dialog, y));
            EXPECT_TRUE(PumpUntil([&] { return dialog.Frame3()->isEnabled() && !dialog.ProfileValuesAwaited() && t.Idle(); },
                                  kChainMs));
        } else {
            EXPECT_TRUE(t.Release([&] { return dialog.lblPrintPage()->text() == cameLate && dialog.Frame3()->isEnabled() && t.Idle(); }))
                << dialog.lblPrintPage()->text().toStdString();
            EXPECT_EQ(t.TimesTold(QStringLiteral("came from the host late")), 1) << t.History().toStdString();
            EXPECT_EQ(t.TimesTold(cameLate), 1);
        }
        const std::optional<printing::PrintSettings> printed = PrintCaught(dialog);
        ASSERT_TRUE(printed) << t.AllTold().join('\n').toStdString();
        ExpectProfilePrinted(*printed, own);
    });
}
void ProfileFetchLateThenAnother(LateDrill& t) { ProfileFetch(t, true, false); }
void ProfileFetchLate(LateDrill& t) { ProfileFetch(t, false, false); }
void ProfileFetchDropped(LateDrill& t) { ProfileFetch(t, false, true); }

// Whether a check for new files has been counted unanswered (a timer's check is not told).
bool CheckGivenUp()
{
    const auto& book = hostlink::gSocketPVRT->Ledger().Book();
    return std::any_of(book.begin(), book.end(), [](const hostlink::Ask& a) { return a.kind == "07" && a.givenUp; });
}
// The timer's check for new files, asked once a new report is on the host, is answered under
// the print dialog (before its wait ends, or `late`): nothing reloads the lists under it,
// the file chosen stays chosen and is the one printed; once the dialog has closed the lists
// reload by themselves, and the new report shows.
void TimersCheckUnderThePrintDialog(LateDrill& t, bool late)
{
    std::optional<PrintQueue> queue;
    if (!t.BeginWithQueue(queue))
        return;
    const int row = t.FreshRow(t.Grid(), false, true);
    ASSERT_GT(row, 0);
    const QByteArray number = t.NumberOf(row);
    t.Choose(row);
    t.Grid()->SetCellValue(row, browser::kColSlct, "Y");
    // The host makes its answer as the check comes: the new report is there first, so the
    // answer tells of it. The user's own, so that the lists show it once loaded again.
    const QByteArray added = t.AddReport(t.HostField(number, hostd::report::User).trimmed());
    ASSERT_FALSE(added.isEmpty());
    t.Hold("07");
    t.TimersCheck();
    ASSERT_TRUE(t.Reached("07/01/01"));
    qsizetype opened = 0;
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        opened = t.Asked().size();
        if (late) {
            // The timer's check is not told when its wait ends: the link counts it unanswered.
            t.EndTheWait("07/01/01", 1, CheckGivenUp);
            ASSERT_TRUE(t.WaitEnded());
        }
        ASSERT_TRUE(t.Release([&] { return hostlink::gSocketPVRT->Ledger().Empty() && t.Idle(); })) << t.Debug().toStdString();
        EXPECT_EQ(t.RowOf(added), 0) << "the lists reloaded under the print dialog";
        EXPECT_EQ(t.RowOf(number), row);
        EXPECT_EQ(t.Grid()->CellValue(row, browser::kColSlct), "Y");
        ChooseQueue(dialog, 2);
        dialog.mnuPrint()->trigger();
    });
    ASSERT_TRUE(queue->cups.WaitForJobs(PrintQueue::Name(), 1, kChainMs)) << t.AllTold().join('\n').toStdString();
    // The lists it held back come as it closes, with no check asked: the new report shows.
    EXPECT_TRUE(PumpUntil([&] { return t.Asked().mid(opened).contains("04/00/00") && t.Idle() && t.RowOf(added) > 0; },
                          kChainMs))
        << t.Asked().mid(opened).join(' ').toStdString() << "; the new report " << added.constData();
    ASSERT_TRUE(PumpUntil([&] { return t.Idle() && !output::RunActive() && !hostlink::HostLink().gbooPrintDialogOpen; }, kChainMs));
    // Not before: the print run marks its file printed and then closes the dialog.
    QStringList whileOpen = t.Asked().mid(opened);
    whileOpen = whileOpen.mid(0, whileOpen.indexOf(QStringLiteral("05/05/01")));
    for (const char* list : {"03/00/00", "04/00/00", "06/00/00"})
        EXPECT_FALSE(whileOpen.contains(QLatin1String(list))) << whileOpen.join(' ').toStdString();
    // The one job printed the chosen file: the lines the host made of it, in order.
    const QStringList jobs = queue->cups.Jobs(PrintQueue::Name());
    ASSERT_EQ(jobs.size(), 1);
    QFile job(jobs.front());
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    const std::optional<QByteArray> text = t.HostText(hostfiles::Get_File_Name(PFileName(number)) + QStringLiteral(".txt"));
    ASSERT_TRUE(text);
    const QList<QByteArray> made = PrintedLines(*text);
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(PrintedLines(job.readAll()), made);
}
void TimersCheckInTimeUnderThePrintDialog(LateDrill& t) { TimersCheckUnderThePrintDialog(t, false); }
void TimersCheckLateUnderThePrintDialog(LateDrill& t) { TimersCheckUnderThePrintDialog(t, true); }

// ---- Answers that tell requests apart

// A's new title: the host holds its answer. B's goes at once, after the check the program
// sends to tell the two answers apart, and the host drops both that check and B. A's answer
// comes; the user's Check For New Files ends with the host's next answer, with no wait for
// the clock, and the reload shows the host's titles; A is told nothing wrong.
void DroppedCheckBeforeDroppedTitle(LateDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    constexpr int kTitle = 11;
    const int a = t.FreshRow(t.Grid()), b = t.FreshRow(t.Grid());
    ASSERT_GT(b, 0);
    const QByteArray numberA = t.NumberOf(a), numberB = t.NumberOf(b);
    const QByteArray titleB = t.HostField(numberB, hostd::report::ReportTitle).trimmed();
    t.Hold("05", "06");
    t.Drop("07");
    t.Drop("05", "06", {}, 2);
    Retitle(t, a, QStringLiteral("A ANSWERED LATE"));
    ASSERT_TRUE(t.Reached("05/06/01"));
    Retitle(t, t.RowOf(numberB), QStringLiteral("B NEVER ON THE HOST"));
    ASSERT_TRUE(t.Reached("05/06/01", 2));
    EXPECT_TRUE(apptest::InOrder(t.Asked(), {"05/06/01", "07/01/01", "05/06/01"})) << t.Asked().join(' ').toStdString();
    t.ClearFaults();
    // A's answer comes (it may still be B's).
    ASSERT_TRUE(PumpUntil([&] { return !t.Awaits(numberA); }, kChainMs)) << t.Debug().toStdString();

    const qsizetype before = t.Asked().size();
    t.Trigger(t.Main(), "mnuOptions(17)");
    EXPECT_TRUE(PumpUntil([&] { return t.Asked().mid(before).contains("04/00/00") && t.Idle(); }, kChainMs))
        << t.Asked().mid(before).join(' ').toStdString() << "\n" << t.Debug().toStdString();
    EXPECT_FALSE(t.Told("did not answer the check for new files")) << t.AllTold().join('\n').toStdString();
    t.ExpectUsable("the check");
    EXPECT_EQ(t.HostField(numberA, hostd::report::ReportTitle).trimmed(), "A ANSWERED LATE");
    EXPECT_EQ(t.HostField(numberB, hostd::report::ReportTitle).trimmed(), titleB);
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(numberA), kTitle).trimmed(), QStringLiteral("A ANSWERED LATE"));
    EXPECT_EQ(t.Grid()->CellText(t.RowOf(numberB), kTitle).trimmed().toLatin1(), titleB);
    const QString fileA = QString::fromLatin1(numberA.rightJustified(6, '0'));
    EXPECT_FALSE(t.Told("Report Title Update not answered by the host: " + fileA)) << t.History().toStdString();
    EXPECT_FALSE(t.Told("Report Title Update done, the host answered late")) << t.History().toStdString();
}

// Mark printed A and B after a route run of two without delete after route, a check
// between them; the host drops A's mark and that check, and marks B. The one answer is told
// as either's, neither file is told wrongly, and the reload shows the host's own state.
void MarksOfTwoOneAnswer(LateDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const int a = t.UnprintedRow(), b = t.UnprintedRow();
    ASSERT_GT(b, 0);
    const QByteArray numberA = t.NumberOf(a), numberB = t.NumberOf(b);
    t.Choose(a);
    t.Grid()->SetCellValue(a, browser::kColSlct, "Y");
    t.Grid()->SetCellValue(b, browser::kColSlct, "Y");
    // The route run asks a check before B's route (to tell the two routes' answers apart), and
    // one before B's mark: the second is the one between the marks.
    t.Drop("05", "05");
    t.Drop("07", {}, {}, 2);
    const QString either = "Mark printed: one answer came for " + PFileName(numberA);
    t.EndTheWait("05/05/01", 2, [&] { return t.Told(either); });
    t.Route(false);
    ASSERT_TRUE(t.WaitEnded()) << t.History().toStdString() << "\n" << t.Debug().toStdString();
    const QStringList marksAndChecks = t.Asked().filter(QRegularExpression(QStringLiteral("^(07/01/01|05/05/01)$")));
    EXPECT_EQ(marksAndChecks.mid(0, 4), QStringList({"07/01/01", "05/05/01", "07/01/01", "05/05/01"}))
        << t.Asked().join(' ').toStdString();
    const QList<QByteArray> marks = t.Messages("05/05/01");
    ASSERT_EQ(marks.size(), 2);
    EXPECT_TRUE(marks[0].contains(numberA) && marks[1].contains(numberB));
    EXPECT_TRUE(t.Told(either + " and " + PFileName(numberB)) &&
                t.Told("and could not be told apart; the lists are loaded again from the host."))
        << t.History().toStdString();
    EXPECT_TRUE(PumpUntil(
        [&] {
            return t.Idle() && t.RowOf(numberA) > 0 && t.RowOf(numberB) > 0 &&
                   t.Grid()->CellText(t.RowOf(numberA), browser::kColPrinted) != QLatin1String("Y") &&
                   t.Grid()->CellText(t.RowOf(numberB), browser::kColPrinted) == QLatin1String("Y");
        },
        kChainMs))
        << t.Asked().join(' ').toStdString();
    EXPECT_TRUE(t.Asked().contains("04/00/00")) << "the lists reloaded";
    EXPECT_NE(t.HostField(numberA, hostd::report::Printed), "Y");
    EXPECT_EQ(t.HostField(numberB, hostd::report::Printed), "Y");
    EXPECT_FALSE(t.Told("Mark printed not answered by the host: " + PFileName(numberB))) << t.History().toStdString();
    EXPECT_FALSE(t.Told("Mark printed done")) << t.History().toStdString();
}

// ---- A slow host on the real clock

// A route run of ten files with delete after route, with a connection wait time of four
// seconds and a host that answers every route a second after it came (the routes go one
// after another): none is told unanswered, all are routed once and deleted.
void SlowRoutesInTime(LateDrill& t)
{
    t.Begin(false, [&t] { t.SetWaitTime(4); });
    ASSERT_TRUE(t.Begun());
    const QList<QByteArray> numbers = t.ChooseFresh(10);
    ASSERT_EQ(numbers.size(), 10);
    t.Fault("delay", "08", {}, {}, 0, "1000");
    t.Route(true);
    const auto done = [&] {
        for (const QByteArray& number : numbers)
            if (t.HostRecord(number) || t.Routed().filter(QString::fromLatin1(number)).isEmpty())
                return false;
        return t.Idle();
    };
    EXPECT_TRUE(PumpUntil(done, kChainMs)) << t.History().toStdString() << "\n" << t.Debug().toStdString();
    for (const QByteArray& number : numbers) {
        EXPECT_EQ(t.Routed().filter(QString::fromLatin1(number)).size(), 1) << number.constData();
        EXPECT_EQ(t.RowOf(number), 0) << number.constData();
    }
    EXPECT_FALSE(t.Told("not answered")) << t.History().toStdString();
}

TEST_P(LateDrill, TheWaitEndsToldAndTheLateAnswerIsItsOwn)
{
    GetParam().road(*this);
    if (Begun() && !HasFatalFailure())
        ExpectUsable(GetParam().name);
}

const Late kLates[] = {
    {"route late, then delete after route", RouteLateThenDelete},
    {"route late, then mark printed", RouteLateThenMark},
    {"make ready late", MakeReadyLate},
    {"mark printed late", MarkPrintedLate},
    {"title late", TitleLate},
    {"owner change late", OwnerLate},
    {"console command late", ConsoleLate},
    {"profile save late", ProfileSaveLate},
    {"profile delete late", ProfileDeleteLate},
    {"profile fetch late after another late", ProfileFetchLateThenAnother},
    {"profile fetch late", ProfileFetchLate},
    {"profile fetch dropped", ProfileFetchDropped},
    {"timer check answered in time under the print dialog", TimersCheckInTimeUnderThePrintDialog},
    {"timer check answered late under the print dialog", TimersCheckLateUnderThePrintDialog},
    {"a dropped check before a dropped title", DroppedCheckBeforeDroppedTitle},
    {"route run on a slow host, each answered in time", SlowRoutesInTime},
    {"one answer for two marks printed", MarksOfTwoOneAnswer},
};

INSTANTIATE_TEST_SUITE_P(EachLateAnswer, LateDrill, ::testing::ValuesIn(kLates),
                         [](const ::testing::TestParamInfo<Late>& info) { return apptest::CaseName(info.param.name); });

}  // namespace

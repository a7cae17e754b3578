// The print dialog's printer profiles on a host that is slow, silent or failing. Against the
// real stand-ins, the program started as the demo starts it and driven by control name: the
// dialog saves and prints only the chosen profile's own values, lists a profile as the host
// holds it, and every wait in it ends, told, whatever the host answers.

#include "ProfileDrills.h"

#include <QGroupBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

using apptest::ChooseFontSize;
using apptest::ChooseProfile;
using apptest::ExpectProfilePrinted;
using apptest::HostProfile;
using apptest::InPrintDialog;
using apptest::kChainMs;
using apptest::kChangesQuestion;
using apptest::Listed;
using apptest::MakeProfile;
using apptest::PrintCaught;
using apptest::ProfileSettings;
using apptest::PumpUntil;
using apptest::Stored;
using apptest::ValuesIn;

class ProfileDrill;

// One road of the user's through the dialog, around what the host does.
struct Road {
    const char* name;
    std::function<void(ProfileDrill&)> road;
};

class ProfileDrill : public apptest::SilenceDrill, public ::testing::WithParamInterface<Road> {
public:
    // The program on the district, on the test's clock: it stands still but where a drill
    // moves it past the connection wait time.
    void Begin()
    {
        SilenceDrill::Begin();
        Silent();
    }
    // The same, with a private print queue the dialog prints on (skipped where none can run).
    bool BeginWithQueue(std::optional<apptest::PrintQueue>& queue)
    {
        if (!apptest::BeginWithQueue(*this, queue))
            return false;
        Silent();
        return true;
    }
    QStringList Boxes() const { return told_; }
    int TimesTold(const QString& text) const { return int(History().split(QLatin1Char('\n')).filter(text).size()); }
};

// The global profiles listed and the district's default chosen, its values in.
void OnTheDistrictDefault(ProfileDrill& t, printing::frmPrint& dialog)
{
    dialog.ZRVOptionGroup3()->SetValue(2);
    ASSERT_TRUE(ChooseProfile(dialog, QStringLiteral("DISTRICT DEFAULT")));
    ASSERT_TRUE(ValuesIn(t, dialog));
}

// The program with a private print queue (skipped where none can run), the print dialog on
// the district's default, and `act` in it with the host's own values of the global profile `y`.
void OnTheDefaultWithQueue(ProfileDrill& t, const QString& y,
                           const std::function<void(printing::frmPrint&, const ProfileSettings&)>& act)
{
    std::optional<apptest::PrintQueue> queue;
    if (!t.BeginWithQueue(queue))
        return;
    const auto own = HostProfile(t, y);
    ASSERT_FALSE(own.isEmpty());
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        OnTheDistrictDefault(t, dialog);
        if (::testing::Test::HasFatalFailure())
            return;
        act(dialog, own);
    });
}

// ---- The roads

// Profile Y chosen on a slow host: while its values are on their way, and once its wait has
// ended without them, nothing saves the screen (the profile shown before, X) under Y's name: not
// the key, the menu or the toolbar, which are off, nor the handler, which says why. The host is
// asked to save nothing and keeps Y's own values; once they come Save is offered again.
void SaveWhileTheValuesAreOnTheirWay(ProfileDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const QString y = QStringLiteral("DRILL");
    t.AnswerNo(kChangesQuestion);
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        MakeProfile(t, dialog, QStringLiteral("ALPHA"), QStringLiteral("10"));
        MakeProfile(t, dialog, y, QStringLiteral("16"));
        if (::testing::Test::HasFatalFailure())
            return;
        const auto own = HostProfile(t, y);
        ASSERT_TRUE(own.contains({"FontSize", "16"}));
        ASSERT_TRUE(ChooseProfile(dialog, QStringLiteral("ALPHA")));
        ASSERT_TRUE(ValuesIn(t, dialog));
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        const int fetched = int(t.Asked().count(QStringLiteral("13/02/00")));
        const int saved = int(t.Asked().count(QStringLiteral("13/03/01")));
        t.Hold("13", "02", {}, 0);
        ASSERT_TRUE(ChooseProfile(dialog, y));
        ASSERT_TRUE(t.Reached("13/02/00", fetched + 1));
        const QString missing = "The settings of profile " + y + " did not come from the host: choose it again to ask for them.";
        for (const QString& told : {QStringLiteral(" have not come from the host yet: nothing was saved."),
                                    QStringLiteral(" did not come from the host: nothing was saved.")}) {
            SCOPED_TRACE(told.toStdString());
            ASSERT_TRUE(dialog.ProfileValuesAwaited());
            EXPECT_FALSE(dialog.mnuSave()->isEnabled());
            EXPECT_FALSE(dialog.tbrPrintButton(1)->isEnabled());
            QTest::keyClick(&dialog, Qt::Key_F9);
            dialog.mnuSave()->trigger();
            dialog.tbrPrintButton(1)->trigger();
            dialog.SaveProfile();
            EXPECT_TRUE(t.Told("The settings of profile " + y + told)) << t.Boxes().join('\n').toStdString();
            // Y's fetch waits its time out.
            t.StepAfter(QStringLiteral("13/02/00"), fetched + 1, [&] { return dialog.lblPrintPage()->text() == missing; });
            ASSERT_TRUE(PumpUntil([&] { return dialog.lblPrintPage()->text() == missing; }, kChainMs))
                << dialog.lblPrintPage()->text().toStdString();
            t.StopStepping();
        }
        EXPECT_EQ(t.Asked().count(QStringLiteral("13/03/01")), saved) << "a save went";
        // Its own values come late: Save is offered again.
        t.ClearFaults();
        EXPECT_TRUE(ValuesIn(t, dialog)) << dialog.lblPrintPage()->text().toStdString();
        EXPECT_TRUE(dialog.mnuSave()->isEnabled());
        EXPECT_TRUE(dialog.tbrPrintButton(1)->isEnabled());
        EXPECT_EQ(dialog.ZRVDropList1(2)->Text(), QStringLiteral("16"));
        EXPECT_EQ(HostProfile(t, y), own) << "Y's own values kept";
    });
}

// A new profile DRILL with font size 16, its save's end left unanswered by the host: its wait
// ends, told, and the dialog counts DRILL new and unsaved again. The user chooses profile X:
// the question about DRILL's changes comes first; No drops DRILL alone. X stays chosen and
// listed, gets its own values, and Print prints them.
void AnotherChosenAfterANewProfilesSaveWentUnanswered(ProfileDrill& t)
{
    std::optional<apptest::PrintQueue> queue;
    if (!t.BeginWithQueue(queue))
        return;
    const QString x = QStringLiteral("ALPHA");
    t.AnswerNo(kChangesQuestion);
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        MakeProfile(t, dialog, x, QStringLiteral("10"));
        if (::testing::Test::HasFatalFailure())
            return;
        const auto own = HostProfile(t, x);
        ASSERT_TRUE(own.contains({"FontSize", "10"}));
        t.Drop("13", "03", "03");
        const QString unanswered = QStringLiteral("The printer profile could not be saved on the host: the host sent nothing for");
        t.StepAfter(QStringLiteral("13/03/03"), 2, [&] { return t.Told(unanswered); });
        MakeProfile(t, dialog, QStringLiteral("DRILL"), QStringLiteral("16"), false);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(PumpUntil([&] { return t.Told(unanswered); }, kChainMs)) << t.AllTold().join('\n').toStdString();
        t.StopStepping();
        ASSERT_TRUE(PumpUntil([] { return printing::Print().booDirty && printing::Print().booDirtyProfileAdded; }, kChainMs));
        ASSERT_EQ(dialog.qdpOutputName()->Text(), QStringLiteral("P:DRILL"));
        t.ClearFaults();
        const int asked = int(t.Boxes().count(kChangesQuestion));
        ASSERT_TRUE(ChooseProfile(dialog, x));
        EXPECT_EQ(t.Boxes().count(kChangesQuestion), asked + 1) << "no question about DRILL's changes";
        EXPECT_EQ(dialog.qdpOutputName()->Text().mid(2).trimmed(), x);
        EXPECT_TRUE(ValuesIn(t, dialog)) << "X's values were not asked for";
        EXPECT_EQ(dialog.ZRVDropList1(2)->Text(), QStringLiteral("10"));
        EXPECT_TRUE(Listed(dialog, x));
        EXPECT_TRUE(Stored(x));
        EXPECT_FALSE(Listed(dialog, QStringLiteral("DRILL")));
        EXPECT_FALSE(Stored(QStringLiteral("DRILL")));
        ExpectProfilePrinted(PrintCaught(dialog), own);
        EXPECT_TRUE(Listed(dialog, x));
        EXPECT_TRUE(HostProfile(t, QStringLiteral("DRILL")).isEmpty());
        EXPECT_EQ(HostProfile(t, x), own);
    });
}

// Profile Y's fetch the host answers with its failure: the dialog says at once that Y's values
// did not come (the test's clock stands still), and Print refuses, told, asking nothing. Asked
// for again, they come and print.
void FetchAnsweredWithTheHostsFailure(ProfileDrill& t)
{
    const QString y = QStringLiteral("CHECKS");
    OnTheDefaultWithQueue(t, y, [&](printing::frmPrint& dialog, const ProfileSettings& own) {
        t.Fault("status", "13", "02", {}, 0, "04");
        ASSERT_TRUE(ChooseProfile(dialog, y));
        const QString missing = "The settings of profile " + y + " did not come from the host: choose it again to ask for them.";
        ASSERT_TRUE(PumpUntil([&] { return dialog.lblPrintPage()->text() == missing; }, 20000))
            << dialog.lblPrintPage()->text().toStdString();
        EXPECT_FALSE(dialog.Frame3()->isEnabled());
        EXPECT_TRUE(t.Told(QStringLiteral("The printer profile's settings did not come: the host could not send them.")))
            << t.AllTold().join('\n').toStdString();
        const qsizetype before = t.Asked().size();
        EXPECT_FALSE(PrintCaught(dialog)) << "printed without Y's values";
        EXPECT_TRUE(t.Told("The settings of profile " + y + " did not come from the host: nothing was printed."))
            << t.Boxes().join('\n').toStdString();
        EXPECT_EQ(t.Asked().size(), before) << t.Asked().mid(before).join(' ').toStdString();
        t.ClearFaults();
        ASSERT_TRUE(ChooseProfile(dialog, QStringLiteral("DISTRICT DEFAULT")));
        ASSERT_TRUE(ChooseProfile(dialog, y));
        ASSERT_TRUE(ValuesIn(t, dialog));
        ExpectProfilePrinted(PrintCaught(dialog), own);
    });
}

// A delete of profile X the host answers late: its wait ends, told, and X is listed again. The
// user deletes X again; the host, which deleted it with the first, refuses the second. Then the
// answers come in order: the first's late acceptance (told once), the second's refusal (told).
// X is not listed: the host holds no X.
void DeletedLateThenDeletedAgain(ProfileDrill& t)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const QString x = QStringLiteral("ALPHA");
    const QString late = QStringLiteral("The printer profile was deleted on the host after all: the host answered late.");
    const QString refused = QStringLiteral("The printer profile could not be deleted on the host.");
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        MakeProfile(t, dialog, x, QStringLiteral("10"));
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_FALSE(HostProfile(t, x).isEmpty());
        t.Hold("13", "04");
        const QString unanswered = QStringLiteral("The printer profile could not be deleted on the host: the host sent nothing for");
        t.StepAfter(QStringLiteral("13/04/01"), 1, [&] { return t.Told(unanswered); });
        ASSERT_TRUE(dialog.DeleteProfile());
        EXPECT_FALSE(Listed(dialog, x));
        ASSERT_TRUE(PumpUntil([&] { return t.Told(unanswered); }, kChainMs)) << t.AllTold().join('\n').toStdString();
        t.StopStepping();
        ASSERT_TRUE(PumpUntil([&] { return Listed(dialog, x); }, kChainMs)) << "listed again";
        ASSERT_TRUE(ChooseProfile(dialog, x));
        ASSERT_TRUE(dialog.DeleteProfile());
        ASSERT_TRUE(t.Reached("13/04/01", 2));
        EXPECT_FALSE(Listed(dialog, x));
        t.ClearFaults();
        EXPECT_TRUE(PumpUntil([&] { return t.Told(late) && t.Told(refused) && t.Idle(); }, kChainMs))
            << t.AllTold().join('\n').toStdString();
        EXPECT_FALSE(Listed(dialog, x)) << dialog.qdpOutputName()->ListAsArray().join('|').toStdString();
        EXPECT_FALSE(Stored(x));
    });
    EXPECT_TRUE(HostProfile(t, x).isEmpty());
    EXPECT_EQ(t.TimesTold(late), 1) << t.History().toStdString();
}

// Print pressed again while the first Print waits for the chosen profile's values: the second
// starts nothing. The values come; one print goes, with them, and no box says anything.
void PrintPressedAgainWhileItWaits(ProfileDrill& t)
{
    const QString y = QStringLiteral("CHECKS");
    OnTheDefaultWithQueue(t, y, [&](printing::frmPrint& dialog, const ProfileSettings& own) {
        t.Hold("13", "02", {}, 0);
        ASSERT_TRUE(ChooseProfile(dialog, y));
        ASSERT_TRUE(dialog.ProfileValuesAwaited());
        const int boxes = int(t.Boxes().size());
        // Once inside the first Print's wait: the host lets Y's values go, and Print is pressed
        // again while they are on their way.
        bool again = false;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (again)
                return;
            again = true;
            t.ClearFaults();
            dialog.mnuPrint()->trigger();
        });
        press.start(300);
        int runs = 0;
        const std::optional<printing::PrintSettings> printed = PrintCaught(dialog, &runs);
        press.stop();
        EXPECT_TRUE(again);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(t.Boxes().mid(boxes), QStringList());
        ExpectProfilePrinted(printed, own);
    });
}

// What sends the check for new files that follows.
enum class Then { TimersCheck, UsersCheck, DeletesReload };

// Profile X changed and saved, changed again and saved within the wait; the host drops the
// first save's end and the check sent between the two, and saves the second. The dialog
// closed, a check goes: the timer's, the user's, or a delete's own reload's. The one answer
// may be either save's: neither is told wrongly (not "could not be saved", X not counted
// changed), and the printer profiles come again from the host: X shows the values it holds.
void SavedTwiceOneAnswer(ProfileDrill& t, Then then)
{
    t.Begin();
    ASSERT_TRUE(t.Begun());
    const QString x = QStringLiteral("ALPHA");
    const QString either = QStringLiteral("Save Profile: one answer came for two saves and could not be told apart");
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        MakeProfile(t, dialog, x, QStringLiteral("10"));
        if (::testing::Test::HasFatalFailure())
            return;
        const int ends = int(t.Asked().count(QStringLiteral("13/03/03")));
        t.Drop("13", "03", "03");
        t.Drop("07");
        ASSERT_TRUE(ChooseFontSize(dialog, QStringLiteral("12")));
        dialog.SaveProfile();
        ASSERT_TRUE(ChooseFontSize(dialog, QStringLiteral("14")));
        dialog.SaveProfile();
        ASSERT_TRUE(t.Reached("13/03/03", ends + 2));
        EXPECT_TRUE(PumpUntil([&] { return HostProfile(t, x).contains({"FontSize", "14"}) && t.Idle(); }, kChainMs));
        EXPECT_FALSE(printing::Print().booDirty);
    });
    t.ClearFaults();
    switch (then) {
    case Then::TimersCheck: t.TimersCheck(); break;
    case Then::UsersCheck: t.Trigger(t.Main(), "mnuOptions(17)"); break;
    case Then::DeletesReload: {
        const int row = t.FreshRow(t.Grid(), false, true);
        ASSERT_GT(row, 0);
        t.Choose(row);
        t.Delete();
        break;
    }
    }
    t.PassTheWaitTime([&] { return t.Told(either) && t.Idle(); });
    EXPECT_TRUE(t.Told(either)) << t.AllTold().join('\n').toStdString() << "\n" << t.Debug().toStdString();
    EXPECT_FALSE(t.Told(QStringLiteral("The printer profile could not be saved on the host"))) << t.History().toStdString();
    EXPECT_FALSE(t.Told(QStringLiteral("saved on the host after all"))) << t.History().toStdString();
    EXPECT_EQ(t.TimesTold(either), 1) << t.History().toStdString();
    InPrintDialog(t, [&](printing::frmPrint& dialog) {
        dialog.ZRVOptionGroup3()->SetValue(1);
        ASSERT_TRUE(ChooseProfile(dialog, x));
        ASSERT_TRUE(ValuesIn(t, dialog));
        EXPECT_EQ(dialog.ZRVDropList1(2)->Text(), QStringLiteral("14")) << "the values the host holds";
        EXPECT_FALSE(printing::Print().booDirty);
    });
}

TEST_P(ProfileDrill, OnlyTheChosenProfilesOwnValuesAndEveryWaitEndsTold)
{
    GetParam().road(*this);
    if (Begun() && !HasFatalFailure())
        ExpectUsable(GetParam().name);
}

const Road kRoads[] = {
    {"save while the values are on their way", SaveWhileTheValuesAreOnTheirWay},
    {"another chosen after a new profile's save went unanswered", AnotherChosenAfterANewProfilesSaveWentUnanswered},
    {"fetch answered with the host's failure", FetchAnsweredWithTheHostsFailure},
    {"deleted late, then deleted again", DeletedLateThenDeletedAgain},
    {"print pressed again while it waits", PrintPressedAgainWhileItWaits},
    {"saved twice one answer, the timer's check", [](ProfileDrill& t) { SavedTwiceOneAnswer(t, Then::TimersCheck); }},
    {"saved twice one answer, the user's check", [](ProfileDrill& t) { SavedTwiceOneAnswer(t, Then::UsersCheck); }},
    {"saved twice one answer, a delete's reload", [](ProfileDrill& t) { SavedTwiceOneAnswer(t, Then::DeletesReload); }},
};

INSTANTIATE_TEST_SUITE_P(EachProfileRoad, ProfileDrill, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return apptest::CaseName(info.param.name); });

}  // namespace

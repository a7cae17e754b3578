// The print dialog closed and opened again while a printer-profile request of its was on its
// way. Against the real stand-ins, the program started as the demo starts it and driven by
// control name: to the answer the dialog open now is the same window. Once every answer is in,
// that dialog lists the user's profiles as the host holds them, in the host's order, shows and
// prints the host's own values of the profile, and the user was told once.

#include "ProfileDrills.h"

#include <QAction>
#include <QTest>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using apptest::ChooseFontSize;
using apptest::ChooseProfile;
using apptest::ExpectProfilePrinted;
using apptest::ExpectProfileShown;
using apptest::HostPrivateProfiles;
using apptest::HostProfile;
using apptest::InPrintDialog;
using apptest::kChainMs;
using apptest::kChangesQuestion;
using apptest::Listed;
using apptest::ListedNames;
using apptest::MakeProfile;
using apptest::PrintCaught;
using apptest::PumpUntil;
using apptest::ValuesIn;

// What the user sends from the first dialog.
enum class Sent { NewProfile, ChangedProfile, DeletedProfile, ValuesFetch, ListAskedAgain };
// How the host answers it.
enum class Answer { Refused, Unanswered, AcceptedLate, Answered };
// How the first dialog is closed before the answer comes.
enum class Close { Menu, CloseBox, Esc };

struct ReopenCase {
    Sent sent;
    Answer answer;
    Close close;
};

std::string CaseWords(const ReopenCase& c)
{
    const char* sent[] = {"new profile", "changed profile", "deleted profile", "values fetch", "list asked again"};
    const char* answer[] = {"refused", "unanswered", "accepted late", "answered"};
    const char* close[] = {"menu close", "close box", "esc"};
    return std::string(sent[int(c.sent)]) + " " + answer[int(c.answer)] + " " + close[int(c.close)];
}

void PrintTo(const ReopenCase& c, std::ostream* os) { *os << CaseWords(c); }

std::vector<ReopenCase> Cases()
{
    std::vector<ReopenCase> cases;
    for (Sent sent : {Sent::NewProfile, Sent::ChangedProfile, Sent::DeletedProfile})
        for (Answer answer : {Answer::Refused, Answer::Unanswered, Answer::AcceptedLate})
            for (Close close : {Close::Menu, Close::CloseBox, Close::Esc})
                cases.push_back({sent, answer, close});
    cases.push_back({Sent::ValuesFetch, Answer::Answered, Close::CloseBox});
    cases.push_back({Sent::ListAskedAgain, Answer::Answered, Close::Esc});
    return cases;
}

// The profile the user makes: its name sorts between the user's own on the host, so that where
// the dialog lists it shows whether it stands where the host's list puts it.
const QString kMade = QStringLiteral("NEWPROF");
// The user's own profile deleted: the middle one of the host's list.
const QString kDeleted = QStringLiteral("MY LANDSCAPE");
// The profile whose values the first dialog asks for: not the one a dialog chooses as it opens.
const QString kFetched = QStringLiteral("Portrait drafts");
const QString kDeleteQuestion = QStringLiteral("Really Delete Profile?");

// What the user is told of a save's or a delete's answer.
struct Lines {
    QString refused, unanswered, late;
};
Lines LinesOf(bool save)
{
    const QString what = save ? QStringLiteral("saved") : QStringLiteral("deleted");
    return {"The printer profile could not be " + what + " on the host.",
            "The printer profile could not be " + what + " on the host: the host sent nothing for",
            "The printer profile was " + what + " on the host after all: the host answered late."};
}
const QString kEitherSave = QStringLiteral("Save Profile: one answer came for two saves and could not be told apart");
const QString kEitherDelete = QStringLiteral("Delete Profile: one answer came for two deletes and could not be told apart");
const QString kNoList = QStringLiteral("The printer profiles did not come from the host");

// Every value the dialog's value lists take while it lives: the list and the text.
class ValuesShown {
public:
    explicit ValuesShown(printing::frmPrint& dialog)
    {
        for (int list : {2, 3, 4, 5, 7}) {
            controls::ZRVDropList* values = dialog.ZRVDropList1(list);
            connections_ << QObject::connect(values, &controls::ZRVListBase::ItemSelected,
                                             [this, list, values](int, bool) { shown_ << qMakePair(list, values->Text()); });
        }
    }
    ~ValuesShown()
    {
        for (const QMetaObject::Connection& c : connections_)
            QObject::disconnect(c);
    }
    ValuesShown(const ValuesShown&) = delete;
    ValuesShown& operator=(const ValuesShown&) = delete;
    bool Showed(int list, const QString& text) const { return shown_.contains(qMakePair(list, text)); }
    // The list that shows a profile's setting; -1 for one shown elsewhere.
    static int ListOf(const QByteArray& setting)
    {
        const std::pair<const char*, int> lists[] = {
            {"FontSize", 2}, {"Orientation", 3}, {"MarginTop", 4}, {"MarginLeft", 5}, {"VLM", 7}};
        for (const auto& [name, list] : lists)
            if (setting == name)
                return list;
        return -1;
    }

private:
    QList<QMetaObject::Connection> connections_;
    QList<QPair<int, QString>> shown_;
};

class ReopenDrill : public apptest::LateAnswerDrill, public ::testing::WithParamInterface<ReopenCase> {
protected:
    // A district whose signed-on user holds private profiles of its own on the host.
    ReopenDrill() { districtUsers_ = 8; }

    // The program on the district, on the test's clock; with a private print queue where one
    // can run here, so that Print is checked too.
    void BeginHere()
    {
        if (testsupport::CupsdProcess::Unavailable().isEmpty()) {
            printing_ = BeginWithQueue(queue_);
            return;
        }
        RecordProperty("print", "not checked: no private print queue can run here");
        Begin();
    }

    bool IsSave() const { return GetParam().sent == Sent::NewProfile || GetParam().sent == Sent::ChangedProfile; }
    // The request whose answer the case is about, as the host's log names it.
    QString Code() const
    {
        switch (GetParam().sent) {
        case Sent::NewProfile:
        case Sent::ChangedProfile: return QStringLiteral("13/03/03");
        case Sent::DeletedProfile: return QStringLiteral("13/04/01");
        case Sent::ValuesFetch: return QStringLiteral("13/02/00");
        case Sent::ListAskedAgain: return QStringLiteral("13/01/00");
        }
        return {};
    }

    // The host's rules for the command about to go: refused, its refusal held until released;
    // dropped, and nothing more answered until its wait has ended (the first values fetch
    // after it held, and every answer behind that); or carried out, its answer held.
    void FaultTheCommand()
    {
        const QByteArray option = IsSave() ? "03" : "04";
        const QByteArray status = IsSave() ? "03" : "";
        switch (GetParam().answer) {
        case Answer::Refused:
            Fault("status", "13", option, status, 1, "04");
            Hold("13", option, status);
            break;
        case Answer::Unanswered:
            Drop("13", option, status);
            Hold("13", "02");
            break;
        case Answer::AcceptedLate: Hold("13", option, status); break;
        case Answer::Answered: break;
        }
    }

    // What the user does in the first dialog, the host's rules set; the profile it is about.
    QString Send(printing::frmPrint& dialog)
    {
        const auto menu = [&](const char* name) { testsupport::FindControl<QAction>(&dialog, QLatin1String(name))->trigger(); };
        switch (GetParam().sent) {
        case Sent::NewProfile:
            FaultTheCommand();
            MakeProfile(*this, dialog, kMade, QStringLiteral("14"), false);
            EXPECT_TRUE(Reached(Code()));
            return kMade;
        case Sent::ChangedProfile:
            MakeProfile(*this, dialog, kMade, QStringLiteral("14"));
            EXPECT_TRUE(HostProfile(*this, kMade, user_).contains({"FontSize", "14"}));
            FaultTheCommand();
            EXPECT_TRUE(ChooseFontSize(dialog, QStringLiteral("16")));
            menu("mnuSave");
            EXPECT_TRUE(Reached(Code(), 2));
            return kMade;
        case Sent::DeletedProfile:
            if (!ChooseProfile(dialog, kDeleted) || !ValuesIn(*this, dialog))
                return {};
            FaultTheCommand();
            // Its question is answered Yes, its default.
            menu("mnuDelete");
            EXPECT_TRUE(Reached(Code()));
            return kDeleted;
        case Sent::ValuesFetch: {
            const int fetched = int(Asked().count(Code()));
            Hold("13", "02");
            if (!ChooseProfile(dialog, kFetched))
                return {};
            EXPECT_TRUE(Reached(Code(), fetched + 1));
            return {};
        }
        case Sent::ListAskedAgain: {
            // Two saves of the profile within the wait; the host drops the first one's end and
            // the check between them, and saves the second: its one answer may be either's.
            // The profiles then asked again wait.
            MakeProfile(*this, dialog, kMade, QStringLiteral("10"));
            const int ends = int(Asked().count(QStringLiteral("13/03/03")));
            Drop("13", "03", "03");
            Drop("07");
            Hold("13", "01");
            EXPECT_TRUE(ChooseFontSize(dialog, QStringLiteral("12")));
            menu("mnuSave");
            EXPECT_TRUE(ChooseFontSize(dialog, QStringLiteral("14")));
            menu("mnuSave");
            EXPECT_TRUE(Reached(QStringLiteral("13/03/03"), ends + 2));
            EXPECT_TRUE(PumpUntil([&] { return HostProfile(*this, kMade, user_).contains({"FontSize", "14"}); }, kChainMs));
            EndTheWait(QStringLiteral("13/03/03"), kEitherSave, ends + 2);
            EXPECT_TRUE(WaitEnded()) << History().toStdString();
            EXPECT_TRUE(Reached(Code()));
            return kMade;
        }
        }
        return {};
    }

    static void CloseBy(printing::frmPrint& dialog, Close close)
    {
        switch (close) {
        case Close::Menu: testsupport::FindControl<QAction>(&dialog, QStringLiteral("mnuClose"))->trigger(); break;
        case Close::CloseBox: dialog.close(); break;
        case Close::Esc: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        }
    }

    // The user was told anything of the command's answer.
    bool ToldOfTheAnswer() const
    {
        const Lines l = LinesOf(IsSave());
        return Told(l.refused) || Told(l.unanswered) || Told(l.late);
    }

    // In the dialog open now: the host's answer comes, or the command's wait ends on the test's
    // clock and then its answer comes late; until every answer is in, the dialog's values too,
    // and the answer has acted: the program's book of profiles lists the profile as the host
    // holds it (a late answer's act follows the answers that came with it).
    void AnswerComes(printing::frmPrint& dialog, const QString& profile)
    {
        const bool held = !profile.isEmpty() && !HostProfile(*this, profile, user_).isEmpty();
        const Lines l = LinesOf(IsSave());
        QString last;
        switch (GetParam().answer) {
        case Answer::Refused: last = l.refused; break;
        case Answer::Unanswered: last = l.unanswered; [[fallthrough]];
        case Answer::AcceptedLate:
            EndTheWait(Code(), l.unanswered, int(Asked().count(Code())));
            ASSERT_TRUE(WaitEnded()) << History().toStdString() << "\n" << Debug().toStdString();
            if (GetParam().answer == Answer::AcceptedLate)
                last = l.late;
            break;
        case Answer::Answered: break;
        }
        // The first dialog's values come first: the lists must never show them.
        std::optional<ValuesShown> shown;
        if (GetParam().sent == Sent::ValuesFetch)
            shown.emplace(dialog);
        ClearFaults();
        EXPECT_TRUE(PumpUntil(
            [&] {
                return (last.isEmpty() || Told(last)) && Idle() && hostlink::gSocketPVRT->Ledger().Empty() &&
                       !dialog.ProfileValuesAwaited() && dialog.Frame3()->isEnabled() &&
                       (profile.isEmpty() || apptest::Stored(profile) == held);
            },
            kChainMs))
            << "the answers did not all come\n" << History().toStdString() << "\n" << Debug().toStdString();
        if (shown)
            ExpectNoneOfTheFirstProfilesValues(dialog, *shown);
    }

    // No value of the first dialog's profile that the one chosen now does not share showed.
    void ExpectNoneOfTheFirstProfilesValues(printing::frmPrint& dialog, const ValuesShown& shown)
    {
        const QString chosen = dialog.qdpOutputName()->Text().mid(2).trimmed();
        ASSERT_NE(chosen, kFetched) << "the dialog opened on the profile the first one asked for";
        const apptest::ProfileSettings own = HostProfile(*this, chosen, user_);
        const apptest::ProfileSettings first = HostProfile(*this, kFetched, user_);
        ASSERT_FALSE(first.isEmpty());
        for (const auto& [setting, value] : first) {
            const int list = ValuesShown::ListOf(setting);
            if (list >= 0 && !own.contains({setting, value})) {
                EXPECT_FALSE(shown.Showed(list, QString::fromLatin1(value)))
                    << "the dialog showed " << kFetched.toStdString() << "'s " << setting.toStdString() << " "
                    << value.toStdString() << " under " << chosen.toStdString();
            }
        }
    }

    // What the host holds now of the profile, as the case's answer leaves it.
    void ExpectTheHostsOutcome(const QString& profile)
    {
        const apptest::ProfileSettings held = HostProfile(*this, profile, user_);
        const bool done = GetParam().answer == Answer::AcceptedLate || GetParam().answer == Answer::Answered;
        switch (GetParam().sent) {
        case Sent::NewProfile: EXPECT_EQ(held.isEmpty(), !done); break;
        case Sent::ChangedProfile:
            EXPECT_TRUE(held.contains({"FontSize", done ? "16" : "14"}));
            break;
        case Sent::DeletedProfile: EXPECT_EQ(held.isEmpty(), done); break;
        case Sent::ListAskedAgain: EXPECT_TRUE(held.contains({"FontSize", "14"})); break;
        case Sent::ValuesFetch: break;
        }
    }

    // The dialog open now lists exactly the user's profiles on the host, in the host's order;
    // the profile, when the host holds it, chosen shows and prints the host's values; else it
    // is not listed, and the entry chosen is one the host holds, with its own values.
    void ExpectAsTheHostHolds(printing::frmPrint& dialog, const QString& profile)
    {
        ASSERT_EQ(dialog.ZRVOptionGroup3()->Value(), 1) << "not the private profiles";
        const QStringList host = HostPrivateProfiles(*this, user_);
        const QStringList shown = ListedNames(dialog);
        QStringList hostSet = host, shownSet = shown;
        hostSet.sort();
        shownSet.sort();
        EXPECT_EQ(shownSet, hostSet) << "the dialog lists " << shown.join('|').toStdString() << ", the host holds "
                                     << host.join('|').toStdString();
        if (shownSet == hostSet) {
            EXPECT_EQ(shown, host) << "not listed in the host's order";
        }
        const bool held = !profile.isEmpty() && !HostProfile(*this, profile, user_).isEmpty();
        if (!profile.isEmpty() && !held) {
            EXPECT_FALSE(Listed(dialog, profile)) << "listed, and the host does not hold it";
        }
        QString chosen = dialog.qdpOutputName()->ListIndex() > 0 ? dialog.qdpOutputName()->Text().mid(2).trimmed() : QString();
        if (held && chosen != profile) {
            ASSERT_TRUE(ChooseProfile(dialog, profile));
            chosen = profile;
        }
        ASSERT_FALSE(chosen.isEmpty()) << "no profile chosen";
        ASSERT_TRUE(ValuesIn(*this, dialog)) << chosen.toStdString() << ": its values did not come";
        const apptest::ProfileSettings own = HostProfile(*this, chosen, user_);
        ASSERT_FALSE(own.isEmpty()) << chosen.toStdString() << " chosen, and the host does not hold it";
        {
            SCOPED_TRACE("shown of " + chosen.toStdString());
            ExpectProfileShown(dialog, own);
        }
        if (printing_) {
            SCOPED_TRACE("printed of " + chosen.toStdString());
            ExpectProfilePrinted(PrintCaught(dialog), own);
        }
    }

    // Each answer told once and truly, nothing else of the command's said, and no box but the
    // user's questions.
    void ExpectToldOnce()
    {
        const Lines save = LinesOf(true), del = LinesOf(false);
        const Lines& own = IsSave() ? save : del;
        std::vector<std::pair<QString, int>> lines = {
            {save.refused, 0}, {save.unanswered, 0}, {save.late, 0}, {del.refused, 0}, {del.unanswered, 0},
            {del.late, 0},     {kEitherSave, 0},     {kEitherDelete, 0}, {kNoList, 0}};
        const auto expect = [&](const QString& line) {
            for (auto& [text, times] : lines)
                if (text == line)
                    times = 1;
        };
        switch (GetParam().answer) {
        case Answer::Refused: expect(own.refused); break;
        case Answer::Unanswered: expect(own.unanswered); break;
        case Answer::AcceptedLate:
            expect(own.unanswered);
            expect(own.late);
            break;
        case Answer::Answered:
            if (GetParam().sent == Sent::ListAskedAgain)
                expect(kEitherSave);
            break;
        }
        for (const auto& [text, times] : lines)
            EXPECT_EQ(TimesTold(text), times) << text.toStdString() << "\n" << History().toStdString();
        for (const QString& box : told_)
            EXPECT_TRUE(box == kChangesQuestion || box == kDeleteQuestion) << "a box said: " << box.toStdString();
    }

    QString user_;
    std::optional<apptest::PrintQueue> queue_;
    bool printing_ = false;
};

TEST_P(ReopenDrill, TheDialogOpenNowShowsWhatTheHostHolds)
{
    BeginHere();
    if (!Begun())
        return;
    AnswerNo(kChangesQuestion);
    user_ = printing::ProfileUserName();
    QString profile;
    InPrintDialog(*this, [&](printing::frmPrint& dialog) {
        ASSERT_TRUE(ValuesIn(*this, dialog));
        profile = Send(dialog);
        if (HasFailure())
            return;
        CloseBy(dialog, GetParam().close);
        EXPECT_FALSE(dialog.IsLoaded()) << "the dialog stayed open";
    });
    if (HasFailure())
        return;
    ASSERT_FALSE(ToldOfTheAnswer()) << "answered before the dialog opened again\n" << History().toStdString();
    InPrintDialog(*this, [&](printing::frmPrint& dialog) {
        ASSERT_FALSE(ToldOfTheAnswer()) << "answered as the dialog opened again\n" << History().toStdString();
        AnswerComes(dialog, profile);
        if (HasFatalFailure())
            return;
        ExpectTheHostsOutcome(profile);
        ExpectAsTheHostHolds(dialog, profile);
    });
    ExpectToldOnce();
    ExpectUsable(CaseWords(GetParam()).c_str());
}

INSTANTIATE_TEST_SUITE_P(EachReopen, ReopenDrill, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ReopenCase>& info) {
                             return apptest::CaseName(CaseWords(info.param).c_str());
                         });

}  // namespace

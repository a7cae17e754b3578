// Presets against the settings-server stand-in through the session object: a preset
// saved through the name prompt loads back through the picker, a choice made on the
// admin socket needs no dialog, and injected failures and refusals change nothing.

#include "PresetsTestSupport.h"
#include "SessionCloseDown.h"
#include "SuitedProcess.h"

#include "platform/kernel/Kernel.h"
#include "platform/runtime/Strings.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "presets/PresetSettings.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <deque>

namespace {

using namespace presets;
using presetstest::ErrorOf;
using rqm::ui::PresetDialogCall;
using rqm::ui::PresetDialogKind;
using testsupport::SuitedProcess;

// The session id matches the SID that SetUp puts on the command line. The round-trip test expects
// only RPT1 in its first list, so the district 02 preset is there to show up if the list ever
// stops being narrowed to the user's district.
const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "JSMITH", "strUserDiNo": "0142", "strUserYear": "24",
                           "lngConnectionWaitTime": 180}}],
  "presets": [
    {"district": "01", "name": "RPT1", "description": "Monthly", "records": ["first one"]},
    {"district": "02", "name": "ELSEWHERE", "description": "Another district", "records": []}
  ]
})";

using testsupport::gCloseDowns;

// Gives each test its own server process and an open session on it. gtest still runs TearDown when
// an ASSERT in SetUp fails, so TearDown has to cope with a half-built fixture.
class PresetsSuited : public presetstest::TrappingOff {
protected:
    void SetUp() override
    {
        TrappingOff::SetUp();
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        server_.emplace(QByteArray(kSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
        kernel::CommandLineParms().Parse({QStringLiteral("SID=SID0001")});
        session::ResetStateForTesting();
        session::SetCloseDown(&testsupport::SessionCloseDown);
        // The counter is a global shared by the whole test program, so it has to start from zero
        // for the tests that compare it with 1.
        gCloseDowns = 0;
        session::InstallZRVClass(std::make_unique<session::ZRVClass>());
        session::ZRVClass* z = session::Zrv();
        ASSERT_TRUE(z->ZRVTVNSession());
        z->ZRVOpenTVN();
    }
    void TearDown() override
    {
        // The session object goes first, while the server still runs. The rounds after it
        // alternate events and deferred deletes, because handling one kind can queue more of the
        // other.
        session::ReleaseZRVClass();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            testsupport::SettleDeferredDeletes();
        }
        // The handler is taken out before the state is reset, so a later test in this process does
        // not start with this one's close-down function.
        session::SetCloseDown(nullptr);
        session::ResetStateForTesting();
        // The environment outlives the test; without this a later test could look for a server
        // that has already been shut down.
        qunsetenv("ZRVRQM_SOCKET");
        // Empty when SetUp stopped at the check for the server program, before emplace.
        if (server_)
            server_->Shutdown();
        TrappingOff::TearDown();
    }

    bool Admin(const QJsonObject& request) { return server_->AdminOk(request); }

    // Holds everything carried since the server started, including what is not a preset command,
    // so tests compare PresetCommands instead.
    QStringList Carried() const { return server_->CarriedCommands(); }
    // The preset commands carried after the first `skip`.
    QStringList PresetCommands(qsizetype skip = 0) const
    {
        // The skip counts entries of the unfiltered list, so a caller must take it from
        // Carried().size() and not from an earlier PresetCommands result. The prefix lets
        // PresetList and PresetChoice through as well as Preset.
        QStringList out;
        const QStringList all = Carried();
        for (qsizetype i = skip; i < all.size(); ++i)
            if (all[i].startsWith(QLatin1String("Preset")))
                out << all[i];
        return out;
    }

    // Optional because the process is started in SetUp, after the check that its program exists,
    // and not when the fixture is constructed.
    std::optional<SuitedProcess> server_;
    presetstest::PresetDialogScript dialogs_;
};

// A design that uses every field the record keeps, and more than it keeps.
void Design(PresetSettings& p)
{
    // The first 30 characters end exactly after "and", so the cut made by the record leaves no
    // blank at the end to confuse the comparison.
    p.Let_Description(QStringLiteral("Every field of the record, and one more character"));
    p.Let_Delimiter(QStringLiteral("T"));
    p.Let_SkipBlankLines(true);
    p.Let_SubSetClearRule1(false);
    p.Let_IncludeHeaders(true);
    // Set against what comes back: the loaded preset is expected to have Purge on whatever was
    // saved here.
    p.Let_Purge(false);
    QList<PresetGroupPtr> groups;
    const char* options[] = {"I", "X", "S", ""};
    const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "Z", "", "A", "B", "C"};
    // Fifteen groups are accepted; RefusedSavesSendNothing shows that sixteen are not. The letters
    // include an empty one and repeat A, B and C, and every fourth option is empty.
    for (int i = 0; i < 15; ++i) {
        auto g = std::make_shared<PresetGroup>();
        g->Let_Group(QString::fromLatin1(letters[i]));
        g->Let_GroupOption(QString::fromLatin1(options[i % 4]));
        g->Let_Depth(QString::number(1 + i % 9));
        // Odd steps give a mask with @, which makes it a general mask. Even steps give one with
        // two inner blanks and characters outside ASCII, which must survive the trip.
        g->Let_Mask(i % 2 ? QStringLiteral("@@-##~") : QString::fromUtf8("Tot\u00e9l  \u20ac"));
        // Groups start nine columns apart, so the fifteenth starts at 1 + 14 * 9 = 127. Its mask
        // of 8 characters would end at 134, past the 132 columns that are kept.
        g->Let_BeginColumn(int16_t(1 + i * 9));
        g->Let_EndColumn(int16_t(g->BeginColumn() + g->Mask().size() - 1));
        groups << g;
    }
    p.Let_Groups(PresetGroupArray(groups, 1));
    auto columns = std::make_shared<PresetColumns>();
    for (int slot = 1; slot <= 48; ++slot) {
        if (slot % 7 == 0)
            continue;  // a gap stays a gap
        auto c = std::make_shared<PresetColumn>();
        // Slots 11, 26 and 41 get the empty letter, so a column without a group link is covered
        // too.
        c->Let_GroupLink(QString::fromLatin1(letters[slot % 15]));
        c->Let_LineLink(int16_t(1 + slot % 9));
        c->Let_BeginColumn(int16_t(slot * 5));
        c->Let_EndColumn(int16_t(slot * 5 + 4));
        c->Let_ColumnOption(ProcessOption(slot % 9));
        // The cut at 30 falls after "past" for slots 1 to 9 and after "pas" from slot 10 on, where
        // the number takes two digits.
        c->Let_Header(QStringLiteral("Header number %1 that runs past thirty").arg(slot));
        columns->AddColumn(c, int16_t(slot));
    }
    p.Set_Columns(columns);
}

TEST_F(PresetsSuited, APresetSavedThroughThePromptLoadsBackThroughThePicker)
{
    // The design sets no name, and that is what makes Write_Preset open the name prompt. A save
    // that has a name, as in the error test below, goes out without prompt or list.
    PresetSettings saved;
    Design(saved);
    dialogs_.Answer(QByteArray("ROUND TRIP"));
    saved.Write_Preset();
    ASSERT_EQ(dialogs_.calls.size(), 1u);
    EXPECT_EQ(dialogs_.calls[0].kind, PresetDialogKind::Name);
    ASSERT_EQ(dialogs_.calls[0].presets.size(), 1) << "the district's stored presets";
    EXPECT_EQ(dialogs_.calls[0].presets[0].name, QByteArray("RPT1").leftJustified(16));
    // The list is fetched for the prompt, then the record travels in four Preset parts.
    EXPECT_EQ(PresetCommands(), (QStringList{"PresetList", "Preset", "Preset", "Preset", "Preset"}));

    // Marks where the save ends, so the second command check sees the load alone.
    const qsizetype before = Carried().size();
    dialogs_.Answer(QByteArray("ROUND TRIP").leftJustified(16));
    PresetSettings loaded;
    loaded.Get_Preset();
    ASSERT_EQ(dialogs_.calls.size(), 2u);
    EXPECT_EQ(dialogs_.calls[1].kind, PresetDialogKind::Pick);
    ASSERT_EQ(dialogs_.calls[1].presets.size(), 2);
    EXPECT_EQ(dialogs_.calls[1].presets[0].name, QByteArray("ROUND TRIP").leftJustified(16)) << "listed by name";
    EXPECT_EQ(dialogs_.calls[1].presets[0].description, QByteArray("Every field of the record, and"));
    // Compared with the save there is one command more: the name picked in the dialog is sent as
    // PresetChoice before the four parts are fetched.
    EXPECT_EQ(PresetCommands(before), (QStringList{"PresetList", "PresetChoice", "Preset", "Preset", "Preset", "Preset"}));

    EXPECT_FALSE(loaded.UserCanceledPresetGet());
    EXPECT_EQ(loaded.Name(), QStringLiteral("ROUND TRIP").leftJustified(16));
    EXPECT_EQ(loaded.FileName(), QStringLiteral("ROUND TRIP").leftJustified(30));
    EXPECT_EQ(loaded.Desc(), saved.Description().left(30));
    EXPECT_EQ(loaded.Delimiter(), saved.Delimiter());
    EXPECT_EQ(loaded.SkipBlankLines(), saved.SkipBlankLines());
    EXPECT_EQ(loaded.SubSetClearRule1(), saved.SubSetClearRule1());
    EXPECT_EQ(loaded.IncludeHeaders(), saved.IncludeHeaders());
    EXPECT_TRUE(loaded.Purge()) << "always stored as Y";

    for (int i = 1; i <= 24; ++i) {
        SCOPED_TRACE(i);
        const PresetGroupPtr s = saved.Groups()[i], l = loaded.Groups()[i];
        // Groups 16 to 24 must be empty on both sides. The assertion also guards the pointers used
        // below.
        ASSERT_EQ(bool(s), bool(l));
        if (!s)
            continue;
        EXPECT_EQ(l->Group(), s->Group());
        EXPECT_EQ(l->GroupOption(), s->GroupOption());
        // A depth saved as "1" is read back as "01".
        EXPECT_EQ(l->Depth(), s->Depth().rightJustified(2, QLatin1Char('0')));
        // A mask keeps its columns up to 132; blanks around it are not part of it.
        const QString kept = (QString(s->BeginColumn() - 1, QLatin1Char(' ')) + s->Mask()).left(132);
        EXPECT_EQ(l->Mask(), rt::Trim(kept));
        EXPECT_EQ(l->BeginColumn(), s->BeginColumn());
        // For the fifteenth group, 126 blanks and the mask make 134 characters, cut to 132. Column
        // 132 is then a blank of the mask, so the end comes back as 131 and not as the 134 that
        // was saved.
        EXPECT_EQ(l->EndColumn(), rt::RTrim(kept).size());
        EXPECT_EQ(l->IsGeneralMask(), s->Mask().contains(QLatin1Char('@')));
    }
    for (int slot = 0; slot <= 48; ++slot) {
        SCOPED_TRACE(slot);
        // Slot 0 is not asked of the saved side; the loaded side must answer it with nothing.
        const PresetColumnPtr s = slot ? saved.Columns()->Slot(slot) : nullptr, l = loaded.Columns()->Slot(slot);
        ASSERT_EQ(bool(s), bool(l));
        if (!s)
            continue;
        EXPECT_EQ(l->GroupLink(), s->GroupLink());
        EXPECT_EQ(l->LineLink(), s->LineLink());
        EXPECT_EQ(l->BeginColumn(), s->BeginColumn());
        EXPECT_EQ(l->EndColumn(), s->EndColumn());
        EXPECT_EQ(l->ColumnOption(), s->ColumnOption());
        EXPECT_EQ(l->Header(), s->Header().left(30).trimmed());
    }
}

TEST_F(PresetsSuited, AChoiceMadeOnTheAdminSocketNeedsNoDialog)
{
    // The choice waits on the server for this session, so the load finds it made and asks nobody.
    ASSERT_TRUE(Admin({{"cmd", "pick"}, {"session", "SID0001"}, {"name", "RPT1"}}));
    PresetSettings picked;
    picked.Get_Preset();
    EXPECT_EQ(picked.Name(), QStringLiteral("RPT1").leftJustified(16));
    // For a seeded preset the file name comes from its first record, padded to 30.
    EXPECT_EQ(picked.FileName(), QStringLiteral("first one").leftJustified(30));

    ASSERT_TRUE(Admin({{"cmd", "cancel"}, {"session", "SID0001"}}));
    PresetSettings cancelled;
    cancelled.Let_Name(QStringLiteral("UNCHANGED"));
    cancelled.Get_Preset();
    EXPECT_TRUE(cancelled.UserCanceledPresetGet());
    EXPECT_EQ(cancelled.Name(), QStringLiteral("UNCHANGED"));
    EXPECT_TRUE(dialogs_.calls.empty());
    // No PresetChoice appears, since no dialog made the choice. The first load takes the list and
    // four parts; the cancelled one stops after its first Preset.
    EXPECT_EQ(PresetCommands(), (QStringList{"PresetList", "Preset", "Preset", "Preset", "Preset", "PresetList", "Preset"}));
}

TEST_F(PresetsSuited, AnErrorAnsweringTheFirstPartChangesNothing)
{
    // The injected error hits one Preset command and is then spent: PresetList and PresetChoice
    // pass before it, the save below needs a new one, and the last load succeeds without clearing
    // anything.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"carry", "Preset"}}));
    dialogs_.Answer(QByteArray("RPT1").leftJustified(16));
    PresetSettings load;
    load.Let_Name(QStringLiteral("MINE"));
    const auto loadError = ErrorOf([&] { load.Get_Preset(); });
    ASSERT_TRUE(loadError);
    EXPECT_EQ(loadError->number, rt::ClassError(655));
    EXPECT_EQ(load.Name(), QStringLiteral("MINE"));
    EXPECT_FALSE(util::Util().gbooClosing) << "an error answer is not a lost server";

    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "error"}, {"carry", "Preset"}}));
    PresetSettings save;
    // The name of the stored preset is used on purpose of the last check: had any of this save
    // been kept, "Monthly" would be gone.
    save.Let_Name(QStringLiteral("RPT1"));
    save.Let_Description(QStringLiteral("overwritten?"));
    save.Let_Delimiter(QStringLiteral("C"));
    const auto saveError = ErrorOf([&] { save.Write_Preset(); });
    ASSERT_TRUE(saveError);
    EXPECT_EQ(saveError->number, rt::ClassError(656));
    EXPECT_EQ(PresetCommands(), (QStringList{"PresetList", "PresetChoice", "Preset", "Preset"}))
        << "the refused first parts and nothing after them";

    ASSERT_TRUE(Admin({{"cmd", "pick"}, {"session", "SID0001"}, {"name", "RPT1"}}));
    PresetSettings stored;
    stored.Get_Preset();
    EXPECT_EQ(stored.Desc(), QStringLiteral("Monthly").leftJustified(30)) << "the stored preset is as it was";
}

TEST_F(PresetsSuited, ALostServerTakesTheCloseRoadOnceAndNothingMoreGoes)
{
    // Without a "carry" the failure is not tied to Preset commands, so it strikes the load's very
    // first request and not even PresetList is recorded.
    ASSERT_TRUE(Admin({{"cmd", "fail"}, {"kind", "gone"}}));
    // The answer must be queued before the load, because the message box opens inside Get_Preset.
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    PresetSettings load;
    const auto loadError = ErrorOf([&] { load.Get_Preset(); });
    ASSERT_TRUE(loadError);
    // The number is the same as for an error answer; gbooClosing is what tells a lost server from
    // a refused request.
    EXPECT_EQ(loadError->number, rt::ClassError(655));
    EXPECT_EQ(gCloseDowns, 1);
    EXPECT_TRUE(util::Util().gbooClosing);
    // The user is told before the close.
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith(
        QStringLiteral("The connection to the settings server ZRVRQM was lost (")));

    PresetSettings save;
    // Name and delimiter are both given, so neither the prompt nor the delimiter check can end
    // this save early and the closing state alone stops it.
    save.Let_Name(QStringLiteral("LATE"));
    save.Let_Delimiter(QStringLiteral("C"));
    const auto saveError = ErrorOf([&] { save.Write_Preset(); });
    ASSERT_TRUE(saveError);
    EXPECT_EQ(saveError->number, rt::ClassError(656));
    EXPECT_EQ(gCloseDowns, 1) << "nothing was sent once closing had begun";
    EXPECT_TRUE(PresetCommands().isEmpty());
}

TEST_F(PresetsSuited, RefusedSavesSendNothing)
{
    PresetSettings many;
    many.Let_Name(QStringLiteral("MANY"));
    many.Let_Delimiter(QStringLiteral("C"));
    // One group more than the fifteen that the round trip stores.
    for (int i = 0; i < 16; ++i)
        many.AddGroup(std::make_shared<PresetGroup>());
    EXPECT_EQ(ErrorOf([&] { many.Write_Preset(); })->number, rt::ClassError(654));

    PresetSettings undelimited;
    // The name keeps the prompt away, so the missing delimiter is what refuses this save.
    undelimited.Let_Name(QStringLiteral("NODELIM"));
    EXPECT_EQ(ErrorOf([&] { undelimited.Write_Preset(); })->number, rt::ClassError(653));
    EXPECT_TRUE(PresetCommands().isEmpty());
    EXPECT_TRUE(dialogs_.calls.empty());
}

}  // namespace

// Presets: the 2792-byte record in four parts, saved together or not at all, loaded
// as picked, as last saved, or cancelled.

#include "SuitedFixture.h"

#include "platform/kernel/NumberConverter.h"

namespace suitedtest {
namespace {

// Drives the preset exchange through fixed-size records and checks which preset a load brings back
// and whether its bytes survive. Part builds a record, Exchange sends it inside a collection and
// hands back the answer record, and Save and Load chain four exchanges into one transfer. The
// parts must go in order, with first record numbers 1, 35, 69 and 103. What a load returns depends
// on state kept in the server: a waiting pick or cancel, which one load uses up, or else the
// district's last saved preset. Tests that check RPT1 therefore pick it again before each load.
constexpr int kSize = 2792;

// The result is written into two-byte fields with QByteArray::replace, which shifts everything
// behind the field when the new text has another length. It must therefore be two bytes long for
// each number used here, from 0 up to 136.
QByteArray Number(int n)
{
    return kernel::NumberToText(n, 4, 0);
}

// A part as the client writes it: function, status 0, the fixed texts, district, name,
// description, first-part flag, the part's record numbers and its data area.
QByteArray Part(int function, int first, const QByteArray& name = "", const QByteArray& data = "",
                const QByteArray& district = "01")
{
    // Starting from blanks means that a field not set below is sent as spaces. Name, description
    // and data are padded and also cut to their width, because a longer text would move every
    // later offset.
    QByteArray r(kSize, ' ');
    r.replace(0, 2, Number(function));
    r.replace(2, 2, Number(0));
    r.replace(4, 4, "UTL ");
    r.replace(8, 8, "PFLXFR  ");
    r.replace(16, 2, district);
    r.replace(18, 16, name.leftJustified(16, ' ', true));
    r.replace(40, 30, QByteArray("about " + name).leftJustified(30, ' ', true));
    r.replace(74, 4, "0001");
    r.replace(134, 1, first == 1 ? "Y" : "N");
    r.replace(136, 2, Number(first));
    // Both ends count, so a part spans 34 record numbers: first 35 gives 35 to 68, and first 103
    // gives 103 to 136.
    r.replace(138, 2, Number(first + 33));
    r.replace(412, 2040, data.leftJustified(2040, ' ', true));
    return r;
}

// The tests expect 0 for a part that was served and 1 for one that was refused or had nothing to
// load.
int Status(const QByteArray& answer)
{
    return kernel::TextToNumber(answer.mid(2, 2), 0);
}

QByteArray Data(const QByteArray& answer)
{
    return answer.mid(412, 2040);
}

// Data areas with every byte value somewhere in them.
QByteArray Area(char tag)
{
    // The values sit seven bytes apart, the last at 255 * 7 = 1785, which is inside the 2040. The
    // bytes between keep the tag, so parts that change places no longer compare equal. Byte 0 is
    // zero whatever the tag, so an area never begins like the stored text "first one".
    QByteArray a(2040, tag);
    for (int i = 0; i < 256; ++i)
        a[i * 7] = static_cast<char>(i);
    return a;
}

class SuitedPresets : public SuitedSessionTest {
protected:
    // Uses the fixture's own link unless another is given. Anything but a single reply value gives
    // an empty record, and a missing entry fails the checks here. The size check also covers
    // requests of the wrong length: the answer must have 2792 bytes even when one byte less was
    // sent.
    QByteArray Exchange(const QByteArray& record, WireClient* link = nullptr)
    {
        link = link ? link : c_.get();
        const auto v = link->Must(1, names::kMessageToRQM, {Coll({{"CMD", "Preset"}, {"Preset_Rec", record}})});
        if (v.size() != 1)
            return {};
        const auto reply = CollOf(v[0]);
        EXPECT_TRUE(reply->Exists("Preset_Rec"));
        const QByteArray answer = reply->Exists("Preset_Rec") ? reply->Text("Preset_Rec") : QByteArray();
        EXPECT_EQ(answer.size(), kSize);
        return answer;
    }
    // A whole save; the statuses of the four answers.
    std::vector<int> Save(const QByteArray& name, const std::array<QByteArray, 4>& areas, WireClient* link = nullptr)
    {
        // The first part goes out with function 3 and the others with function 6. All four are
        // sent even if an early one is refused, so the caller always gets four statuses to
        // compare.
        std::vector<int> statuses{Status(Exchange(Part(3, 1, name, areas[0]), link))};
        for (int p = 1; p < 4; ++p)
            statuses.push_back(Status(Exchange(Part(6, 1 + 34 * p, name, areas[p]), link)));
        return statuses;
    }
    struct Loaded {
        int status = -1;
        QByteArray name;
        QByteArray description;
        QByteArray data;  // the four data areas
    };
    // Status 1 on the first part ends the load with name and data left empty. Otherwise the four
    // data areas are joined in order to 4 * 2040 = 8160 bytes. The status kept is the first
    // answer's; the later ones are checked here. The link is always c_.
    Loaded Load(const QByteArray& district = "01")
    {
        Loaded l;
        QByteArray answer = Exchange(Part(1, 1, "", "", district));
        l.status = Status(answer);
        if (l.status == 1)
            return l;
        l.name = answer.mid(18, 16);
        l.description = answer.mid(40, 30);
        l.data = Data(answer);
        for (int p = 1; p < 4; ++p) {
            // The client writes over the last answer: function 5, status 0 and the flag for
            // part 2, then only the part's record numbers.
            if (p == 1) {
                // Set once only, so parts 3 and 4 depend on the server returning function and flag
                // as it received them.
                answer.replace(0, 2, Number(5));
                answer.replace(2, 2, Number(0));
                answer.replace(134, 1, "N");
            }
            // For p = 1, 2 and 3 this gives 35 to 68, 69 to 102 and 103 to 136, the same ranges
            // that Part writes.
            answer.replace(136, 2, Number(1 + 34 * p));
            answer.replace(138, 2, Number(34 + 34 * p));
            answer = Exchange(answer);
            EXPECT_EQ(Status(answer), 0);
            l.data += Data(answer);
        }
        return l;
    }

};

TEST_F(SuitedPresets, ASavedPresetLoadsBackWithEveryByte)
{
    const std::array<QByteArray, 4> areas{Area('1'), Area('2'), Area('3'), Area('4')};
    EXPECT_EQ(Save("NUL AND HIGH", areas), (std::vector<int>{0, 0, 0, 0}));
    const Loaded l = Load();
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.name, QByteArray("NUL AND HIGH").leftJustified(16));
    EXPECT_EQ(l.description, QByteArray("about NUL AND HIGH").leftJustified(30));
    EXPECT_EQ(l.data, areas[0] + areas[1] + areas[2] + areas[3]);

    // Fields the server does not own go back as they came.
    QByteArray first = Part(1, 1);
    // Offset 2452 is the first byte behind the data area (412 + 2040). The explicit length keeps
    // the zero byte, at which a plain C string would end.
    first.replace(2452, 4, QByteArray("\xfe\0\x81\x7f", 4));
    EXPECT_EQ(Exchange(first).mid(2452, 4), QByteArray("\xfe\0\x81\x7f", 4));
}

TEST_F(SuitedPresets, ALoadAnswersThePickThenTheDistrictsLastSavedElseStatusOne)
{
    Loaded l = Load();
    EXPECT_EQ(l.name, QByteArray("RPT2").leftJustified(16)) << "the last saved of the district";
    EXPECT_EQ(l.data.left(5), QByteArray("A\0B\xff\x80", 5));
    EXPECT_EQ(Load("02").status, 1) << "a district without presets";

    ASSERT_TRUE(Admin({{"cmd", "pick"}, {"session", "SID0001"}, {"name", "RPT1"}}).value("ok").toBool());
    l = Load();
    EXPECT_EQ(l.name, QByteArray("RPT1").leftJustified(16));
    EXPECT_EQ(l.data.left(60), QByteArray("first one").leftJustified(60));
    // RPT1 was loaded just before, yet RPT2 comes back: loading a preset does not make it the last
    // saved.
    EXPECT_EQ(Load().name, QByteArray("RPT2").leftJustified(16)) << "a pick serves one load";

    ASSERT_TRUE(Admin({{"cmd", "cancel"}, {"session", "SID0001"}}).value("ok").toBool());
    EXPECT_EQ(Load().status, 1);
    EXPECT_EQ(Load().status, 0) << "a cancel serves one load";

    EXPECT_FALSE(Admin({{"cmd", "pick"}, {"session", "SID0001"}, {"name", "NOSUCH"}}).value("ok").toBool());
    EXPECT_FALSE(Admin({{"cmd", "pick"}, {"session", "SID0002"}, {"name", "RPT1"}}).value("ok").toBool())
        << "RPT1 is not of the other session's district";

    // Saving again makes a preset the last saved.
    EXPECT_EQ(Save("RPT1", {Area('a'), Area('b'), Area('c'), Area('d')}), (std::vector<int>{0, 0, 0, 0}));
    // No pick is waiting here, and before the save the same load gave RPT2, so the name can only
    // come from the new save.
    EXPECT_EQ(Load().name, QByteArray("RPT1").leftJustified(16));

    // A later part with no load begun.
    EXPECT_EQ(Status(Exchange(Part(5, 35))), 1);
}

TEST_F(SuitedPresets, TheListAndTheChoiceServeTheSessionsNextLoad)
{
    // Falls back to an empty collection, never a null pointer, so a bad reply shows up as a failed
    // text comparison in the caller.
    auto carry = [&](std::initializer_list<std::pair<QByteArray, QByteArray>> entries, WireClient* link = nullptr) {
        link = link ? link : c_.get();
        const auto v = link->Must(1, names::kMessageToRQM, {Coll(entries)});
        return v.size() == 1 ? CollOf(v[0]) : std::make_shared<kernel::ZRVCollection>();
    };
    auto list = carry({{"CMD", "PresetList"}});
    ASSERT_EQ(list->Text("PresetCount"), "2");
    EXPECT_EQ(list->Text("PresetName0001"), QByteArray("RPT1").leftJustified(16));
    EXPECT_EQ(list->Text("PresetDesc0001"), QByteArray("Monthly").leftJustified(30));
    EXPECT_EQ(list->Text("PresetName0002"), QByteArray("RPT2").leftJustified(16));
    EXPECT_EQ(list->Text("PresetPending"), "None");
    auto other = Session("SID0002");
    EXPECT_EQ(carry({{"CMD", "PresetList"}}, other.get())->Text("PresetCount"), "0") << "another district's";

    EXPECT_EQ(carry({{"CMD", "PresetChoice"}, {"Choice", "Pick"}, {"Name", "RPT1            "}})->Text("Choice"), "Pick");
    // Asking for the list only looks at the waiting choice. The load that follows still gets RPT1,
    // and only that load sets it back to None.
    EXPECT_EQ(carry({{"CMD", "PresetList"}})->Text("PresetPending"), "Pick");
    EXPECT_EQ(Load().name, QByteArray("RPT1").leftJustified(16)) << "not the last saved";
    EXPECT_EQ(carry({{"CMD", "PresetList"}})->Text("PresetPending"), "None") << "a choice serves one load";

    EXPECT_EQ(carry({{"CMD", "PresetChoice"}, {"Choice", "Cancel"}})->Text("Choice"), "Cancel");
    EXPECT_EQ(carry({{"CMD", "PresetList"}})->Text("PresetPending"), "Cancel");
    EXPECT_EQ(Load().status, 1);

    // An unknown name, no name at all, and a choice in lower case. The last one names a preset
    // that exists, so the spelling of the choice alone gets it refused.
    const Value refused[] = {
        Coll({{"CMD", "PresetChoice"}, {"Choice", "Pick"}, {"Name", "NOSUCH"}}),
        Coll({{"CMD", "PresetChoice"}, {"Choice", "Pick"}}),
        Coll({{"CMD", "PresetChoice"}, {"Choice", "pick"}, {"Name", "RPT1"}}),
    };
    for (const Value& request : refused)
        EXPECT_EQ(c_->ErrorOf(1, names::kMessageToRQM, {request}), names::kErrBadArgument);
    EXPECT_EQ(other->ErrorOf(1, names::kMessageToRQM, {Coll({{"CMD", "PresetChoice"}, {"Choice", "Pick"}, {"Name", "RPT1"}})}),
              names::kErrBadArgument)
        << "RPT1 is not of the other session's district";
}

TEST_F(SuitedPresets, ABrokenSaveNeverReplacesTheStoredPreset)
{
    const std::array<QByteArray, 4> areas{Area('w'), Area('x'), Area('y'), Area('z')};
    // Only the answer to the last part of a case is compared, since that is where a whole save
    // would be stored. In the case with the wrong last record, part 3 claims to end at 136 where
    // 69 + 33 = 102 is right.
    const struct {
        const char* name;
        std::vector<QByteArray> parts;
        int lastStatus;
    } cases[] = {
        {"a blank name", {Part(3, 1, "   ", areas[0])}, 1},
        {"part 3 missing",
         {Part(3, 1, "RPT1", areas[0]), Part(6, 35, "RPT1", areas[1]), Part(6, 103, "RPT1", areas[3])}, 1},
        {"no first part", {Part(6, 35, "RPT1", areas[1]), Part(6, 69, "RPT1", areas[2]), Part(6, 103, "RPT1", areas[3])}, 1},
        {"a damaged record",
         {Part(3, 1, "RPT1", areas[0]), Part(6, 35, "RPT1", areas[1]), Part(6, 69, "RPT1", areas[2]).left(kSize - 1),
          Part(6, 103, "RPT1", areas[3])},
         1},
        {"a part with the wrong last record",
         {Part(3, 1, "RPT1", areas[0]), Part(6, 35, "RPT1", areas[1]),
          Part(6, 69, "RPT1", areas[2]).replace(138, 2, Number(136)), Part(6, 103, "RPT1", areas[3])},
         1},
        {"a load in between",
         {Part(3, 1, "RPT1", areas[0]), Part(6, 35, "RPT1", areas[1]), Part(1, 1), Part(6, 69, "RPT1", areas[2]),
          Part(6, 103, "RPT1", areas[3])},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No answer is expected to be -1, so a case without parts would fail instead of passing
        // unnoticed.
        int status = -1;
        for (const QByteArray& part : c.parts)
            status = Status(Exchange(part));
        EXPECT_EQ(status, c.lastStatus);
        // The pick is needed because a plain load would bring the last saved preset, RPT2, and say
        // nothing about RPT1. The load uses the pick up, so none is left for the next case.
        ASSERT_TRUE(Admin({{"cmd", "pick"}, {"session", "SID0001"}, {"name", "RPT1"}}).value("ok").toBool());
        EXPECT_EQ(Load().data.left(60), QByteArray("first one").leftJustified(60));
    }
    // Had the blank-name case stored something, this pick would find it.
    EXPECT_FALSE(Admin({{"cmd", "pick"}, {"session", "SID0001"}, {"name", "   "}}).value("ok").toBool());

    // A link that goes away between parts takes its save with it.
    {
        // The inner block matters: the link has to be gone before the fourth part is sent below.
        auto other = Session();
        EXPECT_EQ(Status(Exchange(Part(3, 1, "RPT1", areas[0]), other.get())), 0);
        EXPECT_EQ(Status(Exchange(Part(6, 35, "RPT1", areas[1]), other.get())), 0);
        EXPECT_EQ(Status(Exchange(Part(6, 69, "RPT1", areas[2]), other.get())), 0);
    }
    // This is the one part still lacking, sent over another link. Status 1 shows that a save
    // belongs to its link and cannot be finished from elsewhere.
    EXPECT_EQ(Status(Exchange(Part(6, 103, "RPT1", areas[3]))), 1);
    ASSERT_TRUE(Admin({{"cmd", "pick"}, {"session", "SID0001"}, {"name", "RPT1"}}).value("ok").toBool());
    EXPECT_EQ(Load().data.left(60), QByteArray("first one").leftJustified(60));
}

// The district is the session's, whatever a record says: a session of district 02 that
// writes district 01 into its records neither reads nor overwrites district 01's presets.
TEST_F(SuitedPresets, ARecordNamingAnotherDistrictIsRefused)
{
    auto other = Session("SID0002");
    const std::array<QByteArray, 4> areas{Area('e'), Area('f'), Area('g'), Area('h')};
    const struct {
        const char* name;
        std::vector<QByteArray> parts;
    } cases[] = {
        {"a load", {Part(1, 1, "", "", "01")}},
        {"a save over RPT1",
         {Part(3, 1, "RPT1", areas[0], "01"), Part(6, 35, "RPT1", areas[1], "01"), Part(6, 69, "RPT1", areas[2], "01"),
          Part(6, 103, "RPT1", areas[3], "01")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        for (const QByteArray& part : c.parts)
            status = Status(Exchange(part, other.get()));
        EXPECT_EQ(status, 1);
    }
    // District 01 as it was: its last saved, and RPT1 with its own data.
    EXPECT_EQ(Load().name, QByteArray("RPT2").leftJustified(16));
    // The load before this one already showed that RPT2 is still the last saved, so the refused
    // save did not touch the order either.
    ASSERT_TRUE(Admin({{"cmd", "pick"}, {"session", "SID0001"}, {"name", "RPT1"}}).value("ok").toBool());
    EXPECT_EQ(Load().data.left(60), QByteArray("first one").leftJustified(60));

    // Its own district's records are served as ever.
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(Status(Exchange(Part(p == 0 ? 3 : 6, 1 + 34 * p, "OWN", areas[p], "02"), other.get())), 0);
    // Load always uses c_, so the other session's first part is asked for by hand.
    const QByteArray own = Exchange(Part(1, 1, "", "", "02"), other.get());
    EXPECT_EQ(Status(own), 0);
    EXPECT_EQ(own.mid(18, 16), QByteArray("OWN").leftJustified(16));
}

}  // namespace
}  // namespace suitedtest

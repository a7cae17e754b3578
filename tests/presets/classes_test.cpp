// The preset classes by themselves: groups and columns with their setter rules, the
// column collection's slots, search and sort, and the preset object's members.

#include "PresetsTestSupport.h"

#include "presets/PresetColumns.h"
#include "presets/PresetGroup.h"
#include "presets/PresetSettings.h"
#include "presets/PresetTransport.h"
#include "util/MStringSortRoutines.h"
#include "util/UtilState.h"

namespace {

using namespace presets;
using presetstest::ErrorOf;

// Exercises the preset classes directly: setters that normalise or refuse a value, the sort by
// named properties, and the slot arrays of columns and groups. The fixture turns error trapping
// off and resets the shared state, so an error raised by a setter travels out to ErrorOf, which
// turns it into a number, source and description to compare. Test objects are built through the
// same setters, so they hold the stored form of a value, not the given one. Most slot checks
// compare shared pointers, which shows whether the same object was kept, moved or replaced.
class PresetClasses : public presetstest::TrappingOff {};

// The letter passes through the checking setter, so one it refuses throws out of this helper. An
// empty string is accepted and gives a group without a letter.
PresetGroupPtr Group(const char* letter)
{
    auto g = std::make_shared<PresetGroup>();
    g->Let_Group(QString::fromLatin1(letter));
    return g;
}

// Line and begin are narrowed to 16 bits, so callers must pass values that fit. The header, end
// column and option keep their defaults.
PresetColumnPtr Column(const char* link, int line, int begin)
{
    auto c = std::make_shared<PresetColumn>();
    c->Let_GroupLink(QString::fromLatin1(link));
    c->Let_LineLink(int16_t(line));
    c->Let_BeginColumn(int16_t(begin));
    return c;
}

TEST_F(PresetClasses, ANewGroupAndColumnHoldTheirDefaults)
{
    const PresetGroup g;
    EXPECT_TRUE(g.Group().isEmpty() && g.GroupOption().isEmpty() && g.Depth().isEmpty() && g.Mask().isEmpty() &&
                g.LastMatchLine().isEmpty());
    EXPECT_EQ(g.BeginColumn(), 0);
    EXPECT_EQ(g.EndColumn(), 0);
    EXPECT_EQ(g.GroupOptionPassedLine(), 0);
    EXPECT_FALSE(g.IsGeneralMask() || g.GroupOptionPassed() || g.GroupOptionLinePrinted());

    const PresetColumn c;
    EXPECT_EQ(c.ColumnOption(), Upshift) << "not 8: every builder sets the option";
    EXPECT_TRUE(c.Header().isEmpty() && c.GroupLink().isEmpty());
    EXPECT_EQ(c.LineLink() + c.BeginColumn() + c.EndColumn(), 0);
}

TEST_F(PresetClasses, GroupLettersAreCheckedUpperCasedButNotTrimmed)
{
    // One accepted letter is stored upper-cased, and an empty string or a single space is stored
    // as empty. Two spaces are refused, which shows that the setter does not trim first. J passes
    // and K does not, while Z passes on its own.
    const struct {
        const char* given;
        const char* stored;  // null: refused
    } cases[] = {
        {"b", "B"}, {"z", "Z"}, {"J", "J"}, {" ", ""}, {"", ""},
        {"K", nullptr}, {"AB", nullptr}, {" A", nullptr}, {"A ", nullptr}, {"  ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        PresetGroup g;
        // Both objects start with C, a letter no case stores, so a refused value that changed or
        // cleared the field would show up.
        g.Let_Group(QStringLiteral("C"));
        PresetColumn col;
        col.Let_GroupLink(QStringLiteral("C"));
        const QString given = QString::fromLatin1(c.given);
        const auto groupError = ErrorOf([&] { g.Let_Group(given); });
        const auto linkError = ErrorOf([&] { col.Let_GroupLink(given); });
        if (c.stored) {
            EXPECT_EQ(groupError, std::nullopt);
            EXPECT_EQ(g.Group(), QString::fromLatin1(c.stored));
            EXPECT_EQ(col.GroupLink(), QString::fromLatin1(c.stored));
        } else {
            ASSERT_TRUE(groupError && linkError);
            EXPECT_EQ(groupError->number, rt::ClassError(540));
            EXPECT_EQ(groupError->source, QStringLiteral("PresetGroup:Let Group"));
            EXPECT_EQ(groupError->description, QStringLiteral("Illegal value for group."));
            EXPECT_EQ(linkError->number, rt::ClassError(540));
            // The column reports the same number as the group but under its own class name, and
            // calls the property Group although the setter is for GroupLink.
            EXPECT_EQ(linkError->source, QStringLiteral("PresetColumn:Let Group"));
            EXPECT_EQ(g.Group(), QStringLiteral("C")) << "the letter stays";
            EXPECT_EQ(col.GroupLink(), QStringLiteral("C"));
        }
    }
}

TEST_F(PresetClasses, GroupOptionsTakeLettersAndTheirWords)
{
    // Whole words are matched in any case and stored as a letter: include gives I, EXCLUDE gives
    // X, Subset gives S. The beginning of a word, such as IN, is refused, and so is a valid letter
    // with a space before it.
    const struct {
        const char* given;
        const char* stored;  // null: refused
    } cases[] = {
        {"x", "X"}, {"I", "I"}, {" ", ""}, {"", ""}, {"include", "I"}, {"EXCLUDE", "X"}, {"Subset", "S"},
        {" I", nullptr}, {"IN", nullptr}, {"Y", nullptr}, {"Not Found", nullptr}, {"Sub set", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        PresetGroup g;
        g.Let_GroupOption(QStringLiteral("S"));
        const auto error = ErrorOf([&] { g.Let_GroupOption(QString::fromLatin1(c.given)); });
        if (c.stored) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(g.GroupOption(), QString::fromLatin1(c.stored));
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->number, rt::ClassError(541));
            EXPECT_EQ(error->source, QStringLiteral("PresetGroup:Let GroupOption"));
            EXPECT_EQ(error->description, QStringLiteral("Illegal value for GroupOption."));
            EXPECT_EQ(g.GroupOption(), QStringLiteral("S"));
        }
    }
    // Depth and BeginColumn have no such checks: the leading space stays and a negative column is
    // taken.
    PresetGroup g;
    g.Let_Depth(QStringLiteral(" 3"));
    g.Let_BeginColumn(-5);
    EXPECT_EQ(g.Depth(), QStringLiteral(" 3"));
    EXPECT_EQ(g.BeginColumn(), -5);
}

TEST_F(PresetClasses, GroupsSortByTheFourPropertiesTheDesignerNames)
{
    auto make = [](const char* letter, const char* option, int begin, int end) {
        auto g = Group(letter);
        g->Let_GroupOption(QString::fromLatin1(option));
        g->Let_BeginColumn(int16_t(begin));
        g->Let_EndColumn(int16_t(end));
        return g;
    };
    const PresetGroupPtr b = make("B", "I", 10, 12), a2 = make("A", "I", 10, 20), a1 = make("A", "I", 9, 30),
                         ax = make("A", "X", 1, 2), none = make("", "", 5, 5);
    util::ObjectArray array(QList<std::shared_ptr<util::PropertyByName>>{b, a2, none, ax, a1}, 1);
    util::DoSortObjectArray(array, "Group", "Yes", "Yes", "GroupOption", "Yes", "Yes", "BeginColumn", "No", "Yes",
                            "EndColumn", "No", "Yes");
    const QList<std::shared_ptr<util::PropertyByName>> expected{none, a1, a2, ax, b};
    EXPECT_EQ(array.Items(), expected);
    // Mask has an ordinary getter, yet reading it by name raises 438, so it cannot serve as a sort
    // key here.
    EXPECT_EQ(ErrorOf([&] { (void)b->GetProperty(QStringLiteral("Mask")); })->number, 438);
}

TEST_F(PresetClasses, ColumnSlotsAreTakenOnceAndSearchedFromSlotZero)
{
    PresetColumns cols;
    EXPECT_FALSE(cols.AreThereColumnsDefined());
    EXPECT_EQ(cols.Delimiter(), 0);
    cols.AddColumn(Column("A", 1, 5), 48);
    EXPECT_TRUE(cols.AreThereColumnsDefined());
    // A search without a match returns a list holding one null, not an empty list, so callers must
    // test the first element and not the size.
    EXPECT_EQ(cols.GetAllColumnsForGroup(QStringLiteral("A")), QList<PresetColumnPtr>{nullptr})
        << "the walk stops at the empty slot 0";

    const PresetColumnPtr first = cols.Slot(48);
    const auto taken = ErrorOf([&] { cols.AddColumn(Column("B", 1, 1), 48); });
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->number, rt::ClassError(480));
    EXPECT_EQ(taken->source, QStringLiteral("PresetColumns:AddColumn"));
    EXPECT_EQ(taken->description, QStringLiteral("Can't add a column to a spot where a column already exist."));
    EXPECT_EQ(cols.Slot(48), first);
    // Slots run from 0 to 48. An index just outside either end raises the subscript error 9, not
    // the class error 480 of an occupied slot.
    EXPECT_EQ(ErrorOf([&] { cols.AddColumn(Column("B", 1, 1), 49); })->number, 9);
    EXPECT_EQ(ErrorOf([&] { cols.AddColumn(Column("B", 1, 1), -1); })->number, 9);

    PresetColumns run;
    const PresetColumnPtr a0 = Column("A", 1, 1), a3 = Column("A", 3, 3);
    run.AddColumn(a0, 0);
    run.AddColumn(Column("A", 2, 2), 1);
    run.AddColumn(a3, 3);
    // Blanks around the searched letter are ignored, so this finds the columns in slots 0 and 1
    // and then stops at empty slot 2.
    const auto found = run.GetAllColumnsForGroup(QStringLiteral(" A "));
    ASSERT_EQ(found.size(), 2) << "slot 3 lies behind the gap";
    EXPECT_EQ(found[0], a0);
    EXPECT_EQ(run.GetAllColumnsForGroup(QStringLiteral("a")), QList<PresetColumnPtr>{nullptr})
        << "links are stored upper-cased and compared exactly";

    // The slot array is a copy; the columns in it are shared.
    PresetColumnArray copy = run.Columns();
    EXPECT_EQ(copy.LBound(), 0);
    EXPECT_EQ(copy.UBound(), 48);
    copy[0].reset();
    copy[1]->Let_Header(QStringLiteral("Shared"));
    EXPECT_EQ(run.Slot(0), a0);
    EXPECT_EQ(run.Slot(1)->Header(), QStringLiteral("Shared"));
}

TEST_F(PresetClasses, SortColumnsOrdersByLinkLineAndBeginIntoSlotsFromZero)
{
    PresetColumns empty0;
    const PresetColumnPtr lone = Column("Z", 1, 1);
    empty0.AddColumn(lone, 3);
    empty0.SortColumns();
    EXPECT_EQ(empty0.Slot(3), lone) << "nothing moves while slot 0 is empty";

    PresetColumns cols;
    const PresetColumnPtr a25 = Column("A", 2, 5), a140 = Column("A", 1, 40), none = Column("", 1, 1),
                          b11 = Column("B", 1, 1), z = Column("Z", 0, 7);
    cols.AddColumn(a25, 0);
    cols.AddColumn(a140, 1);
    cols.AddColumn(none, 2);
    cols.AddColumn(b11, 5);
    cols.AddColumn(z, 9);
    cols.SortColumns();
    EXPECT_EQ(cols.Slot(0), none);
    EXPECT_EQ(cols.Slot(1), a140);
    EXPECT_EQ(cols.Slot(2), a25);
    EXPECT_EQ(cols.Slot(3), b11);
    // Slots 5 and 9 were filled before the sort, so this also checks that old positions are
    // emptied and not merely copied downwards.
    for (int i = 4; i <= 48; ++i)
        EXPECT_EQ(cols.Slot(i), nullptr) << "slot " << i << ": placeholders and the Z column are gone";
}

TEST_F(PresetClasses, ANewPresetIsEmptyAndBlanksTheSharedRecordAndBuffer)
{
    // The fixture has already filled the buffer with spaces, so other bytes are needed here to
    // prove that the constructor does the blanking.
    util::Util().gGenericCopy = QByteArray(util::kGenericCopySize, 'x');
    State().gPresetRec.SetDataArea(QByteArray(2040, 'y'));
    // Constructing a preset wipes the shared record and buffer, so whatever is still needed from
    // them must be read out first.
    PresetSettings p;
    EXPECT_EQ(util::Util().gGenericCopy, QByteArray(util::kGenericCopySize, ' '));
    EXPECT_EQ(State().gPresetRec.Bytes(), QByteArray(2792, ' '));

    EXPECT_TRUE(p.Name().isEmpty() && p.FileName().isEmpty() && p.Desc().isEmpty() && p.Description().isEmpty() &&
                p.Delimiter().isEmpty() && p.DI().isEmpty() && p.category().isEmpty() && p.OPR().isEmpty() &&
                p.Password().isEmpty() && p.AllowAccess().isEmpty());
    EXPECT_FALSE(p.IncludeHeaders() || p.SubSetClearRule1() || p.SkipBlankLines() || p.Purge() ||
                 p.UserCanceledPresetGet());
    EXPECT_EQ(p.ModDate(), rt::Date());
    const PresetGroupArray groups = p.Groups();
    EXPECT_EQ(groups.LBound(), 1);
    EXPECT_EQ(groups.UBound(), 24);
    EXPECT_EQ(groups.Items(), QList<PresetGroupPtr>(24));
    const auto columns = p.Columns();
    EXPECT_FALSE(columns->AreThereColumnsDefined());
    EXPECT_EQ(p.Columns(), columns) << "made once";
    // Setting null makes the next Columns call create a new collection. The old one is still held
    // by the local pointer, so the new one cannot reuse its address and pass for it.
    p.Set_Columns(nullptr);
    EXPECT_NE(p.Columns(), columns);
    auto mine = std::make_shared<PresetColumns>();
    p.Set_Columns(mine);
    EXPECT_EQ(p.Columns(), mine);
}

TEST_F(PresetClasses, TextsAreKeptAsGivenAndTheDelimiterIsOneCharacter)
{
    PresetSettings p;
    p.Let_Name(QStringLiteral("  Padded  "));
    p.Let_Description(QStringLiteral("saved"));
    EXPECT_EQ(p.Name(), QStringLiteral("  Padded  "));
    EXPECT_TRUE(p.Desc().isEmpty()) << "Description and Desc are two members";
    p.Let_Desc(QStringLiteral("loaded"));
    EXPECT_EQ(p.Description(), QStringLiteral("saved"));

    // The text is trimmed and its first character kept, so Tab gives T. When nothing is left a
    // single space is stored, unlike the empty delimiter of a new preset.
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {{" c ", "c"}, {"Tab", "T"}, {"", " "}, {"   ", " "}};
    for (const auto& c : cases) {
        p.Let_Delimiter(QString::fromLatin1(c.given));
        EXPECT_EQ(p.Delimiter(), QString::fromLatin1(c.stored)) << c.given;
    }
}

TEST_F(PresetClasses, GroupsLetCopiesReferencesFromSlotOne)
{
    const PresetGroupPtr a = Group("A"), b = Group("B"), c = Group("C"), d = Group("D"), e = Group("E");
    {
        PresetSettings p;
        // The three groups fill slots 1 to 3, and the next added group lands in slot 4.
        p.Let_Groups(PresetGroupArray({a, b, c}, 1));
        p.AddGroup(d);
        EXPECT_EQ(p.Groups().Items().mid(0, 5), (QList<PresetGroupPtr>{a, b, c, d, nullptr}));
    }
    {
        PresetSettings p;
        for (const auto& g : {a, b, c, d, e})
            p.AddGroup(g);
        // Only slots 1 and 2 are overwritten, so C, D and E stay in 3 to 5, and D and E now sit in
        // two slots each. Assigning a shorter array does not clear the preset.
        p.Let_Groups(PresetGroupArray({e, d}, 1));
        EXPECT_EQ(p.Groups().Items().mid(0, 6), (QList<PresetGroupPtr>{e, d, c, d, e, nullptr}))
            << "slots above the array keep theirs";
    }
    // Copying reads indexes from 1 to the array's upper bound. An upper bound of 0 copies nothing,
    // and with bounds 0 to 1 only element 1 is taken. With lower bound 2, index 1 already raises
    // 9. With 25 elements the error comes at slot 25, after 24 were stored, so a failed assignment
    // can leave groups behind.
    const struct {
        const char* name;
        PresetGroupArray array;
        std::optional<int> error;
        int filled;
    } cases[] = {
        {"never sized", PresetGroupArray(), {}, 0},
        {"never sized, lower bound 1", PresetGroupArray({}, 1), {}, 0},
        {"upper bound 0", PresetGroupArray({a}, 0), {}, 0},
        {"lower bound 2", PresetGroupArray({a, b}, 2), 9, 0},
        {"element 0 not used", PresetGroupArray({a, b}, 0), {}, 1},
        {"25 elements", PresetGroupArray(QList<PresetGroupPtr>(25, a), 1), 9, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresetSettings p;
        const auto error = ErrorOf([&] { p.Let_Groups(c.array); });
        EXPECT_EQ(error ? std::optional<int>(error->number) : std::nullopt, c.error);
        int filled = 0;
        const PresetGroupArray groups = p.Groups();
        for (const auto& g : groups.Items())
            filled += g ? 1 : 0;
        EXPECT_EQ(filled, c.filled);
    }
}

TEST_F(PresetClasses, SlotsAreSharedButTheReturnedArrayIsNot)
{
    PresetSettings p;
    const PresetGroupPtr a = Group("A");
    for (int i = 0; i < 24; ++i)
        p.AddGroup(i == 0 ? a : Group("B"));
    const PresetGroupPtr extra = Group("C");
    // No error may escape here, or the test would fail: adding to a full preset is silent, whereas
    // assigning 25 groups at once raises 9.
    p.AddGroup(extra);
    const PresetGroupArray groups = p.Groups();
    for (const auto& g : groups.Items())
        EXPECT_NE(g, extra) << "a 25th group is dropped";

    PresetGroupArray copy = p.Groups();
    // Replacing an element changes the copy alone, but the Depth set through the copy's second
    // element reaches the group the preset holds.
    copy[1] = Group("J");
    EXPECT_EQ(p.Groups()[1], a);
    copy[2]->Let_Depth(QStringLiteral("7"));
    EXPECT_EQ(p.Groups()[2]->Depth(), QStringLiteral("7"));
}

}  // namespace

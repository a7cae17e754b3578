// The settings catalogue: value writers per form, key builders and the table's shape.

#include "ProxyTestSupport.h"
#include "TestSupport.h"

#include "settings/SettingsCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {
// The catalogue's many short names (Row, Form, Num...) stay in here, out of the way of the
// files built after this one in the same batch.
namespace cataloguetest {

using namespace settings::catalogue;

// The user, program and module the rows of these tests belong to.
void Identify(settings::MFProxy& p)
{
    // The rows stored by the tests below carry these same three values, U, VOSK and TQPL, so they
    // must change together.
    p.Let_strSettingsUserID("U");
    p.Let_strSettingsAppID("VOSK");
    p.Let_strSettingsModID("TQPL");
}

TEST(SettingsCatalogue, WritersGiveEachValueForm)
{
    // WriteStr puts a blank where a minus sign would stand, so 134 becomes " 134" but -1 stays
    // "-1". WriteCheck and WritePlain add no blank. WriteTwoDigits pads to at least two digits and
    // never cuts: 123 stays whole.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {WriteStr(134), " 134"},   {WriteStr(-1), "-1"},        {WriteStr(0), " 0"},
        {WriteStr(7.5), " 7.5"},   {WriteCheck(true), "-1"},    {WriteCheck(false), "0"},
        {WritePlain(300), "300"},  {WritePlain(-2), "-2"},      {WriteTwoDigits(5), "05"},
        {WriteTwoDigits(12), "12"}, {WriteTwoDigits(123), "123"}, {WriteFirstLetter("Yes"), "Y"},
        {WriteFirstLetter(""), ""},
    };
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got, want);
}

TEST(SettingsCatalogue, KeyBuildersFollowTheirPatterns)
{
    EXPECT_EQ(ViewerKey(3, ViewPlace::Top), "FRMVIEW3.TOP");
    EXPECT_EQ(ViewerKey(1, ViewPlace::Height), "FRMVIEW1.HEIGHT");
    EXPECT_STREQ(ViewerDesc(ViewPlace::Width), "View form - width");
    EXPECT_EQ(GridNumOfColsKey("qdegItems0"), "qdegItems0NumOfCols");
    // The column number is padded to three digits and joined straight to the grid's name, so
    // column 12 of qdegItems3 gives qdegItems3012.
    EXPECT_EQ(GridColumnKey("qdegItems0", 1), "qdegItems0001");
    EXPECT_EQ(GridColumnKey("qdegItems3", 12), "qdegItems3012");
    // The constant spells its key out by hand, so this ties it to what the builder gives for
    // column 1.
    EXPECT_EQ(QByteArray(kGridProbe2.key), GridColumnKey("qdegItems2", 1));
    EXPECT_STREQ(kGridColumnsDesc, "GridColumns");
    EXPECT_STREQ(kGridColumnSizeDesc, "GridColumn Size");
}

TEST(SettingsCatalogue, EveryRowIsUniqueAndEachGroupClearsOnce)
{
    std::set<std::pair<QByteArray, QByteArray>> seen;
    for (const Row* r : AllRows()) {
        // The key is upper-cased first, so two rows in one section that differ only in case count
        // as duplicates. The same key in two sections is allowed.
        const auto k = std::make_pair(QByteArray(r->section), QByteArray(r->key).toUpper());
        EXPECT_TRUE(seen.insert(k).second) << r->key;
        EXPECT_FALSE(QByteArray(r->desc).isEmpty()) << r->key;
    }
    // Adding or removing a catalogue row means changing this count too.
    EXPECT_EQ(AllRows().size(), 63u);
    std::set<QByteArray> clears;
    for (const Row* r : AllRows())
        if (r->clear)
            clears.insert(r->key);
    // Comparing sets leaves the order of the rows out of it. A further row with the clear flag
    // fails here unless its key is already among these four.
    EXPECT_EQ(clears, (std::set<QByteArray>{"FRMMAIN.TOP", "FRMREPORT.TOP", "FRMASKGROUPANDLINE.TOP", "PRINTER"}));
    // Compares addresses, so the first entry must be the catalogue's own kRoutePrinter and not an
    // equal copy.
    EXPECT_EQ(kRouteWriteOrder.front(), &kRoutePrinter);
    EXPECT_FALSE(kMnuPlusandLinus.read);
    EXPECT_FALSE(kRouteDeleteFile.read);
    // Odd descriptions are kept as written.
    EXPECT_STREQ(kFrmViewDownloadFileTop.desc, "report form - top");
    EXPECT_STREQ(kRemoveOneBlankLineonMacro3.desc, "gRemoveOneBlankLineonMacro?");
    EXPECT_STREQ(kDefaultFontSize.desc, "strDefaultFontSize time");
}

TEST(SettingsCatalogue, SaveLocalAndMaxMonthsReadAsTheProgramDecides)
{
    EXPECT_FALSE(SaveLocalKeepsCopies(0));
    EXPECT_FALSE(SaveLocalKeepsCopies(2));
    EXPECT_TRUE(SaveLocalKeepsCopies(3));
    // Values from 1 to 60 are kept as they are, and those just outside, 0 and 61, fall back to 2.
    EXPECT_EQ(MaxMonthsDefault(0), 2);
    EXPECT_EQ(MaxMonthsDefault(61), 2);
    EXPECT_EQ(MaxMonthsDefault(1), 1);
    EXPECT_EQ(MaxMonthsDefault(60), 60);
}

TEST(SettingsCatalogue, ReadsAndQueuesGoThroughTheProxyWithTheRowsKeysAndDescriptions)
{
    // Clears any value inherited from the environment, so the outcome doesn't depend on where the
    // tests run. It stays unset for the rest of the process.
    qunsetenv("ZRVRQM_SOCKET");
    settingstest::ResetAll();
    settings::MFProxy p(1);
    Identify(p);
    // The last argument is true only on the final row of a batch, here and in the loop of the next
    // test.
    settings::MFProxyTestAccess::Row(p, {"U", "VOSK", "TQPL", "MOPTIONS", "FRMMAIN.MNULINES", "-1", ""}, false);
    settings::MFProxyTestAccess::Row(p, {"U", "VOSK", "TQPL", "GENERAL", "WORDFONTNAME", "Arial", ""}, false);
    settings::MFProxyTestAccess::Row(p, {"U", "VOSK", "TQPL", "GENERAL", "FRMVIEW3.TOP", " 1200", ""}, true);
    // The stored -1 wins over the fallback of 0, while the next line has no stored row and so gets
    // the catalogue's default of 134.
    EXPECT_EQ(ReadNumber(p, kMnuLines, 0), -1);
    EXPECT_EQ(ReadNumber(p, kSystemPrintFileWidth, DefaultNumber(kSystemPrintFileWidth)), 134);
    EXPECT_EQ(ReadText(p, kWordFontName, DefaultText(kWordFontName)), "Arial");
    EXPECT_EQ(ReadText(p, kDefaultFontSize, DefaultText(kDefaultFontSize)), "7.50");
    // The stored text has a leading blank, " 1200", which must not upset the number. Viewer 2 has
    // no row, so the next line gives the caller's 5.
    EXPECT_EQ(ReadViewer(p, 3, ViewPlace::Top, 5), 1200);
    EXPECT_EQ(ReadViewer(p, 2, ViewPlace::Top, 5), 5);
    // Created just before the queueing, as the comparison below expects exactly three lines.
    settingstest::StatusLines status;
    Queue(p, kFrmMainTop, WriteStr(15));
    QueueViewer(p, 3, ViewPlace::Left, 30);
    QueueGridColumn(p, "qdegItems0", 2, 900, false);
    // Keys are reported in upper case, so column 2 of qdegItems0 shows as QDEGITEMS0002. The lines
    // carry no values, so 15, 30 and 900 are not checked here.
    EXPECT_EQ(status.lines,
              (QStringList{"AddSettingsUpdate  UserID:U  AppID:VOSK  ModID:TQPL  Section:GENERAL   Key:FRMMAIN.TOP",
                           "AddSettingsUpdate  UserID:U  AppID:VOSK  ModID:TQPL  Section:GENERAL   Key:FRMVIEW3.LEFT",
                           "AddSettingsUpdate  UserID:U  AppID:VOSK  ModID:TQPL  Section:GRIDCOLUMNS   Key:QDEGITEMS0002"}));
    settingstest::ResetAll();
}

// A window's place or size stored past what a 32-bit value holds reads as the window's own
// value, as a missing row does; other numbers past the range still raise to their caller.
TEST(SettingsCatalogue, AWindowPlaceNoWindowCanTakeReadsAsTheWindowsDefault)
{
    qunsetenv("ZRVRQM_SOCKET");
    settingstest::ResetAll();
    settings::MFProxy p(1);
    Identify(p);
    // Each row but the last two lies outside -2147483648 to 2147483647 and belongs to a window's
    // place or size. FRMVIEW1.TOP is one below the least value, FRMVIEW1.WIDTH is exactly on it,
    // and SYSTEMPRINTFILEWIDTH is out of range but no window's.
    const struct {
        const char* key;
        QByteArray stored;
    } rows[] = {
        {"FRMMAIN.LEFT", QByteArray(1000000, '9')},
        {"FRMMAIN.WIDTH", "1e308"},
        {"FRMVIEW1.TOP", "-2147483649"},
        {"FRMVIEW1.LEFT", "99999999999999999999"},
        {"FRMMAKEMASK.LEFT", "4e9"},
        {"FRMVIEW1.WIDTH", "-2147483648"},
        {"SYSTEMPRINTFILEWIDTH", "1e308"},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        settings::MFProxyTestAccess::Row(p, {"U", "VOSK", "TQPL", "GENERAL", rows[i].key, rows[i].stored, ""},
                                         i + 1 == std::size(rows));
    // The fallbacks differ from one read to the next, so a result taken from the wrong row or
    // default would show.
    EXPECT_EQ(ReadNumber(p, kFrmMainLeft, 120), 120);
    EXPECT_EQ(ReadNumber(p, kFrmMainWidth, 9000), 9000);
    EXPECT_EQ(ReadNumber(p, kFrmMakeMaskLeft, DefaultNumber(kFrmMakeMaskLeft)), 100);
    EXPECT_EQ(ReadViewer(p, 1, ViewPlace::Top, 7), 7);
    EXPECT_EQ(ReadViewer(p, 1, ViewPlace::Left, 8), 8);
    EXPECT_EQ(ReadViewer(p, 1, ViewPlace::Width, 9), INT32_MIN) << "the least value still fits";
    // The same 1e308 that gave FRMMAIN.WIDTH its fallback raises error 6 here, and the 134 passed
    // in is not used.
    EXPECT_EQ(testsupport::ErrorOf([&] { ReadNumber(p, kSystemPrintFileWidth, 134); }), 6);
    // The stored rows are shared beyond this proxy, so they are cleared for the tests that follow.
    settingstest::ResetAll();
}

}  // namespace cataloguetest
}  // namespace

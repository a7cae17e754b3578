// The settings catalogue: value writers per form, key builders and the table's shape.

#include "ProxyTestSupport.h"
#include "TestSupport.h"

#include "settings/SettingsCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace settings::catalogue;

TEST(SettingsCatalogue, WritersGiveEachValueForm)
{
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
    EXPECT_EQ(GridColumnKey("qdegItems0", 1), "qdegItems0001");
    EXPECT_EQ(GridColumnKey("qdegItems3", 12), "qdegItems3012");
    EXPECT_EQ(QByteArray(kGridProbe2.key), GridColumnKey("qdegItems2", 1));
    EXPECT_STREQ(kGridColumnsDesc, "GridColumns");
    EXPECT_STREQ(kGridColumnSizeDesc, "GridColumn Size");
}

TEST(SettingsCatalogue, EveryRowIsUniqueAndEachGroupClearsOnce)
{
    std::set<std::pair<QByteArray, QByteArray>> seen;
    for (const Row* r : AllRows()) {
        const auto k = std::make_pair(QByteArray(r->section), QByteArray(r->key).toUpper());
        EXPECT_TRUE(seen.insert(k).second) << r->key;
        EXPECT_FALSE(QByteArray(r->desc).isEmpty()) << r->key;
    }
    EXPECT_EQ(AllRows().size(), 63u);
    std::set<QByteArray> clears;
    for (const Row* r : AllRows())
        if (r->clear)
            clears.insert(r->key);
    EXPECT_EQ(clears, (std::set<QByteArray>{"FRMMAIN.TOP", "FRMREPORT.TOP", "FRMASKGROUPANDLINE.TOP", "PRINTER"}));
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
    EXPECT_EQ(MaxMonthsDefault(0), 2);
    EXPECT_EQ(MaxMonthsDefault(61), 2);
    EXPECT_EQ(MaxMonthsDefault(1), 1);
    EXPECT_EQ(MaxMonthsDefault(60), 60);
}

TEST(SettingsCatalogue, ReadsAndQueuesGoThroughTheProxyWithTheRowsKeysAndDescriptions)
{
    qunsetenv("ZRVRQM_SOCKET");
    settingstest::ResetAll();
    settings::MFProxy p(1);
    p.Let_strSettingsUserID("U");
    p.Let_strSettingsAppID("VOSK");
    p.Let_strSettingsModID("TQPL");
    settings::MFProxyTestAccess::Row(p, {"U", "VOSK", "TQPL", "MOPTIONS", "FRMMAIN.MNULINES", "-1", ""}, false);
    settings::MFProxyTestAccess::Row(p, {"U", "VOSK", "TQPL", "GENERAL", "WORDFONTNAME", "Arial", ""}, false);
    settings::MFProxyTestAccess::Row(p, {"U", "VOSK", "TQPL", "GENERAL", "FRMVIEW3.TOP", " 1200", ""}, true);
    EXPECT_EQ(ReadNumber(p, kMnuLines, 0), -1);
    EXPECT_EQ(ReadNumber(p, kSystemPrintFileWidth, DefaultNumber(kSystemPrintFileWidth)), 134);
    EXPECT_EQ(ReadText(p, kWordFontName, DefaultText(kWordFontName)), "Arial");
    EXPECT_EQ(ReadText(p, kDefaultFontSize, DefaultText(kDefaultFontSize)), "7.50");
    EXPECT_EQ(ReadViewer(p, 3, ViewPlace::Top, 5), 1200);
    EXPECT_EQ(ReadViewer(p, 2, ViewPlace::Top, 5), 5);
    settingstest::StatusLines status;
    Queue(p, kFrmMainTop, WriteStr(15));
    QueueViewer(p, 3, ViewPlace::Left, 30);
    QueueGridColumn(p, "qdegItems0", 2, 900, false);
    EXPECT_EQ(status.lines,
              (QStringList{"AddSettingsUpdate  UserID:U  AppID:VOSK  ModID:TQPL  Section:GENERAL   Key:FRMMAIN.TOP",
                           "AddSettingsUpdate  UserID:U  AppID:VOSK  ModID:TQPL  Section:GENERAL   Key:FRMVIEW3.LEFT",
                           "AddSettingsUpdate  UserID:U  AppID:VOSK  ModID:TQPL  Section:GRIDCOLUMNS   Key:QDEGITEMS0002"}));
    settingstest::ResetAll();
}

}  // namespace

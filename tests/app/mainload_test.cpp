// The main window's load: each preference from its stored value (absent, kept, out of range,
// not a number), the window's place, the rights rows, the grids' width modes and widths, the
// console's list per host kind and switch text, and the roads that end the load early.

#include "MainLoadSupport.h"
#include "TestSupport.h"

#include "app/AppState.h"
#include "app/Rights.h"
#include "app/ConsoleTables.h"
#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/shell/MsgBox.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "session/SessionState.h"
#include "util/UtilState.h"
#include "ui/Wait.h"

#include <QAction>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QString>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

using apptest::OptionsWith;
using apptest::SettingRow;

namespace {

// Loads the main window again and again from chosen settings, rights and host kinds, and checks
// what the load leaves behind. A test first puts values into the shared application, host link and
// session state, passes the stored rows to LoadWindow, then reads the outcome from the returned
// window and from that same state. The shared state outlives a window, so a loop over cases sets
// again what the next case depends on and gets rid of the old window before loading a new one. The
// fixture connects to a NEBU host before each test, because a load without a host link closes down
// early. The console table is also checked by itself, without a window.
class MainLoad : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Tests that need another host kind, or no link at all, must release this connection
        // first.
        ConnectTo("NEBU");
    }
};

app::MainWindowGlobals& G() { return app::State(); }
// Both helpers return references, so a test can prepare the shared values before a load as well as
// read them after it.
hostlink::HostLinkState& H() { return hostlink::HostLink(); }

// Numbers are compared as text, so that one table can hold numeric and string preferences side by
// side.
QString N(int32_t value) { return QString::number(value); }

struct PrefCase {
    const char* key;
    // A function rather than a value, because the table is built once while the preference must be
    // read afresh after each load.
    std::function<QString()> read;
    // The value expected when the key has no stored row, written as text like the other
    // expectations.
    const char* absent;
    // Stored values with what the load makes of them; load k stores the k-th of every key.
    std::vector<std::pair<const char*, const char*>> stored;
};

TEST_F(MainLoad, EachPreferenceFromItsStoredValueWithinItsLimits)
{
    // Both load preferences on, so the link between the two lists stays as stored; "SaveLocal"
    // is the user's to choose.
    H().gstrLoadUsers = QStringLiteral("1");
    H().gstrLoadFiles = QStringLiteral("1");
    apptest::SetMainOptions(OptionsWith({{13, "Y"}}));
    // For some keys text that is no number gives a different result from an absent key:
    // "NewFilesShowTop" is 1 when absent but 0 for "x". Limits are tried on both sides, so
    // "offsetlines" keeps 20 while 21 and -1 become 0. A leading blank does no harm to a number ("
    // 256" reads as 256), and a font name of blanks alone gives the default although " Lucida "
    // keeps its blanks.
    const PrefCase cases[] = {
        {"UserPrintFileWidth", [] { return N(G().glngUserPrintFileWidth); }, "0", {{"150", "150"}, {"wide", "0"}}},
        {"SystemPrintFileWidth", [] { return N(G().glngSystemPrintFileWidth); }, "134", {{" 256", "256"}}},
        {"UseLocalCopy", [] { return N(G().glngUseLocalCopy); }, "0", {{"1", "1"}}},
        {"DeleteAfterPrinting", [] { return N(G().glngDeleteAfterPrinting); }, "2", {{"1", "1"}}},
        {"PrintDateTimeStamp", [] { return N(G().glngPrintDateTimeStamp); }, "0", {{"2", "2"}}},
        {"offsetlines", [] { return N(H().glngOffsetLines); }, "0",
         {{"20", "20"}, {"21", "0"}, {"-1", "0"}, {"x", "0"}, {"0", "0"}}},
        {"NewFilesShowTop", [] { return N(H().gNewFilesShowTop); }, "1", {{"0", "0"}, {"2", "1"}, {"-1", "1"}, {"x", "0"}}},
        {"NewFilesPopUp", [] { return N(H().gNewFilesPopUp); }, "1", {{"0", "0"}, {"2", "1"}, {"-1", "1"}, {"x", "0"}}},
        {"DefaultSort", [] { return N(H().glngDefaultSort); }, "0", {{"3", "3"}}},
        {"ASCDSC", [] { return N(H().glngASCDSC); }, "0", {{"1", "1"}}},
        {"AutoCreatePDF", [] { return N(H().glngAutoCreatePDF); }, "0", {{"1", "1"}}},
        {"PrintersLoadFast", [] { return N(G().glngPrintersLoadFast); }, "0", {{"1", "1"}}},
        {"LinkPrintStdlistUsers", [] { return N(G().glngLinkPrintStdlistUsers); }, "0", {{"1", "1"}}},
        {"RemoveOneBlankLineonMacro3", [] { return N(H().gRemoveOneBlankLineonMacro); }, "1",
         {{"0", "0"}, {"5", "0"}, {"-1", "0"}, {"x", "0"}}},
        // Whatever is stored, the launcher is used.
        {"UseNetExcelWord3", [] { return N(G().glngUseNetExcelWord); }, "1", {{"0", "1"}, {"5", "1"}}},
        // A list position: 1 to 16 kept (the size is the position plus 3), anything else 5.
        {"WordFontSize", [] { return N(G().glngWordFontSize); }, "5",
         {{"1", "1"}, {"0", "5"}, {"17", "5"}, {"3", "3"}, {"16", "16"}, {"x", "5"}}},
        {"WordOrient", [] { return N(G().glngWordOrient); }, "0", {{"1", "1"}, {"2", "0"}, {"-1", "0"}}},
        {"WordFontName", [] { return G().gstrWordFontName; }, "Courier New",
         {{"Arial", "Arial"}, {"   ", "Courier New"}, {" Lucida ", " Lucida "}}},
        {"SaveLocal", [] { return N(G().glngSaveLocal); }, "2", {{"0", "2"}, {"3", "3"}, {"2", "2"}}},
        {"CheckForFiles2", [] { return N(G().glngCheckForFiles); }, "1", {{"0", "0"}, {"2", "2"}}},
        // Kept as text with two decimals; below 2, or not a number, the default.
        {"DefaultFontSize", [] { return G().strDefaultFontSize; }, "7.50",
         {{"10", "10.00"}, {"1.5", "7.50"}, {"abc", "7.50"}, {" 9.5", "9.50"}, {"2", "2.00"}}},
    };
    // The longest list sets the number of loads. "WordFontSize" has six stored values, so the loop
    // below runs seven times, counting load 0, which stores nothing.
    size_t loads = 0;
    for (const PrefCase& c : cases)
        loads = std::max(loads, c.stored.size());

    for (size_t load = 0; load <= loads; ++load) {
        std::vector<SettingRow> rows;
        // Keys whose list is already used up get no row, so a short list goes back to the absent
        // case. "UseLocalCopy" stores "1" in load 1 and nothing from load 2 on, where 0 is
        // expected again.
        for (const PrefCase& c : cases)
            if (load >= 1 && load <= c.stored.size())
                rows.emplace_back("GENERAL", c.key, c.stored[load - 1].first);
        // Without the reset a value from the previous load could pass for one read in this load.
        app::ResetStateForTesting();
        // Set again after the reset and before the load, since "LinkPrintStdlistUsers" keeps its
        // stored 1 only while both are "1".
        H().gstrLoadUsers = QStringLiteral("1");
        H().gstrLoadFiles = QStringLiteral("1");
        LoadWindow(rows);
        for (const PrefCase& c : cases) {
            // Must be the same condition as the one that added the rows, or the expected value
            // would belong to another load.
            const bool stored = load >= 1 && load <= c.stored.size();
            const QString expected = QString::fromLatin1(stored ? c.stored[load - 1].second : c.absent);
            EXPECT_EQ(c.read(), expected) << c.key << " in load " << load << " stored "
                                          << (stored ? c.stored[load - 1].first : "nothing");
        }
        delete window_.data();
    }
}

TEST_F(MainLoad, SaveLocalIsReadOnlyWithItsRight)
{
    // Only an exact "Y" in position 13 lets the stored value count; a blank, a small "y" or a
    // position that isn't there gives 0. With the right, an absent value and a stored "0" both
    // become 2, and "3" is kept.
    const struct {
        QByteArray option13;
        const char* stored;  // nullptr: absent
        int32_t saveLocal;
    } cases[] = {
        {" ", "3", 0}, {"y", "3", 0}, {"", "2", 0}, {"Y", nullptr, 2}, {"Y", "0", 2}, {"Y", "3", 3},
    };
    for (const auto& c : cases) {
        app::ResetStateForTesting();
        // The empty case stands for an option string that ends too soon: twelve blanks, one short
        // of position 13.
        apptest::SetMainOptions(c.option13.isEmpty() ? QByteArray(12, ' ') : OptionsWith({{13, c.option13}}));
        std::vector<SettingRow> rows;
        // A null pointer adds no row, which is not the same as storing an empty value.
        if (c.stored)
            rows.emplace_back("GENERAL", "SaveLocal", c.stored);
        LoadWindow(rows);
        EXPECT_EQ(G().glngSaveLocal, c.saveLocal) << "position 13 '" << c.option13.constData() << "'";
        delete window_.data();
    }
}

// An end after an error bypasses the shutdown; what the load read of "SaveLocal" still
// decides, and only the print-file folder's own regular files go.
TEST_F(MainLoad, AnEndAfterAnErrorRemovesTheLocalCopiesAsSaveLocalSays)
{
    // The stored value matters only together with the right. The first two cases both store "3",
    // yet the copy goes in one and stays in the other.
    const struct {
        const char* name;
        QByteArray option13;
        const char* stored;
        bool removed;
    } cases[] = {
        {"no right: removed whatever is stored", " ", "3", true},
        {"right, stored 3: kept", "Y", "3", false},
        {"right, stored 0 reads as 2: removed", "Y", "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so a file kept or removed in one case can't affect the
        // next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + QStringLiteral("/user/PrintFiles/");
        const QString copy = folder + QStringLiteral("P0000007.txt");
        const QString target = dir.path() + QStringLiteral("/elsewhere/kept.txt");
        const QString link = folder + QStringLiteral("linked.txt");
        // Contains the text "PrintFiles" in its file name but lies in another folder, so a removal
        // that merely searched paths for that text would be caught.
        const QString namedLikeIt = dir.path() + QStringLiteral("/user/temp/OldPrintFiles.txt");
        for (const QString& path : {copy, target, namedLikeIt}) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // The link sits inside the folder being emptied while its target lies outside, so both
        // following it and deleting it would show.
        ASSERT_TRUE(QFile::link(target, link));

        app::ResetStateForTesting();
        errortrap::ResetForTesting();
        apptest::SetMainOptions(OptionsWith({{13, c.option13}}));
        LoadWindow({{"GENERAL", "SaveLocal", c.stored}});
        // The folders are pointed into the temporary tree after the load and before the end, so
        // the removal works on the files made above.
        H().gPrintFileFolder = folder;
        util::Util().strUserFilesFolder = dir.path() + QStringLiteral("/user");
        // In the test the end arrives as an exception instead of stopping the process, so the
        // files can be examined afterwards.
        EXPECT_THROW(errortrap::EndNow(1), testsupport::ProcessEnded);

        EXPECT_EQ(QFile::exists(copy), !c.removed);
        // Asks about the link itself, because QFile::exists would follow it and answer for the
        // target.
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "a link is never removed";
        EXPECT_TRUE(QFile::exists(target)) << "nor followed";
        EXPECT_TRUE(QFile::exists(namedLikeIt)) << "a path naming PrintFiles elsewhere decides nothing";
        delete window_.data();
    }
    // Leaves the error trap reset for whichever test runs next, as the last case has just gone
    // through an end.
    errortrap::ResetForTesting();
}

TEST_F(MainLoad, TheLinkOfTheTwoListsNeedsBothLoadPreferences)
{
    // All four combinations are tried with the link stored as "1", so a 0 can only come from the
    // load preferences. One of them being off is enough to clear the link.
    const struct {
        const char* users;
        const char* files;
        int32_t link;
    } cases[] = {{"1", "1", 1}, {"1", "0", 0}, {"0", "1", 0}, {"0", "0", 0}};
    for (const auto& c : cases) {
        app::ResetStateForTesting();
        H().gstrLoadUsers = QString::fromLatin1(c.users);
        H().gstrLoadFiles = QString::fromLatin1(c.files);
        LoadWindow({{"GENERAL", "LinkPrintStdlistUsers", "1"}});
        EXPECT_EQ(G().glngLinkPrintStdlistUsers, c.link) << c.users << " " << c.files;
        delete window_.data();
    }
}

TEST_F(MainLoad, TheLookBackMonthsShowInTheInformationBar)
{
    const QString head = QStringLiteral("User Preference Setting: Months to look back for print files set to");
    // 60 is the highest number shown as such; 61, 0 and -1 all read as the maximum. The count is
    // set in the host link state, not through a stored row.
    const std::pair<int32_t, QString> cases[] = {
        {3, head + QStringLiteral(" 3 Months")},
        {60, head + QStringLiteral(" 60 Months")},
        {0, head + QStringLiteral(": Maximum")},
        {61, head + QStringLiteral(": Maximum")},
        {-1, head + QStringLiteral(": Maximum")},
    };
    for (const auto& [months, text] : cases) {
        H().glngMaxMonths = months;
        LoadWindow();
        EXPECT_EQ(window_->sbrMain(1)->Panel(1).Text(), text) << months;
        delete window_.data();
    }
}

TEST_F(MainLoad, TheWindowTakesItsStoredPlaceUnlessItLiesOffTheDesktop)
{
    app::frmMain* frm = LoadWindow({{"GENERAL", "FRMMAIN.TOP", "900"},
                                    {"GENERAL", "FRMMAIN.LEFT", "1500"},
                                    {"GENERAL", "FRMMAIN.WIDTH", "12000"},
                                    {"GENERAL", "FRMMAIN.HEIGHT", "6000"}});
    // Stored places are in twips, 15 to the pixel: left 1500 gives 100, top 900 gives 60, width
    // 12000 gives 800 and height 6000 gives 400. QRect takes left before top, the reverse of the
    // rows above.
    EXPECT_EQ(frm->geometry(), QRect(100, 60, 800, 400));
    delete window_.data();

    // Nothing stored: the window keeps the place and size it has.
    app::frmMain fresh;
    // A window that was never loaded supplies the expected geometry, so the test needs no fixed
    // numbers that would go stale when the design changes.
    const QRect designed = fresh.geometry();
    frm = LoadWindow();
    EXPECT_EQ(frm->geometry(), designed);
    delete window_.data();

    // Beyond the desktop's bottom less 100 twips, or left of its edge: back to 1 twip.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // QRect::bottom() is the last row inside the rectangle, hence the 1 added. On a desktop 600
    // pixels high starting at 0, the edge is at 9000 twips and the limit at 8900, so 8910 is just
    // past it.
    const int beyond = controls::PixelsToTwips(desktop.bottom() + 1) - 90;
    frm = LoadWindow({{"GENERAL", "FRMMAIN.TOP", QByteArray::number(beyond)}, {"GENERAL", "FRMMAIN.LEFT", "-30"}});
    // One twip is less than a pixel, so the corrected place lands on pixel 0 and reads back as 0
    // twips.
    EXPECT_EQ(frm->TwipsTop(), 0);
    EXPECT_EQ(frm->TwipsLeft(), 0);
    delete window_.data();

    // Just inside: kept.
    const int inside = controls::PixelsToTwips(desktop.bottom() + 1) - 105;
    frm = LoadWindow({{"GENERAL", "FRMMAIN.TOP", QByteArray::number(inside)}});
    EXPECT_EQ(frm->y(), controls::TwipsToPixels(inside));
}

struct RightsCase {
    const char* name;
    // Null means that no main options are set at all; this is a different case from a string of
    // blanks.
    QByteArray main;
    int32_t deleteAfterPrinting;
    int32_t useLocalCopy;
    // The letter that fixed the local copy preference, in the case it was given, or "U" when the
    // user's own choice stands.
    const char* localCopyRule;
    // NoOutput, NoPrint, NoRoute, NoDownload, NoWord, NoExcel, NoExcelWizard, NoPDF, NoCopy.
    const char* withheld;
    bool globalProfiles;
    // The rights could not be fetched at all.
    bool unavailable = false;
};

TEST_F(MainLoad, RightsRowsBecomeFlagsAndFixedPreferences)
{
    // Stored: delete after printing "ask", local copy "never".
    const std::vector<SettingRow> stored = {{"GENERAL", "DeleteAfterPrinting", "1"}, {"GENERAL", "UseLocalCopy", "2"}};
    // The stored rows give 1 and 2, so other numbers show that a right overruled the user: "D" in
    // position 7 gives 0 and "C" gives 2, while a small "d" changes nothing. Position 31 accepts
    // small letters, so "k" gives 1. An "N" in position 8 withholds output as a whole, and the "N"
    // in 14 and 21 then set no flag of their own.
    const RightsCase cases[] = {
        {"nothing set", QByteArray(40, ' '), 1, 2, "U", "000000000", false},
        {"no entry at all", QByteArray(), 1, 2, "U", "000000000", false},
        {"delete always, keep asks, one withheld", OptionsWith({{7, "D"}, {31, "k"}, {14, "N"}, {23, "Y"}}), 0, 1, "k",
         "010000000", true},
        {"no output covers every single right", OptionsWith({{7, "C"}, {31, "A"}, {8, "N"}, {14, "N"}, {21, "N"}, {23, "Y"}}),
         2, 0, "A", "100000000", true},
        {"exact letters only", OptionsWith({{7, "d"}, {31, "n"}, {15, "N"}, {16, "N"}, {17, "N"}, {18, "N"}, {19, "N"},
                                            {20, "N"}, {21, "n"}, {23, "y"}}),
         1, 2, "n", "001111110", false},
        {"another letter leaves the choice", OptionsWith({{31, "X"}, {8, "n"}}), 1, 2, "U", "000000000", false},
        // No empty answer grants: output is withheld as a whole, nothing else is granted.
        {"rights not fetched", OptionsWith({{7, "D"}, {31, "A"}, {23, "Y"}}), 1, 2, "U", "100000000", false, true},
    };
    for (const RightsCase& c : cases) {
        app::ResetStateForTesting();
        // Drops the options of the previous case, without which the case with no entry would still
        // find them.
        session::State().gcolTaskSecurity.reset();
        // Tests for null, not for empty, so that only the case meant to have no entry skips this
        // step.
        if (!c.main.isNull())
            apptest::SetMainOptions(c.main);
        // Written for each case after the options are set, so the last case has granting letters
        // present and must still ignore them.
        session::State().rightsUnavailable = c.unavailable;
        LoadWindow(stored);
        const app::MainWindowGlobals& g = G();
        EXPECT_EQ(g.glngDeleteAfterPrinting, c.deleteAfterPrinting) << c.name;
        EXPECT_EQ(g.glngUseLocalCopy, c.useLocalCopy) << c.name;
        EXPECT_EQ(g.gstrLocalCopyRule, QString::fromLatin1(c.localCopyRule)) << c.name;
        // The order must match the nine digits of the withheld text, since the flags are compared
        // by place alone.
        const bool flags[] = {g.gbooNoOutput, g.gbooNoPrint, g.gbooNoRoute, g.gbooNoDownload, g.gbooNoWord,
                              g.gbooNoExcel,  g.gbooNoExcelWizard, g.gbooNoPDF, g.gbooNoCopy};
        // One text for all nine flags lets a failure show at once which of them differ.
        QByteArray withheld;
        for (bool f : flags)
            withheld += f ? '1' : '0';
        EXPECT_EQ(withheld, QByteArray(c.withheld)) << c.name;
        EXPECT_EQ(g.gbooGlobalProfiles, c.globalProfiles) << c.name;
        delete window_.data();
    }
}

TEST_F(MainLoad, TitleAndOwnerCommandsFollowTheirOptions)
{
    // The two options work in opposite ways: the title commands are expected off for "N", while
    // the owner commands are expected off for an empty option, a small "y" and "N" alike. Where a
    // flag is false the enabled state is not checked.
    const struct {
        const char* title;
        const char* owner;
        bool titleOff;
        bool ownerOff;
    } cases[] = {{"N", "", true, true}, {"Y", "y", false, true}, {"", "N", false, true}};
    for (const auto& c : cases) {
        app::ResetStateForTesting();
        app::State().gstrChangeTitleOption = QString::fromLatin1(c.title);
        app::State().gstrChangeOwnerOption = QString::fromLatin1(c.owner);
        app::frmMain* frm = LoadWindow();
        // The same command appears in the menu, on the tool bar and in the pop-up, and all three
        // have to be switched off together.
        for (QAction* a : {frm->mnuOptions(20), frm->tbmainButton(30), frm->mnuPop(7)}) {
            if (c.titleOff) {
                EXPECT_FALSE(a->isEnabled()) << c.title;
            }
        }
        for (QAction* a : {frm->mnuOptions(21), frm->tbmainButton(31), frm->mnuPop(8)}) {
            if (c.ownerOff) {
                EXPECT_FALSE(a->isEnabled()) << c.owner;
            }
        }
        // The menu names the row; the pop-up keeps its own caption.
        EXPECT_EQ(frm->mnuOptions(19)->text(), QStringLiteral("Make line 1 'Ready'"));
        EXPECT_EQ(frm->mnuPop(6)->text(), QStringLiteral("Make File 'Ready'"));
        delete window_.data();
    }
}

TEST_F(MainLoad, GridsKeepStoredWidthsOrSizeTheirOwnColumns)
{
    // A key is the grid's name and index followed by a three-digit column number, so
    // "qdegItems0002" is column 2 of grid 0. The count stands between the column rows here, so
    // restoring can't depend on the count coming first.
    app::frmMain* frm = LoadWindow({
        // Grid 0: three columns, the first below the least width, the third not stored.
        {"GRIDCOLUMNS", "qdegItems0001", "50"},
        {"GRIDCOLUMNS", "qdegItems0NumOfCols", "3"},
        {"GRIDCOLUMNS", "qdegItems0002", "2000"},
        // Grid 1: a count cleared to a blank restores nothing, so nothing is kept.
        {"GRIDCOLUMNS", "qdegItems1001", "800"},
        {"GRIDCOLUMNS", "qdegItems1NumOfCols", " "},
        // Grid 2: nothing stored. Grid 3: no count, so one column.
        {"GRIDCOLUMNS", "qdegItems3001", "1500"},
    });
    const struct {
        int mode;
        std::vector<int16_t> widths;
    } expected[] = {{3, {0, 100, 2000, 1000}}, {2, {0}}, {2, {0}}, {3, {0, 1500}}};
    for (int i = 0; i <= 3; ++i) {
        const controls::ZRVDataGrid& grid = *frm->qdegItems(i);
        EXPECT_EQ(grid.WidthMode(), expected[i].mode) << "grid " << i;
        EXPECT_EQ(grid.ColumnWidths(), expected[i].widths) << "grid " << i;
        EXPECT_TRUE(grid.SaveEnabled()) << "grid " << i;
        EXPECT_EQ(grid.OutputFolder(), files_.path() + QStringLiteral("/temp/")) << "grid " << i;
    }
    delete window_.data();

    // Grid 1 again, now with a proper count of 2: both widths come back, so the blank count was
    // what held them back before.
    frm = LoadWindow({{"GRIDCOLUMNS", "qdegItems1001", "900"},
                      {"GRIDCOLUMNS", "qdegItems1NumOfCols", "2"},
                      {"GRIDCOLUMNS", "qdegItems1002", "700"}});
    EXPECT_EQ(frm->qdegItems(1)->WidthMode(), 3);
    EXPECT_EQ(frm->qdegItems(1)->ColumnWidths(), (std::vector<int16_t>{0, 900, 700}));
}

TEST_F(MainLoad, LoadedHiddenEnabledOnItsFirstTabWithItsViewsClosed)
{
    app::frmMain* frm = LoadWindow();
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(frm->isEnabled());
    EXPECT_FALSE(G().booLoading);
    EXPECT_TRUE(G().booProtectedCommandsAllowed);
    // The same -1 is expected when a closing program ends the load at once.
    EXPECT_EQ(G().lngFilterDueTime, -1);
    EXPECT_EQ(frm->SSTabItems()->currentIndex(), 0);
    EXPECT_EQ(H().glngCurrentTab, 0);
    EXPECT_EQ(frm->ZRVOptionFileType()->Value(), 1);
    // Buttons 1 to 9 exist on both bars but are treated differently: disabled on the one, hidden
    // on the other. The view bar has a tenth, checked separately below.
    for (int i = 1; i <= 9; ++i) {
        EXPECT_FALSE(frm->tbmainButton(i)->isEnabled()) << i;
        EXPECT_FALSE(frm->tbViewButton(i)->isVisible()) << i;
    }
    EXPECT_FALSE(frm->tbViewButton(10)->isVisible());
    EXPECT_TRUE(frm->Timer1()->Enabled());
    EXPECT_TRUE(frm->tmrMessClear()->Enabled());
    // The information bar has its panels; the message bar keeps the window's height.
    EXPECT_GT(frm->sbrMain(1)->PanelCount(), 1);
    EXPECT_EQ(frm->sbrMain(0)->BarHeight(), 405);
}

// The tab rights at start-up: a tab closed to the user never runs its handler, so the job
// listings' offer to load all users (answered Yes when nobody is there) never comes from a
// tab the user may not use, and nothing widens the later user requests.
TEST_F(MainLoad, StartUpLandsOnTheFirstOpenTabAndClosedTabsRunNothing)
{
    struct Case {
        const char* what;
        // The first character belongs to tab 0 and the last to tab 4. In "X YYY" tab 0 is hidden
        // and tab 1 disabled, so the start lands on tab 2.
        QByteArray positions2to6;  // "X" hides, anything but "Y" disables
        int landed;                // -1: no tab is open
    };
    const Case cases[] = {
        {"all blank", "     ", -1},
        {"only the local copies", "  Y  ", 2},
        {"first hidden, listings disabled", "X YYY", 2},
        {"first disabled, listings hidden", " XYYY", 2},
        {"only the history", "XX Y ", 3},
        {"only the console", "XXXXY", 4},
        {"all open", "Y YYY", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MsgBoxes().Reset();
        // The previous case's window goes here rather than at the end of the loop, so the checks
        // below may leave it standing.
        for (controls::Form* form : controls::LoadedForms())
            delete form;
        apptest::SetMainOptions(OptionsWith({{1, "Y"}, {2, c.positions2to6}}));
        app::frmMain* frm = LoadWindow();
        // Creates the conditions in which the job listings would make their offer, then applies
        // the tab rights once more. If a closed tab's handler ran now, a message box or the flag
        // would give it away.
        H().gstrLoadUsers = QStringLiteral("0");
        H().gbooLoadUsersNow = false;
        modMain::SetTabSecurity();
        // What the replies do at the end of the lists: the remembered tab chosen and clicked
        // again; and a command that asks for the job listings' tab.
        hostlink::MainWindow().SetTab(H().glngCurrentTab);
        hostlink::MainWindow().SSTabItems_Click(H().glngCurrentTab);
        // Tab 1 is closed in every case of the table, so this request must leave the current tab
        // where it was.
        hostlink::MainWindow().SetTab(1);

        const int current = frm->SSTabItems()->currentIndex();
        if (c.landed >= 0) {
            EXPECT_EQ(current, c.landed);
            EXPECT_EQ(H().glngCurrentTab, c.landed);
            EXPECT_TRUE(frm->frmAll(c.landed)->isEnabled());
        } else {
            // A tab widget has a current tab even when none is open to the user, so the check is
            // that this one is disabled.
            EXPECT_FALSE(frm->SSTabItems()->isTabEnabled(current));
        }
        EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
        EXPECT_FALSE(H().gbooLoadUsersNow);
        for (int t = 0; t < 5; ++t) {
            // Disabling the tab alone is not enough; the frame with its controls must be disabled
            // too.
            if (!frm->SSTabItems()->isTabEnabled(t)) {
                EXPECT_FALSE(frm->frmAll(t)->isEnabled()) << t;
            }
        }
    }
}

struct ListCase {
    const char* name;
    QByteArray kind;
    // An empty but present option and a missing one are separate cases, so the test looks at null
    // and not at emptiness.
    QByteArray option;  // null: no SERVERCOMMANDS entry at all
    std::vector<std::pair<QString, QString>> entries;  // text and tag, in order; empty: checked by count
    int count;
    bool unavailable = false;  // the rights could not be fetched
};

// List positions count from 1. An entry without a tag comes back with an empty text, so a missing
// flag shows up in the comparison instead of being skipped.
std::vector<std::pair<QString, QString>> Listed(const controls::ZRVListBase& list)
{
    std::vector<std::pair<QString, QString>> entries;
    for (int i = 1; i <= list.ListCount(); ++i)
        entries.emplace_back(list.List(i), list.ListItemHasTag(i) ? list.ListItemTag(i) : QString());
    return entries;
}

TEST_F(MainLoad, TheConsoleListsWhatTheSwitchesOfferOnEachHostKind)
{
    // Starts from 60 times "N", which offers nothing, so only the positions named can bring
    // entries. Positions count from 1, hence the 1 taken off for the byte index.
    auto at = [](std::initializer_list<std::pair<int, QByteArray>> values) {
        QByteArray options(60, 'N');
        for (const auto& [position, value] : values)
            options.replace(position - 1, value.size(), value);
        return options;
    };
    // The NEBU counts follow from the positions: nine entries share position 5, and position 2 and
    // positions 7 to 32 bring one each, giving 9 + 27 = 36. Ten characters reach 2, 5, 7, 8, 9 and
    // 10, giving 9 + 5 = 14. In the MPE case the letters at 2, 3, 6 and 9 offer the four entries,
    // and each letter becomes its entry's tag.
    const ListCase cases[] = {
        // A present blank offers on NEBU, with the table's flag.
        {"NEBU all blank", "NEBU", QByteArray(60, ' '), {}, 36},
        {"NEBU directory listings share position 5", "NEBU", at({{5, " "}}), {}, 9},
        {"NEBU flags are the table's", "NEBU", at({{9, "Y"}, {2, "P"}, {8, " "}}),
         {{"Show active and scheduled jobs", "Y"},
          {"Display the $STDLIST for a Job (Enter Number in Parms)", "P"},
          {"Abort a Job (Enter Number in Parms)", "P"}},
         3},
        // A short option offers only what it reaches.
        {"NEBU short option", "NEBU", QByteArray(10, ' '), {}, 14},
        {"NEBU no entry", "NEBU", QByteArray(), {}, 0},
        {"NEBU rights not fetched", "NEBU", QByteArray(60, ' '), {}, 0, true},
        // On MPE only P and Y offer, and are the flag.
        {"MPE switches", "MPE", QByteArray(" PY  YNNP", 9) + QByteArray(51, ' '),
         {{"Showjob Job=@J", "P"}, {"Showjob Job=@S", "Y"}, {"LISTFTEMP ", "Y"}, {"PRJOB ", "P"}},
         4},
        {"MPE blanks offer nothing", "MPE", QByteArray(60, ' '), {}, 0},
        {"MPE parameters only", "MPE", QByteArray("Y"), {{"Parameters Only", "Y"}}, 1},
    };
    QByteArray connectedKind = "NEBU";
    for (const ListCase& c : cases) {
        // Reconnects only when the kind changes. The old link is released first, and the starting
        // value matches the connection made in SetUp.
        if (c.kind != connectedKind) {
            hostlink::ReleaseSocketPVRT();
            ConnectTo(c.kind);
            connectedKind = c.kind;
        }
        session::State().gcolTaskSecurity.reset();
        if (!c.option.isNull())
            apptest::SetTaskOption(QStringLiteral("SERVERCOMMANDS"), c.option);
        session::State().rightsUnavailable = c.unavailable;
        app::frmMain* frm = LoadWindow();
        const auto listed = Listed(*frm->qctcCommand());
        EXPECT_EQ(static_cast<int>(listed.size()), c.count) << c.name;
        if (!c.entries.empty()) {
            EXPECT_EQ(listed, c.entries) << c.name;
        }
        // The first entry is chosen; none when there is none.
        EXPECT_EQ(frm->qctcCommand()->ListIndex(), c.count > 0 ? 1 : -1) << c.name;
        delete window_.data();
    }
}

TEST(ConsoleTable, NebuReadsOnlyItsOwnPositionsAndMpeTheFirstNine)
{
    // A set, because several entries share position 5 and it may be asked for more than once; only
    // which positions are read matters here.
    std::set<int> nebu;
    app::console::OfferedEntries(true, [&](int position) {
        nebu.insert(position);
        return QStringLiteral(" ");
    });
    std::set<int> expected{2, 5};
    for (int p = 7; p <= 32; ++p)
        expected.insert(p);
    EXPECT_EQ(nebu, expected);

    // A vector, because here the order counts too, and so does asking for each position exactly
    // once.
    std::vector<int> mpe;
    app::console::OfferedEntries(false, [&](int position) {
        mpe.push_back(position);
        return QString();
    });
    EXPECT_EQ(mpe, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Every NEBU description leads to exactly one entry.
    QSet<QString> descriptions;
    for (const app::console::NebuEntry& e : app::console::NebuTable())
        descriptions.insert(QString::fromLatin1(e.description));
    // Two entries with the same description would fall together in the set and make it smaller
    // than 36.
    EXPECT_EQ(descriptions.size(), 36);
}

// Kept outside the test because the close-down function below captures nothing and still has to
// count its calls.
int g_closeDowns = 0;

TEST_F(MainLoad, WithoutAHostLinkTheLoadClosesDownAndStops)
{
    hostlink::ReleaseSocketPVRT();
    g_closeDowns = 0;
    ui::SetCloseDown([] { ++g_closeDowns; });
    // With a NEBU link these blanks would offer 36 entries, so the empty list below shows that the
    // load stopped before filling it.
    apptest::SetTaskOption(QStringLiteral("SERVERCOMMANDS"), QByteArray(60, ' '));
    // 7 is within the limits and would be kept, so a 0 afterwards proves that the row was not
    // read.
    app::frmMain* frm = LoadWindow({{"GENERAL", "offsetlines", "7"}});
    EXPECT_EQ(g_closeDowns, 1);
    EXPECT_EQ(H().glngOffsetLines, 0) << "no preference is read";
    EXPECT_EQ(frm->qctcCommand()->ListCount(), 0);
    EXPECT_FALSE(frm->Timer1()->Enabled());
}

TEST_F(MainLoad, AClosingProgramLoadsNothing)
{
    util::Util().gbooClosing = true;
    app::frmMain* frm = LoadWindow({{"GENERAL", "offsetlines", "7"}});
    // Ending early must not leave the window disabled or marked as still loading.
    EXPECT_TRUE(frm->isEnabled());
    EXPECT_FALSE(G().booLoading);
    EXPECT_EQ(G().lngFilterDueTime, -1);
    EXPECT_EQ(frm->qctcCommand()->ListCount(), 0);
    EXPECT_FALSE(frm->Timer1()->Enabled());
    // The flag is shared by the whole program; left set, it would stop the loads of later tests.
    util::Util().gbooClosing = false;
}

}  // namespace

// The designer's presets against the settings-server stand-in: saved under a name from the
// prompt and got back through the picker, cancelled, refused and broken gets that leave
// the window as it was, and saves that are warned about or refused.
#include "PresetsTestSupport.h"
#include "SessionCloseDown.h"
#include "SuitedProcess.h"

#include "designer/DesignerHooks.h"
#include "designer/frmReport.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/kernel/Kernel.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "presets/PresetSettings.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "util/Status.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

using designer::frmReport;
using testsupport::SuitedProcess;
using Row = std::vector<QByteArray>;

// A stored preset's 136 records of 60 characters, from its part buffers.
QJsonArray Records(const QByteArray& buf1, const QByteArray& groups, const QByteArray& headers)
{
    // The record text is four parts of 2040 characters, each filling 34 records, so 4 x 2040 / 60
    // gives the 136. The third part is left blank here. leftJustified pads but does not cut, so a
    // buffer longer than 2040 would push every later part out of its place.
    const QByteArray all = buf1.leftJustified(2040, ' ') + groups.leftJustified(2040, ' ') + QByteArray(2040, ' ') +
                           headers.leftJustified(2040, ' ');
    QJsonArray records;
    // The offsets run 0, 60, 120 up to 8100, and no piece comes out short because 8160 divides
    // evenly by 60.
    for (qsizetype at = 0; at < all.size(); at += 60)
        records.append(QString::fromLatin1(all.mid(at, 60)));
    return records;
}

// A preset whose one group has the letter "K", which no group may have.
QByteArray Seed()
{
    // The positions count: the name takes offsets 0 to 29, the next three letters 30 to 32, then
    // 528 blanks reach to 560 and the last two letters stand at 561 and 562. Records pads the rest
    // of the part, so only the distance between the pieces must stay right.
    const QByteArray buf1 = QByteArray("BADLETTER").leftJustified(30, ' ') + "YYC" + QByteArray(432 + 96, ' ') + "YY";
    // One group takes 136 characters: option, letter and two digits of depth, then a mask padded
    // to 132. Fifteen of them fill the 2040 characters of the part exactly, which is the limit the
    // refusal test below runs into.
    const QByteArray group = "IK01" + QByteArray("HDR").leftJustified(132, ' ');
    // The id must match the SID given on the command line in SetUp and the session named in the
    // admin commands of the tests.
    QJsonObject session{{"id", "SID0001"},
                        {"instance", 3},
                        {"values", QJsonObject{{"strUserName", "JSMITH"}, {"strUserDiNo", "0142"},
                                               {"strUserYear", "24"}, {"lngConnectionWaitTime", 180}}}};
    QJsonObject bad{{"district", "01"},
                    {"name", "BADLETTER"},
                    {"description", "A group K"},
                    {"records", Records(buf1, group, QByteArray())}};
    return QJsonDocument(QJsonObject{{"suited_seed", 1},
                                     {"sessions", QJsonArray{session}},
                                     {"presets", QJsonArray{bad}}})
        .toJson(QJsonDocument::Compact);
}

// Gives each test its own settings server process, seeded with one session and one broken preset,
// and a loaded designer window that talks to it. Global state is reset before the server starts,
// and the session is opened before the window is built. The dialogs are answered by a script, so
// no test waits for a user.
class DesignerPresetsSuited : public ::testing::Test {
protected:
    // A failed ASSERT here leaves the method at once; the test body is then skipped but TearDown
    // still runs. That is why TearDown asks whether the window and the server exist before it
    // touches them.
    void SetUp() override
    {
        testsupport::MsgBoxes().Reset();
        hostlink::ResetPortsForTesting();
        viewer::ResetHooksForTesting();
        designer::ResetHooksForTesting();
        presets::ResetStateForTesting();
        // The flag is global to the process, so a value left by another test would make this
        // window behave as if the program were closing.
        util::Util().gbooClosing = false;
        util::Util().gGenericCopy = QByteArray(util::kGenericCopySize, ' ');
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        server_.emplace(Seed());
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
        // Parsed before the session is opened, so that the session found is the seeded SID0001.
        kernel::CommandLineParms().Parse({QStringLiteral("SID=SID0001")});
        session::ResetStateForTesting();
        // Closing the session down is routed to the test support's function, and its counter
        // starts again from 0 for this test.
        session::SetCloseDown(&testsupport::SessionCloseDown);
        testsupport::gCloseDowns = 0;
        session::InstallZRVClass(std::make_unique<session::ZRVClass>());
        ASSERT_TRUE(session::Zrv()->ZRVTVNSession());
        session::Zrv()->ZRVOpenTVN();
        // Created without a parent and held through a QPointer, which turns null by itself if the
        // window is deleted during a test.
        window_ = new frmReport();
        window_->Load();
    }
    void TearDown() override
    {
        util::Util().gbooClosing = true;  // nothing of the window's is kept
        // Null when SetUp stopped early or when the window has already been deleted.
        if (window_)
            window_->Unload();
        session::ReleaseZRVClass();
        // Handling events and deferred deletes can post further ones, so several rounds are run
        // while the globals those objects may use are still in place.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            testsupport::SettleDeferredDeletes();
        }
        session::SetCloseDown(nullptr);
        session::ResetStateForTesting();
        // The environment belongs to the whole process; a value left set would carry over into the
        // next test.
        qunsetenv("ZRVRQM_SOCKET");
        if (server_)
            server_->Shutdown();
        presets::ResetStateForTesting();
        util::Util().gbooClosing = false;
    }

    // Index 0 is the grid of groups, index 1 the grid of columns.
    controls::ZRVDataGrid* Grid(int index) const { return window_->qgrdSpecifications(index); }
    controls::ZRVTextBox* Box(const char* name) const
    {
        return testsupport::FindControl<controls::ZRVTextBox>(window_, QString::fromLatin1(name));
    }
    // Entry 0 goes to grid row 1 and cell 1, since row and column 0 are not data. Only the cells
    // listed are written: an empty Row skips its grid row and leaves what stands there, so Fill
    // alone does not clear a grid.
    void Fill(int index, const std::vector<Row>& rows)
    {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                Grid(index)->SetCellValue(int(r) + 1, int(c) + 1, rows[r][c]);
    }
    // Both grids, row by row, as their cells hold them.
    std::vector<Row> Cells() const
    {
        // Groups come first, then columns. With 24 group rows of seven cells and 48 column rows of
        // six, the result has 72 entries and the first column row is entry 24.
        std::vector<Row> all;
        for (int index : {0, 1})
            for (int row = 1; row < Grid(index)->RowTotal(); ++row) {
                Row cells;
                for (int c = 1; c < Grid(index)->ColumnTotal(); ++c)
                    cells.push_back(Grid(index)->CellValue(row, c));
                all.push_back(cells);
            }
        return all;
    }
    // The prefix matches PresetList as well as Preset, so a count of four after a save also shows
    // that no list was asked for.
    QStringList PresetCommands() const
    {
        QStringList out;
        for (const QString& command : server_->CarriedCommands())
            if (command.startsWith(QLatin1String("Preset")))
                out << command;
        return out;
    }
    bool Pick(const char* name) { return server_->AdminOk({{"cmd", "pick"}, {"session", "SID0001"}, {"name", name}}); }

    // Optional because the process must start only after the resets in SetUp, not when the fixture
    // is constructed.
    std::optional<SuitedProcess> server_;
    presetstest::PresetDialogScript dialogs_;
    QPointer<frmReport> window_;
};

// Cells in grid order: letter, depth, option, mask, general mask, first and last column. B stands
// before A on purpose, so that a sorted result can be told from an untouched one.
const std::vector<Row> kGroups{{"B", "2", "Include", "##", "Yes", "4", "5"}, {"A", "1", "Include", "HDR", "No", "1", "3"}};
// Cells in grid order: group letter, line, first and last column, option, header.
const std::vector<Row> kColumns{{"A", "1", "5", "5", "", "Num"}, {"B", "2", "7", "11", "Upshift", "Name"}};

// Takes one recipe through save, get, save again and get again. Button 1 saves and button 2 gets;
// the name prompt appears on the first save only, because the name box is still empty then.
TEST_F(DesignerPresetsSuited, ASavedRecipeComesBackIntoEmptiedGrids)
{
    Fill(0, kGroups);
    Fill(1, kColumns);
    window_->qddDelimiter()->SetListIndex(4);
    dialogs_.Answer(QByteArray("ROUND TRIP"));
    window_->tbrDown_ButtonClick(1);
    ASSERT_EQ(dialogs_.calls.size(), 1u);
    EXPECT_EQ(dialogs_.calls[0].kind, rqm::ui::PresetDialogKind::Name);
    EXPECT_EQ(Box("qtxtPresetName")->Text(), QStringLiteral("ROUND TRIP"));
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());

    // Other rows in both grids and another delimiter: a get leaves only the preset's.
    Grid(0)->ResetGrid(8, 24);
    // The empty entries put the old rows at row 3 here and row 4 in the column grid, below the two
    // rows the preset fills. A get that wrote its own rows without clearing the rest would leave
    // them behind.
    Fill(0, {{}, {}, {"C", "1", "Include", "X", "No", "9", "9"}});
    Fill(1, {{}, {}, {}, {"C", "1", "1", "1", "", "Old"}});
    window_->qddDelimiter()->SetListIndex(2);
    // The picker's answer is the name padded to 16 characters, while the name prompt above answers
    // with the bare text.
    dialogs_.Answer(QByteArray("ROUND TRIP").leftJustified(16));
    window_->tbrDown_ButtonClick(2);
    ASSERT_EQ(dialogs_.calls.size(), 2u);
    EXPECT_EQ(dialogs_.calls[1].kind, rqm::ui::PresetDialogKind::Pick);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());

    // Starts as 72 rows of seven empty cells; from entry 24 on they are replaced by rows of six,
    // because the column grid has one cell fewer.
    std::vector<Row> want(72, Row(7));
    want[0] = {"A", "01", "Include", "HDR", "No", "1", "3"};  // sorted; the depth as stored
    want[1] = {"B", "02", "Include", "##", "Yes", "4", "5"};
    for (size_t r = 24; r < 72; ++r)
        want[r] = Row(6);
    want[24] = {"A", "1", "5", "5", "", "Num"};
    want[25] = {"B", "2", "7", "11", "Upshift", "Name"};
    EXPECT_EQ(Cells(), want);
    // T belongs to list index 4, chosen before the first save; index 2 was set in between, so the
    // value can only come from the preset.
    EXPECT_EQ(window_->GetDelimiter(), QStringLiteral("T"));

    // Saved again after the get, the recipe replaces that preset under its name: nothing
    // is asked, and the next get finds one preset of the name, with the new delimiter.
    window_->qddDelimiter()->SetListIndex(3);
    window_->tbrDown_ButtonClick(1);
    EXPECT_EQ(dialogs_.calls.size(), 2u);
    dialogs_.Answer(QByteArray("ROUND TRIP").leftJustified(16));
    window_->tbrDown_ButtonClick(2);
    ASSERT_EQ(dialogs_.calls.size(), 3u);
    // Names are compared trimmed, so padding cannot hide a second preset of the same name.
    int named = 0;
    for (const rqm::ui::StoredPreset& stored : dialogs_.calls[2].presets)
        named += stored.name.trimmed() == "ROUND TRIP" ? 1 : 0;
    EXPECT_EQ(named, 1);
    // B belongs to list index 3. Had the second save not replaced the stored preset, the get would
    // have brought T back.
    EXPECT_EQ(window_->GetDelimiter(), QStringLiteral("B"));

    // Each dialog waited for the user under the normal pointer, and the pointer is normal
    // again once the commands are done.
    EXPECT_EQ(dialogs_.pointers, std::vector<Qt::CursorShape>(3, Qt::ArrowCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A save, a get and a cancelled get each bring the designer to the front as the program
// brings its windows forward: the status window's lines name the designer, and it is the
// active window again.
TEST_F(DesignerPresetsSuited, SavesAndGetsBringTheWindowToTheFront)
{
    Fill(0, kGroups);
    Fill(1, kColumns);
    std::vector<QString> lines;
    // The display level is a global; it is raised so that the window lines reach the display, and
    // put back at the end.
    const int keptLevel = util::Util().intStatusDisplayLevel;
    util::Util().intStatusDisplayLevel = 6;
    util::SetStatusDisplay([&](const QString& line) { lines.push_back(line); });
    // A second window that can hold the activation, so that the designer has something to come in
    // front of.
    controls::Form other(QStringLiteral("frmMain"));
    window_->Show();
    other.Show();
    const QString handle = QStringLiteral("<frmHwnd> ") + QString::number(window_->hWnd());
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // The order matters: the get asks for the preset FRONT that the save before it has stored.
    const Case cases[] = {
        {"a save", [&] {
             dialogs_.Answer(QByteArray("FRONT"));
             window_->tbrDown_ButtonClick(1);
         }},
        {"a get", [&] {
             dialogs_.Answer(QByteArray("FRONT").leftJustified(16));
             window_->tbrDown_ButtonClick(2);
         }},
        {"a cancelled get", [&] {
             // Told to the server beforehand, so the next get of this session comes back
             // cancelled. The cancelled get shows a message box, hence the answer set up after it.
             ASSERT_TRUE(server_->AdminOk({{"cmd", "cancel"}, {"session", "SID0001"}}));
             testsupport::MsgBoxes().Answer(shell::ResultOK);
             window_->tbrDown_ButtonClick(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The other window is made active before each command; otherwise the designer would still
        // be in front from the last case and the final check would prove nothing. Lines logged by
        // this step are cleared before the command runs.
        other.activateWindow();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &other);
        lines.clear();
        c.run();
        // Asks for one line that has both the text and, at its very end, the designer's handle, so
        // the same message about another window does not count.
        auto logged = [&](const QString& start, const QString& end) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString& l) { return l.contains(start) && l.endsWith(end); });
        };
        EXPECT_TRUE(logged(QStringLiteral("MakeWindowAlwaysTopThenNormal **START** getactivewindow strCallingFrom:  hwnd:"),
                           handle));
        EXPECT_TRUE(logged(QStringLiteral("MakeWindowAlwaysTopThenNormal **END** flashwindow: 1"), handle));
        EXPECT_EQ(QApplication::activeWindow(), window_.data());
    }
    // The display function refers to the local list of lines, so it is taken off before the test
    // ends.
    util::SetStatusDisplay({});
    util::Util().intStatusDisplayLevel = keptLevel;
    other.Hide();
}

TEST_F(DesignerPresetsSuited, TheSaveWarnsOnlyOfHeadersLongerThanTheyAreKept)
{
    // A header is kept trimmed, in 30 characters: blanks around it lose nothing.
    Fill(0, {{"A", "1", "Include", "HDR", "No", "1", "3"}});
    // With a name already in the box the save asks for none, and only the header warning can stop
    // it.
    Box("qtxtPresetName")->SetText(QStringLiteral("HEADERS"));
    window_->qddDelimiter()->SetListIndex(2);
    const QByteArray thirty(30, 'H');
    struct Case {
        const char* what;
        QByteArray header;
        bool warned;
    };
    // The limit is tested on both sides after trimming: 30 letters inside 8 blanks make 38
    // characters and pass, while 31 letters inside 2 blanks make 33 and are warned about.
    const Case cases[] = {
        {"thirty characters", thirty, false},
        {"thirty inside blanks", "  " + thirty + "      ", false},
        {"thirty-one", thirty + "H", true},
        {"thirty-one inside blanks", " " + thirty + "H ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid(1)->ResetGrid(7, 48);
        Fill(1, {{"A", "1", "5", "5", "", c.header}});
        testsupport::MsgBoxes().Reset();
        if (c.warned)
            testsupport::MsgBoxes().Answer(shell::ResultCancel);
        // The server's list of commands grows through the whole test, so each case counts from
        // here. A full save adds four, one for each 2040-character part of the preset.
        const qsizetype sent = PresetCommands().size();
        window_->tbrDown_ButtonClick(1);
        EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), c.warned ? 1u : 0u);
        EXPECT_EQ(PresetCommands().size() - sent, c.warned ? 0 : 4);
    }
}

// Three ways for a get to fail, each ending in one message box. Cells, name box and enabled state
// are compared afterwards.
TEST_F(DesignerPresetsSuited, GetsThatAreCancelledRefusedOrBrokenLeaveTheWindowAsItWas)
{
    Fill(0, kGroups);
    Fill(1, kColumns);
    Box("qtxtPresetName")->SetText(QStringLiteral("MINE"));
    // Taken with B still above A, so even a get that only sorted the groups before failing would
    // be noticed.
    const std::vector<Row> before = Cells();
    struct Case {
        const char* what;
        QJsonObject admin;  // set up on the server first
        QString box;
        int icon;
    };
    // The cancelled get shows its box without an icon (0); the two errors show an exclamation
    // mark.
    const Case cases[] = {
        {"cancelled on the server", {{"cmd", "cancel"}, {"session", "SID0001"}}, "User cancelled 'get preset'", 0},
        {"the server answers with an error", {{"cmd", "fail"}, {"kind", "error"}, {"carry", "Preset"}},
         "The preset could not be loaded from the settings server.", shell::Exclamation},
        {"a stored group letter no group may have", {{"cmd", "pick"}, {"session", "SID0001"}, {"name", "BADLETTER"}},
         "Error retrieving groups from preset", shell::Exclamation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(server_->AdminOk(c.admin));
        // In the other two cases the admin command settles the choice on the server. Only here
        // must the picker be answered for the get to go on.
        if (c.admin.value("cmd").toString() == QLatin1String("fail"))
            dialogs_.Answer(QByteArray("BADLETTER").leftJustified(16));
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        window_->tbrDown_ButtonClick(2);
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, c.box);
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].icon, c.icon);
        EXPECT_EQ(Cells(), before);
        EXPECT_EQ(Box("qtxtPresetName")->Text(), QStringLiteral("MINE"));
        // Also needed for the next case, which presses the same button on the same window.
        EXPECT_FALSE(window_->Busy());
        EXPECT_TRUE(window_->isEnabled());
    }
}

TEST_F(DesignerPresetsSuited, SavesAreWarnedAboutOrRefusedAndThenSendNothing)
{
    Fill(0, {{"A", "1", "Include", "HDR", "No", "1", "3"}});
    Fill(1, {{"A", "1", "5", "5", "", "A header longer than thirty characters"}});
    Box("qtxtPresetName")->SetText(QStringLiteral("WARNED"));
    window_->qddDelimiter()->SetListIndex(2);

    // What the record cannot keep is said first: Cancel sends nothing, OK saves.
    testsupport::MsgBoxes().Answer(shell::ResultCancel);
    window_->tbrDown_ButtonClick(1);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.contains(
        QStringLiteral("The header of column row 1 is longer than 30 characters.")));
    // The prefix filter would show a PresetList too, so nothing about presets has gone out at all.
    EXPECT_TRUE(PresetCommands().isEmpty());
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    window_->tbrDown_ButtonClick(1);
    EXPECT_EQ(PresetCommands(), (QStringList{"Preset", "Preset", "Preset", "Preset"}));

    // More group rows than a preset keeps are refused before anything goes out; a save the
    // server refuses stops at its first part. Either is told and the window stays.
    Fill(1, {{"", "1", "5", "5", "", "Short"}});
    struct Case {
        const char* what;
        QJsonObject admin;  // set up on the server first
        size_t groupRows;
        QString box;
        int sent;
    };
    // Sixteen rows are one over the limit and send nothing. Fifteen just fit, so that save gets as
    // far as its first part, which the server counts although it refuses it.
    const Case cases[] = {
        {"sixteen group rows", {}, 16,
         "A preset can keep at most 15 groups. Remove the groups after the 15th and save again.", 0},
        {"the server refuses", {{"cmd", "fail"}, {"kind", "error"}, {"carry", "Preset"}}, 15,
         "The preset could not be saved on the settings server.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.admin.isEmpty()) {
            ASSERT_TRUE(server_->AdminOk(c.admin));
        }
        Grid(0)->ResetGrid(8, 24);
        // Rows of four cells without a letter; the reset before it keeps rows of the last case
        // from adding to the count.
        Fill(0, std::vector<Row>(c.groupRows, Row{"", "1", "Include", "M"}));
        const qsizetype sent = PresetCommands().size();
        const std::vector<Row> before = Cells();
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        window_->tbrDown_ButtonClick(1);
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, c.box);
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("ZRV"));
        EXPECT_EQ(PresetCommands().size() - sent, c.sent);
        EXPECT_EQ(Cells(), before);
        EXPECT_EQ(Box("qtxtPresetName")->Text(), QStringLiteral("WARNED"));
    }
}

// A window that goes while a preset dialog stands open (the shared window's next report failed
// to load, say) ends the command there: nothing more goes to the server, nobody is told.
TEST_F(DesignerPresetsSuited, AWindowThatGoesUnderAPresetDialogSendsNothingMore)
{
    // Holds the button that opens the dialog and an answer that would let the command carry on if
    // the window were still there.
    struct Case {
        const char* what;
        int button;
        const char* answer;
    };
    for (const Case& c : {Case{"Save Preset's name prompt", 1, "GONE"}, Case{"Get Preset's picker", 2, "BADLETTER"}}) {
        SCOPED_TRACE(c.what);
        // The first round unloads the window, so the second one builds its own.
        if (!window_->IsLoaded()) {
            window_ = new frmReport();
            window_->Load();
        }
        Fill(0, kGroups);
        Fill(1, kColumns);
        window_->qddDelimiter()->SetListIndex(4);
        const qsizetype before = server_->CarriedCommands().size();
        int asked = 0;
        // Replaces the scripted answers: the window is unloaded while the dialog is open and a
        // valid name is returned all the same. Only the loss of the window can therefore stop the
        // command.
        rqm::ui::SetPresetDialogHandler([&](const rqm::ui::PresetDialogCall&) -> rqm::ui::PresetDialogAnswer {
            ++asked;
            window_->Unload();
            return QByteArray(c.answer).leftJustified(16);
        });
        window_->tbrDown_ButtonClick(c.button);
        EXPECT_EQ(asked, 1);
        // PresetList goes out before the dialog opens, for the save as well as the get; no command
        // follows it.
        EXPECT_EQ(server_->CarriedCommands().mid(before), QStringList{QStringLiteral("PresetList")});
        EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

}  // namespace

// Grid column widths in section GRIDCOLUMNS: read back into a grid from the rows held
// (defaults, smallest width, damaged rows), and saved, sent, read again by a new session
// against the settings-server stand-in.

#include "ProxyTestSupport.h"
#include "SuitedProcess.h"
#include "TestSupport.h"

#include "platform/controls/Form.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/rqm/RQMMessage.h"
#include "settings/GridColumnWidths.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using settings::MFProxy;
using settings::Settings;
using namespace settingstest;

std::vector<int16_t> Widths(const controls::ZRVDataGrid& grid)
{
    std::vector<int16_t> widths = grid.ColumnWidths();
    widths.erase(widths.begin());  // element 0: the grid's own column
    return widths;
}

class GridWidthsRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAll();
        qunsetenv("ZRVRQM_SOCKET");
        NewProxy();
    }
    void NewProxy()
    {
        Settings().gMFProxy = std::make_unique<MFProxy>(1);
        P().Let_strSettingsUserID("JSMITH");
        P().Let_strSettingsAppID("VOSK");
        P().Let_strSettingsModID("TQPL");
    }
    void TearDown() override { ResetAll(); }
    MFProxy& P() { return *Settings().gMFProxy; }

    // The rows of one answer, section GRIDCOLUMNS, held by a fresh proxy.
    void Hold(std::initializer_list<std::pair<const char*, const char*>> rows)
    {
        NewProxy();
        std::vector<std::pair<const char*, const char*>> all(rows);
        if (all.empty())
            all.push_back({"UNRELATED", "1"});
        for (size_t i = 0; i < all.size(); ++i)
            settings::MFProxyTestAccess::Row(P(), Row("GRIDCOLUMNS", all[i].first, all[i].second), i + 1 == all.size());
    }
    std::vector<int16_t> Read(const char* name)
    {
        settings::GetGridColsSizes(name, grid);
        return Widths(grid);
    }

    controls::ZRVDataGrid grid;
};

TEST_F(GridWidthsRead, CountDefaultsAndSmallestWidth)
{
    StatusLines status(6);
    Hold({});
    // No count row: one width, 1000 without its row.
    EXPECT_EQ(Read("qdegItems0"), std::vector<int16_t>({1000}));

    // Rows that earlier runs stored with a leading blank read as the plain ones do.
    Hold({{"QDEGITEMS0NUMOFCOLS", " 4"}, {"QDEGITEMS0001", " 1500"}, {"QDEGITEMS0002", " 0"}, {"QDEGITEMS0003", "-20"},
          {"QDEGITEMS0004", " "}});
    EXPECT_EQ(Read("qdegItems0"), std::vector<int16_t>({1500, 100, 100, 100}));
    EXPECT_EQ(status.lines.filter("GetGridColsSizes"), QStringList({"GetGridColsSizes Zero Width Column for Gridname>qdegItems0<column>002",
                                         "GetGridColsSizes Zero Width Column for Gridname>qdegItems0<column>003",
                                         "GetGridColsSizes Zero Width Column for Gridname>qdegItems0<column>004"}));

    // A count row of " " (after a clear) reads as 0: the list is only cleared.
    Hold({{"QDEGITEMS0NUMOFCOLS", " "}, {"QDEGITEMS0001", " 1500"}});
    EXPECT_TRUE(Read("qdegItems0").empty());

    // The download grid: its second column defaults to 3840 and small widths stay.
    Hold({{"SELECTDOWNLOADGRIDNUMOFCOLS", " 3"}});
    EXPECT_EQ(Read("SelectDownloadGrid"), std::vector<int16_t>({1000, 3840, 1000}));
    Hold({{"SELECTDOWNLOADGRIDNUMOFCOLS", " 1"}, {"SELECTDOWNLOADGRID001", " 50"}});
    EXPECT_EQ(Read("SelectDownloadGrid"), std::vector<int16_t>({50}));
}

TEST_F(GridWidthsRead, DamagedRowsGiveDefaultsNotAnErrorAtStartUp)
{
    StatusLines status(6);
    int dialogs = 0;
    errortrap::SetErrorDialogHandler([&] {
        ++dialogs;
        return int16_t(0);
    });
    Hold({{"QDEGITEMS1NUMOFCOLS", " 3"}, {"QDEGITEMS1001", " 70000"}, {"QDEGITEMS1002", " 99999999999"},
          {"QDEGITEMS1003", " 32767"}});
    EXPECT_EQ(Read("qdegItems1"), std::vector<int16_t>({1000, 1000, 32767}));
    EXPECT_EQ(status.lines.filter("GetGridColsSizes"), QStringList({"GetGridColsSizes Width out of range for Gridname>qdegItems1<column>001",
                                         "GetGridColsSizes Width out of range for Gridname>qdegItems1<column>002"}));

    status.lines.clear();
    Hold({{"QDEGITEMS1NUMOFCOLS", " 5000"}});
    EXPECT_EQ(Read("qdegItems1").size(), size_t(settings::kMaxSavedColumns));
    EXPECT_EQ(status.lines.filter("GetGridColsSizes"), QStringList({"GetGridColsSizes Column count cut to 999 for Gridname>qdegItems1<"}));
    EXPECT_EQ(dialogs, 0);
    errortrap::SetErrorDialogHandler({});

    // Without the proxy the list is only cleared.
    Settings().gMFProxy.reset();
    grid.ColumnWidthsAdd(500);
    settings::GetGridColsSizes("qdegItems1", grid);
    EXPECT_TRUE(Widths(grid).empty());
}

// Both procedures trace their kind, name and arguments on entry and exit; the optional flags
// show their declared defaults, whatever the caller passed.
TEST_F(GridWidthsRead, ReadingAndSavingTraceTheirNamesAndArguments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    Hold({{"QDEGITEMS1NUMOFCOLS", " 1"}, {"QDEGITEMS1001", " 1500"}});
    Read("qdegItems1");
    settings::SaveGridColsSizes("qdegItems1", grid, true, true);
    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {QStringLiteral("modZRVEXERequired : Sub GetGridColsSizes : (strGridName=qdegItems1, grd=<ZRVDataGrid>)"),
         QStringLiteral("modZRVEXERequired : Sub SaveGridColsSizes : (strGridName=qdegItems1, grd=<ZRVDataGrid>, "
                        "booClearTheGridColumnWidthsOnly=<Boolean = False>, "
                        "booSaveAndClearPendingUpdatesFirst=<Boolean = False>)")});
    errortrap::ResetForTesting();
}

const char kGridWidthsSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3, "values": {"strUserName": "jsmith "}}],
  "settings": [
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GRIDCOLUMNS", "key": "QDEGITEMS2NUMOFCOLS", "value": " 8", "desc": "GridColumns"}]
})";

// Key, value, description and clear flag of each update the server was sent.
struct Update {
    QString key, value, desc, clear;
};

class GridWidthsSaved : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(testsupport::SuitedProcess::Program()));
        ResetAll();
        server_.emplace(QByteArray(kGridWidthsSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
        Join();
    }
    void TearDown() override
    {
        ResetAll();
        message_.reset();
        qunsetenv("ZRVRQM_SOCKET");
        if (server_ && server_->Running()) {
            EXPECT_TRUE(server_->Shutdown()) << server_->Output().toStdString();
        }
    }

    // A program's session: joined, the proxy made, its identity set.
    void Join()
    {
        Settings().gMFProxy.reset();
        message_ = std::make_unique<rqm::RQMMessage>();
        message_->Let_lngClientProcessID(static_cast<int32_t>(::getpid()));
        QByteArray sid = QByteArray("SID0001").leftJustified(34, ' ');
        ASSERT_TRUE(message_->SetNormalProgramInstanceID(sid));
        Settings().gMFProxy = std::make_unique<MFProxy>(message_->lngTVNInstanceID());
        P().Let_strSettingsUserID("JSMITH");
        P().Let_strSettingsAppID("VOSK");
        P().Let_strSettingsModID("TQPL");
        int done = 0;
        Settings().DoneGettingSettings = [&done] { ++done; };
        P().AddSettingsRequest("GRIDCOLUMNS", "", true);
        P().GetRequestedSettings(true, 5);
        ASSERT_TRUE(PumpUntil([&] { return done > 0; }));
        Settings().DoneGettingSettings = {};
    }
    MFProxy& P() { return *Settings().gMFProxy; }

    std::vector<Update> Updates() const
    {
        std::vector<Update> updates;
        for (const QJsonObject& call : server_->Messages("call")) {
            if (call.value("member").toString() != QLatin1String("Request.AddSettingsUpdate"))
                continue;
            const QJsonArray args = call.value("args").toArray();
            // The row: user, application, module, section, key, value, description.
            const QJsonArray row = args.at(0).toObject().value("A").toArray();
            Update u{row.at(4).toString(), row.at(5).toString(), row.at(6).toString(), args.at(1).toString()};
            updates.push_back(u);
        }
        return updates;
    }
    int Calls(const char* member) const
    {
        int n = 0;
        for (const QJsonObject& call : server_->Messages("call"))
            n += call.value("member").toString() == QLatin1String(member);
        return n;
    }
    void Send()
    {
        Settings().gbooDoneUpdatingSettings = false;
        P().UpdateSettings();
        ASSERT_TRUE(PumpUntil([] { return Settings().gbooDoneUpdatingSettings; }));
    }

    // A grid of five data columns shown at these widths, saving on, keeping its widths.
    static void Prepare(controls::ZRVDataGrid& grid, std::initializer_list<int16_t> widths)
    {
        grid.SetWidthMode(controls::ZRVDataGrid::kWidthModeKept);
        grid.ColumnWidthsClear();
        for (int16_t w : widths)
            grid.ColumnWidthsAdd(w);
        grid.SetupGrid(6, 0);
        grid.SetSaveEnabled(true);
    }

    std::optional<testsupport::SuitedProcess> server_;
    std::unique_ptr<rqm::RQMMessage> message_;
};

TEST_F(GridWidthsSaved, WidthsSurviveARestart)
{
    StatusLines status(6);
    controls::ZRVDataGrid grid;
    Prepare(grid, {1500, 45, 2000, 1440, 900});
    settings::SaveGridColsSizes("qdegItems2", grid);
    // Queued only: nothing is sent until the next update.
    EXPECT_EQ(Calls("Request.UpdateSettings"), 0);
    EXPECT_TRUE(P().booIfHaveSettingsToUpdate());
    // The grid keeps the narrow width it shows; only the stored one is raised.
    EXPECT_EQ(Widths(grid), std::vector<int16_t>({1500, 45, 2000, 1440, 900}));
    EXPECT_EQ(status.lines.filter("SaveGridColsSizes"), QStringList({"SaveGridColsSizes Zero Width Column for Gridname>qdegItems2<column>002"}));
    Send();
    const std::vector<Update> expected = {
        {"QDEGITEMS2NUMOFCOLS", "5", "GridColumns", "0"},        {"QDEGITEMS2001", "1500", "GridColumn Size", "0"},
        {"QDEGITEMS2002", "100", "GridColumn Size", "0"},        {"QDEGITEMS2003", "2000", "GridColumn Size", "0"},
        {"QDEGITEMS2004", "1440", "GridColumn Size", "0"},       {"QDEGITEMS2005", "900", "GridColumn Size", "0"},
    };
    const std::vector<Update> sent = Updates();
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].key.toUpper(), expected[i].key) << i;
        EXPECT_EQ(sent[i].value, expected[i].value) << i;
        EXPECT_EQ(sent[i].desc, expected[i].desc) << i;
        EXPECT_EQ(sent[i].clear, expected[i].clear) << i;
    }

    // The next run of the program: a new session reads them and hands them to its grid.
    Join();
    controls::ZRVDataGrid restored;
    restored.SetWidthMode(controls::ZRVDataGrid::kWidthModeKept);
    settings::GetGridColsSizes("qdegItems2", restored);
    restored.SetupGrid(6, 0);
    EXPECT_EQ(Widths(restored), std::vector<int16_t>({1500, 100, 2000, 1440, 900}));
    EXPECT_EQ(restored.columnWidth(0), controls::TwipsToPixels(1500));
}

TEST_F(GridWidthsSaved, WhatIsNotSavedAndWhatIsCleared)
{
    controls::ZRVDataGrid grid;
    Prepare(grid, {1500, 1500, 1500, 1500, 1500});

    // The grid's own widths (mode 2) are not saved; pending updates still go first when asked.
    grid.SetWidthMode(controls::ZRVDataGrid::kWidthModeGrid);
    P().AddSettingsUpdate("GENERAL", "ASCDSC", " 1", "ASCDSC?", false);
    settings::SaveGridColsSizes("qdegItems2", grid, true, true);
    EXPECT_EQ(Calls("Request.UpdateSettings"), 1);
    grid.SetWidthMode(controls::ZRVDataGrid::kWidthModeKept);
    // Saving switched off, the program closing, or no proxy: nothing.
    grid.SetSaveEnabled(false);
    settings::SaveGridColsSizes("qdegItems2", grid);
    grid.SetSaveEnabled(true);
    util::Util().gbooClosing = true;
    settings::SaveGridColsSizes("qdegItems2", grid, false, true);
    util::Util().gbooClosing = false;
    EXPECT_FALSE(P().booIfHaveSettingsToUpdate());
    EXPECT_EQ(Calls("Request.UpdateSettings"), 1);

    // Clearing blanks the count and every column's row.
    settings::SaveGridColsSizes("qdegItems2", grid, true);
    Send();
    const std::vector<Update> sent = Updates();
    ASSERT_EQ(sent.size(), 7u);  // the one GENERAL row, then the count and five columns
    EXPECT_EQ(sent[1].key.toUpper(), QStringLiteral("QDEGITEMS2NUMOFCOLS"));
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].value, QStringLiteral(" ")) << i;
        if (i > 1) {
            EXPECT_EQ(sent[i].desc, QStringLiteral(" ")) << i;
        }
    }

    // A grid of one column saves its count alone.
    controls::ZRVDataGrid single;
    single.SetWidthMode(controls::ZRVDataGrid::kWidthModeKept);
    single.SetupGrid(1, 0);
    single.SetSaveEnabled(true);
    settings::SaveGridColsSizes("single", single);
    Send();
    ASSERT_EQ(Updates().size(), 8u);
    EXPECT_EQ(Updates().back().key.toUpper(), QStringLiteral("SINGLENUMOFCOLS"));
    EXPECT_EQ(Updates().back().value, QStringLiteral("0"));
}

}  // namespace

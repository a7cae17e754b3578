// A viewer's place and size per slot against the settings-server stand-in: read when it
// opens, written when it closes in the normal state only, and the re-requests of the
// viewer (GENERAL) and of a route (MROUTE) each replacing only their own section.

#include "SuitedProcess.h"
#include "ViewerWindowSupport.h"

#include "platform/rqm/RQMMessage.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QTest>
#include <unistd.h>

namespace {

using settings::Settings;
using testsupport::SuitedProcess;
using viewer::frmView;

const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "jsmith ", "strServerUserName": "JSMITHHU", "lngConnectionWaitTime": 180}}],
  "settings": [
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEW2.TOP", "value": " 1500", "desc": "View form - top"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEW2.LEFT", "value": " 3000", "desc": "View form - left"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEW2.WIDTH", "value": " 12000", "desc": "View form - width"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEW2.HEIGHT", "value": " 6000", "desc": "View form - height"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEW3.TOP", "value": " 1500", "desc": "View form - top"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEW3.LEFT", "value": " 0", "desc": "View form - left"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEW3.WIDTH", "value": " 12000", "desc": "View form - width"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEW3.HEIGHT", "value": " 6000", "desc": "View form - height"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "MROUTE", "key": "PRINTER", "value": "LP1", "desc": "PRINTER NAME"}]
})";

bool PumpUntil(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

class ViewerPlacement : public viewertest::ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        settings::ResetSettingsForTesting();
        server_.emplace(QByteArray(kSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
        message_ = std::make_unique<rqm::RQMMessage>();
        message_->Let_lngClientProcessID(static_cast<int32_t>(::getpid()));
        QByteArray sid = QByteArray("SID0001").leftJustified(34, ' ');
        ASSERT_TRUE(message_->SetNormalProgramInstanceID(sid));
        Settings().gMFProxy = std::make_unique<settings::MFProxy>(message_->lngTVNInstanceID());
        Settings().DoneGettingSettings = [this] { ++arrivals_; };
        P().Let_strSettingsUserID(message_->strUserName());
        P().Let_strSettingsAppID("VOSK");
        P().Let_strSettingsModID("TQPL");
        Request("GENERAL");
        Request("MROUTE", false);
    }
    void TearDown() override
    {
        for (int slot = 1; slot <= 9; ++slot)
            if (frmView* v = viewer::ViewerOfSlot(slot))
                v->Unload();
        settings::ResetSettingsForTesting();
        message_.reset();
        qunsetenv("ZRVRQM_SOCKET");
        if (server_ && server_->Running()) {
            EXPECT_TRUE(server_->Shutdown()) << server_->Output().toStdString();
        }
        ViewerFixture::TearDown();
    }
    settings::MFProxy& P() { return *Settings().gMFProxy; }
    void Request(const char* section, bool clear = true)
    {
        const int before = arrivals_;
        P().AddSettingsRequest(section, "", clear);
        P().GetRequestedSettings(true, 5);
        ASSERT_TRUE(PumpUntil([&] { return arrivals_ > before; }));
    }
    // Closes the view and waits for the GENERAL rows its close asks for again.
    void Close(frmView* v)
    {
        const int before = arrivals_;
        v->Unload();
        ASSERT_TRUE(PumpUntil([&] { return arrivals_ > before; }));
    }

    std::optional<SuitedProcess> server_;
    std::unique_ptr<rqm::RQMMessage> message_;
    int arrivals_ = 0;
};

TEST_F(ViewerPlacement, OpensWhereItsSlotWasAndKeepsTheLastNormalPlace)
{
    frmView* v = Open(2, QStringLiteral("2|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
    EXPECT_EQ(v->TwipsTop(), 1500);
    EXPECT_EQ(v->TwipsLeft(), 3000);
    EXPECT_EQ(v->TwipsWidth(), 12000);
    EXPECT_EQ(v->TwipsHeight(), 6000);

    // Closed in the normal state: its place goes to its slot's rows.
    v->MoveTwips(4500, 3000, 13500, 7500);
    Close(v);
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEW2.TOP"), 3000);
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEW2.LEFT"), 4500);
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEW2.WIDTH"), 13500);
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEW2.HEIGHT"), 7500);
    // The viewer's re-request replaced GENERAL only: the route's rows are still there.
    EXPECT_EQ(P().strSettingValue("MROUTE", "PRINTER", "none"), QByteArray("LP1"));

    // Closed maximised or minimised: nothing is written, the last normal place stays.
    for (bool maximised : {true, false}) {
        frmView* w = Open(2, QStringLiteral("2|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
        EXPECT_EQ(w->TwipsLeft(), 4500);
        if (maximised)
            w->showMaximized();
        else
            w->showMinimized();
        QCoreApplication::processEvents();
        Close(w);
        EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEW2.LEFT"), 4500) << (maximised ? "maximised" : "minimised");
        EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEW2.WIDTH"), 13500);
    }
}

// A viewer at the screen's left edge opens where it closed, time after time: nothing read
// while the window is still settling on the screen moves it.
TEST_F(ViewerPlacement, AViewerAtTheLeftEdgeStaysWhereItWas)
{
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        frmView* v = Open(3, QStringLiteral("3|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
        ASSERT_NE(v, nullptr);
        // Under a window manager the place settles once the framed window is on the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(v));
        EXPECT_EQ(v->TwipsTop(), 1500);
        EXPECT_EQ(v->TwipsLeft(), 0);
        Close(v);
        EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEW3.TOP"), 1500);
        EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEW3.LEFT"), 0);
    }
}

TEST_F(ViewerPlacement, ARouteReRequestLeavesTheViewersRows)
{
    // A route asks for MROUTE again; the next viewer still finds its slot's place.
    Request("MROUTE");
    frmView* v = Open(2, QStringLiteral("2|P0004711"), "text\r\n", Folder() + QStringLiteral("a.txt"));
    EXPECT_EQ(v->TwipsLeft(), 3000);
    EXPECT_EQ(v->TwipsWidth(), 12000);
    // A slot without rows keeps the place and size it was loaded with.
    frmView* w = Open(5, QStringLiteral("5|P0004712"), "text\r\n", Folder() + QStringLiteral("b.txt"));
    EXPECT_EQ(w->TwipsWidth(), 10545);
}

}  // namespace

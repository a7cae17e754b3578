// The download file viewer's place and size against the settings-server stand-in: read when
// it loads, written only when it closes in the normal state, and the section asked for again.

#include "ExtractTestSupport.h"
#include "SuitedProcess.h"

#include "extract/view/frmViewDownloadFile.h"
#include "platform/rqm/RQMMessage.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"

#include <QDeadlineTimer>
#include <optional>
#include <unistd.h>

namespace {

using extract::frmViewDownloadFile;
using settings::Settings;
using testsupport::SuitedProcess;

// Starts a settings server from this seed and follows the viewer's placement through load, move,
// close and reopen. The fixture opens session SID0001, points the settings proxy at it and fetches
// the GENERAL section before a test creates the window, because the window takes its place from
// the settings already fetched. Replies come in through the event loop and are counted in
// arrivals_, which the helpers watch to know when an exchange is over. The test then compares the
// window's twips with what the proxy holds.
const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "jsmith ", "strServerUserName": "JSMITHHU", "lngConnectionWaitTime": 180}}],
  "settings": [
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEWDOWNLOADFILE.TOP", "value": " 1500", "desc": "report form - top"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEWDOWNLOADFILE.LEFT", "value": " 3000", "desc": "report form - left"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEWDOWNLOADFILE.WIDTH", "value": " 9000", "desc": "report form - width"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMVIEWDOWNLOADFILE.HEIGHT", "value": " 6000", "desc": "report form - height"}]
})";

// The condition is tested before the deadline, so one that already holds succeeds without running
// the event loop, and one that becomes true in the last slice still counts. A false result means
// the time ran out.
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

class ViewerPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, but TearDown still runs, possibly
        // with no server_ and no message_.
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        settings::ResetSettingsForTesting();
        server_.emplace(QByteArray(kSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
        message_ = std::make_unique<rqm::RQMMessage>();
        message_->Let_lngClientProcessID(static_cast<int32_t>(::getpid()));
        // The ID is passed as a fixed field of 34 bytes: the 7 of SID0001 and 27 blanks. It has to
        // name a session in the seed.
        QByteArray sid = QByteArray("SID0001").leftJustified(34, ' ');
        ASSERT_TRUE(message_->SetNormalProgramInstanceID(sid));
        Settings().gMFProxy = std::make_unique<settings::MFProxy>(message_->lngTVNInstanceID());
        Settings().DoneGettingSettings = [this] { ++arrivals_; };
        // The user comes from the session, the application and module are set by hand; together
        // they must pick out the seeded rows, or the window would find no stored place.
        P().Let_strSettingsUserID(message_->strUserName());
        P().Let_strSettingsAppID("VOSK");
        P().Let_strSettingsModID("TQPL");
        Request();
    }
    void Request()
    {
        // The count is taken before the request goes out, so that a reply handled during the call
        // itself is not missed.
        const int before = arrivals_;
        P().AddSettingsRequest("GENERAL", "", true);
        P().GetRequestedSettings(true, 5);
        ASSERT_TRUE(PumpUntil([&] { return arrivals_ > before; }));
    }
    void TearDown() override
    {
        // The settings go first, while the message and the server still exist. The callback set in
        // SetUp holds this fixture's address, so it must not be called once the fixture is gone.
        settings::ResetSettingsForTesting();
        message_.reset();
        qunsetenv("ZRVRQM_SOCKET");
        if (server_ && server_->Running()) {
            EXPECT_TRUE(server_->Shutdown()) << server_->Output().toStdString();
        }
    }
    settings::MFProxy& P() { return *Settings().gMFProxy; }
    void Close(frmViewDownloadFile& w)
    {
        // Only for a close that is expected to save: it waits for an arrival after the unload and
        // fails if none comes.
        const int before = arrivals_;
        w.Unload();
        ASSERT_TRUE(PumpUntil([&] { return arrivals_ > before; }));
    }

    std::optional<SuitedProcess> server_;
    std::unique_ptr<rqm::RQMMessage> message_;
    int arrivals_ = 0;
};

TEST_F(ViewerPlacement, ReadOnLoadWrittenOnlyInTheNormalState)
{
    frmViewDownloadFile& w = controls::FormInstance<frmViewDownloadFile>();
    EXPECT_EQ(w.TwipsTop(), 1500);
    EXPECT_EQ(w.TwipsLeft(), 3000);
    EXPECT_EQ(w.TwipsWidth(), 9000);
    EXPECT_EQ(w.TwipsHeight(), 6000);
    w.Show();
    // The arguments are left, top, width, height, while the settings are listed top first: 4500 is
    // the new LEFT and 3000 the new TOP. All four differ from the seed, so an unsaved value would
    // show.
    w.MoveTwips(4500, 3000, 10500, 7500);
    Close(w);
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEWDOWNLOADFILE.TOP"), 3000);
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEWDOWNLOADFILE.LEFT"), 4500);
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEWDOWNLOADFILE.WIDTH"), 10500);
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEWDOWNLOADFILE.HEIGHT"), 7500);

    // Each pass opens a new window from the stored place, so the second also shows that closing
    // maximised left it alone. Unload is called directly and Request does the waiting, which
    // brings the values from the server and not from what the proxy held before.
    for (bool maximised : {true, false}) {
        frmViewDownloadFile& again = controls::FormInstance<frmViewDownloadFile>();
        EXPECT_EQ(again.TwipsLeft(), 4500);
        if (maximised)
            again.showMaximized();
        else
            again.showMinimized();
        QCoreApplication::processEvents();
        // Nothing is written: asked for again, the section holds the last normal place.
        again.Unload();
        Request();
        EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEWDOWNLOADFILE.LEFT"), 4500) << maximised;
        EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMVIEWDOWNLOADFILE.WIDTH"), 10500) << maximised;
    }
}

}  // namespace

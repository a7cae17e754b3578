// The mask editor's and the group-and-line dialog's places against the settings-server
// stand-in: read at load, written at unload only in the normal state, the editor's four
// sections asked for again (not while the link is lost).
#include "FakeHost.h"
#include "SuitedProcess.h"
#include "TestSupport.h"

#include "designer/DesignerHooks.h"
#include "designer/frmAskGroupAndLine.h"
#include "designer/frmMakeMask.h"
#include "designer/frmReport.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/rqm/RQMMessage.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"
#include "util/UtilState.h"
#include "viewer/ViewerHooks.h"

#include <QJsonArray>
#include <QPointer>
#include <QTabWidget>
#include <optional>
#include <unistd.h>

namespace {

using designer::frmMakeMask;
using settings::Settings;
using testsupport::SuitedProcess;

// There is no row for the editor's top, and the left is negative and the width below the editor's
// minimum, so one load shows both the fallback and the corrections. The PRINTER row belongs to
// another section and shows whether unrelated rows survive a refresh.
const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "jsmith ", "strServerUserName": "JSMITHHU", "lngConnectionWaitTime": 180}}],
  "settings": [
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMMAKEMASK.LEFT", "value": "-300", "desc": "MAKEMASK form - left"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMMAKEMASK.WIDTH", "value": " 4000", "desc": "MAKEMASK form - width"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "GENERAL", "key": "FRMMAKEMASK.HEIGHT", "value": " 2400", "desc": "MAKEMASK form - height"},
    {"user": "JSMITH", "app": "VOSK", "module": "TQPL", "section": "MROUTE", "key": "PRINTER", "value": "LP1", "desc": "PRINTER NAME"}]
})";

// The server's answers are handled in the event loop, so waiting has to keep it running. The
// result is false if the condition is not met within the limit.
bool PumpUntil(const std::function<bool()>& done) { return sockettest::PumpUntil(done, 10000); }

// One update as the server received it. The first three fields come from the row that was sent,
// clear from the call's second argument; the defaulted comparison lets whole lists be checked at
// once.
struct Update {
    QString key, value, desc, clear;
    bool operator==(const Update&) const = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages, so it has to stay in
// the same namespace as Update.
void PrintTo(const Update& u, std::ostream* os)
{
    *os << (u.key + QLatin1Char('=') + u.value + QStringLiteral(" (") + u.desc + QStringLiteral(") clear ") + u.clear)
               .toStdString();
}

class DesignerPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        ASSERT_TRUE(folder_.isValid());
        settings::ResetSettingsForTesting();
        hostlink::ResetPortsForTesting();
        viewer::ResetHooksForTesting();
        designer::ResetHooksForTesting();
        util::Util().gbooClosing = false;
        hostlink::HostLink().gPrintFileFolder = folder_.path() + QLatin1Char('/');
        // The server is started and selected before the message object is made, so that the
        // session and the settings come from its seed.
        server_.emplace(QByteArray(kSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
        message_ = std::make_unique<rqm::RQMMessage>();
        message_->Let_lngClientProcessID(static_cast<int32_t>(::getpid()));
        // The session's name is padded with blanks to 34 characters before it is handed over.
        QByteArray sid = QByteArray("SID0001").leftJustified(34, ' ');
        ASSERT_TRUE(message_->SetNormalProgramInstanceID(sid));
        // The proxy is built with the session's instance number, so it can only follow the call
        // that sets the session.
        Settings().gMFProxy = std::make_unique<settings::MFProxy>(message_->lngTVNInstanceID());
        // Counts the answers. Tests note the count before an action and wait for it to grow, which
        // tells a new answer from an old one.
        Settings().DoneGettingSettings = [this] { ++arrivals_; };
        P().Let_strSettingsUserID(message_->strUserName());
        P().Let_strSettingsAppID("VOSK");
        P().Let_strSettingsModID("TQPL");
        P().AddSettingsRequest("GENERAL", "", true);
        P().AddSettingsRequest("MROUTE", "", false);
        P().GetRequestedSettings(true, 5);
        // The designer is made only after the first answer, because places are read from the held
        // settings when a window loads.
        ASSERT_TRUE(PumpUntil([&] { return arrivals_ == 1; }));
        designer_ = new designer::frmReport();
        designer_->Load();
    }
    void TearDown() override
    {
        // Set before the designer is unloaded and cleared after it, so the flag does not reach the
        // next test.
        util::Util().gbooClosing = true;
        if (designer_)
            designer_->Unload();
        util::Util().gbooClosing = false;
        testsupport::SettleDeferredDeletes();
        // The settings go after the windows that read them, and the server is stopped last.
        settings::ResetSettingsForTesting();
        message_.reset();
        // Without this, later code in the same process would still find the path of a server that
        // is gone.
        qunsetenv("ZRVRQM_SOCKET");
        // SetUp can stop before the server is running, so both conditions are needed.
        if (server_ && server_->Running()) {
            EXPECT_TRUE(server_->Shutdown()) << server_->Output().toStdString();
        }
    }
    // Valid only from the point in SetUp where the proxy is made until the settings are reset.
    settings::MFProxy& P() { return *Settings().gMFProxy; }

    // The updates and requests suited received since `from` calls.
    std::vector<Update> Updates(size_t from) const
    {
        std::vector<Update> updates;
        const std::vector<QJsonObject> calls = server_->Messages("call");
        for (size_t i = from; i < calls.size(); ++i) {
            if (calls[i].value("member").toString() != QLatin1String("Request.AddSettingsUpdate"))
                continue;
            const QJsonArray args = calls[i].value("args").toArray();
            // The call's first argument wraps the row in an array "A": position 3 is the section,
            // 4 the key, 5 the value and 6 the description.
            const QJsonArray row = args.at(0).toObject().value("A").toArray();
            updates.push_back({row.at(4).toString(), row.at(5).toString(), row.at(6).toString(), args.at(1).toString()});
        }
        return updates;
    }
    QStringList Requests(size_t from) const
    {
        QStringList sections;
        const std::vector<QJsonObject> calls = server_->Messages("call");
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].value("member").toString() == QLatin1String("Request.AddSettingsRequest"))
                sections << calls[i].value("args").toArray().at(0).toObject().value("A").toArray().at(3).toString();
        return sections;
    }
    // Taken before an action, this is the `from` that limits Updates and Requests to what the
    // action sent.
    size_t Calls() const { return server_->Messages("call").size(); }

    std::optional<SuitedProcess> server_;
    std::unique_ptr<rqm::RQMMessage> message_;
    QTemporaryDir folder_;
    QPointer<designer::frmReport> designer_;
    int arrivals_ = 0;
};

TEST_F(DesignerPlacement, TheEditorReadsItsRowsAndWritesThemOnlyInTheNormalState)
{
    // Stored left -300 and width 4000 come in as 0 and 5010; the top is the opener's tab
    // control's, as none is stored.
    frmMakeMask& editor = frmMakeMask::Instance(designer_);
    EXPECT_EQ(editor.TwipsLeft(), 0);
    EXPECT_EQ(editor.TwipsWidth(), frmMakeMask::kMinWidthTwips);
    EXPECT_EQ(editor.TwipsHeight(), 2400);
    EXPECT_EQ(editor.TwipsTop(), controls::PixelsToTwips(designer_->SSTab1()->y()));

    // The order is left, top, width, height, so 1500 is the left and 900 the top.
    editor.MoveTwips(1500, 900, 9000, 2700);
    // Both counts are taken before CloseMe, as closing is what sends the rows and the requests.
    const size_t before = Calls();
    const int arrived = arrivals_;
    editor.CloseMe();
    ASSERT_TRUE(PumpUntil([&] { return arrivals_ > arrived; }));
    // Positive numbers are stored with a leading blank, as in " 900", and the rows go out as top,
    // left, width, height.
    const std::vector<Update> expected{{"FRMMAKEMASK.TOP", " 900", "MAKEMASK form - top", "0"},
                                       {"FRMMAKEMASK.LEFT", " 1500", "MAKEMASK form - left", "0"},
                                       {"FRMMAKEMASK.WIDTH", " 9000", "MAKEMASK form - width", "0"},
                                       {"FRMMAKEMASK.HEIGHT", " 2700", "MAKEMASK form - height", "0"}};
    EXPECT_EQ(Updates(before), expected);
    EXPECT_EQ(Requests(before), QStringList({"GENERAL", "MOPTIONS", "MROUTE", "GRIDCOLUMNS"}));
    // The answer replaced the four sections: the new place, and the other rows, are held.
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMMAKEMASK.WIDTH"), 9000);
    EXPECT_EQ(P().strSettingValue("MROUTE", "PRINTER"), QByteArray("LP1"));

    // Maximised: nothing written, the sections still asked for.
    frmMakeMask& again = frmMakeMask::Instance(designer_);
    EXPECT_EQ(again.TwipsLeft(), 1500);
    again.showMaximized();
    // Lets the change to the maximised state arrive before the editor is closed, since that state
    // decides whether the place is written.
    QCoreApplication::processEvents();
    const size_t second = Calls();
    const int arrivedAgain = arrivals_;
    again.CloseMe();
    ASSERT_TRUE(PumpUntil([&] { return arrivals_ > arrivedAgain; }));
    EXPECT_TRUE(Updates(second).empty());
    EXPECT_EQ(Requests(second).size(), 4);
    // The left saved by the first closing is still held, as the maximised window wrote nothing
    // over it.
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMMAKEMASK.LEFT"), 1500);
}

TEST_F(DesignerPlacement, WithTheLinkLostTheEditorAsksForNothingAndTheRowsStay)
{
    frmMakeMask& editor = frmMakeMask::Instance(designer_);
    Settings().booLostTVN = [] { return true; };
    const size_t before = Calls();
    editor.CloseMe();
    // Gives anything that was queued the chance to go out, so that the unchanged call count means
    // something.
    QCoreApplication::processEvents();
    // Cleared before TearDown, so that the designer is not closed with the link still reported as
    // lost.
    Settings().booLostTVN = {};
    EXPECT_EQ(Calls(), before);
    // The held row keeps the stored 4000, although the editor itself opened at its minimum of
    // 5010: the correction touches the window, not the setting.
    EXPECT_EQ(P().lngSettingValue("GENERAL", "FRMMAKEMASK.WIDTH"), 4000);
    EXPECT_EQ(P().strSettingValue("MROUTE", "PRINTER"), QByteArray("LP1"));
}

TEST_F(DesignerPlacement, TheDialogWritesItsPlaceWhenTheDesignerClosesIt)
{
    designer::frmAskGroupAndLine& dialog = controls::FormInstance<designer::frmAskGroupAndLine>();
    // Attaching ties the dialog to this designer, and that is why unloading the designer below
    // closes it.
    dialog.AttachReportForm(designer_);
    dialog.MoveTwips(2400, 1200);
    const size_t before = Calls();
    // The closing flag is still false here, so this is an ordinary close that saves places.
    designer_->Unload();
    EXPECT_FALSE(controls::IsFormLoaded(QStringLiteral("frmAskGroupAndLine")));
    // The designer sends the queued rows with its own.
    ASSERT_TRUE(PumpUntil([&] {
        // The left is the later of the dialog's two rows, so once it has arrived the top has too.
        for (const Update& u : Updates(before))
            if (u.key == QLatin1String("FRMASKGROUPANDLINE.LEFT"))
                return true;
        return false;
    }));
    std::vector<Update> dialogRows;
    // The designer's own rows travel in the same stream and are left out of the comparison.
    for (const Update& u : Updates(before))
        if (u.key.startsWith(QLatin1String("FRMASKGROUPANDLINE")))
            dialogRows.push_back(u);
    // Only top and left are written for the dialog, not its size; the first row carries "1" as its
    // second argument and the next "0".
    const std::vector<Update> expected{{"FRMASKGROUPANDLINE.TOP", " 1200", "askgroup form - top", "1"},
                                       {"FRMASKGROUPANDLINE.LEFT", " 2400", "askgroup form - left", "0"}};
    EXPECT_EQ(dialogRows, expected);
}

}  // namespace

#pragma once
// What the start-up tests share: a session with settable values, the user's MAIN options
// put in place as the rights request leaves them, a stand-in main window with the
// controls the rights touch, and a fixture that starts every test from fresh globals.

#include "TestSupport.h"

#include "app/AppState.h"
#include "app/MainWindowSeam.h"
#include "app/Rights.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/controls/Form.h"
#include "platform/kernel/ZRVCollection.h"
#include "platform/rqm/Record.h"
#include "platform/runtime/Cp1252.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/modZRVEXERequired.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"
#include "util/UtilState.h"

#include <QAction>
#include <QByteArray>
#include <QFrame>
#include <QString>
#include <QTabWidget>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace settings {
// The proxy's row handler, to hand it rows without a settings server: a row of the answer
// to a send, one that asked for nothing taken as made when no send waits.
struct MFProxyTestAccess {
    static void Row(MFProxy& p, const rqm::typSettingsEntry& row, bool last)
    {
        if (p.sends_.empty())
            p.sends_.push_back(MFProxy::Send{});
        p.mRQMRequest_DoneGettingSettings(row, last);
    }
};
}  // namespace settings

namespace apptest {

// How long a test waits for the start-up chain or a command against the stand-ins, for the
// program to start, and for it to end: generous, for a busy machine.
inline constexpr int kChainMs = 90000;
inline constexpr int kStartMs = 90000;
inline constexpr int kExitMs = 60000;

// A settings proxy without a settings server, for user "SMITH" of VOSK/TQPL.
inline void InstallOfflineProxy()
{
    qunsetenv("ZRVRQM_SOCKET");
    auto proxy = std::make_unique<settings::MFProxy>(1);
    proxy->Let_strSettingsUserID("SMITH");
    proxy->Let_strSettingsAppID("VOSK");
    proxy->Let_strSettingsModID("TQPL");
    settings::Settings().gMFProxy = std::move(proxy);
}

// Rows of section GENERAL (key, value), as one answer of the settings server.
inline void FeedSettings(settings::MFProxy& proxy, std::vector<std::pair<QByteArray, QByteArray>> rows)
{
    if (rows.empty())
        rows.push_back({"UNRELATED", "1"});
    for (size_t i = 0; i < rows.size(); ++i)
        settings::MFProxyTestAccess::Row(proxy, {"SMITH", "VOSK", "TQPL", "GENERAL", rows[i].first, rows[i].second, "desc"},
                                         i + 1 == rows.size());
}

class FakeSession : public session::SessionServices {
public:
    std::map<QString, QString> values{
        {"strServerUserName", "OWNUSER"}, {"strUserName", "SMITH"}, {"strServer", "127.0.0.1"},
        {"strPort", "5100"},              {"strUserYear", "25"},
    };
    QString V(const char* name) { return values[QString::fromLatin1(name)]; }
    QString strServer() override { return V("strServer"); }
    QString strPort() override { return V("strPort"); }
    QString strUserName() override { return V("strUserName"); }
    QString strUserDiNo() override { return {}; }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return {}; }
    QString strUserYear() override { return V("strUserYear"); }
    QString strServerUserName() override { return V("strServerUserName"); }
    int32_t lngConnectionWaitTime() override { return 30; }
};

// The option text of a task of BRANTEL/SKARNEL, as a successful rights request leaves it.
inline void SetTaskOption(const QString& task, const QByteArray& options)
{
    session::SessionState& st = session::State();
    st.rightsUnavailable = false;
    if (!st.gcolTaskSecurity)
        st.gcolTaskSecurity = std::make_shared<kernel::ZRVCollection>();
    const QByteArray key = rt::ToCp1252(session::PadToWidth(QStringLiteral("BRANTEL"), 16, true) +
                                        session::PadToWidth(QStringLiteral("SKARNEL"), 16, true) +
                                        session::PadToWidth(task, 16, true));
    if (st.gcolTaskSecurity->Exists(key))
        st.gcolTaskSecurity->Remove(key);
    auto entry = std::make_shared<rqm::Record>();
    entry->Set("AccessFlag", "W");
    entry->Set("OptionText", options);
    st.gcolTaskSecurity->Add(kernel::ObjectPtr(entry), key);
}
inline void SetMainOptions(const QByteArray& options) { SetTaskOption(QStringLiteral("MAIN"), options); }

// MAIN options with `value` at 1-based `position` on a background of blanks.
inline QByteArray OptionsWith(std::initializer_list<std::pair<int, QByteArray>> values)
{
    QByteArray options(40, ' ');
    for (const auto& [position, value] : values)
        options.replace(position - 1, value.size(), value);
    return options;
}

// One user-security entry as the settings server gives it.
inline kernel::ObjectPtr Accvel(const QByteArray& program, const QByteArray& parms)
{
    auto record = std::make_shared<rqm::Record>();
    record->Set("Program", program);
    record->Set("parms", parms);
    return record;
}

// The user-security answer the next InitServerUserAccess gets.
inline void SetAccvelReply(std::vector<kernel::ObjectPtr> items, bool failed = false)
{
    modMain::SetAccvelSourceForTesting([items = std::move(items), failed](bool& fail) {
        fail = failed;
        auto reply = std::make_shared<kernel::ZRVCollection>();
        if (!failed)
            for (const kernel::ObjectPtr& item : items)
                reply->Add(item);
        return reply;
    });
}

// A window named frmMain with the controls the rights touch: SSTabItems with five tabs,
// their pages frmAll(0) to frmAll(4), and the menu item mnuFileChangeUser.
class MainStandIn : public controls::Form {
public:
    MainStandIn() : controls::Form(QStringLiteral("frmMain"))
    {
        tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("SSTabItems"));
        for (int i = 0; i < 5; ++i) {
            auto* page = new QFrame;
            page->setObjectName(QStringLiteral("frmAll(%1)").arg(i));
            tabs->addTab(page, QStringLiteral("Tab %1").arg(i));
            pages.push_back(page);
        }
        selectUsers = new QAction(QStringLiteral("&Select User(s)"), this);
        selectUsers->setObjectName(QStringLiteral("mnuFileChangeUser"));
    }
    QTabWidget* tabs = nullptr;
    std::vector<QFrame*> pages;
    QAction* selectUsers = nullptr;
};

// Fresh globals before and after each test; the session is a FakeSession.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); session::gZRVClass = &session_; }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        for (controls::Form* form : controls::LoadedForms())
            delete form;
        session::gZRVClass = nullptr;
        app::ResetStateForTesting();
        hostlink::ResetHostLinkForTesting();
        hostlink::ResetPortsForTesting();
        session::ResetStateForTesting();
        settings::ResetSettingsForTesting();
        util::ResetUtilForTesting();
        session::gbooModuleWrite = false;
        modMain::SetAccvelSourceForTesting({});
        app::mainwindow::SetFactoryForTesting({});
    }

    MainStandIn* LoadStandIn()
    {
        auto* main = new MainStandIn;
        main->Load();
        return main;
    }

    FakeSession session_;
};

}  // namespace apptest

#pragma once
// What the main window's load and console tests share: the real window loaded hidden over
// an offline settings proxy, the user's task options as the rights request leaves them, and
// a host link connected to a scripted host of either kind that greets and then records
// every request it is sent.

#include "AppTestSupport.h"
#include "FakeHost.h"

#include "admin/AdminState.h"
#include "app/frmMain.h"
#include "hostlink/CSocketPVRT.h"
#include "platform/controls/Form.h"
#include "platform/socket/Codec.h"
#include "platform/socket/SocketMgr.h"
#include "settings/MFProxy.h"
#include "settings/SettingsState.h"
#include "ui/CloseDownSeam.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace apptest {

// One settings row: section, key, value.
using SettingRow = std::tuple<QByteArray, QByteArray, QByteArray>;

// The rows as one answer of the settings server (keys stored upper-cased, as it keeps them).
inline void FeedRows(settings::MFProxy& proxy, std::vector<SettingRow> rows)
{
    if (rows.empty())
        rows.emplace_back("GENERAL", "UNRELATED", "1");
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [section, key, value] = rows[i];
        settings::MFProxyTestAccess::Row(proxy, {"SMITH", "VOSK", "TQPL", section, key.toUpper(), value, "desc"},
                                         i + 1 == rows.size());
    }
}

class MainWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        admin::ResetAdminForTesting();
        InstallOfflineProxy();
        ASSERT_TRUE(files_.isValid());
        util::Util().strUserFilesFolder = files_.path();
    }
    void TearDown() override
    {
        for (controls::Form* form : controls::LoadedForms())
            delete form;
        hostlink::ReleaseSocketPVRT();
        sockettest::PumpUntil([] { return false; }, 20);
        host_.reset();
        ui::SetCloseDown(nullptr);
        admin::ResetAdminForTesting();
        AppTest::TearDown();
    }

    // A host of that kind on loopback and the link connected to it, its greeting in.
    void ConnectTo(const QByteArray& kind)
    {
        sockettest::FakeHost::Options options;
        options.hostKind = kind;
        host_.emplace(options);
        hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
        hostlink::gSocketPVRT->Let_Server(QStringLiteral("127.0.0.1"));
        hostlink::gSocketPVRT->Let_Port(host_->PortText());
        hostlink::gSocketPVRT->MakeConnection();
        ASSERT_TRUE(sockettest::PumpUntil([] { return !hostlink::gSocketPVRT->SocketMgr().Server_Type().isEmpty(); },
                                          20000));
        ASSERT_EQ(hostlink::gSocketPVRT->SocketMgr().Server_Type(), kind);
    }

    // The window loaded hidden, as the start-up chain loads it, over these rows alone.
    app::frmMain* LoadWindow(std::vector<SettingRow> rows = {})
    {
        settings::Settings().gMFProxy.reset();
        InstallOfflineProxy();
        FeedRows(*settings::Settings().gMFProxy, std::move(rows));
        window_ = new app::frmMain();
        window_->Load();
        return window_;
    }

    // The messages of the requests the host has received, in order.
    QList<QByteArray> SentMessages()
    {
        QList<QByteArray> messages;
        for (const hostwire::Frame& frame : host_->Received()) {
            hostwire::Request request;
            if (frame.kind == hostwire::kRequest && hostwire::FromFrame(frame, request))
                messages.append(request.values[hostwire::kMessageField]);
        }
        return messages;
    }
    // The request fields of the n-th request (from 0), by their index in the header.
    hostwire::Request SentRequest(size_t n)
    {
        hostwire::Request request;
        const std::vector<hostwire::Frame> frames = host_->Received();
        if (n < frames.size())
            hostwire::FromFrame(frames[n], request);
        return request;
    }

    QTemporaryDir files_;
    std::optional<sockettest::FakeHost> host_;
    QPointer<app::frmMain> window_;
};

}  // namespace apptest

#pragma once
// The start-up chain against the host daemon stand-in: the start-up procedures and the
// user drop-list's handler as their own folders will have them (enough to drive the link),
// and a fixture that starts hostd for a host kind and connects a link to it.

#include "LinkFixture.h"

#include "HostdProcess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace linktest {

class ChainStartup : public hostlink::StartupPort {
public:
    void SetUser() override;
    void SetLookBackDate() override;
    bool CanSeeServerUser(const QByteArray& name) override;
    bool all = false;
};

class ChainBrowser : public RecordingBrowser {
public:
    void ZRVDLUsers_ItemSelected(int item, bool user) override;
};

// As the program's orderly shutdown ends the link: the shut-down request, then the release.
int CloseDowns();
void CloseDownHere();

QString Code(const QJsonObject& request);
QByteArray Field_(const QJsonObject& request, const char* name);

class ChainTest : public ::testing::TestWithParam<const char*> {
protected:
    void Start(testsupport::HostdProcess::Options options = {});
    void TearDown() override;
    std::vector<QJsonObject> Requests();
    // The requests and replies the host logged, one a line, for failure messages.
    std::string Dump();
    QStringList Codes();

    std::optional<testsupport::HostdProcess> host_;
    FakeSession session_;
    QByteArray own_;
    ChainStartup* startup_ = nullptr;
};

}  // namespace linktest

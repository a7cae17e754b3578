/*
 * Runs the host link against a real host process, so that a test can follow a chain of requests
 * from the user list to the close-down. Start launches the host, picks the signed-on user from its
 * report index and installs the ports and the socket, in that order. From then on the startup and
 * browser ports send their requests through the shared socket, taking the look-back date from the
 * host link state, where it has to be set first. The host's log is the record of what was sent,
 * and Requests, Codes and Dump read it back.
 */
#include "ChainFixture.h"

#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "platform/runtime/Cp1252.h"
#include "platform/runtime/Strings.h"
#include "session/SessionState.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace linktest {

using hostlink::HostLink;
using hostlink::HostRequest;
using sockets::Field;

void ChainStartup::SetUser()
{
    hostlink::Feedback().EnableAllForms(false);
    hostlink::Feedback().SetSplash(QStringLiteral("Skarnel - Request users files..."), 38);
    // Must come before the request is built, which copies the three date fields from the shared
    // state.
    SetLookBackDate();
    hostlink::ListPort& servers = hostlink::UserStore().lstServerUser();
    QByteArray users;
    // Each selected name takes exactly 8 bytes, padded or cut, and the names follow one another
    // without a separator: "ABC" and "LONGUSER1" give "ABC     LONGUSER". With none selected the
    // user's own name is sent.
    for (int k = 1; k <= servers.ListCount(); ++k)
        if (servers.Selected(k))
            users += rt::ToCp1252(servers.List(k)).leftJustified(8, ' ', true);
    hostlink::HostLinkState& g = HostLink();
    hostlink::gSocketPVRT->Send(HostRequest::Standard("04", "00", "00")
                                    .Set(Field::ParamD, g.gstrLookBackYear)
                                    .Set(Field::ParamB, g.gstrLookBackMonth)
                                    .Set(Field::ParamC, g.gstrLookBackDay)
                                    .Message(users.isEmpty() ? hostlink::OwnServerUser() : users));
}

// The date is blank but keeps its widths, four for the year and two each for month and day.
void ChainStartup::SetLookBackDate()
{
    hostlink::HostLinkState& g = HostLink();
    g.gstrLookBackYear = "    ";
    g.gstrLookBackMonth = "  ";
    g.gstrLookBackDay = "  ";
}

bool ChainStartup::CanSeeServerUser(const QByteArray& name)
{
    // Case and surrounding blanks do not matter in the comparison; with all set, every name
    // passes.
    return all || rt::Trim(name).toLower() == rt::Trim(hostlink::OwnServerUser()).toLower();
}

void ChainBrowser::ZRVDLUsers_ItemSelected(int item, bool user)
{
    RecordingBrowser::ZRVDLUsers_ItemSelected(item, user);
    hostlink::MainWindowPort& main = hostlink::MainWindow();
    const QByteArray text = rt::ToCp1252(main.ZRVDLUsers().List(item));
    if (rt::Trim(text).isEmpty()) {
        // A blank entry asks for the user list again only while the main window is hidden or
        // disabled; otherwise nothing is sent.
        if (!main.Visible() || !main.Enabled()) {
            main.SetEnabled(true);
            hostlink::Startup().SetUser();
            main.SetTreeVisible(true);
        }
        return;
    }
    hostlink::Feedback().EnableAllForms(false);
    hostlink::Startup().SetLookBackDate();
    hostlink::HostLinkState& g = HostLink();
    HostRequest request = HostRequest::Standard("06", "00", "00");
    request.Message(text)
        .Set(Field::ParamD, g.gstrLookBackYear)
        .Set(Field::ParamB, g.gstrLookBackMonth)
        .Set(Field::ParamC, g.gstrLookBackDay);
    // Without a usable tab 1 the request carries ParamA 32; with one, the job listings are marked
    // as loaded before the request goes out.
    if (!main.TabEnabledAndVisible(1) || rt::Trim(text).isEmpty())
        request.Set(Field::ParamA, "32");
    else
        g.gbooJobListingsLoaded = true;
    hostlink::gSocketPVRT->Send(request);
}

namespace {
int g_closeDowns = 0;
}  // namespace

int CloseDowns() { return g_closeDowns; }

void CloseDownHere()
{
    // The count rises on every call, even when nothing is sent, and rises before the send, so a
    // close-down begun during the first one returns here.
    if (++g_closeDowns > 1 || !hostlink::gSocketPVRT)
        return;
    hostlink::gSocketPVRT->Send(HostRequest()
                                    .Set(Field::Task_App, "TVN")
                                    .Set(Field::Task_Module, "TVN")
                                    .Set(Field::cmd, "98")
                                    .Set(Field::OptionIn, "01")
                                    .Set(Field::status, "00")
                                    .Message("Shut down server"));
    // Released only after the send, which needs the socket.
    hostlink::ReleaseSocketPVRT();
}

// Gives the form "98/01/00" for the close-down request; a field that is not there leaves its part
// empty.
QString Code(const QJsonObject& request)
{
    const QJsonObject f = request.value("fields").toObject();
    return f.value("cmd").toString() + "/" + f.value("OptionIn").toString() + "/" + f.value("status").toString();
}

QByteArray Field_(const QJsonObject& request, const char* name)
{
    return request.value("fields").toObject().value(QString::fromLatin1(name)).toString().toLatin1();
}

void ChainTest::Start(testsupport::HostdProcess::Options options)
{
    // The test's parameter decides the kind of host, whatever the caller put in the options.
    options.kind = GetParam();
    host_.emplace(options);
    // A failed ASSERT leaves only this function, so the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_TRUE(host_->Started()) << host_->Error().toStdString();
    // The signed-on user is the host user with the most report files.
    QFile index(host_->DataFolder() + "/reports.idx");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray records = index.readAll();
    QMap<QByteArray, int> files;
    // Records are 160 bytes with the user name in the 8 bytes at offset 6. An incomplete record at
    // the end is skipped: of 400 bytes, those at 0 and 160 are read.
    for (qsizetype at = 0; at + 160 <= records.size(); at += 160)
        ++files[records.mid(at + 6, 8).trimmed()];
    // Names come in sorted order and only a higher count replaces the choice, so a tie goes to the
    // first: A 3, B 5, C 5 gives B. A blank name gives way to any other.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (own_.isEmpty() || it.value() > files.value(own_))
            own_ = it.key();
    session_.values["strServerUserName"] = QString::fromLatin1(own_);

    g_closeDowns = 0;
    Events().lines.clear();
    // The resets come before the installs, which they would otherwise undo.
    hostlink::ResetHostLinkForTesting();
    hostlink::ResetPortsForTesting();
    hostlink::InstallFeedback(std::make_unique<RecordingFeedback>());
    auto startup = std::make_unique<ChainStartup>();
    // Taken before the move hands the object over, so that tests can still reach it.
    startup_ = startup.get();
    hostlink::InstallStartup(std::move(startup));
    hostlink::InstallBrowser(std::make_unique<ChainBrowser>());
    session::gZRVClass = &session_;
    session::SetCloseDown(&CloseDownHere);
    hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
    hostlink::gSocketPVRT->Let_Server(QStringLiteral("127.0.0.1"));
    hostlink::gSocketPVRT->Let_Port(host_->PortText());
}

void ChainTest::TearDown()
{
    hostlink::ReleaseSocketPVRT();
    // The condition is never true, so this runs for the whole time limit and lets late socket
    // events arrive while the session and the ports are still in place.
    sockettest::PumpUntil([] { return false; }, 50);
    // The global points at a member of this fixture and would dangle once the fixture is gone.
    session::gZRVClass = nullptr;
    session::SetCloseDown(nullptr);
    hostlink::ResetPortsForTesting();
    hostlink::ResetHostLinkForTesting();
}

std::vector<QJsonObject> ChainTest::Requests()
{
    std::vector<QJsonObject> requests;
    for (const QJsonObject& line : host_->Log())
        if (line.value("type").toString() == "request")
            requests.push_back(line);
    return requests;
}

std::string ChainTest::Dump()
{
    QString text;
    for (const QJsonObject& line : host_->Log()) {
        // A reply keeps its fields under "header", the other lines under "fields".
        const QJsonObject f = line.value(line.value("type").toString() == "reply" ? "header" : "fields").toObject();
        text += line.value("type").toString() + " " + f.value("cmd").toString() + "/" + f.value("OptionIn").toString() +
                "/" + f.value("status").toString() + " [" + f.value("Message").toString().left(60) +
                "] A=" + f.value("ParamA").toString() + " G=" + f.value("ParamG").toString() +
                " count=" + f.value("RecordCount").toString() + "\n";
    }
    return text.toStdString();
}

QStringList ChainTest::Codes()
{
    QStringList codes;
    for (const QJsonObject& r : Requests())
        codes << Code(r);
    return codes;
}

}  // namespace linktest

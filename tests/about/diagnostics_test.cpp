// The about box's hidden logging and load-test tabs: their values and texts as tables, the
// switches read and written through a test server's link with scripted replies, the rights,
// and the load test's requests as the host daemon stand-in logs them.

#include "TestSupport.h"

#include "HostdProcess.h"
#include "SuitedProcess.h"
#include "about/frmAbout.h"
#include "errortrap/DavuZedi.h"
#include "platform/controls/Form.h"
#include "platform/kernel/Kernel.h"
#include "platform/runtime/Clock.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QHostAddress>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using sockets::Field;
using testsupport::FindControl;

// Checks the three text helpers without a window or a server, so a failure here points to the
// helper itself and not to the form tests that build on it.
TEST(DiagTextTest, PayloadsValuesAndResultLines)
{
    // A payload is filled from its end with the 36-character pattern, so a size that is no
    // multiple of 36 begins inside the pattern. For 100, two whole patterns make 72 and the last
    // 28 characters, from '8' on, make up the rest. Size 0 gives an empty payload.
    const std::pair<int, QByteArray> payloads[] = {
        {10, "qrstuvwxyz"},
        {35, "123456789abcdefghijklmnopqrstuvwxyz"},
        {36, "0123456789abcdefghijklmnopqrstuvwxyz"},
        {100, QByteArray("0123456789abcdefghijklmnopqrstuvwxyz").repeated(2) + "89abcdefghijklmnopqrstuvwxyz"},
        {0, ""},
    };
    for (const auto& [size, payload] : payloads)
        EXPECT_EQ(about::text::DiagPayload(size), payload) << size;
    const QByteArray big = about::text::DiagPayload(8000);
    EXPECT_EQ(big.size(), 8000);
    // 222 whole patterns make 7,992 bytes; the remaining eight are "stuvwxyz".
    EXPECT_TRUE(big.endsWith("0123456789abcdefghijklmnopqrstuvwxyzstuvwxyz"));

    struct Values {
        const char* trans;
        const char* bytes;
        const char* transAfter;
        const char* bytesAfter;
    };
    // A count outside 1 to 10000 becomes 125, a size outside 1 to 8000 becomes 8000. Then the
    // product may reach 4,000,000 but not pass it: 500 x 8000 and 4000 x 1000 stay, while 4001 x
    // 1000 puts both values back to 125 and 8000. Leading digits are enough for a number, so
    // "12abc" counts as 12 and its text is left as typed; "abc" and an empty text count as out of
    // range.
    const Values values[] = {
        {"0", "9000", "125", "8000"},     {"600", "8000", "125", "8000"}, {"500", "8000", "500", "8000"},
        {"abc", "10", "125", "10"},       {"12abc", "10", "12abc", "10"}, {"10000", "400", "10000", "400"},
        {"10001", "1", "125", "1"},       {"5", "-1", "5", "8000"},       {"", "", "125", "8000"},
        {"4000", "1000", "4000", "1000"}, {"4001", "1000", "125", "8000"},
    };
    for (const Values& v : values) {
        QString trans = QString::fromLatin1(v.trans);
        QString bytes = QString::fromLatin1(v.bytes);
        // Both strings are passed by reference and corrected in place, so each case needs copies
        // of its own.
        about::text::CheckDiagValues(trans, bytes);
        EXPECT_EQ(trans, QString::fromLatin1(v.transAfter)) << v.trans << " x " << v.bytes;
        EXPECT_EQ(bytes, QString::fromLatin1(v.bytesAfter)) << v.trans << " x " << v.bytes;
    }

    // The count has a blank before it unless a minus sign takes that place, as in "T:-3". A byte
    // total of 0 shows as nothing, which leaves three blanks before "Seconds". The seconds have
    // two decimals and at least five digits before the point; a longer number is not cut, as
    // 123456.79 shows.
    EXPECT_EQ(about::text::DiagResultLine(QStringLiteral("Done Send Large.  Transactions Sent:"), 500, 4000000, 1.5),
              QStringLiteral("Done Send Large.  Transactions Sent: 500  bytes: 4,000,000  Seconds: 00001.50"));
    EXPECT_EQ(about::text::DiagResultLine(QStringLiteral("T:"), 0, 0, 0), QStringLiteral("T: 0  bytes:   Seconds: 00000.00"));
    EXPECT_EQ(about::text::DiagResultLine(QStringLiteral("T:"), -3, 999, 123456.789),
              QStringLiteral("T:-3  bytes: 999  Seconds: 123456.79"));
}

const char kDiagSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "JSMITH", "strServerUserName": "JSMITHHU", "strUserYear": "24",
                           "strServer": "host1", "strPort": "30500", "strCID": "07", "strUserSite": "0001",
                           "strUserDiNo": "01"}}],
  "rights": [],
  "user_security": []
})";

// A reply of a test server.
sockets::udtMessageHeader Reply(const QByteArray& module, const QByteArray& task, const QByteArray& cmd,
                                const QByteArray& option, const QByteArray& status)
{
    // Sets only the fields that tell replies apart. A test that needs totals fills in ParamE and
    // ParamH itself.
    sockets::udtMessageHeader h;
    h.Task_App = "DRAV";
    h.Task_Module = module;
    h.Task_Task = task;
    h.cmd = cmd;
    h.OptionIn = option;
    h.status = status;
    return h;
}

// The window with a test-server table of the test's own and a scripted wait: each wait
// records the request that went last and runs the script, which plays the server.
class DiagTest : public ::testing::Test {
protected:
    // A copy of the request's fields and of the sending progress line, taken at the moment the
    // window begins to wait. The window clears that line before the click ends, so it could not be
    // read afterwards.
    struct Sent {
        QString caller;
        QByteArray module, cmd, option, status, encrypt, message, param61, param62;
        QString progress0;
    };

    void SetUp() override
    {
        // The rights come from a real session object, joined to the settings server stand-in.
        ASSERT_TRUE(QFile::exists(testsupport::SuitedProcess::Program()));
        server_.emplace(QByteArray(kDiagSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
        // The shared state is reset before the session object is installed and opened; a reset
        // after that could undo what opening has set.
        util::ResetUtilForTesting();
        errortrap::ResetForTesting();
        kernel::CommandLineParms().Parse({QStringLiteral("SID=SID0001")});
        session::ResetStateForTesting();
        testsupport::MsgBoxes().Reset();
        session::InstallZRVClass(std::make_unique<session::ZRVClass>());
        ASSERT_TRUE(session::Zrv()->ZRVTVNSession());
        session::Zrv()->ZRVOpenTVN();
        // A test server that takes the requests and never answers.
        ASSERT_TRUE(listener_.listen(QHostAddress::LocalHost));
        handle_ = mgr_.Connect_To_Server(QStringLiteral("127.0.0.1"), QString::number(listener_.serverPort()));
        // Only the fourth service, the wait, is replaced. It copies the request fields as they
        // stand, so a test that sends several requests before one wait leaves only its last one in
        // sent_.
        about::SetWindowServices({{}, {}, {}, [this](bool& flag, const QString& caller) {
                                      const sockets::SocketMgr& m = mgr_;
                                      sent_.push_back({caller, m.Task_Module(), m.cmd(), m.OptionIn(), m.status(),
                                                       m.Encrypt(), m.Message(), m.Param6_1(), m.Param6_2(),
                                                       Box().findChild<QLabel*>(QStringLiteral("lblDiag(0)"))->text()});
                                      // The script runs inside the wait and hands replies to the
                                      // window as if they had just arrived. Without a script the
                                      // wait ends at once with no reply.
                                      if (script_)
                                          script_(Box());
                                      return flag;
                                  }});
    }
    void TearDown() override
    {
        // The form goes first, while the link table and the services it works with are still in
        // place.
        if (controls::IsFormLoaded(QStringLiteral("frmAbout")))
            controls::FormInstance<about::frmAbout>().Unload(controls::FormCode);
        // The table holds pointers to this fixture's mgr_, so it is emptied before the fixture is
        // destroyed. The wait service set in SetUp holds the fixture's address too and goes next.
        about::DiagServers() = {};
        about::SetWindowServices({});
        session::ReleaseZRVClass();
        // Several rounds, since a deletion can post events that only a later round takes in.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            testsupport::SettleDeferredDeletes();
        }
        errortrap::ResetForTesting();
        session::ResetStateForTesting();
        util::ResetUtilForTesting();
        qunsetenv("ZRVRQM_SOCKET");
        if (server_)
            server_->Shutdown();
    }
    // Rights as the session gives them, then a fresh load.
    void Rights(bool canLog, bool canLoadTest)
    {
        // The rights are set before the reload because the tabs take their enabled state while
        // loading; a change made afterwards would not show in the boxes.
        session::Zrv()->Let_booCanLog(canLog);
        session::Zrv()->Let_booCanLoadTest(canLoadTest);
        Box().ReloadForm();
    }
    void Servers(const QStringList& names)
    {
        // Servers are numbered from 1 and slot 0 is left alone, so names[0] goes to slot 1. They
        // all share one link and handle. Call this before Rights, so that the form loads with the
        // table already filled.
        for (int k = 1; k <= names.size(); ++k) {
            about::DiagServers().gstrDiagServers[size_t(k)] = names[k - 1];
            about::DiagServers().gDiagServerLinks[size_t(k)] = {&mgr_, handle_};
        }
    }
    about::frmAbout& Box() { return controls::FormInstance<about::frmAbout>(); }
    template <class T>
    T* Control(const QString& name)
    {
        return FindControl<T>(&Box(), name);
    }
    // Control arrays are found by names such as "chkLog(10)", the index being part of the object
    // name.
    QCheckBox* Check(const char* array, int i) { return Control<QCheckBox>(QStringLiteral("%1(%2)").arg(array).arg(i)); }
    QString Text(const char* array, int i)
    {
        // Reads the text as a property, so that the same helper serves labels and edit boxes.
        return Control<QWidget>(QStringLiteral("%1(%2)").arg(array).arg(i))->property("text").toString();
    }
    void SetBoxes(const char* trans, const char* bytes)
    {
        // Box 0 takes the number of transactions, box 1 the bytes of each. A click on a test
        // button puts both back to 125 and 8000, so a test sets them again before each click that
        // needs its own values.
        Control<QLineEdit>(QStringLiteral("qtbDiag(0)"))->setText(QString::fromLatin1(trans));
        Control<QLineEdit>(QStringLiteral("qtbDiag(1)"))->setText(QString::fromLatin1(bytes));
    }
    void Tab(int index)
    {
        auto* tabs = Control<QTabWidget>(QStringLiteral("SSTab1"));
        // The tab widget reports a change only when the index really changes. Going through tab 0
        // makes the tab's step run again even when that tab was already showing, which the tests
        // that read the switches repeatedly rely on.
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(index);
        // A failed ASSERT in a helper leaves only the helper, not the test that called it; the
        // test goes on with the failure recorded.
        ASSERT_EQ(tabs->currentIndex(), index);
    }

    std::optional<testsupport::SuitedProcess> server_;
    // Must stay open as long as the connection behind handle_ is used.
    QTcpServer listener_;
    sockets::SocketMgr mgr_;  // the fields of the last request stay readable
    // The live connection's handle; tests add 1 to it to get a link that cannot send.
    int32_t handle_ = 0;
    // One entry for each wait, not for each request. Tests clear it before the click they want to
    // look at.
    std::vector<Sent> sent_;
    std::function<void(about::frmAbout&)> script_;
};

// Goes through the four combinations of the two rights, so that a switch tied to the wrong right
// shows up. Samples from the 40 type boxes and the 12 place boxes stand for the rest.
TEST_F(DiagTest, RightsOfBothTabsAtLoad)
{
    struct Case {
        bool canLog, canLoadTest;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        Rights(c.canLog, c.canLoadTest);
        const std::string what = std::to_string(c.canLog) + "/" + std::to_string(c.canLoadTest);
        for (int i : {0, 10, 19, 25, 39})
            EXPECT_EQ(Check("chkLog", i)->isEnabled(), c.canLog) << what << " chkLog " << i;
        for (int i : {0, 3, 5, 11})
            EXPECT_EQ(Check("chkLoc", i)->isEnabled(), c.canLog) << what << " chkLoc " << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Check("chkLogAll", i)->isEnabled(), c.canLog) << what << " chkLogAll " << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Control<QPushButton>(QStringLiteral("cmdQuick(%1)").arg(i))->isEnabled(), c.canLog) << what;
        // Stays disabled even with the logging right: it waits for a person to change a switch,
        // and nothing has been changed yet.
        EXPECT_FALSE(Control<QPushButton>(QStringLiteral("cmdSetLogging"))->isEnabled()) << what;
        EXPECT_EQ(Control<QWidget>(QStringLiteral("fraInfo(4)"))->isEnabled(), c.canLoadTest) << what;
        auto* tabs = Control<QTabWidget>(QStringLiteral("SSTab1"));
        // The rights enable the controls but do not bring the tabs into view: both stay hidden
        // after a load in all four cases.
        EXPECT_FALSE(tabs->isTabVisible(3)) << what;
        EXPECT_FALSE(tabs->isTabVisible(4)) << what;
    }
}

// Both rights are given here, so whatever is disabled below is so for want of a server.
TEST_F(DiagTest, WithoutServersTheTabsDisableThemselvesAndAButtonDoesNothing)
{
    Rights(true, true);
    Tab(3);
    // Showing the logging tab normally reads the settings; with no server in the table there is
    // nobody to ask.
    EXPECT_TRUE(sent_.empty());
    for (const char* name : {"qdlServerLog", "fraLog", "fraLoc", "fraQuick", "cmdSetLogging", "fraInfo(3)"})
        EXPECT_FALSE(Control<QWidget>(QString::fromLatin1(name))->isEnabled()) << name;

    Tab(4);
    EXPECT_EQ(Text("qtbDiag", 0), QStringLiteral("125"));
    EXPECT_EQ(Text("qtbDiag", 1), QStringLiteral("8000"));
    // isEnabled() is also false for a widget whose parent is disabled. This attribute is set only
    // when the widget itself was disabled, so it shows that the tab's step did it.
    for (const char* name : {"qdlTestServer", "cmdDiag(0)", "qtbDiag(0)", "qtbDiag(1)"})
        EXPECT_TRUE(Control<QWidget>(QString::fromLatin1(name))->testAttribute(Qt::WA_ForceDisabled)) << name;
    EXPECT_TRUE(Control<QWidget>(QStringLiteral("fraInfo(4)"))->isEnabled()) << "the right enables the frame";
    // Only button 0 is disabled; the others can still be clicked, so the click itself has to
    // notice that there is no server.
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(Control<QPushButton>(QStringLiteral("cmdDiag(%1)").arg(i))->isEnabled()) << i;
    // Values within the limits that differ from the defaults: had the click got as far as its
    // clean-up, they would read 125 and 8000.
    SetBoxes("7", "70");
    for (int i : {1, 6})
        Control<QPushButton>(QStringLiteral("cmdDiag(%1)").arg(i))->click();
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(Text("qtbDiag", 0), QStringLiteral("7")) << "nothing changes";
    EXPECT_EQ(Text("lblResult", 1), QString());
    EXPECT_TRUE(Box().isEnabled());
}

TEST_F(DiagTest, ARequestThatCannotGoIsReportedAndWaitsForNothing)
{
    Servers({QStringLiteral("GONE")});
    // Must be changed before the form is used, and after Servers(), which would write the live
    // handle back.
    about::DiagServers().gDiagServerLinks[1].Handle = handle_ + 1;  // not the live connection
    Rights(false, true);
    Tab(4);
    errortrap::DavuZedi().fsDisabled = 0;
    int dialogs = 0;
    // Answers the error window in place of a person and counts how often it comes up.
    errortrap::SetErrorDialogHandler([&] {
        ++dialogs;
        return static_cast<int16_t>(0);
    });
    SetBoxes("2", "20");
    Control<QPushButton>(QStringLiteral("cmdDiag(3)"))->click();
    errortrap::SetErrorDialogHandler({});
    // One report for the whole click: the failed request must not be followed by further attempts
    // that each raise an error of their own.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(errortrap::DavuZedi().fsLastError.Number, 5);
    EXPECT_TRUE(sent_.empty()) << "no wait for a request that did not go";
    EXPECT_TRUE(Box().isEnabled());
    // The boxes go back to their defaults after a failed request too, unlike the click without any
    // server, which leaves them as typed.
    EXPECT_EQ(Text("qtbDiag", 0), QStringLiteral("125"));
}

// Follows one send test from the click to the result line. The totals in that line come from the
// server's reply and not from the window's own count, which is why a missing or unreadable reply
// gives 0 although three transactions were sent.
TEST_F(DiagTest, SendTestRequestsTotalsAndTheMonotonicTime)
{
    // Time stands still except where the script moves it, so the seconds can be compared exactly.
    rt::ScopedTestClock clock;
    Servers({QStringLiteral("TESTSRV")});
    Rights(false, true);
    Tab(4);
    ASSERT_EQ(Control<QComboBox>(QStringLiteral("qdlTestServer"))->count(), 1);
    struct Case {
        const char* what;
        QByteArray trans, bytes;  // fields 17 and 23 of the option-1 reply; empty: no reply
        const char* line;
    };
    // The byte total is taken from the first twelve characters, so "XYZ" after them plays no part.
    // Blanks around a number are accepted. One unreadable value voids both: "5x" also loses the
    // valid 10 beside it, and 4294967296, which is 2 to the power 32, loses the 1.
    const Case cases[] = {
        {"totals", "500", "000004000000XYZ", " 500  bytes: 4,000,000  Seconds: 00001.50"},
        {"no reply", {}, {}, " 0  bytes:   Seconds: 00001.50"},
        {"not numbers", "5x", "000000000010", " 0  bytes:   Seconds: 00001.50"},
        {"beyond 32 bits", "4294967296", "1", " 0  bytes:   Seconds: 00001.50"},
        {"blanks around", " 7 ", "  12        ", " 7  bytes: 12  Seconds: 00001.50"},
    };
    for (const Case& c : cases) {
        sent_.clear();
        script_ = [&](about::frmAbout& box) {
            // The 1,500 ms spent in the wait are the 1.50 seconds of each result line. Setting the
            // wall clock back an hour would make a time taken from it negative.
            clock->Advance(1500);
            clock->SetWall(clock->WallNow().addSecs(-3600));  // the wall clock plays no part
            if (c.trans.isEmpty())
                return;
            // Option 01 answers with totals alone; they are taken here with the status 07, and the
            // "ok" that comes with them is not counted as received data.
            sockets::udtMessageHeader h = Reply("LOADTEST", "TEST", "01", "01", "07");
            h.ParamE = c.trans;
            h.ParamH = c.bytes;
            box.Process_Diag(h, "ok");
        };
        // Set inside the loop because the click before has put the defaults back.
        SetBoxes("3", "10");
        Control<QPushButton>(QStringLiteral("cmdDiag(0)"))->click();
        // The whole send test waits once, after its last request, and not after each transaction.
        ASSERT_EQ(sent_.size(), 1u) << c.what;
        const Sent& s = sent_[0];
        EXPECT_EQ(s.module, "LOADTEST");
        EXPECT_EQ(s.cmd + s.option + s.status + s.encrypt, "010103X") << "the end request went last";
        EXPECT_EQ(s.message, "done");
        EXPECT_EQ(s.param61 + s.param62, "") << "not set: blank";
        // Three transactions of ten bytes each.
        EXPECT_EQ(s.progress0, QStringLiteral("Sent Trans: 3 bytes: 30"));
        EXPECT_EQ(Text("lblResult", 0), QStringLiteral("Done Send Custom.  Transactions Sent:") + QLatin1String(c.line))
            << c.what;
        // Both progress lines are emptied once the result is shown, whether or not a reply came.
        EXPECT_EQ(Text("lblDiag", 0), QString());
        EXPECT_EQ(Text("lblDiag", 1), QString());
        EXPECT_EQ(Text("qtbDiag", 0), QStringLiteral("125"));
        EXPECT_EQ(Text("qtbDiag", 1), QStringLiteral("8000"));
        EXPECT_TRUE(Box().isEnabled());
    }
}

// Received data is counted reply by reply as it is handed to Process_Diag. The second half runs a
// send test in the same window, which shows that the counters start afresh with each click.
TEST_F(DiagTest, ReceiveTestCountsItsRepliesAndIgnoresOthers)
{
    Servers({QStringLiteral("TESTSRV")});
    Rights(false, true);
    Tab(4);
    QStringList progress;
    script_ = [&](about::frmAbout& box) {
        // Blanks after the module name do not matter. Each reply adds one transaction and the
        // length of its data, so the line goes from 1 and 25 to 4 and 100.
        for (int i = 0; i < 4; ++i) {
            box.Process_Diag(Reply("LOADTEST  ", "TEST", "02", "01", "02"), QByteArray(25, 'r'));
            progress << box.findChild<QLabel*>(QStringLiteral("lblDiag(1)"))->text();
        }
        // Not taken: another module's case, another task, another option.
        box.Process_Diag(Reply("loadtest", "TEST", "02", "01", "02"), "x");
        box.Process_Diag(Reply("LOADTEST", "TESTX", "02", "01", "02"), "x");
        box.Process_Diag(Reply("LOADTEST", "TEST", "02", "02", "02"), "x");
        // Status 03 closes the test. Its text is not data: counted, it would have raised the
        // result to 5 transactions.
        box.Process_Diag(Reply("LOADTEST", "TEST", "02", "01", "03"), "closing, not counted");
    };
    SetBoxes("4", "25");
    Control<QPushButton>(QStringLiteral("cmdDiag(3)"))->click();
    ASSERT_EQ(sent_.size(), 1u);
    // A receive test sends a single request and leaves the rest to the server. The first parameter
    // is the size and the second the count, each as six digits with leading zeros.
    EXPECT_EQ(sent_[0].cmd + sent_[0].option + sent_[0].status, "020101");
    EXPECT_EQ(sent_[0].param61, "000025");
    EXPECT_EQ(sent_[0].param62, "000004");
    EXPECT_EQ(sent_[0].message, about::text::DiagPayload(25));
    EXPECT_EQ(progress.front(), QStringLiteral("Recv Trans: 1 bytes: 25"));
    EXPECT_EQ(progress.back(), QStringLiteral("Recv Trans: 4 bytes: 100"));
    // Compares only the beginning, because the real clock runs here and the seconds vary.
    EXPECT_TRUE(Text("lblResult", 3).startsWith(QStringLiteral("Done Receive Custom.  Transactions Received: 4  bytes: 100  Seconds: ")))
        << Text("lblResult", 3).toStdString();
    EXPECT_EQ(Text("lblDiag", 1), QString());

    // Options 2 and 3 of the send test's replies.
    sent_.clear();
    script_ = [&](about::frmAbout& box) {
        // Under options 02 and 03 a reply with status 02 carries data: 3 and 2 bytes make 5 in two
        // replies. Had the counts of the receive test lived on, the line would read 6 and 105.
        box.Process_Diag(Reply("LOADTEST", "TEST", "01", "02", "02"), "abc");
        box.Process_Diag(Reply("LOADTEST", "TEST", "01", "03", "02"), "de");
        progress << box.findChild<QLabel*>(QStringLiteral("lblDiag(1)"))->text();
        // The same option with status 03 carries the totals instead. They make up the result line,
        // 9 and 900, whatever was counted before.
        sockets::udtMessageHeader totals = Reply("LOADTEST", "TEST", "01", "02", "03");
        totals.ParamE = "9";
        totals.ParamH = "900";
        box.Process_Diag(totals, "not counted");
    };
    // The boxes now hold the defaults again, so this click sends 125 transactions of 8,000 bytes;
    // the result still shows the reply's figures.
    Control<QPushButton>(QStringLiteral("cmdDiag(0)"))->click();
    EXPECT_EQ(progress.back(), QStringLiteral("Recv Trans: 2 bytes: 5"));
    EXPECT_TRUE(Text("lblResult", 0).startsWith(QStringLiteral("Done Send Custom.  Transactions Sent: 9  bytes: 900  ")));
}

// One click runs the custom test both ways with the values from the boxes, then two fixed sizes
// both ways. No replies are scripted, so only what is sent and the order in which the lines fill
// are checked.
TEST_F(DiagTest, TestAllRunsSixTestsInItsOrder)
{
    Servers({QStringLiteral("TESTSRV")});
    Rights(false, true);
    Tab(4);
    std::vector<QStringList> linesAtEachWait;
    script_ = [&](about::frmAbout& box) {
        QStringList lines;
        for (int i = 0; i < 6; ++i)
            lines << box.findChild<QLabel*>(QStringLiteral("lblResult(%1)").arg(i))->text();
        // Keeps all six lines at each wait, from which the order can be worked out after the
        // click.
        linesAtEachWait.push_back(lines);
        EXPECT_FALSE(box.isEnabled()) << "disabled for the whole click";
    };
    SetBoxes("2", "20");
    Control<QPushButton>(QStringLiteral("cmdDiag(6)"))->click();
    ASSERT_EQ(sent_.size(), 6u);
    // A send test by its progress line at the wait, a receive test by its two counts.
    const std::pair<const char*, const char*> expected[] = {
        {"01", "Sent Trans: 2 bytes: 40"},           {"02", "000002/000020"},
        {"01", "Sent Trans: 500 bytes: 4,000,000"},  {"01", "Sent Trans: 10,000 bytes: 100,000"},
        {"02", "000500/008000"},                     {"02", "010000/000010"},
    };
    for (size_t i = 0; i < 6; ++i) {
        const Sent& s = sent_[i];
        EXPECT_EQ(s.cmd, QByteArray(expected[i].first)) << i;
        const QString what = s.cmd == "01" ? s.progress0 : QString::fromLatin1(s.param62 + "/" + s.param61);
        EXPECT_EQ(what, QString::fromLatin1(expected[i].second)) << i;
    }
    // Lines fill in the order 0, 3, 1, 2, 4, 5; before the first wait all six wait.
    EXPECT_EQ(linesAtEachWait[0], QStringList(6, QStringLiteral("Processing...")));
    const int order[] = {0, 3, 1, 2, 4, 5};
    for (int w = 1; w < 6; ++w)
        EXPECT_NE(linesAtEachWait[size_t(w)][order[w - 1]], QStringLiteral("Processing...")) << w;
    // The time of the whole run is added to the last line only.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Text("lblResult", i).contains(QLatin1String("Total Seconds")), i == 5) << i;
    EXPECT_TRUE(Box().isEnabled());
    EXPECT_EQ(Text("qtbDiag", 0), QStringLiteral("125"));
}

// The program's close met while the first test waits for its server: no further test is
// sent, and the window is left as every click leaves it.
TEST_F(DiagTest, TestAllEndsWithTheProgramsClose)
{
    Servers({QStringLiteral("TESTSRV")});
    Rights(false, true);
    Tab(4);
    // Sets the flag from inside the wait, the one point where the window gives up control during a
    // test.
    script_ = [](about::frmAbout&) { util::Util().gbooClosing = true; };
    Control<QPushButton>(QStringLiteral("cmdDiag(6)"))->click();
    // The flag is shared by the whole program, so it is cleared before anything else looks at it,
    // the unloading in TearDown included.
    util::Util().gbooClosing = false;
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_TRUE(Box().isEnabled());
    EXPECT_EQ(Text("qtbDiag", 0), QStringLiteral("125"));
}

// The settings text has a head of 17 characters and then rows of 20: ten types, three places and
// seven blanks. Type i stands at 17 + 20 * (i / 10) + i % 10, so chkLog 12 is at offset 39; chkLoc
// 3 is the first place of the second row, at offset 47.
TEST_F(DiagTest, LoggingSwitchesReadIntoTheBoxes)
{
    Servers({QStringLiteral("ONE"), QStringLiteral("TWO")});
    Rights(true, false);
    struct Case {
        const char* what;
        QByteArray settings;
        std::vector<int> types;   // ticked chkLog
        std::vector<int> places;  // ticked chkLoc
    };
    // The head's content plays no part in the switches; only its length matters, as it shifts the
    // rows.
    const QByteArray head(17, 'h');
    const auto row = [](const char* types, const char* places) { return QByteArray(types) + places + "       "; };
    // Four rows make 17 + 80 = 97 characters. A text of 30 ends after the places of row 1, and the
    // switches it does not reach are off. Only a capital Y ticks. The last case depends on the one
    // before: with no reply the lower-case text stays stored, and it ticks nothing.
    const Case cases[] = {
        {"97 characters, DEBUG row", head + row("NNNNNNNNNN", "NNN") + row("YNYNNNNNNN", "YNN") + QByteArray(40, ' '),
         {10, 12}, {3}},
        {"30 characters: row 1 only", head + "YYYYYYYYYYYYY", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2}},
        {"lower case ticks nothing", head + "yyyyyyyyyyyyy", {}, {}},
        {"nothing read: the text before stays", {}, {}, {}},
    };
    for (const Case& c : cases) {
        sent_.clear();
        script_ = [&](about::frmAbout& box) {
            if (!c.settings.isEmpty())
                box.Process_Diag(Reply("LOGGING", "SETTINGS", "01", "01", "03"), c.settings);
        };
        // Each pass shows the tab anew and so sends a fresh read.
        Tab(3);
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_EQ(sent_[0].caller, QStringLiteral("frmabout.get logging 1"));
        EXPECT_EQ(sent_[0].module + sent_[0].cmd + sent_[0].option + sent_[0].status + sent_[0].encrypt,
                  "LOGGING010101Y");
        EXPECT_EQ(sent_[0].message, "Send me the settings ");
        // Looks at every switch, not just the expected ones, so a tick left over from the case
        // before is noticed too.
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(Check("chkLog", i)->isChecked(), std::count(c.types.begin(), c.types.end(), i) == 1)
                << c.what << " chkLog " << i;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(Check("chkLoc", i)->isChecked(), std::count(c.places.begin(), c.places.end(), i) == 1)
                << c.what << " chkLoc " << i;
        // Ticks that come from a reply are not a person's change and must not enable the button.
        EXPECT_FALSE(Control<QPushButton>(QStringLiteral("cmdSetLogging"))->isEnabled()) << c.what;
        // isHidden() asks about the frame itself. isVisible() would also depend on the window
        // being on the screen.
        EXPECT_FALSE(Control<QGroupBox>(QStringLiteral("fraLog"))->isHidden()) << c.what;
    }

    // A reply belongs to the server the read went to, whatever the list shows by then.
    script_ = [&](about::frmAbout& box) {
        // Moves the list to the second server while the first one's answer is still awaited. The
        // reply's numbers come without leading zeros here and are accepted all the same.
        box.findChild<QComboBox*>(QStringLiteral("qdlServerLog"))->setCurrentIndex(1);
        box.Process_Diag(Reply("LOGGING", "SETTINGS", "1", "1", "3"), "for one");
    };
    // Puts the list on the first server before the tab is shown, so the read goes to that one.
    Control<QComboBox>(QStringLiteral("qdlServerLog"))->setCurrentIndex(0);
    Tab(3);
    EXPECT_EQ(Box().ServerLogSettings(1), "for one");
    EXPECT_EQ(Box().ServerLogSettings(2), "");
}

// A write takes the text read before as its base: the 17 characters of the head stay, the four
// rows are built from the boxes, offsets 97 to 416 become blanks, and whatever follows stays as it
// was.
TEST_F(DiagTest, LoggingSwitchesWrittenOverTheReadText)
{
    Servers({QStringLiteral("ONE")});
    Rights(true, false);
    // 450 characters reach 33 beyond offset 417, and the running alphabet makes any shift visible.
    // Offset 24 is a 'Y', so reading this text ticks chkLog 7.
    QByteArray received;
    for (int i = 0; i < 450; ++i)
        received += char('A' + i % 26);
    script_ = [&](about::frmAbout& box) { box.Process_Diag(Reply("LOGGING", "SETTINGS", "01", "01", "03"), received); };
    Tab(3);
    ASSERT_EQ(Box().ServerLogSettings(1), received);

    // "All" of row 3 ticks its types, never stays ticked, and enables Set Logging.
    Check("chkLogAll", 2)->click();
    for (int i = 20; i <= 29; ++i)
        EXPECT_TRUE(Check("chkLog", i)->isChecked()) << i;
    EXPECT_FALSE(Check("chkLogAll", 2)->isChecked());
    EXPECT_TRUE(Control<QPushButton>(QStringLiteral("cmdSetLogging"))->isEnabled());

    // Un-ticks everything, including the types just ticked and chkLog 7 from the text that was
    // read. It has to come before the click on 39, which would otherwise be cleared with the rest.
    Control<QPushButton>(QStringLiteral("cmdQuick(0)"))->click();
    Check("chkLog", 39)->click();
    // Drops the read that showing the tab has sent, so that only the write is counted.
    sent_.clear();
    // Confirms the write with option 02 and no text. What is kept for the server is therefore the
    // text that was sent, not the reply's.
    script_ = [&](about::frmAbout& box) { box.Process_Diag(Reply("LOGGING", "SETTINGS", "01", "02", "03"), ""); };
    Control<QPushButton>(QStringLiteral("cmdSetLogging"))->click();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].caller, QStringLiteral("set logging"));
    EXPECT_EQ(sent_[0].module + sent_[0].cmd + sent_[0].option + sent_[0].status + sent_[0].encrypt, "LOGGING010201Y");
    const QByteArray off = QByteArray(10, 'N') + "NNN" + QByteArray(7, ' ');
    // Type 39 is the last of row 4, hence nine N and a Y before the three places. The lengths add
    // up to 17 + 80 + 320 + 33 = 450, the size that was read.
    const QByteArray expected = received.left(17) + off + off + off + QByteArray(9, 'N') + "YNNN" + QByteArray(7, ' ')
                                + QByteArray(417 - 97, ' ') + received.mid(417);
    EXPECT_EQ(sent_[0].message, expected);
    EXPECT_EQ(sent_[0].message.size(), received.size());
    EXPECT_EQ(Box().ServerLogSettings(1), expected);
    // Nothing is left to write, so the button waits for the next change.
    EXPECT_FALSE(Control<QPushButton>(QStringLiteral("cmdSetLogging"))->isEnabled());

    // "Default" ticks the DEBUG row and its database place, and un-ticks nothing.
    Control<QPushButton>(QStringLiteral("cmdQuick(1)"))->click();
    for (int i = 10; i <= 19; ++i)
        EXPECT_TRUE(Check("chkLog", i)->isChecked()) << i;
    EXPECT_TRUE(Check("chkLoc", 3)->isChecked());
    // Ticked before the write and outside the DEBUG row, so it shows that "Default" only adds.
    EXPECT_TRUE(Check("chkLog", 39)->isChecked());
    Control<QPushButton>(QStringLiteral("cmdQuick(2)"))->click();
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(Check("chkLog", i)->isChecked()) << i;
}

// The Logging step's request cannot go. By the time the error window is answered the tab
// shows Diagnostics (its own click held back), so only the same click's Diagnostics step
// would set that tab up: it runs after "next step", and not after "leave".
TEST_F(DiagTest, ALoggingStepLeftInTheErrorWindowRunsNoDiagnosticsStep)
{
    struct Case {
        const char* what;
        int16_t answer;
        bool diagnosticsRan;
    };
    const Case cases[] = {
        {"next step", errortrap::ACTION_NEXT, true},
        {"leave", errortrap::ACTION_NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with a new form. The list of test servers, filled by the case before,
        // would otherwise spoil the count at the end.
        if (controls::IsFormLoaded(QStringLiteral("frmAbout")))
            Box().Unload(controls::FormCode);
        Servers({QStringLiteral("GONE")});
        about::DiagServers().gDiagServerLinks[1].Handle = handle_ + 1;  // not the live connection
        Rights(true, true);
        // Marks the boxes: if the Diagnostics step runs, it replaces 7 by 125, otherwise the 7 is
        // still there at the end.
        SetBoxes("7", "70");
        auto* tabs = Control<QTabWidget>(QStringLiteral("SSTab1"));
        tabs->setCurrentIndex(0);
        // Comes after the loading, so that only errors of the tab click below are counted.
        errortrap::ResetForTesting();
        int dialogs = 0;
        errortrap::SetErrorDialogHandler([&] {
            ++dialogs;
            // Holds back the widget's change signal while the tab is switched. Without it the
            // switch itself would run the Diagnostics step, and both answers would look alike. It
            // is released when the handler returns.
            const QSignalBlocker held(tabs);
            tabs->setCurrentIndex(4);
            return c.answer;
        });
        // Calls the widget directly and not Tab(), which insists on ending at the index it was
        // given, while here the handler leaves the widget on tab 4.
        tabs->setCurrentIndex(3);
        errortrap::SetErrorDialogHandler({});
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(errortrap::DavuZedi().fsLastError.Number, 5);
        EXPECT_TRUE(sent_.empty());
        EXPECT_EQ(Text("qtbDiag", 0), c.diagnosticsRan ? QStringLiteral("125") : QStringLiteral("7"));
        EXPECT_EQ(Control<QComboBox>(QStringLiteral("qdlTestServer"))->count(), c.diagnosticsRan ? 1 : 0);
    }
}

// Writing needs a text that reaches the last switch. Row 4 starts at 17 + 60 = 77 and its third
// place is at offset 89, so a text of 89 characters falls one short. Reading is less strict and
// takes the switches that are there.
TEST_F(DiagTest, AShortOrMissingSettingsTextIsNotWritten)
{
    Servers({QStringLiteral("ONE")});
    Rights(true, false);
    // The empty case comes first, while nothing has been stored for the server yet.
    for (const QByteArray& stored : {QByteArray(), QByteArray(89, 'x')}) {
        script_ = [&](about::frmAbout& box) {
            if (!stored.isEmpty())
                box.Process_Diag(Reply("LOGGING", "SETTINGS", "01", "01", "03"), stored);
        };
        Tab(3);
        // Removes the read made by showing the tab; from here on an entry would mean that a write
        // went out.
        sent_.clear();
        // A change by hand is needed to enable Set Logging, because a click on a disabled button
        // does nothing.
        Check("chkLog", 0)->click();
        testsupport::MsgBoxes().Reset();
        // The answer has to be ready before the click, since the message box comes up and is
        // answered within it.
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        Control<QPushButton>(QStringLiteral("cmdSetLogging"))->click();
        EXPECT_TRUE(sent_.empty()) << stored.size();
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].title, QStringLiteral("Set Logging"));
        // The refused write must leave the stored text alone, including the tick made above.
        EXPECT_EQ(Box().ServerLogSettings(1), stored);
    }
}

// Without the right the settings are still read and shown, so the tab can be looked at; what is
// locked is each way of changing them.
TEST_F(DiagTest, WithoutTheLoggingRightNothingOnTheTabChanges)
{
    Servers({QStringLiteral("ONE")});
    Rights(false, false);
    script_ = [&](about::frmAbout& box) {
        // A full text of 97 characters with every switch on, so a tick proves that the reply was
        // taken in.
        box.Process_Diag(Reply("LOGGING", "SETTINGS", "01", "01", "03"), QByteArray(17, 'h') + QByteArray(80, 'Y'));
    };
    Tab(3);
    EXPECT_TRUE(Check("chkLog", 10)->isChecked()) << "the switches are shown";
    for (int i : {0, 10, 19})
        EXPECT_FALSE(Check("chkLog", i)->isEnabled()) << i;
    for (int b = 0; b < 3; ++b)
        EXPECT_FALSE(Control<QPushButton>(QStringLiteral("cmdQuick(%1)").arg(b))->isEnabled()) << b;
    EXPECT_FALSE(Control<QPushButton>(QStringLiteral("cmdSetLogging"))->isEnabled());
}

// --- Against the host daemon stand-in ----------------------------------------------------

TEST_F(DiagTest, LoadTestRequestsReachTheHostWithExactlyTheirFields)
{
    // Skips rather than fails where the host program has not been built.
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess host;
    ASSERT_TRUE(host.Started()) << host.Error().toStdString();
    // A link of its own, as the fixture's one is connected to the listener that does not answer.
    // It is declared after the host and so is destroyed before it.
    sockets::SocketMgr link;
    const int32_t handle = link.Connect_To_Server(QStringLiteral("127.0.0.1"), host.PortText());
    // Left over from an earlier request: must go out blank.
    link.Let_ParamA("STALE");
    about::DiagServers().gstrDiagServers[1] = QStringLiteral("HOSTD");
    about::DiagServers().gDiagServerLinks[1] = {&link, handle};
    // Loads the form after the table has been filled by hand, the same order as with Servers().
    Rights(false, true);
    Tab(4);
    size_t expected = 0;
    // The stand-in answers no diagnostic request: each wait ends once the requests are logged.
    about::SetWindowServices({{}, {}, {}, [&](bool& flag, const QString&) {
                                  host.WaitForLog(
                                      [&](const std::vector<QJsonObject>& log) {
                                          size_t n = 0;
                                          // Counts only the requests; the log holds entries of
                                          // other types as well.
                                          for (const QJsonObject& l : log)
                                              n += l.value("type").toString() == "request";
                                          return n >= expected;
                                      },
                                      10000);
                                  return flag;
                              }});
    SetBoxes("2", "12");
    // A send test makes two requests more than its count: an opening one, one for each of the 2
    // transactions, and a closing one.
    expected = 4;
    Control<QPushButton>(QStringLiteral("cmdDiag(0)"))->click();
    SetBoxes("3", "14");
    // Counts from the start of the log: the four from before and the single request of a receive
    // test. The sizes 12 and 14 differ so that the payloads can be told apart.
    expected = 5;
    Control<QPushButton>(QStringLiteral("cmdDiag(3)"))->click();

    std::vector<QJsonObject> requests;
    for (const QJsonObject& l : host.Log())
        if (l.value("type").toString() == "request")
            requests.push_back(l);
    ASSERT_EQ(requests.size(), 5u);
    struct Want {
        const char *cmd, *status, *message, *p1, *p2;
    };
    // Named variables, because the table below keeps only pointers into their bytes.
    const QByteArray twelve = about::text::DiagPayload(12);
    const QByteArray fourteen = about::text::DiagPayload(14);
    // In the receive row p1 is the size and p2 the count. The send test leaves both blank.
    const Want want[] = {{"01", "01", "Init", "", ""},
                         {"01", "02", twelve.constData(), "", ""},
                         {"01", "02", twelve.constData(), "", ""},
                         {"01", "03", "done", "", ""},
                         {"02", "01", fourteen.constData(), "000014", "000003"}};
    for (size_t i = 0; i < 5; ++i) {
        const QJsonObject f = requests[i].value("fields").toObject();
        EXPECT_FALSE(requests[i].value("served").toBool()) << i;
        EXPECT_EQ(f.value("Task_App").toString(), QStringLiteral("DRAV")) << i;
        EXPECT_EQ(f.value("Task_Module").toString(), QStringLiteral("LOADTEST")) << i;
        EXPECT_EQ(f.value("Task_Task").toString(), QStringLiteral("TEST")) << i;
        EXPECT_EQ(f.value("cmd").toString(), QString::fromLatin1(want[i].cmd)) << i;
        EXPECT_EQ(f.value("OptionIn").toString(), QStringLiteral("01")) << i;
        EXPECT_EQ(f.value("status").toString(), QString::fromLatin1(want[i].status)) << i;
        EXPECT_EQ(f.value("Encrypt").toString(), QStringLiteral("X")) << i;
        EXPECT_EQ(f.value("Message").toString(), QString::fromLatin1(want[i].message)) << i;
        EXPECT_EQ(f.value("Param6_1").toString(), QString::fromLatin1(want[i].p1)) << i;
        EXPECT_EQ(f.value("Param6_2").toString(), QString::fromLatin1(want[i].p2)) << i;
        // ParamA held "STALE" before the click, so a blank here shows that each request starts
        // with cleared fields.
        for (const char* blank : {"Task_Area", "Task_Sub", "Flags", "ParamA", "ParamC", "ParamH"})
            EXPECT_EQ(f.value(QLatin1String(blank)).toString(), QString()) << i << " " << blank;
    }
    // With no totals and no data received, both lines end with a count of 0 and an empty byte
    // total, although all the requests went out.
    EXPECT_TRUE(Text("lblResult", 0).startsWith(QStringLiteral("Done Send Custom.  Transactions Sent: 0  bytes:   ")));
    EXPECT_TRUE(Text("lblResult", 3).startsWith(QStringLiteral("Done Receive Custom.  Transactions Received: 0  bytes:   ")));
}

}  // namespace

// Printer profiles against the host daemon stand-in: the start-up list, fetching, saving,
// deleting, and the failures the host answers, through the real link and the real dialog.
#include "ChainFixture.h"

#include "FakeHost.h"
#include "HostdProcess.h"
#include "TestSupport.h"

#include "hostd/DataFolder.h"
#include "hostd/Records.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/HostRequest.h"
#include "platform/controls/Form.h"
#include "platform/controls/ZRVChoiceControls.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/registry/Registry.h"
#include "platform/shell/MsgBox.h"
#include "printing/PrintProfiles.h"
#include "printing/PrintState.h"
#include "printing/dlgAddProfile.h"
#include "printing/frmPrint.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using printing::Print;
using testsupport::MsgBoxes;

// Both telling ports append here in call order, prefixed by where the text went. An empty list at
// the end of a test means that neither port was told anything since StartDistrict cleared it.
QStringList g_told;

class TellingMainWindow : public hostlink::MainWindowPort {
public:
    void SetStatusMess(const QString& text, int, int) override { g_told << QStringLiteral("status: ") + text; }
};
class TellingHistory : public hostlink::HistoryPort {
public:
    void Add_History_Line(const QString& text) override { g_told << QStringLiteral("history: ") + text; }
};

class ProfilesHostdTest : public linktest::ChainTest {
protected:
    // Brings up the host, then the session, ports and hooks, and connects last, because the
    // connection is what starts the exchange that these settings must already be in place for. The
    // faults are JSON rules handed to the host; empty means that it answers normally.
    void StartDistrict(const QByteArray& faults = {})
    {
        testsupport::HostdProcess::Options options;
        options.reports = 40;
        options.jobs = 10;
        options.bigLines = 100;
        options.faults = faults;
        Start(options);
        // The demo's private profiles belong to the suite users of its first host users.
        QFile users(host_->DataFolder() + QStringLiteral("/users.txt"));
        ASSERT_TRUE(users.open(QIODevice::ReadOnly));
        // A first line of "ABC" gives "demo.abc". The session and Stored must use the same name,
        // or the private profiles on disk would not be matched.
        user_ = QStringLiteral("demo.") + QString::fromLatin1(users.readLine().trimmed()).toLower();
        session_.values["strUserName"] = user_;
        g_told.clear();
        hostlink::InstallMainWindow(std::make_unique<TellingMainWindow>());
        hostlink::InstallHistory(std::make_unique<TellingHistory>());
        printing::ResetPrintStateForTesting();
        // A copy, taken before the first hook is replaced. The reference below is to the live
        // hooks, so the assignments through it take effect globally until TearDown puts the copy
        // back.
        saved_ = printing::PrintHooks();
        printing::PrintHooksT& h = printing::PrintHooks();
        // "demo" has to be among the installed printers so that the profile's printer value can
        // select it. The current printer is the other one, so "demo" on screen points to the
        // fetched profile.
        h.InstalledPrinters = [] { return QStringList{QStringLiteral("office"), QStringLiteral("demo")}; };
        h.CurrentPrinterName = [] { return QStringLiteral("office"); };
        h.MakePrinterCurrent = [](const QString&) { return true; };
        h.PrinterFonts = [](const QString&) { return QStringList(); };
        h.PrintersLoadFast = [] { return 0; };
        h.gbooGlobalProfiles = [] { return false; };
        printing::InstallPrintDialogPort();
        registry::DeleteSetting(QStringLiteral("ZRVTolqa"), QStringLiteral("Default"));
        hostlink::gSocketPVRT->MakeConnection();
        ASSERT_TRUE(sockettest::PumpUntil([] { return hostlink::HostLink().gbooMainShown; }, 60000)) << Dump();
    }
    void TearDown() override
    {
        // Null when the test never opened the dialog or the form is already gone. The dirty flag
        // is cleared before unloading so that edits left on screen do not count as pending
        // changes.
        if (form_) {
            Print().booDirty = false;
            form_->Unload(controls::FormCode);
        }
        printing::PrintHooks() = saved_;
        ChainTest::TearDown();
    }

    // The records of a profile as the host keeps them on disk (what a restart reads).
    QList<QByteArray> Stored(const QByteArray& name)
    {
        // Loads the folder afresh on each call, so the result is what is on disk at that moment
        // and callers can poll it.
        hostd::DataFolder d(host_->DataFolder());
        QString error;
        EXPECT_TRUE(d.Load(&error)) << error.toStdString();
        QList<QByteArray> out;
        // Names are kept padded to 30 characters, so "Mine" is compared with 26 blanks after it.
        // The owner check leaves out a profile of the same name that belongs to someone else. An
        // unknown name gives an empty list.
        for (const QByteArray& r : d.profiles)
            if (hostd::Get(r, hostd::profile::Name) == name.leftJustified(30, ' ') &&
                hostd::Get(r, hostd::profile::Owner).trimmed() == user_.toLatin1())
                out.append(r);
        return out;
    }
    // The code is command/option/status of a reply, such as "13/03/03". A reply logged before the
    // call counts too, so wait for a code that has not occurred earlier in the test.
    bool HostAnswered(const QString& code)
    {
        return host_->WaitForLog(
            [&](const std::vector<QJsonObject>& log) {
                for (const QJsonObject& l : log) {
                    const QJsonObject h = l.value("header").toObject();
                    if (l.value("type").toString() == "reply" &&
                        h.value("cmd").toString() + "/" + h.value("OptionIn").toString() + "/" +
                                h.value("status").toString() == code)
                        return true;
                }
                return false;
            },
            20000);
    }
    // Keeps the order of sending. Callers note the size before an action and take mid(before)
    // afterwards, which leaves the requests made since then.
    QStringList ProfileRequestCodes()
    {
        QStringList codes;
        for (const QJsonObject& r : Requests())
            if (linktest::Field_(r, "cmd") == "13")
                codes << linktest::Code(r);
        return codes;
    }
    // Every reply to what was sent before has been handled: the host answers in order, and
    // the link handles replies in order, so the answer to an unknown format file comes last.
    void Settle()
    {
        // Cleared before sending; a true left by an earlier reply would end the wait at once.
        hostlink::HostLink().gbooServerReplied = false;
        hostlink::HostLink().glngAwaitedRequest =
            hostlink::gSocketPVRT->Send(hostlink::HostRequest::Standard("14", "01", "00").Message("NO SUCH FORMAT"));
        ASSERT_TRUE(sockettest::PumpUntil([] { return hostlink::HostLink().gbooServerReplied; }, 20000)) << Dump();
    }
    // The nine values of the screen in the order a profile keeps them, "|" between.
    static std::string Shown(printing::frmPrint& f)
    {
        // The order must match the stored records, since the tests compare the two index by index:
        // position 3, the font size, is ZRVDropList1(2), and position 7, the number of copies, is
        // ZRVTextBox1(2).
        const QStringList values = {f.ZRVDLFormat()->Text(),   f.ZRVDropList1(0)->Text(), f.ZRVDropList1(1)->Text(),
                                    f.ZRVDropList1(2)->Text(), f.ZRVDropList1(3)->Text(), f.ZRVDropList1(4)->Text(),
                                    f.ZRVDropList1(5)->Text(), f.ZRVTextBox1(2)->Text(),  f.ZRVDropList1(7)->Text()};
        return values.join(QLatin1Char('|')).toStdString();
    }
    void AnswerNameDialog(const QString& name)
    {
        // Call this before the action that opens the dialog. The zero timer fires once an event
        // loop runs, which is the dialog's own while the caller is blocked in it. The name is
        // captured by value because this function has returned by then.
        QTimer::singleShot(0, [name] {
            auto* d = qobject_cast<printing::dlgAddProfile*>(controls::FindLoadedForm(QStringLiteral("dlgAddProfile")));
            ASSERT_NE(d, nullptr);
            d->qtxtbxProfileName()->SetText(name);
            d->OKButton_Click();
        });
    }

    // Save as new under an existing name, with settings neither profile holds: whenever the
    // answers to the fetches on the way come, the screen and the host keep what was saved.
    void OverwriteKeepsTheSavedValues(bool fetchAnsweredDuringTheQuestion)
    {
        auto entry = [](const char* text) { return QString::fromLatin1(QByteArray(text).leftJustified(32, ' ')); };
        form_ = &printing::PrintDialogForm();
        printing::frmPrint& f = *form_;
        ASSERT_EQ(f.qdpOutputName()->Text(), entry("P:Labels"));
        ASSERT_TRUE(sockettest::PumpUntil([&] { return f.ZRVDLFormat()->Text() == "LABELS"; }, 20000)) << Dump();
        // The first load must be fully handled before the edits below, or a late value could
        // replace one of them.
        Settle();
        // Settings that neither "Labels" nor "MY LANDSCAPE" holds, saved over "MY LANDSCAPE".
        f.ZRVDropList1(2)->SetListIndex(15);  // "10"
        f.ZRVDropList1(4)->SetListIndex(4);   // ".25"
        f.ZRVTextBox1(2)->SetText(QStringLiteral("3"));
        const std::string saved = Shown(f);
        // Against the loaded "Labels", the font size went from 8 to 10, the fifth list from .0 to
        // .25 and the copies from 1 to 3; the other six values are as fetched.
        ASSERT_EQ(saved, "LABELS|demo|Courier New|10|Portrait|.25|.0|3|1.0");
        const QStringList savedValues = QString::fromStdString(saved).split(QLatin1Char('|'));
        const int before = int(ProfileRequestCodes().size());
        // The answers are used in the order queued, so they must follow the order of the questions
        // in NewProfile.
        MsgBoxes().Answer(shell::ResultNo);   // the change question: the changes stay on screen
        MsgBoxes().Answer(shell::ResultYes);  // overwrite
        MsgBoxes().Answer(shell::ResultYes);  // really delete
        if (fetchAnsweredDuringTheQuestion) {
            // A person reads the delete question while the host answers the overwritten
            // entry's fetch.
            shell::SetMsgBoxHandler([this](const shell::MsgBoxCall& call) {
                // Settle runs the event loop while the question is open, so the reply to the fetch
                // already sent is handled before the answer is given. The call then goes on to the
                // script, which still supplies the queued Yes.
                if (call.prompt.contains(QStringLiteral("Really Delete")))
                    Settle();
                return MsgBoxes().Handle(call);
            });
        }
        AnswerNameDialog(QStringLiteral("MY LANDSCAPE"));
        f.NewProfile();
        // The handler above holds a pointer to this fixture, so it is replaced before the test
        // object can go away.
        testsupport::UseScriptedMsgBoxes();
        // The overwritten entry and then the default one were fetched before the save; their
        // answers come after it.
        ASSERT_TRUE(HostAnswered(QStringLiteral("13/03/03"))) << Dump();
        // Fourteen requests: the fetch of the overwritten entry, its deletion, the fetch of the
        // default entry, the start of the save, nine values and the end of the save.
        QStringList codes = {"13/02/00", "13/04/01", "13/02/00", "13/03/01"};
        for (int i = 0; i < 9; ++i)
            codes << "13/03/02";
        codes << "13/03/03";
        EXPECT_EQ(ProfileRequestCodes().mid(before), codes);
        // The late fetch answers must have been handled before the screen is compared; otherwise
        // the check could pass before they had a chance to overwrite anything.
        Settle();
        EXPECT_EQ(f.qdpOutputName()->Text(), QStringLiteral("P:MY LANDSCAPE"));
        EXPECT_EQ(Shown(f), saved);
        EXPECT_FALSE(Print().booDirty);
        EXPECT_FALSE(Print().booDirtyProfileAdded);
        EXPECT_TRUE(f.qdpOutputName()->InputEnabled());
        EXPECT_EQ(Print().storedNumCopies, QStringLiteral("3"));
        const QList<QByteArray> stored = Stored("MY LANDSCAPE");
        // Exactly nine shows that the old records were replaced and not left beside the new ones.
        ASSERT_EQ(stored.size(), 9);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(QString::fromLatin1(hostd::Get(stored[i], hostd::profile::Value).trimmed()), savedValues[i]) << i;

        // Asked again, the host gives the same values back.
        f.SetProfileValue("DEFAULT", "DEFAULT");
        // The screen must differ first, or the comparison after the fetch would prove nothing.
        ASSERT_NE(Shown(f), saved);
        f.CancelProfile();
        Settle();
        EXPECT_EQ(Shown(f), saved);
        EXPECT_FALSE(Print().booDirty);
        EXPECT_TRUE(g_told.isEmpty()) << g_told.join("\n").toStdString();
    }

    QString user_;
    printing::PrintHooksT saved_;
    // Does not own the form. The pointer turns null when the form is destroyed, which TearDown
    // relies on.
    QPointer<printing::frmPrint> form_;
};

// Follows one profile through its whole life: listed, loaded, edited, saved under a new name, read
// back, read back from a restarted host and deleted.
TEST_P(ProfilesHostdTest, ListLoadEditSaveAsNewAndDelete)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    StartDistrict();
    // The start-up list, sorted: every global entry before every private one.
    auto entry = [](const char* text) { return QByteArray(text).leftJustified(32, ' '); };
    // The list begins with an empty entry. Each other entry is 32 characters: a two-character
    // prefix, G: for global or P: for private, and the name padded to 30.
    EXPECT_EQ(Print().gProfileNames,
              (std::vector<QByteArray>{QByteArray(), entry("G:CHECKS"), entry("G:DISTRICT DEFAULT"), entry("P:Labels"),
                                       entry("P:MY LANDSCAPE"), entry("P:Portrait drafts")}));

    form_ = &printing::PrintDialogForm();
    printing::frmPrint& f = *form_;
    ASSERT_EQ(f.qdpOutputName()->Text(), QString::fromLatin1(entry("P:Labels")));
    // The generated profile's values select the entries they name.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return f.ZRVDropList1(0)->Text() == "demo"; }, 20000)) << Dump();
    // "1.0" belongs to the last of the nine values, so the earlier ones have been applied by the
    // time it shows.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return f.ZRVDropList1(7)->Text() == "1.0" && !Print().booDirty; }, 20000));
    EXPECT_EQ(f.ZRVDLFormat()->Text(), QStringLiteral("LABELS"));
    EXPECT_EQ(f.ZRVDropList1(1)->Text(), QStringLiteral("Courier New"));
    EXPECT_EQ(f.ZRVDropList1(2)->Text(), QStringLiteral("8"));
    EXPECT_EQ(f.ZRVDropList1(3)->Text(), QStringLiteral("Portrait"));
    EXPECT_EQ(f.ZRVDropList1(4)->Text(), QStringLiteral(".0"));
    EXPECT_EQ(f.ZRVDropList1(5)->Text(), QStringLiteral(".0"));
    EXPECT_EQ(f.ZRVTextBox1(2)->Text(), QStringLiteral("1"));
    EXPECT_TRUE(f.qdpOutputName()->InputEnabled());

    // Edit and save as a new profile: eleven requests in order, kept by the host.
    f.ZRVDropList1(2)->SetListIndex(15);  // "10"
    const int before = int(ProfileRequestCodes().size());
    MsgBoxes().Answer(shell::ResultNo);   // the change of "Labels" is not saved
    AnswerNameDialog(QStringLiteral("Mine"));
    f.NewProfile();
    ASSERT_TRUE(HostAnswered(QStringLiteral("13/03/03"))) << Dump();
    QStringList save = {"13/03/01"};
    for (int i = 0; i < 9; ++i)
        save << "13/03/02";
    save << "13/03/03";
    // Eleven requests: one to start, nine values, one to finish. No deletion is among them,
    // because the name is new.
    EXPECT_EQ(ProfileRequestCodes().mid(before), save);
    const QList<QByteArray> stored = Stored("Mine");
    ASSERT_EQ(stored.size(), 9);
    EXPECT_EQ(hostd::Get(stored[3], hostd::profile::Setting).trimmed(), "FontSize");
    EXPECT_EQ(hostd::Get(stored[3], hostd::profile::Value).trimmed(), "10");
    EXPECT_EQ(hostd::Get(stored[1], hostd::profile::Value).trimmed(), "demo");

    // Another profile, then "Mine" again: its values come back from the host.
    f.qdpOutputName()->SetListIndex(1);
    // "Labels" still has 8, as its edit was declined; "Mine" has 10, so the font size tells the
    // two apart.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return f.ZRVDropList1(2)->Text() == "8"; }, 20000));
    // Saved, it stands where the host's list puts it.
    ASSERT_EQ(f.qdpOutputName()->ListAsArray().mid(0, 2),
              (QStringList{QString::fromLatin1(entry("P:Labels")), QStringLiteral("P:Mine")}));
    // SetListIndex counts from one while the array above counts from zero, so "Mine", at array
    // position 1, is index 2.
    f.qdpOutputName()->SetListIndex(2);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return f.ZRVDropList1(2)->Text() == "10"; }, 20000)) << Dump();

    // A restarted host lists it again, and holds its values.
    hostlink::ReleaseSocketPVRT();
    // The condition is never true, so this simply runs the event loop for 50 ms and lets pending
    // work of the released link finish.
    sockettest::PumpUntil([] { return false; }, 50);
    // The first host must have ended before a second one opens the same data folder.
    ASSERT_TRUE(host_->Stop());
    QTemporaryDir restartDir;
    ASSERT_TRUE(restartDir.isValid());
    QProcess restarted;
    restarted.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, which the host writes to the port file. The log
    // goes to a separate file, so HostAnswered, which asks host_, does not cover this process.
    restarted.start(testsupport::HostdProcess::Program(),
                    {QStringLiteral("--data"), host_->DataFolder(), QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--port-file"), restartDir.filePath(QStringLiteral("port")), QStringLiteral("--log"),
                     restartDir.filePath(QStringLiteral("requests.log"))});
    ASSERT_TRUE(restarted.waitForStarted(10000));
    QByteArray port;
    ASSERT_TRUE(sockettest::PumpUntil(
        [&] {
            // The file may not exist yet or may still be empty; either way the port stays empty
            // and the wait goes on.
            QFile file(restartDir.filePath(QStringLiteral("port")));
            port = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
            return !port.isEmpty();
        },
        10000));
    // The old link was released, so a new one is installed. Server and port must be set before
    // MakeConnection.
    hostlink::InstallSocketPVRT(std::make_unique<hostlink::CSocketPVRT>());
    hostlink::gSocketPVRT->Let_Server(QStringLiteral("127.0.0.1"));
    hostlink::gSocketPVRT->Let_Port(QString::fromLatin1(port));
    // Emptied so that finding "P:Mine" below proves that the restarted host sent it.
    Print().gProfileNames = {QByteArray()};
    hostlink::gSocketPVRT->MakeConnection();
    ASSERT_TRUE(sockettest::PumpUntil(
        [] {
            for (const QByteArray& e : Print().gProfileNames)
                if (e == QByteArray("P:Mine").leftJustified(32, ' '))
                    return true;
            return false;
        },
        30000));
    // Takes the old values off the screen, so the 10 awaited below has to come from the fetch.
    f.SetProfileValue("DEFAULT", "DEFAULT");
    f.GetProfileSettings();
    ASSERT_TRUE(sockettest::PumpUntil([&] { return f.ZRVDropList1(2)->Text() == "10"; }, 20000));

    // Delete it: gone on the host and on disk.
    MsgBoxes().Answer(shell::ResultYes);
    ASSERT_TRUE(f.DeleteProfile());
    // Polled, because the deletion reaches the disk some time after DeleteProfile returns.
    EXPECT_TRUE(sockettest::PumpUntil([&] { return Stored("Mine").isEmpty(); }, 20000));
    EXPECT_TRUE(g_told.isEmpty()) << g_told.join("\n").toStdString();
    hostlink::ReleaseSocketPVRT();
    restarted.terminate();
    // A host that has not ended within five seconds is killed, so that no process outlives the
    // test.
    if (!restarted.waitForFinished(5000)) {
        restarted.kill();
        restarted.waitForFinished(5000);
    }
}

// Here the delete question is answered at once, so the replies to both fetches are handled after
// the new values were sent.
TEST_P(ProfilesHostdTest, OverwritingKeepsTheSavedValuesOnScreenWhenTheFetchesAnswerLate)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    StartDistrict();
    OverwriteKeepsTheSavedValues(false);
}

TEST_P(ProfilesHostdTest, OverwritingKeepsTheUsersSettingsWhenTheFetchIsAnsweredDuringTheQuestion)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    StartDistrict();
    OverwriteKeepsTheSavedValues(true);
}

TEST_P(ProfilesHostdTest, FailedSavesAndDeletesAreTold)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    // Each rule matches one request and changes the status of its reply to 04: the end of a save,
    // 13/03/03, is answered 13/03/04, and a deletion, 13/04/01, is answered 13/04/04.
    StartDistrict(R"([{"cmd": "13", "option": "03", "status": "03", "act": "status", "value": "04"},
                      {"cmd": "13", "option": "04", "status": "01", "act": "status", "value": "04"}])");
    form_ = &printing::PrintDialogForm();
    printing::frmPrint& f = *form_;
    ASSERT_TRUE(sockettest::PumpUntil([&] { return f.ZRVDropList1(0)->Text() == "demo"; }, 20000)) << Dump();
    f.SaveProfile();
    ASSERT_TRUE(HostAnswered(QStringLiteral("13/03/04"))) << Dump();
    // One failure gives two lines, status first and then history. The reply being in the host's
    // log does not mean that the link has handled it, hence the second wait.
    ASSERT_TRUE(sockettest::PumpUntil([] { return g_told.size() >= 2; }, 10000));
    EXPECT_EQ(g_told, (QStringList{"status: The printer profile could not be saved on the host.",
                                   "history: The printer profile could not be saved on the host."}));
    MsgBoxes().Answer(shell::ResultYes);
    ASSERT_TRUE(f.DeleteProfile());
    ASSERT_TRUE(HostAnswered(QStringLiteral("13/04/04"))) << Dump();
    ASSERT_TRUE(sockettest::PumpUntil([] { return g_told.size() >= 4; }, 10000));
    // Skips the two lines of the failed save.
    EXPECT_EQ(g_told.mid(2), (QStringList{"status: The printer profile could not be deleted on the host.",
                                          "history: The printer profile could not be deleted on the host."}));
}

// Parameterized tests run only when instantiated; with a single value, each runs once.
INSTANTIATE_TEST_SUITE_P(Nebu, ProfilesHostdTest, ::testing::Values("NEBU"));

}  // namespace

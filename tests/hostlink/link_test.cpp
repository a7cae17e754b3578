// The host link object, its request builder, the identification record, the handshake and
// the lists of the start-up chain (printers, format files, profiles), against a scripted host.

#include "LinkFixture.h"

#include "errortrap/DavuZedi.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/RecordObjects.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "platform/socket/SocketMgr.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

namespace linktest {
namespace {

using hostlink::HostLink;
using hostlink::HostLinkState;

// The exception must carry both a class error number and its text, and the handle must still be 0
// afterwards, which shows that the check comes before any attempt to connect.
TEST(HostLinkObject, MakeConnectionRefusesAMissingServerOrPortBeforeTheComponentIsCalled)
{
    errortrap::DavuZedi().fsDisabled = -1;  // the error reaches the caller
    struct Case {
        const char* server;
        const char* port;
        int32_t error;
    };
    // The middle case leaves out both values and expects 3000, so the server is checked before the
    // port. 3001 appears only when a server is given and the port is empty.
    for (const Case& c : {Case{"", "5100", rt::ClassError(3000)}, Case{"", "", rt::ClassError(3000)},
                          Case{"127.0.0.1", "", rt::ClassError(3001)}}) {
        hostlink::CSocketPVRT link;
        link.Let_Server(QString::fromLatin1(c.server));
        link.Let_Port(QString::fromLatin1(c.port));
        // If MakeConnection throws nothing, the description stays empty and the comparison with
        // the expected text fails, so a missing exception cannot pass unnoticed.
        int32_t number = 0;
        QString description;
        try {
            link.MakeConnection();
        } catch (const rt::RuntimeError& e) {
            number = e.Number();
            description = e.Description();
        }
        EXPECT_EQ(number, c.error) << c.server << "/" << c.port;
        EXPECT_EQ(description, c.error == rt::ClassError(3000) ? "Server not specified." : "Port not specified.");
        EXPECT_EQ(link.Handle(), 0) << "nothing connected";
    }
    // The flag is shared state that outlives this test. The checks in the loop are EXPECTs, which
    // do not return, so a failed comparison still reaches this reset; an ASSERT there would leave
    // the flag set for later tests.
    errortrap::DavuZedi().fsDisabled = 0;
}

// The record is 500 bytes: the session id padded to 34, blanks up to position 100, then from
// position 101 the parts run together with no gaps, and blanks to the end. Since parts are not
// padded, a shorter or empty one moves everything behind it to the left.
TEST(HostLinkObject, TheIdentificationRecordCutsEachPartFromItsSideWithoutPadding)
{
    sockets::SocketMgr mgr;
    mgr.Let_Task_App("VOSK");
    mgr.Let_Task_Module("TOLQA");
    mgr.Let_Task_Task("GENERAL");
    struct Case {
        const char* what;
        std::map<QString, QString> values;
        QByteArray expectedFrom101;
    };
    // HOST1 and 5100 come from the session, as the record built without one further down lacks
    // them. The other parts of the tail come from the socket manager and the module argument.
    const QByteArray tail = QByteArray("TOLQA") + "HOST1" + "5100" + "VOSK" + "TOLQA" + "GENERAL";
    // The last case shows which side is cut. From the right: "ABC" gives "BC", and the
    // 35-character user name loses its first five characters to leave 30. From the left: "12345"
    // gives "123" and "202526" gives "2025".
    const std::vector<Case> cases = {
        {"every part", {}, QByteArray("01") + "JSMITH" + "JOHN SMITH" + "001" + "2025" + "0100" + "skarnel" + tail},
        {"an empty company id moves the host user to 101", {{"strCID", ""}},
         QByteArray("JSMITH") + "JOHN SMITH" + "001" + "2025" + "0100" + "skarnel" + tail},
        {"long values keep their own side", {{"strCID", "ABC"}, {"strUserName", "A234567890123456789012345678901234Z"},
                                             {"strUserDiNo", "12345"}, {"strUserYear", "202526"}},
         QByteArray("BC") + "JSMITH" + "67890123456789012345678901234Z" + "123" + "2025" + "0100" + "skarnel" + tail},
    };
    for (const Case& c : cases) {
        // Each case gets a new session, so a value overridden in one case falls back to the fake's
        // own default in the next.
        FakeSession session;
        for (const auto& [k, v] : c.values)
            session.values[k] = v;
        const QByteArray sid = QByteArray("SID0001").leftJustified(34, ' ');
        const QByteArray record = hostlink::BuildRequestHeader(sid, &session, mgr, "TOLQA", QStringLiteral("skarnel"));
        ASSERT_EQ(record.size(), 500) << c.what;
        EXPECT_EQ(record.left(34), sid) << c.what;
        EXPECT_EQ(record.mid(34, 66), QByteArray(66, ' ')) << c.what;
        // mid counts from 0, so index 100 is the position 101 the case names speak of. Comparing
        // all 400 remaining bytes also proves that nothing but blanks follows the last part.
        EXPECT_EQ(record.mid(100), c.expectedFrom101.leftJustified(400, ' ')) << c.what;
    }
    // No session: the session's parts are left out, the record is still built. The trace hides
    // the command and shows the session as the untyped object it is handed as.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The trace starts after the loop, so the calls made there are not in this log and the lines
    // read back belong to the one call without a session.
    errortrap::ResetForTesting();
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    const QByteArray bare = hostlink::BuildRequestHeader("X", nullptr, mgr, "TOLQA", QStringLiteral("skarnel"));
    EXPECT_EQ(bare.mid(100), (QByteArray("skarnel") + "TOLQA" + "VOSK" + "TOLQA" + "GENERAL").leftJustified(400, ' '));
    testsupport::ExpectEnteredAndLeft(testsupport::ReadTraceLog(trace.fsPlainLogFile),
                                      {QStringLiteral("modZRVEXERequired : Function BuildRequestHeader : (strCommand=<hidden>, "
                                                      "objSession=<Object>, objSocket=<ZRVSocketManage.SocketMgr>, "
                                                      "strModule=TOLQA)")});
    // The trap's state is shared, and the temporary folder is deleted when the test ends.
    // Resetting here keeps later tests from inheriting a log path inside a folder that is gone.
    errortrap::ResetForTesting();
}

class HandshakeTest : public LinkTest {};

// The dispatcher's trace shows the header as its record type and the reply by its length and
// start only.
TEST_F(HandshakeTest, TheDispatcherTracesTheHeaderAsItsRecord)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    errortrap::ResetForTesting();
    const errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    // The text is 4 + 47 = 51 bytes, the length the trace must give. Its first 16 characters are
    // "0512", the ten of "DEMO HOST " and two of the filling dots, which is the start quoted
    // below.
    Reply(Header("01", "1", "0"), QByteArray("0512") + QByteArray("DEMO HOST ").leftJustified(47, '.'));
    testsupport::ExpectEnteredAndLeft(
        testsupport::ReadTraceLog(trace.fsPlainLogFile),
        {QStringLiteral("CSocketMgr : Sub Process_Command : (MH=<ZRVSocketManage.udtMessageHeader>, "
                        "strInfo=51 bytes, starting \"0512DEMO HOST ..\")")});
    errortrap::ResetForTesting();
}

TEST_F(HandshakeTest, ReadyStoresVersionAndInfoAndSendsTheIdentification)
{
    // The reply text is four digits of version, 47 characters of info and then a surplus. "0512"
    // is stored as "512", without its leading zero, and "MORE" must not reach the stored info.
    const QByteArray info = QByteArray("0512") + QByteArray("DEMO HOST ").leftJustified(47, '.') + "MORE";
    Reply(Header("01", "1", "0"), info);
    const HostLinkState& g = HostLink();
    EXPECT_TRUE(g.gbooServerReady);
    EXPECT_EQ(g.gstrServerVersion, "512");
    EXPECT_EQ(g.gstrServerInfo, QString::fromLatin1(info.mid(4, 47)));
    EXPECT_TRUE(Events().Has("splash 25 Skarnel - Receive ready from server..."));
    // Request counts from 1 and includes what the test sends with Ask. Nothing was asked here, so
    // the identification is number 1; tests that call Ask first find the link's follow-up at
    // number 2.
    const hostwire::Request r = Request(1);
    EXPECT_EQ(FieldOf(r, "cmd"), "01");
    EXPECT_EQ(FieldOf(r, "OptionIn"), "01");
    EXPECT_EQ(FieldOf(r, "status"), "00");
    EXPECT_EQ(FieldOf(r, "Encrypt"), "N");
    const QByteArray message = FieldOf(r, "Message");
    ASSERT_EQ(message.size(), 500);
    EXPECT_EQ(message.left(100), QByteArray("SID0001").leftJustified(100, ' '));
    EXPECT_TRUE(message.mid(100).startsWith("01JSMITHJOHN SMITH0012025"));
    // This pins the order in which the first seven fields are set, the task fields ahead of the
    // command. Fields set after them are not compared.
    EXPECT_EQ(SetFields(r).mid(0, 7),
              (QList<QByteArray>{"Task_App", "Task_Module", "Task_Task", "cmd", "OptionIn", "status", "Encrypt"}));
}

TEST_F(HandshakeTest, AShortReadyReplyGivesAShorterInfo)
{
    // With four characters behind the version instead of 47, the info is simply what is there; a
    // short text is neither padded nor refused.
    Reply(Header("01", "01", "00"), "0105HOST");
    EXPECT_EQ(HostLink().gstrServerVersion, "105");
    EXPECT_EQ(HostLink().gstrServerInfo, "HOST");
}

TEST_F(HandshakeTest, AcceptedHandsTheSecretsToTheComponentAndOpens)
{
    // An accepted reply answers an identification, so one is asked first. The ready reply in the
    // tests above comes without a request.
    Ask("01", "01");
    Reply(Header("01", "1", "1"), "Sentinels please");
    const hostwire::Request r = Request(2);
    EXPECT_EQ(FieldOf(r, "cmd") + FieldOf(r, "OptionIn") + FieldOf(r, "status"), "010200");
    EXPECT_EQ(FieldOf(r, "Message"), " ");
    // The reply's text holds none of the four values compared below, so they must come from the
    // link's side. The text itself ends up in the status line.
    const auto framing = Framing();
    ASSERT_TRUE(framing);
    EXPECT_EQ(framing->keyString1, "KEY-ONE");
    EXPECT_EQ(framing->keyString2, "KEY-TWO");
    EXPECT_EQ(framing->beginSentinel, "<<");
    EXPECT_EQ(framing->endSentinel, ">>");
    // Calling back() on an empty container is undefined, so this check has to stop the test first.
    ASSERT_FALSE(status_.empty());
    EXPECT_TRUE(status_.back().endsWith("Sentinels please"));
}

TEST_F(HandshakeTest, RefusalClosesDownAndOddCodesChangeNothing)
{
    struct Case {
        QByteArray cmd, option, status;
        bool closes;
    };
    // Statuses 2 and 3 close the program, whether the option is written "1" or "01". Status 4,
    // option 3 and command 02 do nothing. The case "1/1/0" would be a ready reply if its command
    // had two digits, so short options and statuses are accepted but a short command is not.
    for (const Case& c : {Case{"01", "1", "2", true}, Case{"01", "01", "03", true}, Case{"01", "1", "4", false},
                          Case{"01", "3", "0", false}, Case{"1", "1", "0", false}, Case{"02", "1", "0", false}}) {
        const std::string name = c.cmd.toStdString() + "/" + c.option.toStdString() + "/" + c.status.toStdString();
        // All cases share one fixture. Without clearing the events and boxes, the CloseDown of the
        // first case would still be found in the cases that must not close.
        Events().lines.clear();
        testsupport::MsgBoxes().Reset();
        if (c.closes)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        // The identification asked, answered with this code.
        Ask("01", "01");
        Reply(Header(c.cmd, c.option, c.status), "0100refused");
        EXPECT_EQ(Events().Has("CloseDown"), c.closes) << name;
        // A refusal tells the host's text in one box before the close.
        const auto& shown = testsupport::MsgBoxes().Shown();
        // The count is asserted because shown[0] is read next. For codes that change nothing it
        // also proves that no box appeared.
        ASSERT_EQ(shown.size(), c.closes ? 1u : 0u) << name;
        if (c.closes) {
            EXPECT_TRUE(shown[0].prompt.contains("(0100refused)")) << shown[0].prompt.toStdString();
            EXPECT_TRUE(shown[0].prompt.endsWith("' program will now close!")) << shown[0].prompt.toStdString();
            EXPECT_EQ(shown[0].title, "TOlqa - Connection to Server Error");
        }
    }
    // The case "1/1/0" is the one that could have set this flag.
    EXPECT_FALSE(HostLink().gbooServerReady);
    // Nothing but the identifications the test asked.
    for (const hostwire::Request& r : Requests())
        EXPECT_EQ(FieldOf(r, "cmd") + FieldOf(r, "OptionIn"), "0101");
}

TEST_F(HandshakeTest, OpenAsksForThePrintersWithTheUserAndTheRightAndAThreeCharacterCodeStillDispatches)
{
    // The name has 36 characters and the request carries the first 30, up to "0123", followed
    // directly by the "Y" of the printer option.
    session_.values["strUserName"] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    HostLink().gstrPrinterRequestOption = "Y";
    Ask("01", "02");
    // "011" is handled as command 01, going by its first two characters, and with option 2 it
    // opens the link. Status 7 does not prevent that.
    Reply(Header("011", "2", "7"));
    const hostwire::Request r = Request(2);
    EXPECT_EQ(FieldOf(r, "cmd") + FieldOf(r, "OptionIn") + FieldOf(r, "status"), "110000");
    EXPECT_EQ(FieldOf(r, "Message"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123Y");
    EXPECT_TRUE(Events().Has("splash 38 Skarnel - Get routable printers..."));
}

class RequestTest : public LinkTest {};

TEST_F(RequestTest, NothingAnEarlierRequestSetLeaksIntoTheNext)
{
    // The first request sets two parameters that the second leaves alone. Both must arrive empty
    // in the second, so values cannot linger in the component from one send to the next.
    link_->Send(hostlink::HostRequest::Standard("06", "00", "00")
                    .Set(sockets::Field::ParamA, "32")
                    .Set(sockets::Field::ParamD, "2025")
                    .Message("JSMITH"));
    link_->Send(hostlink::HostRequest::Standard("12", "00", "00").Message(" "));
    const hostwire::Request second = Request(2);
    EXPECT_EQ(FieldOf(second, "ParamA"), "");
    EXPECT_EQ(FieldOf(second, "ParamD"), "");
    EXPECT_EQ(FieldOf(second, "Message"), " ");
    EXPECT_EQ(FieldOf(second, "cmd"), "12");
}

// Starts a command from inside the handling of a profile-list reply.
struct Starter : hostlink::PrintDialogPort {
    std::function<void()> start;
    std::vector<QByteArray>& gProfileNames() override
    {
        // The exchange empties start before the function runs, so a further call to gProfileNames,
        // even from within that function, does not start the command twice.
        if (start)
            std::exchange(start, {})();
        return hostlink::PrintDialogPort::gProfileNames();
    }
};

TEST_F(RequestTest, AWaitStartedWhileAReplyIsHandledRunsAfterItAndGetsItsReply)
{
    // A command that waits for a reply, started from inside a reply's handling, must wait
    // only after that handling: the component holds the next reply until then.
    host_.AnswerWith([](const hostwire::Frame& frame) {
        hostwire::Request request;
        hostwire::FromFrame(frame, request);
        // A profile request gets just the start of its list, enough to make the handler fetch
        // gProfileNames and so trigger the starter. Any other request gets one printer data reply.
        if (request.values[5] == "13")
            return sockettest::ReplyBytes(sockettest::MakeReply("13", "01", "01"));
        hostwire::Reply printers = sockettest::MakeReply("11", "00", "02", QByteArray("P").leftJustified(90, 'x'));
        // Header entries 19 and 20 carry the record width and the record count, here one record of
        // 90 bytes.
        printers.header[19] = "90";
        printers.header[20] = "1";
        return sockettest::ReplyBytes(printers);
    });
    bool ranInside = false, waited = false, done = false;
    auto starter = std::make_unique<Starter>();
    starter->start = [&] {
        // Noted before the work is handed to RunAfterReply, to prove that the starter really ran
        // during a reply's handling; otherwise the test would pass without testing the delay.
        ranInside = link_->ProcessingReply();
        link_->RunAfterReply([&] {
            link_->Send(hostlink::HostRequest::Standard("11", "00", "00").Message("X"));
            // Two entries mean the unused entry 0 and the one printer sent. This limit is shorter
            // than the outer 10 seconds, so a reply that never comes shows as waited being false
            // and not as a timeout of the whole test.
            waited = sockettest::PumpUntil([&] { return HostLink().gRoutablePrinters.size() == 2; }, 5000);
            done = true;
        });
    };
    hostlink::InstallPrintDialog(std::move(starter));
    link_->Send(hostlink::HostRequest::Standard("13", "01", "00").Message("X"));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return done; }, 10000));
    EXPECT_TRUE(ranInside);
    EXPECT_TRUE(waited) << "the wait got its reply";
}

TEST_F(RequestTest, ABurstOfRepliesUnderAPumpingBranchIsHandledWholeAndInOrder)
{
    // The printer branch lets events run per record; the host sends the whole list at once.
    QByteArray burst = sockettest::ReplyBytes(sockettest::MakeReply("11", "00", "01"));
    // Twenty blocks of ten records make 200 printers. Each record is 90 bytes: 30 for the display
    // name and 60 for the host name, whose blank second half stands for the format file.
    for (int block = 0; block < 20; ++block) {
        QByteArray text;
        for (int k = 0; k < 10; ++k)
            text += QByteArray("P" + QByteArray::number(block * 10 + k)).leftJustified(30, ' ') +
                    QByteArray("LP" + QByteArray::number(block * 10 + k)).leftJustified(60, ' ');
        hostwire::Reply reply = sockettest::MakeReply("11", "00", "02", text);
        reply.header[19] = "90";
        reply.header[20] = "10";
        burst += sockettest::ReplyBytes(reply);
    }
    burst += sockettest::ReplyBytes(sockettest::MakeReply("11", "00", "03"));
    Ask("11", "00");
    // The burst goes out only once the host has received the request, so the replies answer
    // something already asked.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Requests().size() == 1; }, 10000));
    host_.Send(burst);
    // The second request is sent when the list's end is handled. Waiting for it means that every
    // data reply queued before the end has been worked through.
    ASSERT_TRUE(sockettest::PumpUntil([&] { return Requests().size() == 2; }, 10000));
    const auto& printers = HostLink().gRoutablePrinters;
    ASSERT_EQ(printers.size(), 201u);
    // Entry 0 is unused, so entry k must hold "LP" and k - 1, from LP0 at 1 to LP199 at 200. A
    // reply handled inside another one's event loop would break this sequence.
    for (size_t k = 1; k < printers.size(); ++k)
        ASSERT_EQ(dynamic_cast<hostlink::D_PRINTER*>(printers[k].get())->HostPrinter.trimmed(),
                  "LP" + QByteArray::number(qsizetype(k) - 1));
    EXPECT_EQ(FieldOf(Requests()[1], "cmd"), "12");
}

class ListsTest : public LinkTest {};

// Builds one 90-byte record of three 30-byte fields. leftJustified does not cut longer text by
// default, so a name over 30 characters would shift the fields behind it.
QByteArray Printer(const char* display, const char* host, const char* format)
{
    return QByteArray(display).leftJustified(30, ' ') + QByteArray(host).leftJustified(30, ' ') +
           QByteArray(format).leftJustified(30, ' ');
}

TEST_F(ListsTest, PrintersGrowOverDataRepliesAndTheEndAsksForFormatFiles)
{
    Ask("11", "00");
    Reply(Header("11", "00", "01"));
    Reply(Header("11", "00", "02", 90, 3), Printer("Laser 1", "LP1", "STD") + Printer("Laser 2", "LP2", "") +
                                                Printer("Lines", "LP3", "WIDE"));
    // A count above the records sent: the missing ones are skipped.
    Reply(Header("11", "00", "02", 90, 3), Printer("Color", "LP4", "") + Printer("Big", "LP5", ""));
    // A count of 0 means no records, even though the text holds a complete one. The total stays 1
    // + 3 + 2 = 6, with the empty entry 0 included.
    Reply(Header("11", "00", "02", 90, 0), Printer("Never", "LP9", ""));
    const auto& printers = HostLink().gRoutablePrinters;
    ASSERT_EQ(printers.size(), 6u);
    EXPECT_EQ(printers[0], nullptr);
    auto* last = dynamic_cast<hostlink::D_PRINTER*>(printers[5].get());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->HostPrinter.trimmed(), "LP5");
    EXPECT_EQ(dynamic_cast<hostlink::D_PRINTER*>(printers[1].get())->DefaultFormatFile.trimmed(), "STD");
    Reply(Header("11", "00", "03"));
    const hostwire::Request r = Request(2);
    EXPECT_EQ(FieldOf(r, "cmd") + FieldOf(r, "OptionIn") + FieldOf(r, "status"), "120000");
    EXPECT_EQ(FieldOf(r, "Message"), " ");
}

TEST_F(ListsTest, APrinterRecordThatIsNoPrinterIsReportedAndNotStored)
{
    Ask("11", "00");
    Reply(Header("11", "00", "01"));
    // The blank first record is rejected and the good one takes entry 1, so a rejected record
    // leaves no gap. The message still names it by its place in the reply, record 1.
    Reply(Header("11", "00", "02", 90, 2), QByteArray(90, ' ') + Printer("Good", "LP1", ""));
    ASSERT_EQ(HostLink().gRoutablePrinters.size(), 2u);
    EXPECT_NE(HostLink().gRoutablePrinters[1], nullptr);
    ASSERT_FALSE(status_.empty());
    EXPECT_TRUE(status_.back().contains("ERROR in ProcessCmd - Printer record 1"));
}

TEST_F(ListsTest, FormatFilesTakeThirtyCharactersEachWhateverTheWidthAndTheEndAsksForProfiles)
{
    session_.values["strUserName"] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    Ask("12", "00");
    Reply(Header("12", "00", "01"));
    // The record is 72 bytes, filled with "#" to the announced 80. The description is read from
    // bytes 0 to 29 and the name from 30 to 59; the rest is skipped, and the second record starts
    // at 80.
    const QByteArray record = QByteArray(30, ' ') + QByteArray("PAYROLL.FMT").leftJustified(30, ' ') + "EXTRA.......";
    Reply(Header("12", "00", "02", 80, 2), record.leftJustified(80, '#') + QByteArray("Checks").leftJustified(30) + "CHECKS");
    const HostLinkState& g = HostLink();
    ASSERT_EQ(g.gFormatFileDescs.size(), 3u);
    // A blank description is stored as it is, unlike a blank printer record, which is rejected.
    EXPECT_EQ(g.gFormatFileDescs[1], QByteArray(30, ' '));
    EXPECT_EQ(g.gFormatFileNames[1], QByteArray("PAYROLL.FMT").leftJustified(30, ' '));
    EXPECT_EQ(g.gFormatFileDescs[2], QByteArray("Checks").leftJustified(30));
    // The text ends after six characters of this name, so it is stored short and not padded to 30.
    EXPECT_EQ(g.gFormatFileNames[2], "CHECKS");
    Reply(Header("12", "00", "03"));
    const hostwire::Request r = Request(2);
    EXPECT_EQ(FieldOf(r, "cmd") + FieldOf(r, "OptionIn") + FieldOf(r, "status"), "130100");
    EXPECT_EQ(FieldOf(r, "Message"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
}

TEST_F(ListsTest, ProfilesSortGlobalBeforePrivateIgnoringCaseAndAskForTheUsers)
{
    struct Case {
        QList<QByteArray> received;
        QList<QByteArray> sorted;
    };
    // The leading G or P puts global profiles first. "PABC" and "Pabc" are equal when case is
    // ignored, yet the one received later is expected first, so a stable sort that ignores case
    // would fail here.
    for (const Case& c : {Case{{"Pzeta", "Galpha", "Pbeta"}, {"Galpha", "Pbeta", "Pzeta"}},
                          Case{{"PABC", "Pabc", "Gz"}, {"Gz", "Pabc", "PABC"}}, Case{{"Pone"}, {"Pone"}},
                          Case{{}, {}}}) {
        Ask("13", "01");
        Reply(Header("13", "01", "01"));
        QByteArray text;
        for (const QByteArray& p : c.received)
            text += p.leftJustified(32, ' ');
        Reply(Header("13", "01", "02", 32, int(c.received.size())), text);
        Reply(Header("13", "01", "03"));
        const auto& names = hostlink::PrintDialog().gProfileNames();
        // The rounds run on the same dialog with 3, 3, 1 and 0 names. The exact size, one more
        // than the names sent because of the empty entry 0, shows that each new list replaces the
        // one before.
        ASSERT_EQ(names.size(), size_t(c.sorted.size()) + 1);
        EXPECT_TRUE(names[0].isEmpty());
        for (qsizetype k = 0; k < c.sorted.size(); ++k)
            EXPECT_EQ(names[size_t(k) + 1], c.sorted[k].leftJustified(32, ' '));
    }
    EXPECT_TRUE(Events().Has("enable 0"));
    EXPECT_TRUE(Events().Has("splash 38 Skarnel - Request user list..."));
}

TEST_F(ListsTest, TheUserListRequestIsLimitedToTheOwnUserOnlyWhenThePreferencesSaySo)
{
    // ParamG takes the last eight characters, so "LONGNAMEJSMITHXY" is sent as "JSMITHXY".
    session_.values["strServerUserName"] = "LONGNAMEJSMITHXY";
    struct Case {
        const char* loadUsers;
        bool loadNow;
        QByteArray paramA;
    };
    size_t n = 0;
    // ParamA is "32" only when the load setting is "0" and loading now is off. Either one alone
    // the other way leaves it empty, and the list is not limited.
    for (const Case& c : {Case{"0", false, "32"}, Case{"0", true, ""}, Case{"1", false, ""}}) {
        HostLink().gstrLoadUsers = QString::fromLatin1(c.loadUsers);
        HostLink().gbooLoadUsersNow = c.loadNow;
        Ask("13", "01");
        Reply(Header("13", "01", "03"));
        // Every round sends two requests, the one asked and the user list that follows. Counting
        // both makes the user lists numbers 2, 4 and 6.
        ++n;
        const hostwire::Request r = Request(++n);
        EXPECT_EQ(FieldOf(r, "cmd") + FieldOf(r, "OptionIn") + FieldOf(r, "status"), "030000");
        EXPECT_EQ(FieldOf(r, "ParamG"), "JSMITHXY");
        EXPECT_EQ(FieldOf(r, "Message"), " ");
        EXPECT_EQ(FieldOf(r, "ParamA"), c.paramA) << c.loadUsers << c.loadNow;
    }
}

TEST_F(ListsTest, ProfileSettingsGoToThePrintDialogUntrimmed)
{
    Ask("13", "02");
    Reply(Header("13", "02", "01"));
    // The record is 150 bytes: 60 that are ignored, 30 for the setting's name and 60 for its
    // value.
    const QByteArray record = QByteArray(60, 'x') + QByteArray("FontName").leftJustified(30, ' ') +
                              QByteArray("Courier New").leftJustified(60, ' ');
    Reply(Header("13", "02", "02", 150, 1), record);
    Reply(Header("13", "02", "03"));
    // The whole event list is compared, so the default entry must come first, the setting second,
    // and nothing else. The blanks inside the brackets show that name and value keep their full
    // widths of 30 and 60.
    EXPECT_EQ(Events().lines, (QStringList{"profile [DEFAULT]=[DEFAULT]",
                                           "profile [" + QString("FontName").leftJustified(30, ' ') + "]=[" +
                                               QString("Courier New").leftJustified(60, ' ') + "]"}));
}

}  // namespace
}  // namespace linktest

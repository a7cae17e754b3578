// Faults on purpose, from a file the daemon reads again when it changes.
#include "HostdHarness.h"

#include "hostd/DataFolder.h"
#include "hostd/Records.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostdtest;

namespace {

// Gives each test a fresh demo folder, a daemon serving it, and the same folder loaded in the test
// process. The records in data_ are those from before the daemon started: they serve to pick
// report numbers, and don't show what the daemon changes later.
class HostdFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeSmallDemo(dir_.filePath("d"), hostd::HostKind::Nebu));
        data_.reset(new hostd::DataFolder(dir_.filePath("d")));
        QString e;
        ASSERT_TRUE(data_->Load(&e));
        ASSERT_TRUE(hostd_.Start(dir_.filePath("d")));
    }
    // ASSERT needs a function returning void, and a failure leaves only Open, not the test that
    // called it.
    void Open(Client& c) {
        ASSERT_TRUE(c.Connect(hostd_.Port()));
        ASSERT_TRUE(c.Handshake());
    }
    // Members are destroyed in reverse order, so the daemon stops before the folder it serves is
    // removed.
    QTemporaryDir dir_;
    std::unique_ptr<hostd::DataFolder> data_;
    Hostd hostd_;
};

TEST_F(HostdFaults, ReplyShapes) {
    // Each rule acts on the format-file list (five records of 60 bytes).
    struct Case {
        const char* rule;
        QList<QByteArray> codes;  // reply codes in order
        // Expected of every 12/00/02 reply in the case; where none is expected, the zeros are
        // never compared.
        int width, count, textBytesPerReply;
    };
    // The plain list is 5 records of 60 bytes, 300 in all. count_above 2 announces 5 + 2 = 7
    // records but still sends 300 bytes; odd_width 37 sends 5 x 37 = 185; tiny_blocks sends five
    // replies of one record; stop_after 2 sends 2 x 60 = 120 and leaves out the closing 12/00/03.
    const Case cases[] = {
        {R"({"cmd":"12","act":"status","value":"04"})", {"12/00/04"}, 0, 0, 0},
        {R"({"cmd":"12","act":"count_above","value":"2"})", {"12/00/01", "12/00/02", "12/00/03"}, 60, 7, 300},
        {R"({"cmd":"12","act":"odd_width","value":"37"})", {"12/00/01", "12/00/02", "12/00/03"}, 37, 5, 185},
        {R"({"cmd":"12","act":"tiny_blocks"})",
         {"12/00/01", "12/00/02", "12/00/02", "12/00/02", "12/00/02", "12/00/02", "12/00/03"}, 60, 1, 60},
        {R"({"cmd":"12","act":"stop_after","value":"2"})", {"12/00/01", "12/00/02"}, 60, 2, 120},
        {R"({"cmd":"12","act":"no_reply"})", {}, 0, 0, 0},
    };
    // All cases share one connection, so each also shows that the fault before it left the link
    // usable.
    Client c;
    Open(c);
    for (const Case& k : cases) {
        hostd_.SetFaults(QByteArray("[") + k.rule + "]");
        c.Send(Fields("12", "00", "00"), " ");
        // The rules name only command 12, so this one is answered normally. Without it, the cases
        // that send no closing reply, or none at all, could be told only by waiting for a timeout.
        c.Send(Fields("07", "01", "01"), "X");  // a marker: its reply ends the sequence
        QList<QByteArray> codes;
        for (;;) {
            const auto r = c.Next();
            ASSERT_TRUE(r) << k.rule;
            if (r->Code() == "07/01/03")
                break;
            codes.append(r->Code());
            if (r->Code() == "12/00/02") {
                EXPECT_EQ(r->header[19].toInt(), k.width) << k.rule;
                EXPECT_EQ(r->header[20].toInt(), k.count) << k.rule;
                EXPECT_EQ(r->info.size(), k.textBytesPerReply) << k.rule;
            }
        }
        EXPECT_EQ(codes, k.codes) << k.rule;
    }
}

TEST_F(HostdFaults, OccurrenceAndTextPickTheRequest) {
    // The first rule hits only the second 07 request, and without a value its status becomes 04.
    // The second rule wants the text LISTF.
    hostd_.SetFaults(R"([{"cmd":"07","occurrence":2,"act":"status"},
                         {"cmd":"10","text":"LISTF","act":"status","value":"04"}])");
    Client c;
    Open(c);
    QList<QByteArray> got;
    for (int i = 0; i < 3; ++i) {
        c.Send(Fields("07", "01", "01"), "X");
        got.append(c.Next()->Code());
    }
    EXPECT_EQ(got, (QList<QByteArray>{"07/01/03", "07/01/04", "07/01/03"}));
    // The command matches the LISTF rule but the text doesn't, so the normal 03 is due. Until also
    // stops at 04, so a wrong match fails at once instead of running into the timeout.
    c.Send(Fields("10", "01", "01"), "sj");
    EXPECT_EQ(c.Until({"10/01/03", "10/01/04"}).back().Code(), "10/01/03");
}

// The same rules written again count again, although nothing was asked while they were
// cleared: a drill that sets "the next request" twice means the next one each time.
TEST_F(HostdFaults, RulesWrittenAgainCountAnew) {
    const QByteArray rule = R"([{"cmd":"07","occurrence":1,"act":"status"}])";
    Client c;
    Open(c);
    QList<QByteArray> got;
    for (int i = 0; i < 2; ++i) {
        // On the second pass this writes the same bytes over themselves with no clearing between,
        // and the count must still start anew. If it carried on, only the first of the four
        // requests would get 04.
        hostd_.SetFaults(rule);
        c.Send(Fields("07", "01", "01"), "X");
        got.append(c.Next()->Code());
        // An empty file clears the rules. No request is sent before they return, so the daemon
        // can't rely on one to notice the gap.
        hostd_.SetFaults({});
        hostd_.SetFaults(rule);
        c.Send(Fields("07", "01", "01"), "X");
        got.append(c.Next()->Code());
    }
    EXPECT_EQ(got, (QList<QByteArray>{"07/01/04", "07/01/04", "07/01/04", "07/01/04"}));
}

TEST_F(HostdFaults, HandshakeFaults) {
    hostd_.SetFaults(R"([{"cmd":"hello","act":"version","value":"0099"}])");
    {
        Client c;
        ASSERT_TRUE(c.Connect(hostd_.Port()));
        // Handshake(false) stops after the ready reply and checks only its code, so a changed
        // version still passes here and is examined below.
        ASSERT_TRUE(c.Handshake(false));
        EXPECT_EQ(c.ready->info.left(4), "0099");
    }
    // The rule is tied to option 01, so the ready reply still comes as usual and the refusal falls
    // on the session request.
    hostd_.SetFaults(R"([{"cmd":"01","option":"01","act":"refuse"}])");
    {
        Client c;
        ASSERT_TRUE(c.Connect(hostd_.Port()));
        ASSERT_TRUE(c.Handshake(false));
        c.Send(Fields("01", "01", "00"), "SESSION");
        EXPECT_EQ(c.Next()->Code(), "01/1/2");
        c.Send(Fields("01", "02", "00"), " ");  // no way past a refusal
        c.Send(Fields("12", "00", "00"), " ");
        c.Send(Fields("01", "01", "00"), "SESSION");
        c.Send(Fields("98", "01", "00"), "Shut down server");  // closes after the others
        // An answer to any of the requests above would turn up here, so one empty result covers
        // them all. The next check tells a closed link from mere silence.
        EXPECT_FALSE(c.Next());
        EXPECT_TRUE(c.ClosedByPeer());
    }
}

TEST_F(HostdFaults, CloseAndGarbageHitOneConnectionOnly) {
    for (const char* act : {"close", "garbage"}) {
        hostd_.SetFaults(QByteArray(R"([{"cmd":"12","act":")") + act + "\"}]");
        Client c;
        Open(c);
        c.Send(Fields("12", "00", "00"), " ");
        // After "close" the link is gone; after "garbage" the decoder rejects the bytes or finds
        // no whole frame in time. Next gives nothing either way, so only "close" is checked
        // further.
        EXPECT_FALSE(c.Next()) << act;
        if (QByteArray(act) == "close") {
            EXPECT_TRUE(c.ClosedByPeer());
        }
        // Rules match on the command, not the connection, so they must be cleared before the
        // second client asks for the same list. The first client is still in scope at that point.
        hostd_.SetFaults("[]");
        Client d;
        Open(d);
        d.Send(Fields("12", "00", "00"), " ");
        EXPECT_EQ(d.Until({"12/00/03"}).back().Code(), "12/00/03") << act;
    }
}

TEST_F(HostdFaults, DelayHoldsRepliesInOrder) {
    hostd_.SetFaults(R"([{"cmd":"07","act":"delay","value":"300"}])");
    Client c;
    Open(c);
    QElapsedTimer t;
    // Started before sending, so the measured time includes the whole delay; the check allows 10
    // ms less than the 300 asked for.
    t.start();
    c.Send(Fields("07", "01", "01"), "X");
    // No rule slows this request down, so it would be answered first if the daemon didn't keep
    // replies in order.
    c.Send(Fields("12", "00", "00"), " ");
    EXPECT_EQ(c.Next()->Code(), "07/01/03");
    EXPECT_GE(t.elapsed(), 290);
    EXPECT_EQ(c.Next()->Code(), "12/00/01");  // the later reply did not overtake
}

// A held reply, and every reply after it, waits until the faults file is written again: the
// request itself is carried out at once (the delete is done while its answer waits).
TEST_F(HostdFaults, HoldWaitsForTheFaultsFileToBeWrittenAgain) {
    QByteArray number;
    // With no break, the loop ends on the number of the last report.
    for (const QByteArray& r : data_->reports)
        number = hostd::Get(r, hostd::report::FileNum);
    hostd_.SetFaults(R"([{"cmd":"05","option":"03","act":"hold"}])");
    Client c;
    Open(c);
    c.Send(Fields("05", "03", "01"), "P0" + number);
    c.Send(Fields("12", "00", "00"), " ");
    // Covers both requests, since Next would return whichever reply came first. The half second
    // also gives the daemon time to carry out the delete before the folder is read.
    EXPECT_FALSE(c.Next(500)) << "a held reply left";
    // Loaded afresh from disk, because data_ still holds the records from before the delete.
    hostd::DataFolder after(dir_.filePath("d"));
    QString error;
    ASSERT_TRUE(after.Load(&error)) << error.toStdString();
    for (const QByteArray& r : after.reports)
        EXPECT_NE(hostd::Get(r, hostd::report::FileNum), number) << "the delete waits for nothing";
    // Writing the file is what lets the replies go; the held one must still come before the
    // list's.
    hostd_.SetFaults("[]");
    const auto answer = c.Next();
    ASSERT_TRUE(answer);
    // Only command and option are compared; the status of the delete is left open.
    EXPECT_EQ(answer->Code().left(5), "05/03");
    EXPECT_EQ(c.Next()->Code(), "12/00/01");
}

TEST_F(HostdFaults, StopAfterLeavesATransferHanging) {
    hostd_.SetFaults(R"([{"cmd":"05","option":"01","act":"stop_after","value":"3"}])");
    QByteArray number;
    for (const QByteArray& r : data_->reports)
        if (data_->ReportContent(r)) {
            // The first report whose content can be loaded will do, as the transfer needs lines to
            // send.
            number = hostd::Get(r, hostd::report::FileNum);
            break;
        }
    Client c;
    Open(c);
    c.Send(Fields("05", "01", "01", {{"ParamC", "02"}}), "P0" + number);
    EXPECT_EQ(c.Next()->Code(), "05/01/01");
    // Asks for up to 1000 lines, while the rule cuts the transfer off after 3, the count the block
    // must announce.
    c.Send(Fields("05", "02", "01", {{"ParamC", "02"}}), "001000");
    const auto block = c.Next();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Code(), "05/02/02");
    EXPECT_EQ(block->header[20], "3");
    // Replies keep the order of the requests, so if the very next one answers this, neither
    // another block nor a closing 05/02/05 was sent.
    c.Send(Fields("07", "01", "01"), "X");
    EXPECT_EQ(c.Next()->Code(), "07/01/03");  // nothing else of the transfer came
}

// The transfer faults, on windows of three 134-byte lines: what each window's replies are,
// and that the link serves the next request either way.
TEST_F(HostdFaults, TransferWindowsStallDropHalveOrCut) {
    QByteArray number;
    for (const QByteArray& r : data_->reports) {
        const auto content = data_->ReportContent(r);
        // Two windows of three lines take six, so 20 leave the transfer well short of the report's
        // end.
        if (content && content->Count() >= 20) {
            number = hostd::Get(r, hostd::report::FileNum);
            break;
        }
    }
    ASSERT_FALSE(number.isEmpty());
    struct Case {
        const char* rule;
        // Per window: its replies as code and body size (or announced width for "w").
        QList<QByteArray> first, second;
    };
    // A full window is 3 x 134 = 402 bytes, then an empty 05/02/05. stall_after 1 leaves the
    // second window without any reply, while drop_block 2 loses only its block and keeps the
    // closing. halve_block 1 sends 201 bytes once; cut_first_record sends 353, 49 too few, once.
    // negative_width goes on in both windows, announce_width only in the first.
    const Case cases[] = {
        {R"({"cmd":"05","act":"stall_after","value":"1"})", {"05/02/02 402", "05/02/05 0"}, {}},
        {R"({"cmd":"05","act":"drop_block","value":"2"})", {"05/02/02 402", "05/02/05 0"}, {"05/02/05 0"}},
        {R"({"cmd":"05","act":"halve_block","value":"1"})", {"05/02/02 201", "05/02/05 0"}, {"05/02/02 402", "05/02/05 0"}},
        {R"({"cmd":"05","act":"negative_width"})", {"05/02/02 w-134", "05/02/05 w"}, {"05/02/02 w-134", "05/02/05 w"}},
        {R"({"cmd":"05","act":"cut_first_record"})", {"05/02/02 353", "05/02/05 0"}, {"05/02/02 402", "05/02/05 0"}},
        // The records keep their width; only the header says otherwise.
        {R"({"cmd":"05","act":"announce_width"})", {"05/02/02 w0", "05/02/05 w"}, {"05/02/02 402", "05/02/05 0"}},
        {R"({"cmd":"05","act":"announce_width","value":"7"})", {"05/02/02 w7", "05/02/05 w"}, {"05/02/02 402", "05/02/05 0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rule);
        hostd_.SetFaults(QByteArray("[") + k.rule + "]");
        // A new connection for each case keeps a transfer left hanging by one rule out of the
        // next.
        Client c;
        Open(c);
        const QMap<QByteArray, QByteArray> slot{{"ParamC", "02"}, {"ParamD", "0134"}};
        c.Send(Fields("05", "01", "01", slot), "P0" + number);
        ASSERT_EQ(c.Next()->Code(), "05/01/01");
        int window = 0;
        for (const QList<QByteArray>& expected : {k.first, k.second}) {
            // The first window is asked for with status 01, the following one with 05; both want
            // three lines.
            c.Send(Fields("05", "02", window++ == 0 ? "01" : "05", slot), "000003");
            c.Send(Fields("07", "01", "01"), "X");  // a marker: its reply ends the window
            QList<QByteArray> got;
            for (;;) {
                const auto r = c.Next();
                ASSERT_TRUE(r);
                if (r->Code() == "07/01/03")
                    break;
                // The expected entry decides whether size or announced width is recorded. A reply
                // beyond the expected ones finds an empty entry, is recorded by size, and makes
                // the comparison fail. The closing reply has a blank width, hence the bare "w".
                const bool width = expected.value(got.size()).contains(" w");
                got << r->Code() + " " +
                           (width ? "w" + (*r)["RecordWidth"] : QByteArray::number(r->info.size()));
            }
            EXPECT_EQ(got, expected);
        }
    }
}

// A PDF served as a file of 0 bytes: in no block, or in empty ones, each told as such.
TEST_F(HostdFaults, EmptyPdf) {
    QByteArray number;
    for (const QByteArray& r : data_->reports) {
        bool ok = false;
        // The PDF must exist and hold bytes, so that a size of 0 in the replies can come only from
        // the rule.
        if (hostd::Get(r, hostd::report::PdfFlag) == "Y" &&
            !hostd::DataFolder::ReadFile(data_->PdfPath(r), &ok).isEmpty() && ok) {
            number = hostd::Get(r, hostd::report::FileNum);
            break;
        }
    }
    ASSERT_FALSE(number.isEmpty());
    struct Case {
        const char* rule;
        QList<QByteArray> replies;  // code, width, size and blocks announced
    };
    // With value 2, two empty blocks are sent and ParamF counts them as they go, 1 then 2; the
    // closing reply repeats 2. The width is 0 in the blocks and blank in the opening and closing
    // replies.
    const Case cases[] = {
        {R"({"cmd":"15","act":"empty_pdf"})", {"15/00/01 w size 0 blocks 0", "15/00/03 w size 0 blocks 0"}},
        {R"({"cmd":"15","act":"empty_pdf","value":"2"})",
         {"15/00/01 w size 0 blocks 0", "15/00/02 w0 size 0 blocks 1", "15/00/02 w0 size 0 blocks 2",
          "15/00/03 w size 0 blocks 2"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rule);
        hostd_.SetFaults(QByteArray("[") + k.rule + "]");
        Client c;
        Open(c);
        c.Send(Fields("15", "00", "00"), number);
        QList<QByteArray> got;
        // 15/00/04 ends the wait too, so a refusal shows up in the comparison instead of as a
        // timeout.
        for (const Reply& r : c.Until({"15/00/03", "15/00/04"})) {
            got << r.Code() + " w" + r["RecordWidth"] + " size " + r["ParamH"] + " blocks " + r["ParamF"];
            EXPECT_TRUE(r.info.isEmpty());
        }
        EXPECT_EQ(got, k.replies);
    }
}

}  // namespace

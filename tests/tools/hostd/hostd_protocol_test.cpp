// The daemon over the wire: handshake, lists, contents, changes, commands, log lines.
#include "HostdHarness.h"

#include "hostd/Conversation.h"
#include "hostd/DataFolder.h"
#include "hostd/Records.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace hostdtest;
using hostd::Get;

namespace {

// Gives each test its own data folder and daemon but no connection, because some tests carry out
// the handshake themselves or need several clients.
class HostdTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        data_ = dir_.filePath("data");
        ASSERT_TRUE(MakeSmallDemo(data_, hostd::HostKind::Mpe));
        ASSERT_TRUE(hostd_.Start(data_)) << qPrintable(hostd_.Error());
    }
    // An ASSERT that fails in here leaves only this helper; the calling test goes on and fails at
    // its next exchange.
    void Open(Client& c) {
        ASSERT_TRUE(c.Connect(hostd_.Port()));
        ASSERT_TRUE(c.Handshake());
    }
    // Loads the folder from disk at the moment of the call. Called before a change it serves as
    // the old state, called afterwards it shows what the daemon has written.
    hostd::DataFolder Data() {
        hostd::DataFolder d(data_);
        QString e;
        EXPECT_TRUE(d.Load(&e));
        return d;
    }
    static QList<QByteArray> Codes(const std::vector<Reply>& rs) {
        QList<QByteArray> out;
        for (const Reply& r : rs)
            out.append(r.Code());
        return out;
    }
    // Cuts the data replies, status 02, into records by the width and count in their headers. It
    // does not strip the count ahead of the user list, so the test for that list reads the reply
    // itself.
    static QList<QByteArray> Records(const std::vector<Reply>& rs) {
        QList<QByteArray> out;
        for (const Reply& r : rs)
            if (r["status"] == "02") {
                const int w = r["RecordWidth"].toInt();
                const int n = r["RecordCount"].toInt();
                EXPECT_EQ(r.info.size(), qsizetype(w) * n) << r.Code().constData();
                for (int i = 0; i < n; ++i)
                    out.append(r.info.mid(qsizetype(i) * w, w));
            }
        return out;
    }
    // The folder is declared before the daemon and so is removed after the daemon object is gone.
    QTemporaryDir dir_;
    QString data_;
    Hostd hostd_;
};

TEST_F(HostdTest, HandshakeGreetsAndServesOnlyWhenOpen) {
    Client c;
    ASSERT_TRUE(c.Connect(hostd_.Port()));
    // With false the client stops before the identification, so the test can put a request ahead
    // of it and send the two 01 steps itself.
    ASSERT_TRUE(c.Handshake(false));
    EXPECT_EQ(c.hello->hostKind, "MPE");
    ASSERT_EQ(c.ready->info.size(), 51);
    EXPECT_EQ(c.ready->info.left(4), "0100");
    // A list request before the handshake is logged, not served: the next reply is
    // the identification's.
    c.Send(Fields("11", "00", "00"), " ");
    c.Send(Fields("01", "01", "00"), QByteArray("SID").leftJustified(500, ' '));
    auto r = c.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code(), "01/1/1");
    c.Send(Fields("01", "02", "00"), " ");
    r = c.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code(), "01/2/0");
    const auto log = hostd_.Log();
    // A served request adds 100 and an unserved one adds 1, so a sum of exactly 1 means one log
    // entry, not served. A plain count could not tell the two apart.
    int unserved = 0;
    for (const QJsonObject& o : log)
        if (o["type"] == "request" && o["fields"].toObject()["cmd"] == "11")
            unserved += o["served"].toBool() ? 100 : 1;
    EXPECT_EQ(unserved, 1);
}

TEST_F(HostdTest, BlankSessionIsRefused) {
    Client c;
    ASSERT_TRUE(c.Connect(hostd_.Port()));
    ASSERT_TRUE(c.Handshake(false));
    // The message has the usual 500 bytes but names no session. The answer is 01/1/2, where a
    // named session gets 01/1/1.
    c.Send(Fields("01", "01", "00"), QByteArray(500, ' '));
    const auto r = c.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code(), "01/1/2");
}

TEST_F(HostdTest, ListsComeAsStartBlocksEndWithHonestWidths) {
    Client c;
    Open(c);
    const hostd::DataFolder d = Data();
    struct Case {
        QByteArray cmd, option, message;
        QMap<QByteArray, QByteArray> more;
        int width;
        qsizetype count;
    };
    const QByteArray user = d.users[0];
    // Counted from the folder independently of the daemon, as the expected length of the report
    // list.
    qsizetype userReports = 0;
    for (const QByteArray& r : d.reports)
        userReports += Get(r, hostd::report::User) == user;
    // The report case names the same user twice and still expects that user's reports once. Its
    // blank date fields set no limit on age.
    const Case cases[] = {
        {"11", "00", " ", {}, 90, d.printers.size()},
        {"12", "00", " ", {}, 60, d.formats.size()},
        {"04", "00", d.users[0] + d.users[0], {{"ParamD", "    "}, {"ParamB", "  "}, {"ParamC", "  "}},
         160, userReports},
    };
    for (const Case& k : cases) {
        c.Send(Fields(k.cmd, k.option, "00", k.more), k.message);
        const auto rs = c.Until({k.cmd + "/" + k.option + "/03"});
        ASSERT_GE(rs.size(), 2u) << k.cmd.constData();
        EXPECT_EQ(rs.front()["status"], "01");
        EXPECT_EQ(rs.back()["status"], "03");
        for (const Reply& r : rs) {
            // Only data replies have a record width to compare; the start and end replies are
            // skipped.
            if (r["status"] == "02") {
                EXPECT_EQ(r["RecordWidth"].toInt(), k.width);
            }
        }
        EXPECT_EQ(Records(rs).size(), k.count) << k.cmd.constData();
    }
}

TEST_F(HostdTest, ReportIndexRunsOverSeveralBlocks) {
    QTemporaryDir big;
    // 1100 reports need more than two blocks of 500, which the small data of the fixture would not
    // fill. The test therefore runs a daemon on a folder of its own.
    ASSERT_TRUE(MakeSmallDemo(big.filePath("d"), hostd::HostKind::Nebu, 1100));
    Hostd h;
    ASSERT_TRUE(h.Start(big.filePath("d")));
    Client c;
    ASSERT_TRUE(c.Connect(h.Port()));
    ASSERT_TRUE(c.Handshake());
    hostd::DataFolder d(big.filePath("d"));
    QString e;
    ASSERT_TRUE(d.Load(&e));
    QByteArray all;
    for (const QByteArray& u : d.users)
        all += u;
    c.Send(Fields("04", "00", "00"), all);
    const auto rs = c.Until({"04/00/03"});
    EXPECT_EQ(rs.size(), 5u);  // start, 500, 500, 100, end
    // Compares whole records in order, so a record lost, repeated or moved where two blocks meet
    // would show.
    EXPECT_EQ(Records(rs), d.reports);
}

TEST_F(HostdTest, UsersCarryTheCountInTheFirstDataReply) {
    Client c;
    Open(c);
    const hostd::DataFolder d = Data();
    // Naming a user in ParamG alone still returns the whole list. Only together with ParamA 32, in
    // the second request, does it narrow the list to that user.
    c.Send(Fields("03", "00", "00", {{"ParamG", d.users[2]}}), " ");
    auto rs = c.Until({"03/00/03"});
    ASSERT_EQ(Codes(rs), (QList<QByteArray>{"03/00/01", "03/00/02", "03/00/03"}));
    // The first 12 bytes are the label "USERS" padded with blanks, the next four the count with
    // leading zeros, and the names follow from byte 16.
    EXPECT_EQ(rs[1].info.mid(12, 4), QByteArray::number(d.users.size()).rightJustified(4, '0'));
    EXPECT_EQ(rs[1].info.mid(16), d.users.join());
    c.Send(Fields("03", "00", "00", {{"ParamG", d.users[2]}, {"ParamA", "32"}}), " ");
    rs = c.Until({"03/00/03"});
    ASSERT_EQ(rs.size(), 3u);
    EXPECT_EQ(rs[1].info, "USERS       0001" + d.users[2]);
}

TEST_F(HostdTest, LookBackDateReadsADayPastTheMonthEndAsItsLastDay) {
    Client c;
    Open(c);
    const hostd::DataFolder d = Data();
    QByteArray all;
    for (const QByteArray& u : d.users)
        all += u;
    // Returns -1 for a refused date, to keep it apart from a valid date with no reports, which
    // gives 0.
    auto count = [&](const QByteArray& y, const QByteArray& m, const QByteArray& day) {
        c.Send(Fields("04", "00", "00", {{"ParamD", y}, {"ParamB", m}, {"ParamC", day}}), all);
        const auto rs = c.Until({"04/00/03", "04/00/04"});
        return rs.back()["status"] == "04" ? qsizetype(-1) : Records(rs).size();
    };
    // Dates are stored as yyyymmdd, so comparing them as text compares them in time. The date
    // itself is included.
    auto expected = [&](const QByteArray& since) {
        qsizetype n = 0;
        for (const QByteArray& r : d.reports)
            n += Get(r, hostd::report::FileDate) >= since;
        return n;
    };
    // February 2026 has 28 days, so day 31 counts as 20260228. A month of 13 or a letter in the
    // year is refused instead of being adjusted.
    EXPECT_EQ(count("2026", "02", "31"), expected("20260228"));
    EXPECT_EQ(count("2026", "06", "15"), expected("20260615"));
    EXPECT_EQ(count("2026", "13", "01"), -1);
    EXPECT_EQ(count("20x6", "01", "01"), -1);
}

TEST_F(HostdTest, JobListingsOfAUserAndOnlyStdlistsWithParamA32) {
    Client c;
    Open(c);
    const hostd::DataFolder d = Data();
    // An owner has the form user.account, and the request takes only the part before the dot.
    const QByteArray owner = Get(d.joblists[0], hostd::job::Owner).left(Get(d.joblists[0], hostd::job::Owner).indexOf('.'));
    for (const QByteArray& paramA : {QByteArray("  "), QByteArray("32")}) {
        c.Send(Fields("06", "00", "00", {{"ParamA", paramA}}), owner);
        const auto rs = c.Until({"06/00/03"});
        const auto recs = Records(rs);
        qsizetype expected = 0;
        // The dot is part of the comparison, so that user "JO" does not also count the listings of
        // "JOE".
        for (const QByteArray& r : d.joblists)
            expected += Get(r, hostd::job::Owner).startsWith(owner + ".") &&
                        (paramA != "32" || Get(r, hostd::job::FileDesc).trimmed() == "$STDLIST");
        EXPECT_EQ(recs.size(), expected) << paramA.constData();
        for (const QByteArray& r : recs) {
            EXPECT_EQ(r.size(), 167);
            if (paramA == "32") {
                EXPECT_EQ(Get(r, hostd::job::FileDesc).trimmed(), "$STDLIST");
            }
        }
    }
}

TEST_F(HostdTest, NewFilesMarkFollowsTheNewestFile) {
    Client c;
    Open(c);
    c.Send(Fields("07", "01", "01"), "ANYONE  ");
    const auto r = c.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code(), "07/01/03");
    const hostd::DataFolder d = Data();
    // The expected mark is the greatest date, time and number over all reports, joined as text.
    // Their fixed widths make the byte order the order in time.
    QByteArray newest;
    for (const QByteArray& rec : d.reports)
        newest = qMax(newest, Get(rec, hostd::report::FileDate) + Get(rec, hostd::report::FileTime) +
                                  Get(rec, hostd::report::FileNum));
    EXPECT_EQ(r->info, newest);
}

// A report with content, and its designator.
struct Target {
    QByteArray number, group;
    qint64 lines = 0;
    QByteArray record;
};
// Returns the first report that has content, is long enough and is not marked as missing its file.
// If there is none the result has an empty number, which callers should check before they build a
// request from it.
Target ReportWithLines(const hostd::DataFolder& d, qint64 atLeast) {
    for (const QByteArray& r : d.reports) {
        const auto content = d.ReportContent(r);
        if (content && content->Count() >= atLeast && Get(r, hostd::report::PFileMissing) != "Y")
            return {Get(r, hostd::report::FileNum), Get(r, hostd::report::Group).trimmed(), content->Count(), r};
    }
    return {};
}

TEST_F(HostdTest, ContentWaitsForTheClientAndEchoesParamC) {
    const hostd::DataFolder d = Data();
    // With 2400 lines, a first window of 1000 is certain to leave something to go on with.
    const Target t = ReportWithLines(d, 2400);
    ASSERT_FALSE(t.number.isEmpty());
    Client c;
    Open(c);
    c.Send(Fields("05", "01", "01", {{"ParamD", "0134"}, {"ParamC", "03"}}), "&P0" + t.number + "." + t.group + "&");
    auto r = c.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code(), "05/01/01");
    // The announced count includes the two header lines that precede the content.
    EXPECT_EQ(r->info, QByteArray::number(t.lines + 2));
    EXPECT_EQ((*r)["ParamC"], "03");
    c.Send(Fields("05", "02", "01", {{"ParamC", "03"}}), "001000");
    auto rs = c.Until({"05/02/05", "05/02/03"});
    // A window of 1000 lines comes in two data replies. The closing 05 means that more is left and
    // the daemon now waits for the client.
    EXPECT_EQ(Codes(rs), (QList<QByteArray>{"05/02/02", "05/02/02", "05/02/05"}));
    auto recs = Records(rs);
    ASSERT_EQ(recs.size(), 1000);
    EXPECT_EQ(recs[0], (" P0" + t.number + "." + t.group).leftJustified(134, ' '));
    for (const Reply& x : rs)
        EXPECT_EQ(x["ParamC"], "03");
    // While the transfer is parked, another request is served.
    c.Send(Fields("12", "00", "00"), " ");
    rs = c.Until({"12/00/03"});
    EXPECT_EQ(rs.back().Code(), "12/00/03");
    // Going on uses status 05 and the same ParamC. The window exceeds the rest, so the transfer
    // ends with 03.
    c.Send(Fields("05", "02", "05", {{"ParamC", "03"}}), "010000");
    rs = c.Until({"05/02/05", "05/02/03"});
    EXPECT_EQ(rs.back().Code(), "05/02/03");
    recs += Records(rs);
    ASSERT_EQ(recs.size(), t.lines + 2);
    const auto content = d.ReportContent(t.record);
    for (qint64 i : {qint64(0), qint64(999), t.lines - 1})
        EXPECT_EQ(recs[i + 2], content->Line(i).leftJustified(134, ' ').left(134));
}

TEST_F(HostdTest, ContentKeepsEveryByte) {
    // The generator's form sampler: raw sequences with length bytes, NUL, bytes above 127.
    const hostd::DataFolder d = Data();
    QByteArray record;
    for (const QByteArray& r : d.reports) {
        const auto content = d.ReportContent(r);
        // Picks the sampler by the word in its first line. The limit of 2000 lines lets the whole
        // content fit into the single window of 10000 asked for below.
        if (content && content->Count() < 2000 && content->Line(0).contains("TABLE")) {
            record = r;
            break;
        }
    }
    ASSERT_FALSE(record.isEmpty());
    const auto content = d.ReportContent(record);
    Client c;
    Open(c);
    // A ParamD of 0000 asks for the content's own width, so no line is cut and the comparison
    // covers all its bytes.
    c.Send(Fields("05", "01", "01", {{"ParamD", "0000"}, {"ParamC", "09"}}), "P0" + Get(record, hostd::report::FileNum));
    ASSERT_EQ(c.Next()->Code(), "05/01/01");
    c.Send(Fields("05", "02", "01", {{"ParamC", "09"}}), "010000");
    const auto rs = c.Until({"05/02/03"});
    ASSERT_EQ(rs.back().Code(), "05/02/03");
    const auto recs = Records(rs);
    ASSERT_EQ(recs.size(), content->Count() + 2);
    const int width = content->OwnWidth();
    for (qint64 i = 0; i < content->Count(); ++i)
        ASSERT_EQ(recs[i + 2], content->Line(i).leftJustified(width, ' ')) << i;
}

TEST_F(HostdTest, WindowsOfAnySizeGiveTheSameLines) {
    // The daemon makes the first block of a parked transfer's next window ahead, as the
    // last window would start it; a window of another size, another width or a
    // tiny-block fault must not get it.
    const hostd::DataFolder d = Data();
    const Target t = ReportWithLines(d, 2400);
    ASSERT_FALSE(t.number.isEmpty());
    const auto content = d.ReportContent(t.record);
    // Set before the client connects. The fault applies to the third go-on request, status 05, so
    // it falls among the changing window sizes below.
    hostd_.SetFaults(R"([{"cmd": "05", "status": "05", "occurrence": 3, "act": "tiny_blocks"}])");
    for (const QByteArray& width : {QByteArray("0134"), QByteArray("0040")}) {
        SCOPED_TRACE(width.constData());
        const int w = width.toInt();
        Client c;
        Open(c);
        c.Send(Fields("05", "01", "01", {{"ParamD", width}, {"ParamC", "02"}}), "&P0" + t.number + "&");
        ASSERT_EQ(c.Next()->Code(), "05/01/01");
        QList<QByteArray> recs;
        QByteArray status = "01";
        // The sizes repeat, shrink and grow, so a block made ahead sometimes fits the next window
        // and sometimes does not. The first five add up to 2700, so a report of 2400 lines ends in
        // the fifth; the last size takes whatever a longer one has left.
        for (const char* window : {"000500", "000500", "000300", "000700", "000700", "001000", "099999"}) {
            // A list between windows gives the daemon its turn to make the next one.
            c.Send(Fields("12", "00", "00"), " ");
            ASSERT_EQ(c.Until({"12/00/03"}).back().Code(), "12/00/03");
            // The transfer was started with ParamC "02" and goes on here with "2": both must mean
            // the same transfer.
            c.Send(Fields("05", "02", status, {{"ParamC", "2"}}), window);
            const auto rs = c.Until({"05/02/05", "05/02/03"});
            recs += Records(rs);
            if (rs.back().Code() == "05/02/03")
                break;
            // Only the first window is asked for with status 01; later ones have to go on with 05.
            status = "05";
        }
        ASSERT_EQ(recs.size(), t.lines + 2);
        for (qint64 i = 0; i < t.lines; ++i)
            ASSERT_EQ(recs[i + 2], content->Line(i).leftJustified(w, ' ').left(w)) << i;
    }
}

TEST_F(HostdTest, StopEndsWithStatus06AndWidthZeroIsTheFilesOwn) {
    const hostd::DataFolder d = Data();
    const Target t = ReportWithLines(d, 1200);
    Client c;
    Open(c);
    // This is the short form of the designator, in lower case: number 001030 is sent as "p01030".
    // The blank ParamC is a valid label too and must be echoed as it is.
    c.Send(Fields("09", "01", "01", {{"ParamD", "0000"}, {"ParamC", " "}}), "p0" + t.number.mid(2) + "." + t.group.toLower());
    auto r = c.Next();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Code(), "09/01/01");
    EXPECT_EQ((*r)["ParamC"], " ");
    c.Send(Fields("09", "02", "01", {{"ParamC", " "}}), "001000");
    auto rs = c.Until({"09/02/05"});
    ASSERT_EQ(rs.back().Code(), "09/02/05");
    EXPECT_EQ(rs.front()["RecordWidth"], "133");  // the recipe's own width
    // Status 06 ends the transfer early, and the reply repeats that status without sending more
    // lines.
    c.Send(Fields("09", "02", "06", {{"ParamC", " "}}), "010000");
    r = c.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code(), "09/02/06");
    // The transfer is gone: going on is refused.
    c.Send(Fields("09", "02", "05", {{"ParamC", " "}}), "010000");
    r = c.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code(), "09/01/04");
}

TEST_F(HostdTest, StartingMoreTransfersThanALinkMayKeepDropsTheOldest) {
    // Each open transfer may hold a whole stored file; a peer that starts transfers and
    // never ends them keeps only the newest few.
    const hostd::DataFolder d = Data();
    const Target t = ReportWithLines(d, 1200);
    ASSERT_FALSE(t.number.isEmpty());
    Client c;
    Open(c);
    // Three more than the limit, so exactly the first three started must be gone afterwards.
    const int started = hostd::Conversation::kMaxTransfers + 3;
    for (int i = 1; i <= started; ++i) {
        c.Send(Fields("05", "01", "01", {{"ParamD", "0134"}, {"ParamC", QByteArray::number(i)}}), "&P0" + t.number + "&");
        ASSERT_EQ(c.Next()->Code(), "05/01/01") << i;
    }
    for (int i = 1; i <= started; ++i) {
        // Ten lines of more than 1200 cannot finish a transfer, so one that was kept answers 05. A
        // dropped one is refused with 05/01/04, as if it had never been started.
        c.Send(Fields("05", "02", "01", {{"ParamC", QByteArray::number(i)}}), "000010");
        const auto rs = c.Until({"05/02/05", "05/02/03", "05/01/04"});
        const bool kept = i > started - hostd::Conversation::kMaxTransfers;
        EXPECT_EQ(rs.back().Code(), kept ? "05/02/05" : "05/01/04") << i;
    }
}

TEST_F(HostdTest, DesignatorsFramedOrNotInEitherCase) {
    const hostd::DataFolder d = Data();
    const QByteArray id = Get(d.joblists[0], hostd::job::SpoolFileId).trimmed();
    const Target t = ReportWithLines(d, 1);
    // A spool file is named by its id with .OUT.HPSPOOL, a report by P0 and its number with or
    // without the group. The framing & signs and the case must make no difference.
    const QByteArray good[] = {"&" + id + ".OUT.HPSPOOL&", id + ".out.hpspool", "&P0" + t.number + "." + t.group + "&",
                               "P0" + t.number, "&p0" + t.number + "." + t.group.toLower() + "&"};
    // These are refused: a number that is not in the index, a path, a spool id without its suffix,
    // and a real report under the wrong group.
    const QByteArray bad[] = {"&P0999999.X&", "../../etc/passwd", "&" + id + "&", "P0" + t.number + ".NOGROUP"};
    Client c;
    Open(c);
    for (const QByteArray& g : good) {
        c.Send(Fields("05", "01", "01", {{"ParamC", "01"}, {"ParamD", "0080"}}), g);
        const auto r = c.Next();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Code(), "05/01/01") << g.constData();
    }
    for (const QByteArray& b : bad) {
        c.Send(Fields("05", "01", "01", {{"ParamC", "01"}}), b);
        const auto r = c.Next();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Code(), "05/01/04") << b.constData();
    }
}

TEST_F(HostdTest, ChangesSurviveARestart) {
    // Loaded before any change, because the steps, and the checks after the restart, refer to the
    // old records.
    const hostd::DataFolder before = Data();
    const QByteArray a = Get(before.reports[0], hostd::report::FileNum);
    const QByteArray b = Get(before.reports[1], hostd::report::FileNum);
    const QByteArray gone = Get(before.reports[2], hostd::report::FileNum);
    const QByteArray goneGroup = Get(before.reports[2], hostd::report::Group);
    const QByteArray job = Get(before.joblists[1], hostd::job::SpoolFileId).trimmed();
    {
        // The inner block closes this client before the daemon is stopped.
        Client c;
        Open(c);
        struct Step {
            QByteArray cmd, option, status, message, reply;
        };
        // The order matters. The second deletion of the same report must find it gone, 05/03/06,
        // and the first one's reply depends on whether the report had content. The profile is sent
        // as begin, setting and end, and only the end is answered.
        const Step steps[] = {
            {"05", "04", "01", "P0" + a + "." + Get(before.reports[0], hostd::report::Group), "05/04/03"},
            {"05", "05", "01", "P0" + a, "05/05/01"},
            {"05", "06", "01", a + QByteArray("NEW TITLE").leftJustified(30, ' '), "05/06/03"},
            {"05", "07", "01", QByteArray("NEWOWNER").leftJustified(32, ' ') + a + b, "05/07/03"},
            {"05", "07", "01", QByteArray("NEWOWNER").leftJustified(32, ' ') + "999999", "05/07/04"},
            {"05", "03", "01", "P0" + gone + "." + goneGroup, before.ReportContent(before.reports[2]) ? "05/03/03" : "05/03/05"},
            {"05", "03", "01", "P0" + gone + "." + goneGroup, "05/03/06"},
            {"05", "03", "02", job + ".OUT.HPSPOOL", "05/03/03"},
            {"13", "03", "01", "P", ""},
            {"13", "03", "02", QByteArray("NEWOWNER").leftJustified(30, ' ') + QByteArray("WIDE").leftJustified(30, ' ') +
                                   QByteArray("FontSize").leftJustified(30, ' ') + QByteArray("7").leftJustified(60, ' '), ""},
            {"13", "03", "03", "Init", "13/03/03"},
            {"13", "04", "01", QByteArray("$GLOBAL$").leftJustified(30, ' ') + QByteArray("CHECKS").leftJustified(30, ' '), "13/04/03"},
        };
        for (const Step& s : steps) {
            c.Send(Fields(s.cmd, s.option, s.status), s.message);
            // Waiting for a reply to these steps would take the answer to a later request or run
            // into a timeout.
            if (s.reply.isEmpty())
                continue;
            const auto r = c.Next();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->Code(), s.reply) << s.cmd.constData() << "/" << s.option.constData() << " " << s.message.constData();
        }
    }
    // The second daemon starts from the same folder, so whatever it reports must have been read
    // back from the files.
    ASSERT_TRUE(hostd_.Stop());
    Hostd again;
    ASSERT_TRUE(again.Start(data_));
    Client c;
    ASSERT_TRUE(c.Connect(again.Port()));
    ASSERT_TRUE(c.Handshake());
    c.Send(Fields("04", "00", "00"), "NEWOWNER");
    const auto recs = Records(c.Until({"04/00/03"}));
    // One request gave both reports to the new owner, and the one naming the unknown 999999 added
    // nothing.
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(Get(recs[0], hostd::report::FileNum), a);
    EXPECT_EQ(Get(recs[0], hostd::report::Ready), "F");
    EXPECT_EQ(Get(recs[0], hostd::report::Printed), "Y");
    EXPECT_EQ(Get(recs[0], hostd::report::ReportTitle), QByteArray("NEW TITLE").leftJustified(30, ' '));
    EXPECT_EQ(Get(recs[1], hostd::report::FileNum), b);
    const hostd::DataFolder after = Data();
    // One report and one job listing were deleted; the changes to a and b must not have altered
    // the number of records.
    EXPECT_EQ(after.reports.size(), before.reports.size() - 1);
    EXPECT_EQ(after.joblists.size(), before.joblists.size() - 1);
    EXPECT_FALSE(after.JobContent(before.joblists[1]));
    c.Send(Fields("13", "01", "00"), QByteArray("NEWOWNER").leftJustified(30, ' '));
    const auto names = Records(c.Until({"13/01/03"}));
    // A listed name is 32 bytes wide: P: for a user's own profile or G: for a general one, then
    // the name padded to 30.
    EXPECT_TRUE(names.contains(QByteArray("P:WIDE").leftJustified(32, ' ')));
    EXPECT_FALSE(names.contains(QByteArray("G:CHECKS").leftJustified(32, ' ')));
    c.Send(Fields("13", "02", "00"), QByteArray("NEWOWNER").leftJustified(30, ' ') + "WIDE");
    const auto values = Records(c.Until({"13/02/03"}));
    ASSERT_EQ(values.size(), 1);
    // A profile record holds owner, profile name and setting in 30 bytes each, so the setting
    // begins at 60 and the value at 90.
    EXPECT_EQ(values[0].mid(60, 30).trimmed(), "FontSize");
    EXPECT_EQ(values[0].mid(90).trimmed(), "7");
}

TEST_F(HostdTest, RouteIsLoggedAndChangesNoFile) {
    const QByteArray index = hostd::DataFolder::ReadFile(QDir(data_).filePath("reports.idx"));
    Client c;
    Open(c);
    // The fixed part is 30 + 30 + 145 = 205 bytes, and the user name follows directly after it.
    const QByteArray record = QByteArray("P0001000.PAYROLL").leftJustified(30, ' ') +
                              QByteArray("LP").leftJustified(30, ' ') + QByteArray(145, ' ');
    c.Send(Fields("08", "01", "01"), record + "jdoe");
    const auto r = c.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Code(), "08/01/03");
    EXPECT_EQ(hostd::DataFolder::ReadFile(QDir(data_).filePath("reports.idx")), index);
    const QByteArray log = hostd::DataFolder::ReadFile(QDir(data_).filePath("routes.log"));
    EXPECT_TRUE(log.contains("\"designator\":\"P0001000.PAYROLL\",\"printer\":\"LP\""));
}

TEST_F(HostdTest, ServerCommandsAreLookedUpNeverRun) {
    // The rejected texts that contain a touch command would create this file if they ever reached
    // a shell.
    const QString marker = dir_.filePath("marker");
    Client c;
    Open(c);
    struct Case {
        QByteArray text, end;
    };
    // Case and trailing blanks do not matter, but the text must match as a whole: a known command
    // with anything appended is refused and not run in part.
    const Case cases[] = {
        {"Showjob Job=@J", "10/01/03"},
        {"showjob job=@j  ", "10/01/03"},
        {"Showjob Job=@J; touch " + marker.toLatin1(), "10/01/04"},
        {"$(touch " + marker.toLatin1() + ")", "10/01/04"},
        {"`touch " + marker.toLatin1() + "`", "10/01/04"},
        {"LISTF | touch " + marker.toLatin1(), "10/01/04"},
        {"prjob 1000", "10/01/03"},
        {"prjob 1000 && touch " + marker.toLatin1(), "10/01/04"},
    };
    for (const Case& k : cases) {
        c.Send(Fields("10", "01", "01"), k.text);
        const auto rs = c.Until({"10/01/03", "10/01/04"});
        ASSERT_FALSE(rs.empty());
        EXPECT_EQ(rs.back().Code(), k.end) << k.text.constData();
        if (k.end == "10/01/03") {
            EXPECT_GE(Records(rs).size(), 1);
        }
    }
    // Checked after all the cases, so it covers all of them at once.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(HostdTest, FormatFilesAndPdfs) {
    const hostd::DataFolder d = Data();
    Client c;
    Open(c);
    c.Send(Fields("14", "01", "00"), Get(d.formats[1], hostd::format::Name));
    auto rs = c.Until({"14/01/03", "14/01/04"});
    ASSERT_EQ(rs.back().Code(), "14/01/03");
    for (const QByteArray& l : Records(rs))
        EXPECT_EQ(l.size(), 70);
    c.Send(Fields("14", "01", "00"), QByteArray("NOSUCH").leftJustified(30, ' '));
    EXPECT_EQ(c.Next()->Code(), "14/01/04");

    QByteArray pdfNum;
    QByteArray pdfBytes;
    // Takes the largest PDF. With more than 16000 bytes and at most 8000 in a block, it needs at
    // least three blocks, which tests the numbering as well as the joining.
    for (const QByteArray& r : d.reports) {
        bool ok = false;
        const QByteArray bytes = hostd::DataFolder::ReadFile(d.PdfPath(r), &ok);
        if (ok && bytes.size() > pdfBytes.size()) {
            pdfNum = Get(r, hostd::report::FileNum);
            pdfBytes = bytes;
        }
    }
    ASSERT_GT(pdfBytes.size(), 16000);
    c.Send(Fields("15", "00", "00"), pdfNum);
    rs = c.Until({"15/00/03", "15/00/04"});
    ASSERT_EQ(rs.back().Code(), "15/00/03");
    QByteArray got;
    int blocks = 0;
    for (const Reply& r : rs) {
        // The total size is in ParamH of all the replies, the start and end included.
        EXPECT_EQ(r["ParamH"], QByteArray::number(pdfBytes.size()));
        if (r["status"] == "02") {
            ++blocks;
            EXPECT_LE(r.info.size(), 8000);
            // A block counts as one record, so its width is its length in bytes, also for a
            // shorter last block.
            EXPECT_EQ(r["RecordWidth"].toInt(), r.info.size());
            EXPECT_EQ(r["ParamF"], QByteArray::number(blocks));
            got += r.info;
        }
    }
    EXPECT_EQ(got, pdfBytes);
    c.Send(Fields("15", "00", "00"), "999999");
    EXPECT_EQ(c.Next()->Code(), "15/00/04");
}

TEST_F(HostdTest, ShutdownClosesTheConnectionNotTheDaemon) {
    Client c;
    Open(c);
    QMap<QByteArray, QByteArray> f = Fields("98", "01", "00");
    f["Task_App"] = "TVN";
    f["Task_Module"] = "TVN";
    c.Send(f, "Shut down server");
    EXPECT_TRUE(c.ClosedByPeer());
    // A new connection that completes the handshake and gets a list shows that the daemon is still
    // running.
    Client again;
    Open(again);
    again.Send(Fields("12", "00", "00"), " ");
    EXPECT_EQ(again.Until({"12/00/03"}).back().Code(), "12/00/03");
}

TEST_F(HostdTest, DiagnosticRequestsAreLoggedNotServed) {
    Client c;
    Open(c);
    QMap<QByteArray, QByteArray> f = Fields("01", "01", "01");
    f["Task_App"] = "DRAV";
    f["Task_Module"] = "LOADTEST";
    f["Task_Task"] = "TEST";
    c.Send(f, "PING");
    // The ping should get no answer. This second request makes that visible without waiting: the
    // next reply to arrive must be the one to 07.
    c.Send(Fields("07", "01", "01"), "X");
    EXPECT_EQ(c.Next()->Code(), "07/01/03");
    bool found = false;
    for (const QJsonObject& o : hostd_.Log())
        if (o["type"] == "request" && o["fields"].toObject()["Task_App"] == "DRAV")
            found = !o["served"].toBool();
    EXPECT_TRUE(found);
}

TEST_F(HostdTest, FramesSplitAcrossReadsOrPackedTogether) {
    Client c;
    Open(c);
    // One byte at a time.
    c.Send(Fields("07", "01", "01"), "SPLIT", 1);
    EXPECT_EQ(c.Next()->Code(), "07/01/03");
    // Three requests in one write.
    QByteArray bytes;
    for (const QByteArray& cmd : {QByteArray("07"), QByteArray("12"), QByteArray("07")}) {
        hostwire::Request req;
        // The values are set by position here: 5, 6 and 7 are cmd, OptionIn and status, the same
        // order in which the log writes the fields.
        req.values[5] = cmd;
        req.values[6] = "01";
        req.values[7] = "01";
        hostwire::Encode(hostwire::ToFrame(req), bytes);
    }
    c.SendRaw(bytes);
    // Replies come in the order of the requests although all three arrived at once. A size of 1
    // shows that nothing was sent ahead of the first answer.
    const auto rs = c.Until({"07/01/03"});
    EXPECT_EQ(rs.size(), 1u);
    const auto rs2 = c.Until({"12/00/03"});
    EXPECT_EQ(rs2.back().Code(), "12/00/03");
    EXPECT_EQ(c.Next()->Code(), "07/01/03");
}

TEST_F(HostdTest, LogLinesAreExact) {
    Client c;
    Open(c);
    QMap<QByteArray, QByteArray> f = Fields("07", "01", "01");
    f["Encrypt"] = "N";
    // The length is given because the text contains a NUL, at which a plain C string would end.
    // The six bytes cover a control character, one above 127, a quote and a backslash.
    c.Send(f, QByteArray("A\0\x0c\xe9\"\\", 6));
    ASSERT_EQ(c.Next()->Code(), "07/01/03");
    const QList<QByteArray> lines = hostd_.LogLines();
    QByteArray request, reply;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains("\"type\":\"request\"") && lines[i].contains("\"cmd\":\"07\"")) {
            request = lines[i];
            // The reply is expected on the line directly after its request, and it carries the
            // same seq.
            reply = lines.value(i + 1);
        }
    const QByteArray expectedRequest =
        "{\"seq\":3,\"conn\":1,\"type\":\"request\",\"served\":true,\"fields\":{\"Task_App\":\"VOSK\","
        "\"Task_Area\":\"\",\"Task_Module\":\"TOLQA\",\"Task_Sub\":\"\",\"Task_Task\":\"GENERAL\",\"cmd\":\"07\","
        "\"OptionIn\":\"01\",\"status\":\"01\",\"Encrypt\":\"N\",\"Flags\":\"\",\"ParamA\":\"\",\"ParamB\":\"\","
        "\"ParamC\":\"\",\"ParamX\":\"\",\"ParamD\":\"\",\"ParamY\":\"\",\"ParamE\":\"\",\"ParamF\":\"\","
        "\"ParamZ\":\"\",\"RecordWidth\":\"\",\"RecordCount\":\"\",\"ParamG\":\"\",\"ParamH\":\"\","
        "\"Message\":\"A\\u0000\\u000c\\u00e9\\\"\\\\\",\"Param6_1\":\"\",\"Param6_2\":\"\"},"
        "\"set\":[\"Encrypt\",\"OptionIn\",\"Task_App\",\"Task_Module\",\"Task_Task\",\"cmd\",\"status\",\"Message\"]}";
    EXPECT_EQ(request, expectedRequest);
    EXPECT_TRUE(reply.startsWith("{\"seq\":3,\"conn\":1,\"type\":\"reply\",\"header\":{\"Task_App\":\"VOSK\","));
    // The reply to 07 is the mark: 16 bytes of date and time and 6 of file number make 22.
    EXPECT_TRUE(reply.endsWith(",\"length\":" + QByteArray::number(22) + "}")) << reply.constData();
    for (const QByteArray& l : lines)
        for (char ch : l)
            ASSERT_LT(uchar(ch), 0x80u);  // plain ASCII, no UTF-8
    // The log holds the requests' contents, so neither the group nor others may read it.
    EXPECT_EQ(QFile(hostd_.LogPath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(HostdOnce, ExitsWhenTheLastConnectionCloses) {
    QTemporaryDir dir;
    ASSERT_TRUE(MakeSmallDemo(dir.filePath("d"), hostd::HostKind::Mpe, 5));
    Hostd h;
    ASSERT_TRUE(h.Start(dir.filePath("d"), {"--once"}));
    {
        Client a, b;
        // Both clients connect before either one closes. Otherwise the first to close would be the
        // last connection and would end the daemon too early.
        ASSERT_TRUE(a.Connect(h.Port()));
        ASSERT_TRUE(b.Connect(h.Port()));
        ASSERT_TRUE(a.Handshake(false));
        ASSERT_TRUE(b.Handshake(false));
        a.Socket().disconnectFromHost();
        b.Send(Fields("01", "01", "00"), "S");
        EXPECT_EQ(b.Next()->Code(), "01/1/1");  // still serving b
    }
    // Leaving the block destroyed both clients, so the daemon should now end by itself, with exit
    // code 0.
    EXPECT_TRUE(h.Process().waitForFinished(5000));
    EXPECT_EQ(h.Process().exitCode(), 0);
}

}  // namespace

namespace {

TEST_F(HostdTest, ChangesThatCannotBeWrittenAreReportedAsFailures) {
    // Loaded while the folder still exists, since it supplies the requests and the record to
    // compare with at the end.
    const hostd::DataFolder d = Data();
    const QByteArray num = Get(d.reports[0], hostd::report::FileNum);
    Client c;
    Open(c);
    ASSERT_TRUE(QDir(data_).removeRecursively());  // nowhere to write any more
    struct Step {
        QByteArray cmd, option, status, message, reply;
    };
    // Each kind of change has its own failure status, so the reply has to be that one and not the
    // success code. The route record is the 205 blank bytes and a user name.
    const Step steps[] = {
        {"05", "06", "01", num + QByteArray("T").leftJustified(30, ' '), "05/06/04"},
        {"05", "04", "01", "P0" + num, "05/04/04"},
        {"05", "05", "01", "P0" + num, "05/05/04"},
        {"05", "07", "01", QByteArray("X").leftJustified(32, ' ') + num, "05/07/04"},
        {"05", "03", "01", "P0" + num, "05/03/07"},
        {"08", "01", "01", QByteArray(205, ' ') + "u", "08/01/04"},
    };
    for (const Step& s : steps) {
        c.Send(Fields(s.cmd, s.option, s.status), s.message);
        const auto r = c.Next();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Code(), s.reply) << s.cmd.constData() << "/" << s.option.constData();
    }
    // Nothing changed in memory either: the file is still listed as it was.
    c.Send(Fields("04", "00", "00"), Get(d.reports[0], hostd::report::User));
    const auto recs = Records(c.Until({"04/00/03"}));
    ASSERT_FALSE(recs.isEmpty());
    // Compares the whole record, so a new title, state or owner that stayed in memory after the
    // failed write would show.
    EXPECT_EQ(recs[0], d.reports[0]);
}

TEST_F(HostdTest, ProfileNamesKeepTheirCaseAndOwnersDoNot) {
    Client c;
    Open(c);
    // A profile key is the owner and the profile name, each padded to 30 bytes.
    auto key = [](const QByteArray& owner, const QByteArray& name) {
        return owner.leftJustified(30, ' ') + name.leftJustified(30, ' ');
    };
    // Sends a whole profile with a single setting. The begin and the setting get no reply, so the
    // one reply read here belongs to the end. Without a reply the result is empty and the caller's
    // comparison fails.
    auto save = [&](const QByteArray& owner, const QByteArray& name, const QByteArray& value) {
        c.Send(Fields("13", "03", "01"), "P");
        c.Send(Fields("13", "03", "02"), key(owner, name) + QByteArray("Copies").leftJustified(30, ' ') + value);
        c.Send(Fields("13", "03", "03"), "Init");
        const auto r = c.Next();
        return r ? r->Code() : QByteArray();
    };
    // Collects only the values, which start at byte 90 of a record. A profile that does not exist
    // gives an empty list.
    auto values = [&](const QByteArray& k) {
        c.Send(Fields("13", "02", "00"), k);
        QList<QByteArray> out;
        for (const QByteArray& r : Records(c.Until({"13/02/03"})))
            out.append(r.mid(90).trimmed());
        return out;
    };
    EXPECT_EQ(save("pat", "Laser", "1"), "13/03/03");
    EXPECT_EQ(save("pat", "LASER", "2"), "13/03/03");
    // The owner is a user name: another case is the same owner, so this replaces "Laser".
    EXPECT_EQ(save("PAT", "Laser", "3"), "13/03/03");
    // A single value of 3 shows that saving replaces the whole profile: the earlier value 1 was
    // not kept beside it.
    EXPECT_EQ(values(key("pat", "Laser")), QList<QByteArray>{"3"});
    EXPECT_EQ(values(key("pat", "LASER")), QList<QByteArray>{"2"});
    EXPECT_TRUE(values(key("pat", "laser")).isEmpty());
    // An unpadded key is the padded one.
    EXPECT_EQ(values("pat" + QByteArray(27, ' ') + "LASER"), QList<QByteArray>{"2"});

    // The profiles were saved under "pat" as well as "PAT", and this one request must list them
    // together, each name once.
    c.Send(Fields("13", "01", "00"), QByteArray("PAT").leftJustified(30, ' '));
    const QList<QByteArray> names = Records(c.Until({"13/01/03"}));
    EXPECT_EQ(names.count(QByteArray("P:Laser").leftJustified(32, ' ')), 1);
    EXPECT_EQ(names.count(QByteArray("P:LASER").leftJustified(32, ' ')), 1);
    EXPECT_EQ(names.count(QByteArray("G:DISTRICT DEFAULT").leftJustified(32, ' ')), 1);
    for (const QByteArray& n : names)
        EXPECT_TRUE(n.startsWith("P:") || n.startsWith("G:")) << n.constData();

    struct Step {
        QByteArray cmd, option, status, message, reply;
    };
    // The steps depend on each other: the third deletes the profile, so the same request in the
    // fourth finds nothing, although the owner is written in another case.
    const Step steps[] = {
        {"13", "03", "03", "Init", "13/03/04"},       // an end without a begin
        {"13", "04", "01", key("pat", "laser"), "13/04/04"},  // no profile of that exact name
        {"13", "04", "01", key("Pat", "LASER"), "13/04/03"},
        {"13", "04", "01", key("pat", "LASER"), "13/04/04"},  // gone already
    };
    for (const Step& s : steps) {
        c.Send(Fields(s.cmd, s.option, s.status), s.message);
        const auto r = c.Next();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Code(), s.reply) << s.message.trimmed().constData();
    }
    // Deleting "LASER" must leave "Laser" alone, since the two names differ only in case.
    EXPECT_EQ(values(key("pat", "Laser")), QList<QByteArray>{"3"});
}

TEST_F(HostdTest, DemoProfilesHoldTheDialogsTexts) {
    const hostd::DataFolder d = Data();
    ASSERT_FALSE(d.profiles.isEmpty());
    QList<QByteArray> formats = {"** No format file selected **",
                                 "** No format file and bypass Windows printing (RAW) **",
                                 "** Special form handling **"};
    // A format is shown by its description, or by its name when the description is blank, so
    // either may be the stored text.
    for (const QByteArray& f : d.formats) {
        const QByteArray desc = Get(f, hostd::format::Description).trimmed();
        formats.append(desc.isEmpty() ? Get(f, hostd::format::Name).trimmed() : desc);
    }
    QStringList sizes;
    // Gives 43 sizes in steps of one half, from 3 to 3 + 42 * 0.5 = 24. Whole sizes have no
    // decimals: "3", "3.5", "4".
    for (int i = 0; i < 43; ++i)
        sizes.append(QString::number(3 + i * 0.5));
    const QList<QByteArray> margins = {".0", ".12", ".125", ".25", ".375", ".5", ".625", ".75", ".875",
                                       "1.0", "1.125", "1.25", "1.375", "1.5", "1.625", "1.75", "1.875", "2.0"};
    QList<QByteArray> vlm;
    // Values below one have no leading zero: 1 gives ".1", 9 gives ".9", 10 gives "1.0" and 30
    // gives "3.0".
    for (int i = 1; i <= 30; ++i)
        vlm.append(i < 10 ? "." + QByteArray::number(i) : QByteArray::number(i / 10) + "." + QByteArray::number(i % 10));
    // Values are compared as text, so "0.5" would fail where ".5" is the dialog's form. A setting
    // not named in the chain ends in the last branch and fails unless it is Copies.
    for (const QByteArray& r : d.profiles) {
        const QByteArray name = Get(r, hostd::profile::Setting).trimmed();
        const QByteArray value = Get(r, hostd::profile::Value).trimmed();
        if (name == "FormatFile")
            EXPECT_TRUE(formats.contains(value)) << value.constData();
        else if (name == "Printer")
            EXPECT_EQ(value, "demo");
        else if (name == "FontName")
            EXPECT_EQ(value, "Courier New");
        else if (name == "FontSize")
            EXPECT_TRUE(sizes.contains(QString::fromLatin1(value))) << value.constData();
        else if (name == "Orientation")
            EXPECT_TRUE(value == "Landscape" || value == "Portrait") << value.constData();
        else if (name == "MarginTop" || name == "MarginLeft")
            EXPECT_TRUE(margins.contains(value)) << value.constData();
        else if (name == "VLM")
            EXPECT_TRUE(vlm.contains(value)) << value.constData();
        else
            EXPECT_EQ(name, "Copies");
    }
}

}  // namespace

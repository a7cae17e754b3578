// Transfers against the host daemon stand-in, for both host kinds: a report retrieved in
// several windows to its local copy, cancelled, refused, fetched for output, and every act of
// the daemon's faults file ending cleanly.

#include "ChainFixture.h"

#include "hostd/Content.h"
#include "hostd/DataFolder.h"
#include "hostd/Records.h"
#include "hostlink/CSocketPVRT.h"
#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/PrintLineConverter.h"
#include "platform/runtime/Clock.h"
#include "platform/shell/MsgBox.h"
#include "util/Cipher.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace linktest {
namespace {

using hostlink::HostLink;
using hostlink::HostRequest;
using hostlink::TransferContext;
using sockets::Field;

// One viewer per slot, with what the branch did to it.
class Viewers : public hostlink::ViewerPort {
public:
    struct Slot {
        bool exists = true, visible = true, cancel = true;
        QByteArray shown;
        bool shownCalled = false;
        QString failure;
    };
    std::map<int, Slot> slots_;
    std::function<void(int slot)> onBlock;  // runs after each meter update (a content block)
    bool Exists(int slot) override { return slots_.count(slot) && slots_[slot].exists; }
    bool Visible(int slot) override { return Exists(slot) && slots_[slot].visible; }
    bool CancelLoadVisible(int slot) override { return Exists(slot) && slots_[slot].cancel; }
    bool ViewButtonVisible(int slot) override { return Exists(slot); }
    int MeterMax(int) override { return 1 << 30; }
    void SetMeterValue(int slot, int) override
    {
        if (onBlock)
            onBlock(slot);
    }
    void ShowText(int slot, QByteArray text) override
    {
        slots_[slot].shown = text;
        slots_[slot].shownCalled = true;
    }
    void ShowFailure(int slot, const QString& text) override { slots_[slot].failure = text; }
};

struct Runs : hostlink::OutputPort {
    std::vector<int32_t> continued;
    QStringList failures;
    void ContinueRun(int32_t mode, uint64_t) override { continued.push_back(mode); }
    void FailRun(const QString& message, uint64_t) override { failures.append(message); }
};

class TransferChainTest : public ChainTest {
protected:
    void Open(testsupport::HostdProcess::Options options = {})
    {
        Start(options);
        ASSERT_TRUE(folder_.isValid());
        HostLink().gPrintFileFolder = folder_.path() + "/";
        auto viewers = std::make_unique<Viewers>();
        viewers_ = viewers.get();
        hostlink::InstallViewer(std::move(viewers));
        auto runs = std::make_unique<Runs>();
        runs_ = runs.get();
        hostlink::InstallOutput(std::move(runs));
        hostlink::gSocketPVRT->MakeConnection();
        ASSERT_TRUE(sockettest::PumpUntil([] { return HostLink().gbooMainShown || hostlink::MainWindow().Visible(); }, 60000))
            << Dump();
        data_.emplace(host_->DataFolder());
        QString error;
        ASSERT_TRUE(data_->Load(&error)) << error.toStdString();
    }
    // The index record of a report of at least `lines` content lines.
    QByteArray ReportOf(qint64 lines)
    {
        for (const QByteArray& r : data_->reports) {
            const auto content = data_->ReportContent(r);
            if (content && content->Count() >= lines && hostd::Get(r, hostd::report::PFileMissing) != "Y")
                return r;
        }
        return {};
    }
    // The index record of the last report, other than `other`, of at least 50 content lines.
    QByteArray AnotherReport(const QByteArray& other)
    {
        QByteArray found;
        for (const QByteArray& r : data_->reports)
            if (const auto content = data_->ReportContent(r);
                content && content->Count() >= 50 && r != other && hostd::Get(r, hostd::report::PFileMissing) != "Y")
                found = r;
        return found;
    }
    QByteArray Designator(const QByteArray& record)
    {
        return "&P0" + hostd::Get(record, hostd::report::FileNum) + "." +
               hostd::Get(record, hostd::report::Group).trimmed() + "&";
    }
    void Retrieve(int slot, const QByteArray& record)
    {
        viewers_->slots_[slot];
        TransferContext t;
        t.slot = slot;
        t.key = "P0" + hostd::Get(record, hostd::report::FileNum);
        t.localName = QString::fromLatin1(t.key);
        t.tab = 0;
        hostlink::gSocketPVRT->StartTransfer(t,
                                             HostRequest::Standard("05", "01", "01")
                                                 .Message(Designator(record))
                                                 .Set(Field::ParamD, "0134")
                                                 .Set(Field::ParamC, QByteArray::number(slot).rightJustified(2, '0')),
                                             [this, slot] { return viewers_->Exists(slot); });
    }
    // The file fetched for an output run's download.
    void Fetch(const QByteArray& record)
    {
        TransferContext t;
        t.kind = TransferContext::Kind::Output;
        t.key = "P0" + hostd::Get(record, hostd::report::FileNum);
        t.localName = QString::fromLatin1(t.key);
        t.outputMode = 2;
        t.tab = 0;
        hostlink::gSocketPVRT->StartTransfer(t, HostRequest::Standard("09", "01", "01")
                                                    .Message(Designator(record))
                                                    .Set(Field::ParamD, "0134")
                                                    .Set(Field::ParamC, " "));
    }
    // What the copy must hold: the host's two header lines and the content at width 134,
    // converted as the link converts them.
    QByteArray Expected(const QByteArray& record, qint64 lines = -1)
    {
        const auto content = data_->ReportContent(record);
        util::StringBuilder received, converted;
        received.Add(" P0" + hostd::Get(record, hostd::report::FileNum) + "." +
                     hostd::Get(record, hostd::report::Group).trimmed());
        received.Add(" " + hostd::Get(record, hostd::report::Program) + " " +
                     hostd::Get(record, hostd::report::ReportTitle));
        const qint64 n = lines < 0 ? content->Count() : lines;
        for (qint64 i = 0; i < n; ++i)
            received.Add(content->Line(i).leftJustified(134, ' ', true));
        hostlink::ConverterState state;
        hostlink::ConverterContext ctx;
        ctx.nebu = QByteArray(GetParam()) == "NEBU";
        hostlink::RunConversionPass(received, converted, state, ctx, true);
        return converted.ToString();
    }
    QByteArray Plain(const QByteArray& record)
    {
        QFile f(folder_.path() + "/P0" + hostd::Get(record, hostd::report::FileNum) + ".txt");
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        QByteArray bytes = f.readAll();
        util::StringEncryptORDecryptSameVar(bytes, 2);
        return bytes;
    }
    bool Idle() { return !hostlink::gSocketPVRT->Gate().Running(); }

    QTemporaryDir folder_;
    Viewers* viewers_ = nullptr;
    Runs* runs_ = nullptr;
    std::optional<hostd::DataFolder> data_;
};

TEST_P(TransferChainTest, AReportInManyWindowsArrivesWholeAsAScrambledCopy)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const QByteArray record = ReportOf(2500);
    ASSERT_FALSE(record.isEmpty());
    Retrieve(1, record);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return viewers_->slots_[1].shownCalled; }, 60000)) << Dump();
    EXPECT_EQ(viewers_->slots_[1].shown, Expected(record));
    EXPECT_EQ(Plain(record), viewers_->slots_[1].shown);
    EXPECT_TRUE(Idle());
    // The windows: 1000 lines first, then 10,000 at a time.
    QStringList windows;
    for (const QJsonObject& r : Requests())
        if (Code(r).startsWith("05/02"))
            windows << Code(r) + " " + QString::fromLatin1(Field_(r, "Message"));
    EXPECT_EQ(windows.value(0), "05/02/01 001000");
    EXPECT_EQ(windows.value(1), "05/02/05 010000");
}

TEST_P(TransferChainTest, ACancelledRetrievalKeepsWhatArrivedAndARefusedOneIsTold)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const QByteArray record = ReportOf(2500);
    ASSERT_FALSE(record.isEmpty());
    // The user cancels during the first window.
    viewers_->onBlock = [this](int slot) { viewers_->slots_[slot].cancel = false; };
    Retrieve(2, record);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return viewers_->slots_[2].shownCalled; }, 60000)) << Dump();
    EXPECT_EQ(viewers_->slots_[2].shown, Expected(record, 998)) << "the first window: two header lines and 998";
    EXPECT_TRUE(Idle());

    viewers_->onBlock = {};
    TransferContext t;
    t.slot = 3;
    t.key = "P0999999";
    t.localName = QStringLiteral("P0999999");
    viewers_->slots_[3];
    hostlink::gSocketPVRT->StartTransfer(t, HostRequest::Standard("05", "01", "01")
                                                .Message("&P0999999.NOPE&")
                                                .Set(Field::ParamD, "0134")
                                                .Set(Field::ParamC, "03"));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return !viewers_->slots_[3].failure.isEmpty(); }, 20000)) << Dump();
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(QFile::exists(folder_.path() + "/P0999999.txt"));
}

TEST_P(TransferChainTest, AnOutputFetchWritesTheCopyAndContinuesTheRun)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const QByteArray record = ReportOf(100);
    Fetch(record);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return !runs_->continued.empty(); }, 60000)) << Dump();
    EXPECT_EQ(runs_->continued, std::vector<int32_t>{2});
    EXPECT_EQ(Plain(record), Expected(record));
}

TEST_P(TransferChainTest, EveryFaultOfTheHostEndsTheTransferCleanly)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    struct Case {
        const char* act;
        const char* value;
        bool connectionLost;  // the program closes down
        bool userCloses;      // the host stops answering: the user closes the viewer
    };
    for (const Case& c : {Case{"status", "04", false, false}, Case{"delay", "300", false, false},
                          Case{"count_above", "5", false, false}, Case{"odd_width", "150", false, false},
                          Case{"tiny_blocks", "", false, false}, Case{"stop_after", "5", false, true},
                          Case{"no_reply", "", false, true}, Case{"close", "", true, false},
                          Case{"garbage", "", true, false}}) {
        SCOPED_TRACE(c.act);
        testsupport::HostdProcess::Options options;
        options.faults = QByteArray(R"([{"cmd": "05", "act": ")") + c.act + R"(", "value": ")" + c.value + R"("}])";
        // A lost connection, or data replies short of what they announce, are told in a box.
        if (QByteArray(c.act) == "garbage" || QByteArray(c.act) == "close" || QByteArray(c.act) == "count_above")
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        Open(options);
        const QByteArray record = ReportOf(50);
        Retrieve(1, record);
        if (c.connectionLost) {
            ASSERT_TRUE(sockettest::PumpUntil([] { return CloseDowns() > 0; }, 20000));
        } else if (c.userCloses) {
            sockettest::PumpUntil([] { return false; }, 500);
            viewers_->slots_[1].exists = false;
            hostlink::gSocketPVRT->ViewerClosed(1, 0);
            EXPECT_TRUE(Idle());
        } else {
            ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle(); }, 20000)) << Dump();
            EXPECT_TRUE(viewers_->slots_[1].shownCalled || !viewers_->slots_[1].failure.isEmpty());
        }
        TearDown();
        host_.reset();
    }
}

// The host answers the count and the first window, then nothing more while the link stays
// open: after the connection wait time the transfer fails, told once, with no copy, and the
// retrieval waiting behind it is served.
TEST_P(TransferChainTest, AStalledTransferFailsAfterTheWaitTimeAndTheNextIsServed)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    testsupport::HostdProcess::Options options;
    options.faults = R"([{"cmd": "05", "act": "stall_after", "value": "1"}])";
    Open(options);
    testsupport::MsgBoxes().Reset();
    const QByteArray big = ReportOf(2500);
    QByteArray small;
    for (const QByteArray& r : data_->reports)
        if (const auto content = data_->ReportContent(r); content && content->Count() > 10 &&
                                                          content->Count() < 900 &&
                                                          hostd::Get(r, hostd::report::PFileMissing) != "Y")
            small = r;
    ASSERT_FALSE(big.isEmpty());
    ASSERT_FALSE(small.isEmpty());
    rt::ScopedTestClock clock;
    clock->SetAdvanceOnPump(false);
    Retrieve(1, big);
    Retrieve(2, small);
    ASSERT_TRUE(host_->WaitForLog([&](const std::vector<QJsonObject>&) { return Codes().contains("05/02/05"); }, 20000))
        << Dump();
    sockettest::PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(Idle()) << "short of the wait time nothing gives up";
    EXPECT_EQ(hostlink::gSocketPVRT->Gate().Waiting(), 1u);

    testsupport::MsgBoxes().Answer(shell::ResultOK);
    clock->Advance(31 * 1000);  // the session's connection wait time is 30 seconds
    ASSERT_TRUE(sockettest::PumpUntil([&] { return !viewers_->slots_[1].failure.isEmpty(); }, 10000)) << Dump();
    const QString failure = viewers_->slots_[1].failure;
    EXPECT_TRUE(failure.contains("P0" + hostd::Get(big, hostd::report::FileNum))) << failure.toStdString();
    ASSERT_TRUE(sockettest::PumpUntil([&] { return viewers_->slots_[2].shownCalled; }, 20000)) << Dump();
    EXPECT_EQ(viewers_->slots_[2].shown, Expected(small));
    EXPECT_FALSE(viewers_->slots_[1].shownCalled);
    EXPECT_EQ(Plain(big), "<missing>") << "no copy of a transfer that failed";
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, failure);
    EXPECT_EQ(Codes().count("05/01/01"), 2);
}

// The host never answers a transfer's start (or, broken further, nothing of that command
// while the fault lasts): the transfer fails after the wait time, and the next one of the
// same slot, asked once the host answers again, is served whole: no reply of it is taken
// for the failed one's. A stop the host dropped too holds that next one until the host has
// answered a question asked after the stop.
TEST_P(TransferChainTest, AStartTheHostNeverAnsweredLeavesTheSlotsNextTransferWhole)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    for (const bool output : {false, true}) {
        for (const bool everything : {false, true}) {
            SCOPED_TRACE(std::string(output ? "output fetch" : "retrieval") +
                         (everything ? ", every request dropped" : ", the start dropped"));
            const QByteArray cmd = output ? "09" : "05";
            testsupport::HostdProcess::Options options;
            options.faults = R"([{"cmd": ")" + cmd + R"(", )" + (everything ? "" : R"("option": "01", "occurrence": 1, )") +
                             R"("act": "no_reply"}])";
            Open(options);
            testsupport::MsgBoxes().Reset();
            if (!output)
                testsupport::MsgBoxes().Answer(shell::ResultOK);
            const QByteArray first = ReportOf(50);
            const QByteArray second = AnotherReport(first);
            ASSERT_FALSE(second.isEmpty());
            rt::ScopedTestClock clock;
            clock->SetAdvanceOnPump(false);
            output ? Fetch(first) : Retrieve(1, first);
            ASSERT_TRUE(host_->WaitForLog([&](const auto&) { return Codes().contains(cmd + "/01/01"); }, 20000)) << Dump();
            clock->Advance(31 * 1000);
            ASSERT_TRUE(sockettest::PumpUntil(
                [&] { return output ? !runs_->failures.empty() : !viewers_->slots_[1].failure.isEmpty(); }, 10000))
                << Dump();
            if (everything) {
                // The stop reaches the host while it still drops everything.
                ASSERT_TRUE(host_->WaitForLog([&](const auto&) { return Codes().contains(cmd + "/02/06"); }, 20000))
                    << Dump();
                ASSERT_TRUE(host_->SetFaults("[]"));
            }
            viewers_->slots_[1] = {};
            output ? Fetch(second) : Retrieve(1, second);
            ASSERT_TRUE(sockettest::PumpUntil(
                [&] { return output ? !runs_->continued.empty() : viewers_->slots_[1].shownCalled; }, 20000))
                << Dump();
            EXPECT_EQ(output ? Plain(second) : viewers_->slots_[1].shown, Expected(second));
            EXPECT_EQ(Plain(first), "<missing>");
            EXPECT_EQ(output ? runs_->failures.size() : qsizetype(testsupport::MsgBoxes().Shown().size()), 1);
            EXPECT_EQ(Codes().count(cmd + "/02/06"), 1) << "the host is told to stop, once";
            // Asked once the host had answered a question asked after the stop: then nothing
            // more of the failed transfer can come.
            const QStringList codes = Codes();
            const qsizetype stop = codes.indexOf(cmd + "/02/06");
            const qsizetype question = codes.indexOf("07/01/01", stop);
            EXPECT_GT(question, stop) << Dump();
            EXPECT_GT(codes.lastIndexOf(cmd + "/01/01"), question) << Dump();
            ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle(); }, 20000));
            TearDown();
            host_.reset();
        }
    }
}

// A slow host that keeps sending windows is not cut, however long the whole file takes.
TEST_P(TransferChainTest, ASlowHostThatKeepsSendingIsNotCut)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const QByteArray record = ReportOf(2500);
    ASSERT_FALSE(record.isEmpty());
    rt::ScopedTestClock clock;
    clock->SetAdvanceOnPump(false);
    viewers_->onBlock = [&](int) { clock->Advance(20 * 1000); };  // each block 20 seconds after the last
    Retrieve(1, record);
    ASSERT_TRUE(sockettest::PumpUntil([&] { return viewers_->slots_[1].shownCalled; }, 60000)) << Dump();
    EXPECT_EQ(viewers_->slots_[1].shown, Expected(record));
    EXPECT_TRUE(viewers_->slots_[1].failure.isEmpty());
}

// A record cut short in the first data reply fails the transfer, told once, with no copy;
// the host is told to stop, and the next transfer is served whole.
TEST_P(TransferChainTest, ARecordCutShortFailsTheTransfer)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    for (const bool output : {false, true}) {
        SCOPED_TRACE(output ? "output fetch" : "retrieval");
        testsupport::HostdProcess::Options options;
        options.faults =
            QByteArray(R"([{"cmd": ")") + (output ? "09" : "05") + R"(", "option": "01", "occurrence": 1, "act": "cut_first_record"}])";
        Open(options);
        testsupport::MsgBoxes().Reset();
        if (!output)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        const QByteArray first = ReportOf(2500);
        const QByteArray second = AnotherReport(first);
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        if (output) {
            Fetch(first);
            Fetch(second);
            ASSERT_TRUE(sockettest::PumpUntil([&] { return !runs_->continued.empty(); }, 60000)) << Dump();
            ASSERT_EQ(runs_->failures.size(), 1);
            EXPECT_TRUE(runs_->failures[0].contains("P0" + hostd::Get(first, hostd::report::FileNum)));
        } else {
            Retrieve(1, first);
            Retrieve(2, second);
            ASSERT_TRUE(sockettest::PumpUntil([&] { return viewers_->slots_[2].shownCalled; }, 60000)) << Dump();
            EXPECT_FALSE(viewers_->slots_[1].shownCalled);
            EXPECT_FALSE(viewers_->slots_[1].failure.isEmpty());
            EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        }
        EXPECT_EQ(Plain(first), "<missing>");
        EXPECT_EQ(Plain(second), Expected(second));
        EXPECT_TRUE(Codes().contains(output ? "09/02/06" : "05/02/06")) << "the host is told to stop";
        ASSERT_TRUE(sockettest::PumpUntil([&] { return Idle(); }, 20000));
        TearDown();
        host_.reset();
    }
}

// A host that leaves out a block, or says its records are of another width than they are,
// never replaces a whole copy: each fault runs beside an honest transfer of the same report
// into the same folder, and the copy that one left stays byte for byte, the user told once,
// naming the file. Records cut or padded whole to another width still make a copy.
TEST_P(TransferChainTest, OnlyAWholeTransferReplacesTheCopy)
{
    if (!testsupport::HostdProcess::Available())
        GTEST_SKIP() << "no hostd in the program folder";
    Open();
    const QByteArray record = ReportOf(2500);
    ASSERT_FALSE(record.isEmpty());
    const QString file = "P0" + hostd::Get(record, hostd::report::FileNum);
    auto onDisk = [&] {
        QFile f(folder_.path() + "/" + file + ".txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    struct Case {
        const char* act;
        const char* value;
        bool whole;
    };
    for (const bool output : {false, true}) {
        const QByteArray cmd = output ? "09" : "05";
        for (const Case& c : {Case{"drop_block", "2", false}, Case{"announce_width", "0", false},
                              Case{"announce_width", "133", false}, Case{"announce_width", "7", false},
                              Case{"odd_width", "40", true}}) {
            SCOPED_TRACE(cmd.toStdString() + " " + c.act + " " + c.value);
            auto run = [&] {
                viewers_->slots_[1] = {};
                runs_->continued.clear();
                runs_->failures.clear();
                output ? Fetch(record) : Retrieve(1, record);
                return sockettest::PumpUntil(
                    [&] {
                        // A failure at the viewer is told in a box once the reply is handled.
                        const bool told = !viewers_->slots_[1].failure.isEmpty() && !testsupport::MsgBoxes().Shown().empty();
                        const bool ended = output ? !runs_->continued.empty() || !runs_->failures.empty()
                                                  : viewers_->slots_[1].shownCalled || told;
                        return ended && Idle();
                    },
                    60000);
            };
            ASSERT_TRUE(host_->SetFaults("[]"));
            ASSERT_TRUE(run()) << Dump();
            ASSERT_EQ(Plain(record), Expected(record)) << "the honest run's copy";
            const QByteArray before = onDisk();

            testsupport::MsgBoxes().Reset();
            if (!output && !c.whole)
                testsupport::MsgBoxes().Answer(shell::ResultOK);
            ASSERT_TRUE(host_->SetFaults(QByteArray(R"([{"cmd": ")") + cmd + R"(", "act": ")" + c.act +
                                         R"(", "value": ")" + c.value + R"("}])"));
            ASSERT_TRUE(run()) << Dump();
            const QString failure = output ? runs_->failures.value(0) : viewers_->slots_[1].failure;
            if (c.whole) {
                EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
                EXPECT_NE(onDisk(), before) << "the copy at the new width";
                continue;
            }
            EXPECT_EQ(onDisk(), before) << "the old copy stays byte for byte";
            EXPECT_TRUE(failure.contains(file)) << failure.toStdString();
            EXPECT_EQ(output ? runs_->failures.size() : qsizetype(testsupport::MsgBoxes().Shown().size()), 1);
            EXPECT_EQ(output ? runs_->continued.size() : size_t(viewers_->slots_[1].shownCalled), 0u);
            EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{file + ".txt"});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothHostKinds, TransferChainTest, ::testing::Values("MPE", "NEBU"));

}  // namespace
}  // namespace linktest

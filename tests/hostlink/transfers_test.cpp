// Replies 05 and 09: a print file retrieved for a viewer or fetched for output, through the
// transfer gate, converted and written as a scrambled local copy, then shown or handed on;
// and the outcomes of the other file commands.

#include "LinkFixture.h"

#include "hostlink/HostLinkGlobals.h"
#include "hostlink/HostLinkPorts.h"
#include "hostlink/LocalCopy.h"
#include "hostlink/PrintLineConverter.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Paths.h"
#include "util/Cipher.h"
#include "util/UtilState.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace linktest {
namespace {

using hostlink::HostLink;
using hostlink::HostRequest;
using hostlink::TransferContext;
using sockets::Field;

struct SlotState {
    bool exists = true, visible = true, cancelVisible = true, buttonVisible = true;
    uint64_t holder = 0;  // which viewer window the slot holds
    int meterMax = 0, meterValue = 0;
    QStringList statusTexts;
    QByteArray shown;
    bool shownCalled = false, unloaded = false;
    QString failure;
};

class RecordingViewer : public hostlink::ViewerPort {
public:
    std::map<int, SlotState> slots_;
    // Called with each status text, as events that run meanwhile would act.
    std::function<void(int, const QString&)> onStatusText;
    // Called with each meter value (after each content block), likewise.
    std::function<void(int)> onMeterValue;
    bool Exists(int slot) override { return slots_.count(slot) && slots_[slot].exists; }
    uint64_t Holder(int slot) override { return Exists(slot) ? slots_[slot].holder : 0; }
    bool Visible(int slot) override { return Exists(slot) && slots_[slot].visible; }
    bool CancelLoadVisible(int slot) override { return Exists(slot) && slots_[slot].cancelVisible; }
    bool ViewButtonVisible(int slot) override { return Exists(slot) && slots_[slot].buttonVisible; }
    int MeterMax(int slot) override { return slots_[slot].meterMax; }
    void SetMeterMax(int slot, int max) override { slots_[slot].meterMax = max; }
    void SetMeterValue(int slot, int value) override
    {
        slots_[slot].meterValue = value;
        if (onMeterValue)
            onMeterValue(slot);
    }
    void SetStatusText(int slot, const QString& text) override
    {
        slots_[slot].statusTexts.append(text);
        if (onStatusText)
            onStatusText(slot, text);
    }
    void ShowText(int slot, QByteArray text) override
    {
        slots_[slot].shown = text;
        slots_[slot].shownCalled = true;
    }
    void Unload(int slot) override
    {
        slots_[slot].unloaded = true;
        slots_[slot].exists = false;
    }
    void ShowFailure(int slot, const QString& text) override { slots_[slot].failure = text; }
};

class RecordingOutput : public hostlink::OutputPort {
public:
    std::vector<int32_t> continued;
    std::vector<uint64_t> continuedRuns, failedRuns;
    QStringList failures;
    std::vector<std::pair<int, QString>> opened;
    void ContinueRun(int32_t mode, uint64_t run) override
    {
        continued.push_back(mode);
        continuedRuns.push_back(run);
    }
    void FailRun(const QString& message, uint64_t run) override
    {
        failures.append(message);
        failedRuns.push_back(run);
    }
    void ZRVNETUTL_Open_Excel_Word(int kind, const QString&, const QString& file) override { opened.emplace_back(kind, file); }
};

struct RecordingDesigner : hostlink::DesignerPort {
    QStringList shown;
    bool ShowReport(const QString& path) override
    {
        shown.append(path);
        return true;
    }
};

struct RecordingPdf : hostlink::PdfPort {
    std::vector<std::pair<QString, int32_t>> converted;
    void ConvertToPdf(const QString& path, int32_t autoCreate) override { converted.emplace_back(path, autoCreate); }
};

// Print lines as the host sends them: a carriage-control byte, then the text.
QByteArray Lines(const QList<QByteArray>& lines, int width)
{
    QByteArray text;
    for (const QByteArray& l : lines)
        text += l.leftJustified(width, ' ', true);
    return text;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class TransferTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        HostLink().gPrintFileFolder = folder_.path() + "/";
        auto viewer = std::make_unique<RecordingViewer>();
        viewer_ = viewer.get();
        hostlink::InstallViewer(std::move(viewer));
        auto output = std::make_unique<RecordingOutput>();
        output_ = output.get();
        hostlink::InstallOutput(std::move(output));
        auto designer = std::make_unique<RecordingDesigner>();
        designer_ = designer.get();
        hostlink::InstallDesigner(std::move(designer));
        auto pdf = std::make_unique<RecordingPdf>();
        pdf_ = pdf.get();
        hostlink::InstallPdf(std::move(pdf));
    }
    void TearDown() override
    {
        rt::SetAtomicWriteFailureForTesting({});
        LinkTest::TearDown();
    }

    // Starts a retrieval of slot `slot` through the gate, as the retrieve command does.
    void Retrieve(int slot, const QString& localName, int tab = 0, const QString& sendTo = {})
    {
        viewer_->slots_[slot];
        TransferContext t;
        t.slot = slot;
        t.key = "P0" + localName.toLatin1();
        t.localName = localName;
        t.tab = tab;
        t.sendFileTo = sendTo;
        t.viewer = viewer_->slots_[slot].holder;
        link_->StartTransfer(t,
                             HostRequest::Standard("05", "01", "01")
                                 .Message("&P0" + localName.toLatin1() + "&")
                                 .Set(Field::ParamD, "0134")
                                 .Set(Field::ParamC, QByteArray::number(slot).rightJustified(2, '0')),
                             [this, slot] { return viewer_->Exists(slot); });
    }
    // A whole retrieval's replies for slot `slot`: count, one block, end.
    void Deliver(int slot, const QList<QByteArray>& lines, const QByteArray& end = "03")
    {
        sockets::udtMessageHeader MH = Header("05", "01", "01");
        MH.ParamC = QByteArray::number(slot).rightJustified(2, '0');
        Reply(MH, QByteArray::number(lines.size()));
        MH = Header("05", "02", "02", 134, int(lines.size()));
        MH.ParamC = QByteArray::number(slot).rightJustified(2, '0');
        Reply(MH, Lines(lines, 134));
        MH = Header("05", "02", end);
        MH.ParamC = QByteArray::number(slot).rightJustified(2, '0');
        Reply(MH);
    }
    QString CopyPath(const QString& localName) { return folder_.path() + "/" + localName + ".txt"; }
    QByteArray Plain(const QString& path)
    {
        QByteArray bytes = ReadFile(path);
        util::StringEncryptORDecryptSameVar(bytes, 2);
        return bytes;
    }

    QTemporaryDir folder_;
    RecordingViewer* viewer_ = nullptr;
    RecordingOutput* output_ = nullptr;
    RecordingDesigner* designer_ = nullptr;
    RecordingPdf* pdf_ = nullptr;
};

// The two header lines the host sends first, then a page of report lines.
const QList<QByteArray> kReport = {" P0004711.PAYROLL", " PAY100 PAYROLL REGISTER", "1PAYROLL REGISTER    PAGE 1",
                                   " EMPLOYEE   AMOUNT", " 000123     1,234.56", " 000124       987.65"};

TEST_F(TransferTest, ARetrievalBecomesAScrambledCopyWhosePlainBytesAreShown)
{
    Retrieve(3, "P0004711");
    const hostwire::Request r = Request(1);
    EXPECT_EQ(FieldOf(r, "ParamC"), "03");
    Deliver(3, kReport);
    // The count asked for the lines with the echoed slot.
    const hostwire::Request lines = Request(2);
    EXPECT_EQ(FieldOf(lines, "cmd") + FieldOf(lines, "OptionIn") + FieldOf(lines, "status"), "050201");
    EXPECT_EQ(FieldOf(lines, "Message"), "001000");
    EXPECT_EQ(FieldOf(lines, "ParamC"), "03");
    EXPECT_EQ(FieldOf(lines, "ParamD"), "") << "nothing of the retrieve request leaks";
    const SlotState& s = viewer_->slots_[3];
    EXPECT_EQ(s.meterMax, 4) << "the report tab counts without the two header lines";
    ASSERT_TRUE(s.shownCalled);
    const QByteArray onDisk = ReadFile(CopyPath("P0004711"));
    EXPECT_TRUE(onDisk.startsWith(util::kCipherMarker)) << "never plain on disk";
    EXPECT_EQ(Plain(CopyPath("P0004711")), s.shown);
    EXPECT_TRUE(s.shown.startsWith("\r")) << "the first page break became a carriage return";
    EXPECT_TRUE(s.shown.contains("PAYROLL REGISTER    PAGE 1")) << s.shown.toStdString();
    EXPECT_FALSE(s.shown.contains("P0004711.PAYROLL")) << "the header lines are not converted";
    EXPECT_FALSE(link_->Gate().Running());
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"P0004711.txt"});
}

TEST_F(TransferTest, ABlankSlotIsSlotOneAndTheCountSetsTheMeterByTab)
{
    struct Case {
        QByteArray count;
        int tab;
        int max;
    };
    size_t asked = 0;
    for (const Case& c : {Case{"120", 0, 118}, Case{"120", 1, 120}, Case{"2", 0, 2}, Case{"0", 1, 2}, Case{"X", 0, 2}}) {
        // The tab is the request's, whatever the window shows when the count comes.
        Retrieve(1, "P0000100", c.tab);
        hostlink::MainWindow().SetTab(1 - c.tab);
        Request(++asked);
        sockets::udtMessageHeader MH = Header("05", "01", "01");
        MH.ParamC = "  ";
        Reply(MH, c.count);
        EXPECT_EQ(viewer_->slots_[1].meterMax, c.max) << c.count.constData() << " tab " << c.tab;
        const hostwire::Request lines = Request(++asked);
        EXPECT_EQ(FieldOf(lines, "OptionIn") + FieldOf(lines, "status"), "0201");
        EXPECT_EQ(FieldOf(lines, "ParamC"), "01");
        // Stopped, and the stop answered, before the next case asks.
        link_->CancelLoad(1);
        EXPECT_EQ(FieldOf(Request(++asked), "status"), "06");
        MH = Header("05", "02", "06");
        MH.ParamC = "  ";
        Reply(MH);
    }
}

TEST_F(TransferTest, ProgressCountsEveryThousandthRecordOnceAndTheMeterStopsAtItsMaximum)
{
    Retrieve(2, "P0000001");
    Request(1);
    sockets::udtMessageHeader MH = Header("05", "01", "01");
    MH.ParamC = "02";
    Reply(MH, "2002");
    MH = Header("05", "02", "02", 10, 999);
    MH.ParamC = "02";
    Reply(MH, QByteArray(9990, 'x'));
    MH.RecordCount = "2";
    Reply(MH, QByteArray(20, 'y'));
    MH.RecordCount = "1501";
    Reply(MH, QByteArray(15010, 'z'));
    const SlotState& s = viewer_->slots_[2];
    EXPECT_EQ(s.statusTexts, (QStringList{"Receive line:  1000", "Receive line:  2000"}));
    EXPECT_EQ(s.meterMax, 2000);
    EXPECT_EQ(s.meterValue, 2000);
}

TEST_F(TransferTest, WideRecordsAreRightTrimmedAndCancelStopsTheTransfer)
{
    Retrieve(1, "P0000002");
    Request(1);
    sockets::udtMessageHeader MH = Header("05", "02", "02", 135, 1);
    MH.ParamC = "01";
    Reply(MH, QByteArray(" TEXT").leftJustified(135, ' '));
    MH.RecordWidth = "134";
    Reply(MH, QByteArray(" MORE").leftJustified(134, ' '));
    ASSERT_EQ(HostLink().gsbReceivedLines.lCount(), 2);
    EXPECT_EQ(HostLink().gsbReceivedLines.Item(1), " TEXT");
    EXPECT_EQ(HostLink().gsbReceivedLines.Item(2).size(), 134);

    MH = Header("05", "02", "05");
    MH.ParamC = "01";
    Reply(MH);
    EXPECT_EQ(FieldOf(Request(2), "status"), "05");
    EXPECT_EQ(FieldOf(Request(2), "Message"), "010000");
    viewer_->slots_[1].cancelVisible = false;
    Reply(MH);
    EXPECT_EQ(FieldOf(Request(3), "status"), "06");
}

// Cancel load while a block is being handled ends the retrieval once the handler is over,
// and the lines that came are shown, converted, without a copy; also when the host's end came
// right behind the block and is handled first.
TEST_F(TransferTest, CancelLoadDuringABlockShowsWhatCameWithoutACopy)
{
    const QByteArray content = Lines(kReport, 134);
    for (bool endBehind : {false, true}) {
        SCOPED_TRACE(endBehind ? "the host's end right behind the block" : "the block alone");
        const int slot = endBehind ? 2 : 1;
        const QString name = QStringLiteral("P000060%1").arg(slot);
        Retrieve(slot, name);
        viewer_->onMeterValue = [this](int s) {
            viewer_->slots_[s].cancelVisible = false;
            EXPECT_TRUE(link_->ProcessingReply());
            EXPECT_TRUE(link_->CancelLoad(s));
        };
        const QByteArray paramC = QByteArray::number(slot).rightJustified(2, '0');
        auto reply = [&](const char* option, const char* status, const QByteArray& info = {}, int count = 0) {
            hostwire::Reply r = sockettest::MakeReply("05", option, status, info);
            r.header[12] = paramC;
            if (count > 0) {
                r.header[19] = "134";
                r.header[20] = QByteArray::number(count);
            }
            return sockettest::ReplyBytes(r);
        };
        // The count announces more than comes: the user stopped it.
        QByteArray burst = reply("01", "01", "5000") + reply("02", "02", content, int(kReport.size()));
        if (endBehind)
            burst += reply("02", "06");
        host_.Send(burst);
        ASSERT_TRUE(sockettest::PumpUntil([&] { return viewer_->slots_[slot].shownCalled && !link_->Gate().Running(); },
                                          10000));
        viewer_->onMeterValue = {};
        const SlotState& s = viewer_->slots_[slot];
        util::StringBuilder received, converted;
        for (const QByteArray& line : kReport)
            received.Add(line.leftJustified(134, ' '));
        hostlink::ConverterState state;
        hostlink::RunConversionPass(received, converted, state, hostlink::ConverterContext(), true);
        EXPECT_EQ(s.shown, converted.ToString());
        EXPECT_TRUE(s.shown.contains("PAYROLL REGISTER    PAGE 1")) << s.shown.toStdString();
        EXPECT_EQ(s.statusTexts.value(s.statusTexts.size() - 1), QStringLiteral("Load cancelled."));
        EXPECT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
        EXPECT_FALSE(QFile::exists(CopyPath(name))) << "no copy of a part";
        EXPECT_EQ(HostLink().gsbReceivedLines.lCount(), 0);
    }
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

TEST_F(TransferTest, AClosedOrHiddenViewerGetsNothingShownAndAClosedOneNothingWritten)
{
    Retrieve(4, "P0000004");
    viewer_->slots_[4].visible = false;
    Deliver(4, kReport);
    EXPECT_FALSE(viewer_->slots_[4].shownCalled) << "hidden: the copy is written, not loaded";
    EXPECT_TRUE(QFile::exists(CopyPath("P0000004")));

    Retrieve(5, "P0000005");
    viewer_->slots_[5].exists = false;  // closed while the host was sending
    Deliver(5, kReport);
    EXPECT_FALSE(QFile::exists(CopyPath("P0000005")));
    EXPECT_EQ(HostLink().gsbReceivedLines.lCount(), 0) << "the lines are let go";
    EXPECT_FALSE(link_->Gate().Running());
}

TEST_F(TransferTest, ASecondRetrievalWaitsAndOneWhoseViewerClosedIsDropped)
{
    Retrieve(1, "P0000011");
    Retrieve(2, "P0000012");
    Retrieve(3, "P0000013");
    EXPECT_EQ(link_->Gate().Waiting(), 2u);
    Request(1);
    sockets::udtMessageHeader MH = Header("05", "01", "01");
    MH.ParamC = "01";
    Reply(MH, "0");
    EXPECT_EQ(FieldOf(Request(2), "OptionIn"), "02") << "only the first transfer's line request";
    viewer_->slots_[2].exists = false;
    MH = Header("05", "02", "03");
    MH.ParamC = "01";
    Reply(MH);
    const hostwire::Request third = Request(3);
    EXPECT_EQ(FieldOf(third, "cmd") + FieldOf(third, "OptionIn"), "0501");
    EXPECT_EQ(FieldOf(third, "ParamC"), "03") << "slot 2's request was dropped";
}

// A retrieval of a row's job listing let go unasked (Cancel load, its viewer closed, or its
// viewer gone when its turn comes) takes the job-listing flag back: a route of that row that
// follows routes the report, not its job's listing.
TEST_F(TransferTest, AJobListingRetrievalLetGoUnaskedTakesItsFlagBack)
{
    enum class Road { CancelLoad, ViewerClosed, GoneAtItsTurn };
    for (const Road road : {Road::CancelLoad, Road::ViewerClosed, Road::GoneAtItsTurn}) {
        SCOPED_TRACE(int(road));
        viewer_->slots_.clear();
        const size_t asked = Requests().size();
        Retrieve(1, "P0000301");
        // The listing of the row's job, asked while the first file comes in.
        HostLink().gbooJobListingOfRow = true;
        viewer_->slots_[2];
        TransferContext t;
        t.slot = 2;
        t.key = "#O301";
        t.localName = QStringLiteral("OUT301");
        t.jobListingOfRow = true;
        link_->StartTransfer(t, HostRequest::Standard("05", "01", "01").Message("&O301.OUT.HPSPOOL&").Set(Field::ParamC, "02"),
                             [this] { return viewer_->Exists(2); });
        EXPECT_EQ(link_->Gate().Waiting(), 1u);
        switch (road) {
        case Road::CancelLoad: EXPECT_TRUE(link_->CancelLoad(2)); break;
        case Road::ViewerClosed: link_->ViewerClosed(2, 0); break;
        case Road::GoneAtItsTurn: viewer_->slots_[2].exists = false; break;
        }
        // The first file ends; the listing is asked of nobody.
        sockets::udtMessageHeader MH = Header("05", "01", "04");
        MH.ParamC = "01";
        Reply(MH, "File not found.");
        EXPECT_FALSE(HostLink().gbooJobListingOfRow);
        EXPECT_EQ(link_->Gate().Waiting(), 0u);
        EXPECT_FALSE(link_->Gate().Running());
        sockettest::PumpUntil([] { return false; }, 50);
        for (size_t i = asked; i < Requests().size(); ++i)
            EXPECT_NE(FieldOf(Requests()[i], "ParamC"), "02") << "the listing was asked";
    }
}

// A viewer closed while a reply of its retrieval is being handled, and a new viewer opened in
// its slot meanwhile: nothing of the first retrieval reaches the new viewer, and the first
// one's close does not end the new one's retrieval, which gets its file whole.
TEST_F(TransferTest, AViewerClosedDuringAReplyLeavesTheNextViewerOfItsSlotAlone)
{
    viewer_->slots_[1].holder = 1;
    Retrieve(1, "P0000401");
    Request(1);
    bool replaced = false;
    viewer_->onMeterValue = [&](int slot) {
        if (replaced || slot != 1)
            return;
        replaced = true;
        EXPECT_TRUE(link_->ProcessingReply());
        // The person closes the viewer and opens the next file, in the same slot.
        link_->ViewerClosed(1, 1);
        viewer_->slots_[1] = SlotState();
        viewer_->slots_[1].holder = 2;
        Retrieve(1, "P0000402");
    };
    auto reply = [](const char* option, const char* status, const QByteArray& info = {}, int count = 0) {
        hostwire::Reply r = sockettest::MakeReply("05", option, status, info);
        r.header[12] = "01";
        if (count > 0) {
            r.header[19] = "134";
            r.header[20] = QByteArray::number(count);
        }
        return sockettest::ReplyBytes(r);
    };
    const QList<QByteArray> first = {" P0000401.X", " FIRST", "1FIRST REPORT", " FIRST LINE"};
    host_.Send(reply("01", "01", QByteArray::number(first.size())) + reply("02", "02", Lines(first, 134), int(first.size())) +
               reply("02", "03"));
    // The second retrieval is asked once the first has ended.
    ASSERT_TRUE(sockettest::PumpUntil([&] {
        const auto all = Requests();
        return std::count_if(all.begin(), all.end(), [](const hostwire::Request& r) {
                   return FieldOf(r, "OptionIn") == "01" && FieldOf(r, "Message") == "&P0P0000402&";
               }) == 1;
    }));
    viewer_->onMeterValue = {};
    EXPECT_FALSE(viewer_->slots_[1].shownCalled) << "the first file is not shown in the new viewer";
    EXPECT_EQ(ReadFile(CopyPath("P0000401")), "<missing>") << "nor kept for the closed one";
    const QList<QByteArray> second = {" P0000402.X", " SECOND", "1SECOND REPORT", " SECOND LINE"};
    host_.Send(reply("01", "01", QByteArray::number(second.size())) + reply("02", "02", Lines(second, 134), int(second.size())) +
               reply("02", "03"));
    ASSERT_TRUE(sockettest::PumpUntil([&] { return viewer_->slots_[1].shownCalled; }));
    EXPECT_TRUE(viewer_->slots_[1].shown.contains("SECOND REPORT"));
    EXPECT_FALSE(viewer_->slots_[1].shown.contains("FIRST"));
    for (const hostwire::Request& r : Requests())
        EXPECT_NE(FieldOf(r, "status"), "06") << "no retrieval was stopped";
}

TEST_F(TransferTest, TheTabAndHandOffAreThoseOfTheRequestNotOfTheWindowAtTheEnd)
{
    // Asked from the history tab (every line converted), the user then shows the report tab.
    Retrieve(1, "P0000021", 3);
    hostlink::MainWindow().SetTab(0);
    Deliver(1, {" X1", " X2", " X3"});
    EXPECT_TRUE(viewer_->slots_[1].shown.contains("X1")) << "converted from the first line";

    // A hand-off dies with its viewer: the next retrieval shows its file.
    Retrieve(2, "P0000022", 0, QStringLiteral("Word"));
    viewer_->slots_[2].exists = false;
    link_->ViewerClosed(2, 0);
    Retrieve(3, "P0000023");
    Deliver(3, kReport);
    EXPECT_TRUE(viewer_->slots_[3].shownCalled);
    EXPECT_TRUE(output_->opened.empty());
}

TEST_F(TransferTest, EachHandOffGetsWhatItNeedsAndTheLocalCopyStaysScrambled)
{
    struct Case {
        const char* to;
        int kind;  // net-utility kind, -1 none
        const char* prefix;
        const char* extension;
    };
    int slot = 0;
    for (const Case& c : {Case{"Word", 2, "Word", ".txt"}, Case{"Excel", 0, "Excel", ".xls"},
                          Case{"ExcelWizard", 1, "ExcelW", ".xls"}, Case{"Download", -1, "", ""}, Case{"PDF", -1, "", ""}}) {
        SCOPED_TRACE(c.to);
        ++slot;
        const QString name = QStringLiteral("P000010%1").arg(slot);
        output_->opened.clear();
        Retrieve(slot, name, 0, QString::fromLatin1(c.to));
        Deliver(slot, kReport);
        EXPECT_TRUE(viewer_->slots_[slot].unloaded);
        EXPECT_FALSE(viewer_->slots_[slot].shownCalled);
        const QByteArray copy = ReadFile(CopyPath(name));
        EXPECT_TRUE(copy.startsWith(util::kCipherMarker));
        if (c.kind >= 0) {
            ASSERT_EQ(output_->opened.size(), 1u);
            EXPECT_EQ(output_->opened[0].first, c.kind);
            const QString plain = output_->opened[0].second;
            EXPECT_TRUE(QFileInfo(plain).fileName().startsWith(c.prefix));
            EXPECT_TRUE(plain.endsWith(c.extension));
            EXPECT_EQ(ReadFile(plain), Plain(CopyPath(name))) << "a plain copy of its own";
        }
    }
    EXPECT_EQ(designer_->shown, QStringList{CopyPath("P0000104")});
    ASSERT_EQ(pdf_->converted.size(), 1u);
    EXPECT_EQ(pdf_->converted[0].first, CopyPath("P0000105"));
}

// The copy's name finds no free one: the name has told the user why, and the hand-off writes
// nothing, starts nothing and tells nothing more.
TEST_F(TransferTest, AHandOffWithoutAFreeNameIsToldOnlyByTheName)
{
    struct NoFreeName : RecordingOutput {
        QString BuildFileName(const QString&, const QString& name, const QString& extension) override
        {
            shell::MsgBox(QStringLiteral("No free name is left for a new ") + name + extension, shell::Exclamation,
                          QStringLiteral("Output file"));
            return {};
        }
    };
    auto output = std::make_unique<NoFreeName>();
    NoFreeName* port = output.get();
    hostlink::InstallOutput(std::move(output));
    int slot = 0;
    for (const char* to : {"Word", "Excel", "ExcelWizard"}) {
        SCOPED_TRACE(to);
        testsupport::MsgBoxes().Reset();
        testsupport::MsgBoxes().Answer(shell::ResultOK);
        status_.clear();
        ++slot;
        Retrieve(slot, QStringLiteral("P000030%1").arg(slot), 0, QString::fromLatin1(to));
        Deliver(slot, kReport);
        ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
        EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.startsWith(QStringLiteral("No free name")));
        EXPECT_TRUE(port->opened.empty());
        for (const QString& line : status_)
            EXPECT_FALSE(line.contains(QStringLiteral("could not"))) << line.toStdString();
        EXPECT_FALSE(link_->Gate().Running());
    }
    // Only the local copies lie in the folder: no copy was begun under any name.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// The main window asks the user to wait while the server's lines are written; once the
// copy is written (or could not be), it no longer does, whatever comes of the copy.
TEST_F(TransferTest, TheMainWindowStopsAskingToWaitOnceTheCopyIsWritten)
{
    struct StatusLine : hostlink::MainWindowPort {
        QStringList said;
        QString showing;
        void SetStatusMess(const QString& text, int, int) override
        {
            said.append(text);
            showing = text;
        }
    };
    struct Case {
        const char* name;
        QString sendTo;
        bool writeFails;
    };
    int slot = 0;
    for (const Case& c : {Case{"shown", {}, false}, Case{"handed to Word", QStringLiteral("Word"), false},
                          Case{"not written", {}, true}}) {
        SCOPED_TRACE(c.name);
        auto main = std::make_unique<StatusLine>();
        StatusLine* line = main.get();
        hostlink::InstallMainWindow(std::move(main));
        if (c.writeFails) {
            rt::SetAtomicWriteFailureForTesting([](const QString&) { return QStringLiteral("disk full"); });
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        }
        ++slot;
        Retrieve(slot, QStringLiteral("P000020%1").arg(slot), 0, c.sendTo);
        Deliver(slot, kReport);
        rt::SetAtomicWriteFailureForTesting({});
        EXPECT_TRUE(line->said.contains(QStringLiteral("Accessing server... Please wait."))) << line->said.join('|').toStdString();
        if (c.writeFails)
            EXPECT_TRUE(line->showing.contains(QStringLiteral("could not be saved"))) << line->showing.toStdString();
        else
            EXPECT_EQ(line->showing, QString());
        EXPECT_FALSE(link_->Gate().Running());
    }
}

TEST_F(TransferTest, ACopyThatCannotBeWrittenKeepsTheOldOneAndTellsTheUser)
{
    Retrieve(1, "P0000031");
    Deliver(1, kReport);
    const QByteArray before = ReadFile(CopyPath("P0000031"));
    rt::SetAtomicWriteFailureForTesting([](const QString&) { return QStringLiteral("disk full"); });
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    viewer_->slots_[1] = SlotState();
    Retrieve(1, "P0000031");
    Deliver(1, {" A", " B", " NEW TEXT"});
    EXPECT_EQ(ReadFile(CopyPath("P0000031")), before);
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"P0000031.txt"}) << "no temporary left";
    // No viewer stands empty; the user is told once, with the file and the reason.
    EXPECT_TRUE(viewer_->slots_[1].unloaded);
    EXPECT_FALSE(viewer_->slots_[1].shownCalled);
    ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.contains("disk full"));
    EXPECT_TRUE(testsupport::MsgBoxes().Shown()[0].prompt.contains("P0000031"));
    EXPECT_FALSE(link_->Gate().Running());
}

// A copy on disk is replaced only by a whole transfer: the end holds it to the count the
// host announced at its start, and each data reply must hold exactly its count of whole
// records of a width above 0. Anything else fails the transfer, told once and naming the
// file, and the copy on disk stays byte for byte. A host that sent no count (or one that is
// no number) keeps what came. A retrieval the user stopped short of its count shows what came
// and makes no copy of it; the one on disk stays.
class WholeTransferTest : public TransferTest {
protected:
    static constexpr const char* kName = "P0000051";
    const QList<QByteArray> fresh_ = {" P0000051.X", " NEW TITLE", " NEW LINE 1", " NEW LINE 2"};

    // The copy an honest retrieval left on disk.
    QByteArray HonestCopy()
    {
        viewer_->slots_[1] = {};
        Retrieve(1, kName);
        Deliver(1, kReport);
        viewer_->slots_[1] = {};
        return ReadFile(CopyPath(kName));
    }
    // One transfer of `cmd` ("05" a retrieval into slot 1, "09" an output fetch): its count,
    // one data reply and its end; a stop first when the user cancels.
    void Transfer(const QByteArray& cmd, const QByteArray& count, const QByteArray& width, int records,
                  const QByteArray& data, bool userStops = false)
    {
        const bool view = cmd == "05";
        if (view) {
            Retrieve(1, kName);
        } else {
            TransferContext t;
            t.kind = TransferContext::Kind::Output;
            t.key = kName;
            t.localName = QString::fromLatin1(kName);
            t.outputMode = 2;
            link_->StartTransfer(t, HostRequest::Standard("09", "01", "01").Message("&P0000051&"));
        }
        auto reply = [&](const QByteArray& option, const QByteArray& status, const QByteArray& info = {}) {
            sockets::udtMessageHeader MH = Header(cmd, option, status);
            MH.ParamC = view ? "01" : " ";
            if (option == "02" && status == "02") {
                MH.RecordWidth = width;
                MH.RecordCount = QByteArray::number(records);
            }
            Reply(MH, info);
        };
        reply("01", "01", count);
        reply("02", "02", data);
        if (userStops) {
            viewer_->slots_[1].cancelVisible = false;
            reply("02", "05");
        }
        if (link_->Gate().Running())
            reply("02", userStops ? "06" : "03");
    }
    // Whether the transfer became the copy, or failed with the old copy kept.
    void ExpectOutcome(const QByteArray& cmd, bool whole, const QByteArray& before)
    {
        const bool view = cmd == "05";
        EXPECT_FALSE(link_->Gate().Running());
        if (whole) {
            EXPECT_NE(ReadFile(CopyPath(kName)), before) << "the new copy is written";
            EXPECT_TRUE(view ? viewer_->slots_[1].shownCalled : output_->continued.size() == 1);
            EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
            return;
        }
        EXPECT_EQ(ReadFile(CopyPath(kName)), before) << "the old copy stays byte for byte";
        EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{QString(kName) + ".txt"});
        if (view) {
            EXPECT_FALSE(viewer_->slots_[1].shownCalled);
            EXPECT_TRUE(viewer_->slots_[1].failure.contains(kName)) << viewer_->slots_[1].failure.toStdString();
            ASSERT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
            EXPECT_EQ(testsupport::MsgBoxes().Shown()[0].prompt, viewer_->slots_[1].failure);
        } else {
            EXPECT_TRUE(output_->continued.empty());
            ASSERT_EQ(output_->failures.size(), 1);
            EXPECT_TRUE(output_->failures[0].contains(kName)) << output_->failures[0].toStdString();
        }
    }
    void Reset()
    {
        testsupport::MsgBoxes().Reset();
        output_->continued.clear();
        output_->failures.clear();
    }
};

TEST_F(WholeTransferTest, TheEndHoldsATransferToItsAnnouncedCount)
{
    struct Case {
        const char* what;
        QByteArray count;
        bool userStops;
        bool whole;
    };
    for (const QByteArray cmd : {"05", "09"}) {
        for (const Case& c : {Case{"the count", "4", false, true}, Case{"one line more announced", "5", false, false},
                              Case{"one line fewer announced", "3", false, false},
                              Case{"many more announced", "0111667", false, false},
                              Case{"no count", "", false, true}, Case{"a count that is no number", "four", false, true},
                              Case{"stopped by the user", "2000", true, false},
                              Case{"stopped by the user once all had come", "4", true, true}}) {
            if (cmd == "09" && c.userStops)
                continue;  // an output fetch is never stopped
            SCOPED_TRACE(cmd.toStdString() + ": " + c.what);
            const QByteArray before = HonestCopy();
            Reset();
            if (!c.whole && !c.userStops && cmd == "05")
                testsupport::MsgBoxes().Answer(shell::ResultOK);
            const size_t asked = Requests().size();
            Transfer(cmd, c.count, "134", int(fresh_.size()), Lines(fresh_, 134), c.userStops);
            if (c.userStops && !c.whole) {
                const SlotState& s = viewer_->slots_[1];
                EXPECT_FALSE(link_->Gate().Running());
                EXPECT_EQ(ReadFile(CopyPath(kName)), before) << "no copy of a part";
                EXPECT_TRUE(s.shown.contains("NEW LINE 2")) << s.shown.toStdString();
                EXPECT_EQ(s.statusTexts.value(s.statusTexts.size() - 1), QStringLiteral("Load cancelled."));
                EXPECT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
                EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
            } else {
                ExpectOutcome(cmd, c.whole, before);
            }
            // The host ended the transfer itself: no stop follows its end.
            sockettest::PumpUntil([] { return false; }, 50);
            const auto requests = Requests();
            for (size_t i = asked; i < requests.size() && !c.userStops; ++i)
                EXPECT_NE(FieldOf(requests[i], "status"), "06") << "request " << i;
        }
    }
}

TEST_F(WholeTransferTest, ADataReplyMustHoldExactlyItsRecords)
{
    struct Case {
        const char* what;
        QByteArray width;
        int extraBytes;
        int cutTo;  // the width the records are cut to
        bool whole;
    };
    for (const Case& c : {Case{"records of 134", "134", 0, 134, true}, Case{"records cut to 7", "7", 0, 7, true},
                          Case{"a width of 0", "0", 0, 134, false}, Case{"a width one short", "133", 0, 134, false},
                          Case{"a width of 7 for records of 134", "7", 0, 134, false},
                          Case{"a byte past the records", "134", 1, 134, false},
                          Case{"a width that is no number", "1x4", 0, 134, false}}) {
        SCOPED_TRACE(c.what);
        const QByteArray before = HonestCopy();
        Reset();
        if (!c.whole)
            testsupport::MsgBoxes().Answer(shell::ResultOK);
        Transfer("05", "4", c.width, int(fresh_.size()), Lines(fresh_, c.cutTo) + QByteArray(c.extraBytes, ' '));
        ExpectOutcome("05", c.whole, before);
        if (!c.whole) {
            EXPECT_TRUE(sockettest::PumpUntil([&] {
                const auto requests = Requests();
                return !requests.empty() && FieldOf(requests.back(), "status") == "06";
            })) << "the host is told to stop at once";
            sockets::udtMessageHeader stopped = Header("05", "02", "06");
            stopped.ParamC = "01";
            Reply(stopped);
        }
    }
}

// Report lines enough for the conversion to report its progress (and let events run) once.
QList<QByteArray> LongReport()
{
    QList<QByteArray> lines = kReport;
    while (lines.size() < 1200)
        lines.append(" 000125       1.00");
    return lines;
}

// The end of a transfer lets events run before it writes; a shutdown begun then (the close
// removes the local copies) leaves no copy, no text shown, no hand-off and no next transfer.
TEST_F(TransferTest, AShutdownBegunAtTheEndOfATransferLeavesNothingBehind)
{
    int slot = 0;
    for (const QString& sendTo : {QString(), QStringLiteral("Word"), QStringLiteral("Download")}) {
        SCOPED_TRACE(sendTo.toStdString());
        util::Util().gbooClosing = false;
        ++slot;
        const QString name = QStringLiteral("P000050%1").arg(slot);
        Retrieve(slot, name, 0, sendTo);
        Retrieve(9, QStringLiteral("P0000509"));
        QTimer::singleShot(0, [] { util::Util().gbooClosing = true; });
        Deliver(slot, kReport);
        EXPECT_FALSE(QFile::exists(CopyPath(name)));
        EXPECT_FALSE(viewer_->slots_[slot].shownCalled);
        EXPECT_FALSE(link_->Gate().Running()) << "no transfer starts";
    }
    EXPECT_TRUE(output_->opened.empty());
    EXPECT_TRUE(designer_->shown.empty());

    // An output fetch neither writes its copy nor takes its run further.
    util::Util().gbooClosing = false;
    TransferContext t;
    t.kind = TransferContext::Kind::Output;
    t.key = "P0000510";
    t.localName = QStringLiteral("P0000510");
    link_->StartTransfer(t, HostRequest::Standard("09", "01", "01").Message("&P0000510&"));
    Reply(Header("09", "01", "01"), "0003");
    Reply(Header("09", "02", "02", 134, 3), Lines({" L1", " L2", " L3"}, 134));
    QTimer::singleShot(0, [] { util::Util().gbooClosing = true; });
    Reply(Header("09", "02", "03"));
    EXPECT_FALSE(QFile::exists(CopyPath("P0000510")));
    EXPECT_TRUE(output_->continued.empty());
    EXPECT_TRUE(output_->failures.isEmpty());
}

// A hand-off belongs to its viewer: one closed while its text is being converted takes its
// copy and its hand-off with it, as one closed before the end came does.
TEST_F(TransferTest, AViewerClosedWhileItsTextIsConvertedGetsNoCopyAndNoHandOff)
{
    viewer_->onStatusText = [this](int slot, const QString& text) {
        if (text.startsWith(QStringLiteral("Writing line")))
            viewer_->slots_[slot].exists = false;
    };
    int slot = 0;
    for (const QString& sendTo : {QString(), QStringLiteral("Word"), QStringLiteral("Download")}) {
        SCOPED_TRACE(sendTo.toStdString());
        ++slot;
        const QString name = QStringLiteral("P000052%1").arg(slot);
        Retrieve(slot, name, 0, sendTo);
        Deliver(slot, LongReport());
        EXPECT_FALSE(QFile::exists(CopyPath(name)));
        EXPECT_FALSE(viewer_->slots_[slot].shownCalled);
        EXPECT_EQ(HostLink().gsbReceivedLines.lCount(), 0) << "the lines are let go";
        EXPECT_FALSE(link_->Gate().Running());
    }
    EXPECT_TRUE(output_->opened.empty());
    EXPECT_TRUE(designer_->shown.empty());
    EXPECT_TRUE(testsupport::MsgBoxes().Shown().empty());
}

// The received lines let go while they are converted (the lists reloaded meanwhile) would make
// a short copy: the transfer fails instead, told once, and the old copy stays.
TEST_F(TransferTest, LinesLetGoWhileTheyAreConvertedFailTheTransfer)
{
    Retrieve(1, "P0000530");
    Deliver(1, kReport);
    const QByteArray before = ReadFile(CopyPath("P0000530"));
    viewer_->slots_[1] = SlotState();
    viewer_->onStatusText = [](int, const QString& text) {
        if (text.startsWith(QStringLiteral("Writing line")))
            HostLink().gsbReceivedLines.Clear();
    };
    testsupport::MsgBoxes().Answer(shell::ResultOK);
    Retrieve(1, "P0000530");
    Deliver(1, LongReport());
    EXPECT_EQ(ReadFile(CopyPath("P0000530")), before);
    EXPECT_FALSE(viewer_->slots_[1].shownCalled);
    EXPECT_TRUE(viewer_->slots_[1].failure.contains(QStringLiteral("P0000530"))) << viewer_->slots_[1].failure.toStdString();
    EXPECT_EQ(testsupport::MsgBoxes().Shown().size(), 1u);
    EXPECT_FALSE(link_->Gate().Running());
}

TEST_F(TransferTest, ARefusedRetrievalEndsAtTheViewerAndFreesTheGate)
{
    Retrieve(6, "P0000041");
    Retrieve(7, "P0000042");
    Request(1);
    sockets::udtMessageHeader MH = Header("05", "01", "04");
    MH.ParamC = "06";
    Reply(MH, "File not found.");
    EXPECT_FALSE(viewer_->slots_[6].failure.isEmpty());
    ASSERT_FALSE(status_.empty());
    EXPECT_TRUE(status_.back().contains("ERROR: on retrieve of print file list for frmViewHold(6)."));
    EXPECT_EQ(FieldOf(Request(2), "ParamC"), "07") << "the next transfer goes";
}

TEST_F(TransferTest, AnOutputFetchContinuesItsRunByModeOrEndsItWhenRefused)
{
    for (int32_t mode : {0, 1, 2, 7}) {
        TransferContext t;
        t.kind = TransferContext::Kind::Output;
        t.key = "P0004711";
        t.localName = QStringLiteral("P0004711");
        t.outputMode = mode;
        t.tab = 1;
        link_->StartTransfer(t, HostRequest::Standard("09", "01", "01").Message("&P0004711&"));
        Reply(Header("09", "01", "01"), "0003");
        Reply(Header("09", "02", "02", 134, 3), Lines({" L1", " L2", " L3"}, 134));
        Reply(Header("09", "02", "03"));
    }
    EXPECT_EQ(output_->continued, (std::vector<int32_t>{0, 1, 2, 7}));
    // The job tab's transfers carry the host's two header lines as well: they are skipped.
    EXPECT_TRUE(Plain(CopyPath("P0004711")).startsWith("\rL3"));

    TransferContext t;
    t.kind = TransferContext::Kind::Output;
    t.key = "P0009999";
    t.localName = QStringLiteral("P0009999");
    link_->StartTransfer(t, HostRequest::Standard("09", "01", "01").Message("&P0009999&"));
    Reply(Header("09", "01", "04"));
    ASSERT_EQ(output_->failures.size(), 1);
    EXPECT_TRUE(output_->failures[0].contains("P0009999"));
    EXPECT_TRUE(status_.back().contains("ERROR: on retrieve of print file P0009999)."));
    EXPECT_FALSE(link_->Gate().Running());
}

// A transfer stopped here (its host silent for the connection wait time) whose replies come
// late. The stream is ordered: everything of it, up to and including the answer to its one
// stop, comes before anything asked after the stop, so it is recognised as its own however
// late it comes and whatever the clock reads, and touches nothing. The transfer of the same
// kind asked then gets its own file whole, and the user hears once, of the stopped one.
TEST_F(TransferTest, AStoppedTransfersLateRepliesAreItsOwnAndTouchNothing)
{
    using Kind = TransferContext::Kind;
    enum class When { AtOnce, AfterTheWaitTime, ClockSetBack, FiveStopsPending, WhileTheNextRuns, NothingRunning };
    enum class Late { Count, Refusal, StartDropped, Window };
    const std::pair<When, const char*> cases[] = {
        {When::AtOnce, "answered at once"},
        {When::AfterTheWaitTime, "answered after the connection wait time"},
        {When::ClockSetBack, "answered after the clock was set back"},
        {When::FiveStopsPending, "answered with five stops pending"},
        {When::WhileTheNextRuns, "answered while a new transfer of the same kind runs"},
        {When::NothingRunning, "answered with nothing running"},
    };
    const std::pair<Late, const char*> shapes[] = {
        {Late::Count, "its count, then the stop's end"},
        {Late::Refusal, "a refusal of its start, then the stop's"},
        {Late::StartDropped, "the stop's refusal alone (the start dropped)"},
        {Late::Window, "the rest of a window, its wait, then the stop's end"},
    };
    const QList<QByteArray> stoppedLines = {" P0000001.X", " STOPPED", "1STOPPED REPORT PAGE 1", " STOPPED LINE"};
    const QList<QByteArray> ownLines = {" P0000002.X", " OWN", "1OWN REPORT PAGE 1", " OWN LINE 1", " OWN LINE 2"};
    util::StringBuilder received, converted;
    for (const QByteArray& l : ownLines)
        received.Add(l.leftJustified(134, ' '));
    hostlink::ConverterState state;
    hostlink::RunConversionPass(received, converted, state, hostlink::ConverterContext(), true);
    const QByteArray ownText = converted.ToString();
    int round = 0;
    for (const Kind kind : {Kind::View, Kind::Output}) {
        const bool view = kind == Kind::View;
        for (const auto& [when, whenName] : cases) {
            for (const auto& [late, lateName] : shapes) {
                SCOPED_TRACE(std::string(view ? "a viewer slot, " : "the output, ") + whenName + ", " + lateName);
                ++round;
                testsupport::MsgBoxes().Reset();
                for (int i = 0; i < 5; ++i)
                    testsupport::MsgBoxes().Answer(shell::ResultOK);
                *output_ = RecordingOutput();
                viewer_->slots_.clear();
                status_.clear();
                const size_t before = Requests().size();
                // The requests of this round, as "cmd/option/status/ParamC".
                auto asked = [&](const QString& code) {
                    int n = 0;
                    const auto all = Requests();
                    for (size_t i = before; i < all.size(); ++i)
                        n += QString::fromLatin1(FieldOf(all[i], "cmd") + "/" + FieldOf(all[i], "OptionIn") + "/" +
                                                 FieldOf(all[i], "status") + "/" + FieldOf(all[i], "ParamC")) == code;
                    return n;
                };
                auto paramC = [](Kind k, int slot) { return k == Kind::View ? QByteArray::number(slot).rightJustified(2, '0') : QByteArray(" "); };
                auto code = [&](Kind k, int slot, const char* request) {
                    return QString::fromLatin1((k == Kind::View ? "05/" : "09/") + QByteArray(request) + "/" + paramC(k, slot));
                };
                // A transfer started as the retrieve command or an output run starts it.
                auto start = [&](Kind k, int slot, const QString& name, uint64_t run) {
                    if (k == Kind::View) {
                        Retrieve(slot, name);
                        return;
                    }
                    TransferContext t;
                    t.kind = Kind::Output;
                    t.key = name.toLatin1();
                    t.localName = name;
                    t.outputMode = 1;
                    t.run = run;
                    link_->StartTransfer(t, HostRequest::Standard("09", "01", "01")
                                                .Message("&" + name.toLatin1() + "&")
                                                .Set(Field::ParamC, " "));
                };
                auto reply = [&](Kind k, int slot, const char* option, const char* status, const QByteArray& info = {},
                                 int count = 0) {
                    sockets::udtMessageHeader MH =
                        Header(k == Kind::View ? "05" : "09", option, status, count > 0 ? 134 : 0, count);
                    MH.ParamC = paramC(k, slot);
                    Reply(MH, info);
                };
                std::optional<rt::ScopedTestClock> clock;
                clock.emplace();
                (*clock)->SetAdvanceOnPump(false);
                // The host is silent on a transfer until the connection wait time has passed.
                auto silentUntilStopped = [&](Kind k, int slot, const QString& name, bool counted) {
                    start(k, slot, name, 1);
                    ASSERT_TRUE(sockettest::PumpUntil([&] { return asked(code(k, slot, "01/01")) == 1; }));
                    if (counted) {
                        reply(k, slot, "01", "01", QByteArray::number(stoppedLines.size()));
                        ASSERT_TRUE(sockettest::PumpUntil([&] { return asked(code(k, slot, "02/01")) == 1; }));
                    }
                    (*clock)->Advance(31 * 1000);
                    ASSERT_TRUE(sockettest::PumpUntil([&] { return asked(code(k, slot, "02/06")) == 1; }));
                    EXPECT_FALSE(link_->Gate().Running());
                };
                const QString stoppedName = QStringLiteral("P0S%1").arg(round, 5, 10, QLatin1Char('0'));
                const QString ownName = QStringLiteral("P0O%1").arg(round, 5, 10, QLatin1Char('0'));
                silentUntilStopped(kind, 1, stoppedName, late == Late::Window);
                // Told once, at its viewer or its run (as each of the four more retrievals of
                // the case of five is).
                const int boxes = (view ? 1 : 0) + (when == When::FiveStopsPending ? 4 : 0);
                EXPECT_EQ(int(testsupport::MsgBoxes().Shown().size()), view ? 1 : 0);
                EXPECT_EQ(output_->failedRuns, view ? std::vector<uint64_t>{} : std::vector<uint64_t>{1});
                EXPECT_EQ(!viewer_->slots_[1].failure.isEmpty(), view);
                viewer_->slots_[1].failure.clear();
                // What the host still sends of the stopped transfer, late.
                auto lateReplies = [&] {
                    switch (late) {
                    case Late::Count:
                        reply(kind, 1, "01", "01", QByteArray::number(stoppedLines.size()));
                        reply(kind, 1, "02", "06");
                        break;
                    case Late::Refusal:
                        reply(kind, 1, "01", "04", "File not found.");
                        reply(kind, 1, "01", "04", "No transfer.");
                        break;
                    case Late::StartDropped:
                        reply(kind, 1, "01", "04", "No transfer.");
                        break;
                    case Late::Window:
                        reply(kind, 1, "02", "02", Lines(stoppedLines, 134), int(stoppedLines.size()));
                        reply(kind, 1, "02", "05");
                        reply(kind, 1, "02", "06");
                        break;
                    }
                };
                // The host answers the new-files checks asked this round, after all it asked
                // before them.
                int answeredChecks = 0;
                auto answerChecks = [&] {
                    for (; answeredChecks < asked(QStringLiteral("07/01/01/")); ++answeredChecks)
                        Reply(Header("07", "01", "03"), "20260115103000000001");
                };
                const int ownSlot = when == When::WhileTheNextRuns && view ? 2 : 1;
                const int starts = paramC(kind, ownSlot) == paramC(kind, 1) ? 2 : 1;
                switch (when) {
                case When::AtOnce:
                    lateReplies();
                    start(kind, ownSlot, ownName, 2);
                    break;
                case When::AfterTheWaitTime:
                    (*clock)->Advance(31 * 1000);
                    QCoreApplication::processEvents();
                    start(kind, ownSlot, ownName, 2);
                    lateReplies();
                    break;
                case When::ClockSetBack:
                    clock.reset();
                    clock.emplace(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
                    (*clock)->SetAdvanceOnPump(false);
                    start(kind, ownSlot, ownName, 2);
                    lateReplies();
                    break;
                case When::FiveStopsPending:
                    // Four more retrievals the host is silent on, each stopped in its turn.
                    for (int slot = 2; slot <= 5; ++slot)
                        silentUntilStopped(Kind::View, slot, QStringLiteral("P0F%1%2").arg(round).arg(slot), false);
                    start(kind, ownSlot, ownName, 2);
                    lateReplies();
                    for (int slot = 2; slot <= 5; ++slot)
                        reply(Kind::View, slot, "01", "04", "No transfer.");
                    break;
                case When::WhileTheNextRuns:
                    start(kind, ownSlot, ownName, 2);
                    lateReplies();
                    break;
                case When::NothingRunning:
                    lateReplies();
                    QCoreApplication::processEvents();
                    EXPECT_FALSE(link_->Gate().Running());
                    start(kind, ownSlot, ownName, 2);
                    break;
                }
                // Its own start went once, and only after all the stopped one owed. A check the
                // program sent goes before its start: once the start is seen, every check ahead
                // of it is answered before anything of the start, as the host's stream would.
                ASSERT_TRUE(sockettest::PumpUntil(
                    [&] {
                        const bool started = asked(code(kind, ownSlot, "01/01")) == starts;
                        answerChecks();
                        return started;
                    },
                    60000))
                    << "asked " << asked(code(kind, ownSlot, "01/01"));
                reply(kind, ownSlot, "01", "01", QByteArray::number(ownLines.size()));
                reply(kind, ownSlot, "02", "02", Lines(ownLines, 134), int(ownLines.size()));
                reply(kind, ownSlot, "02", "03");
                EXPECT_EQ(Plain(CopyPath(ownName)), ownText) << "its own file, whole";
                EXPECT_EQ(ReadFile(CopyPath(stoppedName)), "<missing>") << "no copy of the stopped one";
                if (view) {
                    EXPECT_EQ(viewer_->slots_[ownSlot].shown, ownText);
                    EXPECT_EQ(viewer_->slots_[ownSlot].failure, QString());
                } else {
                    EXPECT_EQ(output_->continuedRuns, std::vector<uint64_t>{2}) << "its run goes on";
                }
                // The late replies told nobody anything.
                EXPECT_EQ(int(testsupport::MsgBoxes().Shown().size()), boxes);
                EXPECT_EQ(output_->failedRuns, view ? std::vector<uint64_t>{} : std::vector<uint64_t>{1});
                for (const QString& line : status_)
                    EXPECT_FALSE(line.contains("let go")) << line.toStdString();
                // One stop for the stopped transfer; nothing more asked of it.
                EXPECT_EQ(asked(code(kind, 1, "02/06")), 1);
                const int lineRequests = (late == Late::Window ? 1 : 0) + (starts == 2 ? 1 : 0);
                EXPECT_TRUE(sockettest::PumpUntil([&] { return asked(code(kind, 1, "02/01")) >= lineRequests; }, 60000));
                EXPECT_EQ(asked(code(kind, 1, "02/01")), lineRequests);
                EXPECT_FALSE(link_->Gate().Running());
                EXPECT_EQ(HostLink().gsbReceivedLines.lCount(), 0);
                // Whatever is still owed ends with the answer to a check asked now.
                link_->SendNewFilesCheck();
                ASSERT_TRUE(sockettest::PumpUntil([&] { return asked(QStringLiteral("07/01/01/")) > answeredChecks; }));
                answerChecks();
                clock.reset();
            }
        }
    }
    testsupport::MsgBoxes().Reset();
}

// The job-listing flag belongs to the retrievals that took it: one that ends, is cancelled or
// is let go unsent gives it back only when no other retrieval that took it runs or waits, and
// one that did not take it leaves it alone.
TEST_F(TransferTest, TheJobListingFlagBelongsToTheRetrievalsThatTookIt)
{
    auto start = [&](int slot, bool listing) {
        viewer_->slots_[slot];
        TransferContext t;
        t.slot = slot;
        t.key = "P0000" + QByteArray::number(slot);
        t.localName = QString::fromLatin1(t.key);
        t.jobListingOfRow = listing;
        t.viewer = viewer_->slots_[slot].holder;
        if (listing)
            HostLink().gbooJobListingOfRow = true;
        link_->StartTransfer(t, HostRequest::Standard("05", "01", "01")
                                    .Message("&" + t.key + "&")
                                    .Set(Field::ParamC, QByteArray::number(slot).rightJustified(2, '0')),
                             [this, slot] { return viewer_->Exists(slot); });
    };
    // Two that took it: the first cancelled, the second still waits.
    start(1, true);
    start(2, true);
    EXPECT_TRUE(link_->CancelLoad(1));
    EXPECT_TRUE(HostLink().gbooJobListingOfRow) << "the waiting one still holds it";
    ASSERT_TRUE(link_->Gate().Running());
    EXPECT_EQ(link_->Gate().Running()->slot, 2);
    EXPECT_TRUE(link_->CancelLoad(2));
    EXPECT_FALSE(HostLink().gbooJobListingOfRow);

    // One that did not take it ends while one that did waits.
    start(3, false);
    start(4, true);
    EXPECT_TRUE(link_->CancelLoad(3));
    EXPECT_TRUE(HostLink().gbooJobListingOfRow);
    // The waiting one let go unsent gives it back.
    start(5, false);
    start(6, true);
    EXPECT_TRUE(link_->CancelLoad(6)) << "taken from the queue";
    EXPECT_TRUE(HostLink().gbooJobListingOfRow) << "slot 4 still runs with it";
    EXPECT_TRUE(link_->CancelLoad(4));
    EXPECT_FALSE(HostLink().gbooJobListingOfRow);
    link_->CancelLoad(5);
}

TEST_F(TransferTest, FileCommandOutcomesAreToldAndReleaseTheWaits)
{
    struct Recording : hostlink::MainWindowPort {
        QStringList messages;
        void SetStatusMess(const QString& text, int, int) override { messages.append(text); }
    };
    struct HistoryBox : hostlink::HistoryPort {
        QStringList lines;
        void Add_History_Line(const QString& text) override { lines.append(text); }
    };
    auto main = std::make_unique<Recording>();
    Recording* window = main.get();
    hostlink::InstallMainWindow(std::move(main));
    auto history = std::make_unique<HistoryBox>();
    HistoryBox* box = history.get();
    hostlink::InstallHistory(std::move(history));
    for (const char* s : {"01", "04", "05", "06"}) {
        Ask("05", "03");
        Reply(Header("05", "03", s));
    }
    Ask("09", "03");
    Reply(Header("09", "03", "04"));
    EXPECT_EQ(window->messages,
              (QStringList{"File Deleted", "File Deleted - No DB Entry", "DB Entry Delete - No File Found",
                           "No DB Entry or File Found to delete", "File Deleted - No DB Entry"}));
    window->messages.clear();
    box->lines.clear();
    for (const char* status : {"03", "04", "05"}) {
        Ask("05", "06");
        Reply(Header("05", "06", status));
    }
    EXPECT_EQ(window->messages, (QStringList{"Report Title Updated..", "Report Title Update - Failed.."}));
    EXPECT_TRUE(box->lines.isEmpty()) << "a title's answer goes to the status bar alone: " << box->lines.join(" | ").toStdString();

    // A mark printed or an owner change waited for: its answer ends the wait.
    for (const char* status : {"02", "01"}) {
        HostLink().gbooServerReplied = false;
        link_->SendFileCommand(HostRequest::Standard("05", "05", "01"), "P0000001.X");
        HostLink().glngAwaitedRequest = link_->Sent();
        Reply(Header("05", "05", status));
        EXPECT_EQ(HostLink().gbooServerReplied, QByteArray(status) == "01") << status;
    }
    Await("05", "07");
    window->messages.clear();
    Reply(Header("05", "07", "05"));
    EXPECT_TRUE(HostLink().gbooServerReplied);
    EXPECT_TRUE(window->messages.isEmpty());
    Reply(Header("05", "04", "03"));  // make ready: nothing
    EXPECT_TRUE(window->messages.isEmpty());
}

TEST(LocalCopy, ReceivedTextRoundTripsThroughTheScrambledCopyWhateverItHolds)
{
    QTemporaryDir dir;
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    for (const QByteArray& text : {QByteArray(), QByteArray(29, 'a'), QByteArray(30, 'b'),
                                   QByteArray(util::kCipherMarker) + QByteArray(40, 'c'), binary.repeated(3)}) {
        QByteArray kept = text;
        QString path, error;
        ASSERT_TRUE(hostlink::WriteLocalCopy(dir.path() + "/", "P0001", kept, &path, &error)) << error.toStdString();
        EXPECT_EQ(kept, text) << "the caller keeps the plain bytes";
        QByteArray disk = ReadFile(path);
        if (text.size() >= 30) {
            EXPECT_TRUE(disk.startsWith(util::kCipherMarker));
        }
        util::StringEncryptORDecryptSameVar(disk, 2);
        EXPECT_EQ(disk, text);
    }
    for (const char* bad : {"", ".", "..", "a/b", "..\\x"}) {
        QByteArray text("x");
        QString path, error;
        EXPECT_FALSE(hostlink::WriteLocalCopy(dir.path() + "/", QString::fromLatin1(bad), text, &path, &error)) << bad;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"P0001.txt"});
}

}  // namespace
}  // namespace linktest

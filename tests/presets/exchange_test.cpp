// The preset record's exchange through a scripted settings server: the bytes a save
// sends at each part, a load taken apart from hand-made answers, the transfer of one
// record, the picker and name prompt roads, and every failure at every part.

#include "PresetsTestSupport.h"

#include "platform/controls/Form.h"
#include "platform/kernel/NumberConverter.h"
#include "platform/rqm/ui/PresetDialog.h"
#include "presets/PresetSettings.h"
#include "session/SessionSeam.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <deque>

namespace {

using namespace presets;
using presetstest::ErrorOf;
using presetstest::RaisedError;
using rqm::ui::PresetDialogCall;
using rqm::ui::PresetDialogKind;
using rqm::ui::StoredPreset;

// A number field is two bytes in the record. The expected start of part 1 only adds up to 140
// bytes that way: 2 + 2 + 14 + 16 + 6 + 30 + 4 + 4 + 56 + 2 + 2 + 2. Code that writes N over a
// field must replace exactly two bytes, or everything behind it moves.
QByteArray N(int n) { return kernel::NumberToText(n, 4, 0); }
// The last argument makes leftJustified cut as well as fill, so the result is exactly `width`
// bytes. The replace calls on records rely on this: a text of another length would shift all later
// offsets.
QByteArray Pad(const QByteArray& text, int width) { return text.leftJustified(width, ' ', true); }
QByteArray Blanks(int n) { return QByteArray(n, ' '); }

// Fixed answers for the session object. The save and load tests compare part 1 byte for byte, so a
// user or server value finding its way into the record would fail them.
class FakeSession : public session::SessionServices {
public:
    QString strServer() override { return QStringLiteral("host1"); }
    QString strPort() override { return QStringLiteral("30500"); }
    QString strUserName() override { return QStringLiteral("JSMITH"); }
    QString strUserDiNo() override { return QStringLiteral("0142"); }
    QString strUserDiName() override { return {}; }
    QString strUserSite() override { return QStringLiteral("1"); }
    QString strUserYear() override { return QStringLiteral("24"); }
    QString strServerUserName() override { return {}; }
    int32_t lngConnectionWaitTime() override { return 180; }
};

// A settings server in the test: it records what comes and answers as scripted. A part is
// answered with what `answer` makes of the record sent (none: a reply without the record);
// by default the record comes back with status 0.
struct ScriptedServer {
    struct Received {
        QByteArray cmd;
        QByteArray record;  // a part's record; a choice's "Choice" and "Name"
    };
    std::vector<Received> received;
    std::function<std::optional<QByteArray>(int part, const QByteArray& sent)> answer;
    std::optional<QList<StoredPreset>> list;  // none: the list request gets no list
    // Sent as PresetPending with the list. "None" makes the load open the picker; "Pick" or
    // "Cancel" stands for a choice already made, and the load goes straight to part 1 without a
    // dialog.
    QByteArray pending = "None";
    // When false, the reply to PresetChoice lacks the Choice field. A load then fails with 655
    // before any part is sent.
    bool takesChoice = true;
    // Whether a loaded window was enabled while each part travelled.
    std::vector<bool> enabledDuringParts;
    // Not owned. It is read each time a part arrives, so the form must outlive the last exchange
    // of the test.
    controls::Form* watched = nullptr;

    // Counts only "Preset" requests, so list and choice requests before a load do not shift the
    // part numbers. The number falls back only when a test clears `received`, which is why tests
    // that run several exchanges clear it first.
    int Parts() const
    {
        return int(std::count_if(received.begin(), received.end(), [](const Received& r) { return r.cmd == "Preset"; }));
    }
    QList<QByteArray> Commands() const
    {
        QList<QByteArray> out;
        for (const Received& r : received)
            out << r.cmd;
        return out;
    }
    // The records of the parts, in order.
    std::vector<QByteArray> Records() const
    {
        std::vector<QByteArray> out;
        for (const Received& r : received)
            if (r.cmd == "Preset")
                out.push_back(r.record);
        return out;
    }

    // Puts the script in place of the real exchange. The reply is written into `from` before the
    // call returns, and a command not handled here is neither recorded nor answered. The hook
    // keeps `this`, so the server must stay where it is while the hook can be called.
    void Install()
    {
        State().MessageToRQM = [this](kernel::ZRVCollection& to, kernel::ZRVCollection& from) {
            const QByteArray cmd = to.Text("CMD");
            if (cmd == "Preset") {
                const QByteArray sent = to.Text("Preset_Rec");
                received.push_back({cmd, sent});
                if (watched)
                    enabledDuringParts.push_back(watched->isEnabled());
                // The part was recorded just above, so Parts() already includes it and the first
                // part is numbered 1. Without an `answer` function the sent bytes come back with
                // status 0.
                const auto reply = answer ? answer(Parts(), sent) : std::optional<QByteArray>(Status(sent, 0));
                if (reply)
                    from.Add(*reply, "Preset_Rec");
            } else if (cmd == "PresetList") {
                received.push_back({cmd, {}});
                // Not even a count is added. This differs from an empty list, which sends a count
                // of 0 and still opens the picker. Tests that leave `list` unset therefore load
                // without any dialog.
                if (!list)
                    return;
                from.Add(QByteArray::number(list->size()), "PresetCount");
                for (int i = 0; i < list->size(); ++i) {
                    // The keys carry a four-digit number counted from 1, so the first entry
                    // travels as PresetName0001 and PresetDesc0001.
                    const QByteArray n = QByteArray::number(i + 1).rightJustified(4, '0');
                    from.Add((*list)[i].name, "PresetName" + n);
                    from.Add((*list)[i].description, "PresetDesc" + n);
                }
                from.Add(pending, "PresetPending");
            } else if (cmd == "PresetChoice") {
                const QByteArray choice = to.Text("Choice");
                // The name is joined on only when the request holds one: a pick is recorded as
                // "Pick " and the name with its padding, a cancel as plain "Cancel".
                received.push_back({cmd, choice + (to.Exists("Name") ? " " + to.Text("Name") : QByteArray())});
                if (takesChoice) {
                    // Remembering the choice lets an `answer` function see it when part 1 follows;
                    // the picker test turns a remembered "Cancel" into status 1.
                    pending = choice;
                    from.Add(choice, "Choice");
                }
            }
        };
    }

    // Takes the record by value, so the bytes already kept in `received` stay as they were sent.
    // The status is the second number field, at bytes 2 and 3.
    static QByteArray Status(QByteArray record, int status)
    {
        record.replace(2, 2, N(status));
        return record;
    }
};

// Counts a window's changes between enabled and disabled.
struct EnableChanges : QObject {
    explicit EnableChanges(QObject* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Counting the changes shows a window that was disabled and enabled again, which a look at
        // isEnabled() afterwards would miss.
        if (event->type() == QEvent::EnabledChange)
            ++count;
        // False lets the event go on to the window, so watching does not alter what the window
        // does.
        return false;
    }
    int count = 0;
};

// Fixture with a session object, a scripted server, one loaded window and scripted dialogs. Each
// test gets its own set, and the window is there to show whether an exchange disables it while
// parts travel and enables it again afterwards.
class PresetExchange : public presetstest::TrappingOff {
protected:
    void SetUp() override
    {
        TrappingOff::SetUp();
        session::InstallZRVClass(std::make_unique<FakeSession>());
        server_.Install();
        form_ = std::make_unique<controls::Form>(QStringLiteral("frmReport"));
        form_->Load();
        server_.watched = form_.get();
    }
    void TearDown() override
    {
        // Checked here so that it holds for every test of the fixture, including those whose save
        // or load ends in an error.
        EXPECT_TRUE(form_->isEnabled()) << "every road out enables the windows again";
        form_.reset();
        session::ReleaseZRVClass();
        QCoreApplication::processEvents();
        TrappingOff::TearDown();
    }

    ScriptedServer server_;
    std::unique_ptr<controls::Form> form_;
    presetstest::PresetDialogScript dialogs_;
};

// --- One record there and back ------------------------------------------------------------

TEST_F(PresetExchange, TheRecordTravelsAsItsBytesAndTheAnswerReplacesIt)
{
    QByteArray sent(2792, ' ');
    // The length is given because the bytes start with NUL; without it the text would end at once
    // and the replacement would be empty. Values such as 0x80 and 0xff would show any text
    // conversion on the way.
    sent.replace(400, 6, QByteArray("\0\x01\x80\xff\x7f\0", 6));
    const struct {
        const char* name;
        std::optional<QByteArray> reply;
        bool answered;
        QByteArray record;  // what the record holds afterwards
        QByteArray buffer;  // what the transfer buffer holds afterwards
    } cases[] = {
        {"a whole answer", QByteArray(2792, 'a'), true, QByteArray(2792, 'a'),
         QByteArray(2792, 'a') + Blanks(8000 - 2792)},
        {"a short answer fills from the front", QByteArray("\0\0short", 7), true,
         QByteArray("\0\0short", 7) + Blanks(2785), QByteArray("\0\0short", 7) + Blanks(7993)},
        {"a long answer", QByteArray(9000, 'L'), true, QByteArray(2792, 'L'), QByteArray(8000, 'L')},
        {"no record in the answer", std::nullopt, false, Blanks(2792), Blanks(8000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.received.clear();
        server_.answer = [&](int, const QByteArray&) { return c.reply; };
        State().gPresetRec = typPresetRec::FromBytes(sent);
        // Filled with x so that anything left over from an earlier transfer would show; the
        // expected buffers hold blanks there.
        util::Util().gGenericCopy = QByteArray(8000, 'x');
        EXPECT_EQ(ProcessPresetRequest(), c.answered);
        ASSERT_EQ(server_.Records().size(), 1u);
        EXPECT_EQ(server_.Records()[0], sent) << "NUL and high bytes unchanged";
        EXPECT_EQ(State().gPresetRec.Bytes(), c.record);
        EXPECT_EQ(util::Util().gGenericCopy, c.buffer);
    }

    // Without a session object nothing is sent and nothing comes back.
    State().MessageToRQM = nullptr;
    session::ReleaseZRVClass();
    State().gPresetRec = typPresetRec::FromBytes(sent);
    EXPECT_FALSE(ProcessPresetRequest());
    EXPECT_EQ(State().gPresetRec.Bytes(), Blanks(2792));
    // The session was taken away for the check above, and TearDown releases one again, so it is
    // put back.
    session::InstallZRVClass(std::make_unique<FakeSession>());
}

// --- Saving -----------------------------------------------------------------------------------

PresetGroupPtr MakeGroup(const char* option, const char* letter, const char* depth, const char* mask, int begin,
                         int end)
{
    auto g = std::make_shared<PresetGroup>();
    g->Let_GroupOption(QString::fromLatin1(option));
    g->Let_Group(QString::fromLatin1(letter));
    g->Let_Depth(QString::fromLatin1(depth));
    g->Let_Mask(QString::fromLatin1(mask));
    g->Let_BeginColumn(int16_t(begin));
    g->Let_EndColumn(int16_t(end));
    return g;
}

PresetColumnPtr MakeColumn(const char* link, int line, int begin, int end, ProcessOption option, const char* header)
{
    auto c = std::make_shared<PresetColumn>();
    c->Let_GroupLink(QString::fromLatin1(link));
    c->Let_LineLink(int16_t(line));
    c->Let_BeginColumn(int16_t(begin));
    c->Let_EndColumn(int16_t(end));
    c->Let_ColumnOption(option);
    c->Let_Header(QString::fromLatin1(header));
    return c;
}

// Checks the save against the record's layout: 412 bytes of leading fields, a 2040-byte data area
// and 340 bytes behind it. Part 1 carries flags and columns, part 2 the groups, part 3 blanks and
// part 4 the headers.
TEST_F(PresetExchange, ASaveSendsEachPartsFieldsAtTheirOffsets)
{
    PresetSettings p;
    p.Let_Name(QStringLiteral("MONTHLY REPORT 2024X"));
    p.Let_Description(QStringLiteral("Month end totals"));
    p.Let_Desc(QStringLiteral("not sent"));
    p.Let_Delimiter(QStringLiteral("C"));
    p.Let_SkipBlankLines(true);
    p.Let_SubSetClearRule1(false);
    p.Let_IncludeHeaders(true);
    p.Let_Purge(false);
    auto columns = std::make_shared<PresetColumns>();
    // Slot 0 is filled on purpose. The column records begin with slot 1, so neither "J" nor its
    // header may turn up in what is sent.
    columns->AddColumn(MakeColumn("J", 9, 9, 9, Upshift, "never read"), 0);
    columns->AddColumn(MakeColumn("B", 2, 7, 15, NoOption, "  Amount  "), 1);
    columns->AddColumn(MakeColumn("A", 1, 1, 10, RemoveAllNonNumbers, ""), 2);
    columns->AddColumn(MakeColumn("", 1, 100, 132, ChangeYearToYYYYMMDD, "Last"), 48);
    p.Set_Columns(columns);
    const PresetGroupPtr atZero = MakeGroup("X", "", "x", "Q", 0, 0);
    p.Let_Groups(PresetGroupArray({MakeGroup("I", "A", "3", "@@#", 10, 12), MakeGroup("S", "B", "", "ABCDE", 131, 135),
                                   atZero, MakeGroup("", "C", "12", "ZZ", 133, 400)},
                                  1));
    // The server leaves its mark in a field the client never writes and renames the preset
    // in its first answer: the later parts carry both back.
    server_.answer = [](int part, const QByteArray& sent) -> std::optional<QByteArray> {
        QByteArray a = ScriptedServer::Status(sent, 0);
        a.replace(2452, 4, "SRV" + QByteArray::number(part));
        if (part == 1)
            a.replace(18, 16, Pad("FROM SERVER", 16));
        return a;
    };
    p.Write_Preset();
    const auto records = server_.Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(server_.enabledDuringParts, std::vector<bool>(4, false)) << "windows disabled while parts travel";

    const QByteArray& r1 = records[0];
    // The name field at offset 18 has 16 bytes, so the 20-letter name is cut to "MONTHLY REPORT
    // 2"; the 30-byte file name in the data area keeps all of it. The two numbers at the end, 1
    // and 34, are the part's record range, and each later part moves on by 34.
    EXPECT_EQ(r1.left(140), N(3) + N(0) + "UTL PFLXFR  01" + Pad("MONTHLY REPORT 2", 16) + Blanks(6) +
                                 Pad("Month end totals", 30) + Blanks(4) + "0001" + Blanks(56) + "Y " + N(1) + N(34));
    EXPECT_EQ(r1.mid(140, 272), Blanks(272));
    const QByteArray data1 = r1.mid(412, 2040);
    EXPECT_EQ(data1.left(33), Pad("MONTHLY REPORT 2024X", 30) + "YYC") << "file name, purge Y whatever Purge holds";
    EXPECT_EQ(data1.mid(33, 18), "B02007015A01001010");
    EXPECT_EQ(data1.mid(33 + 2 * 9, 45 * 9), Blanks(45 * 9)) << "empty slots are nine blanks";
    EXPECT_EQ(data1.mid(33 + 47 * 9, 9), " 01100132");
    EXPECT_EQ(data1.mid(465, 4), "  SN") << "no option: two blanks";
    EXPECT_EQ(data1.mid(469, 90), Blanks(90));
    // The two-byte option codes start at 465, so slot 48 lies at 465 + 47 * 2 = 559. The 48 codes
    // end at 561, where the headers flag and then the subset flag follow.
    EXPECT_EQ(data1.mid(559, 4), "Y8YN") << "option 48, headers Y, subset clearing N";
    EXPECT_EQ(data1.mid(563), Blanks(1477));
    EXPECT_EQ(r1.mid(2452), Blanks(340));

    const QByteArray& r2 = records[1];
    EXPECT_EQ(r2.left(4), N(6) + N(0));
    EXPECT_EQ(r2.mid(18, 16), Pad("FROM SERVER", 16)) << "as the answer left it";
    EXPECT_EQ(r2.mid(134, 6), "N " + N(35) + N(68));
    EXPECT_EQ(r2.mid(2452, 4), "SRV1");
    const QByteArray data2 = r2.mid(412, 2040);
    // A group record has 136 bytes: option, letter, two digits of depth and a line of 132 columns.
    // The mask stands at its begin column, so column 10 puts nine blanks before "@@#" and 120
    // after it.
    EXPECT_EQ(data2.left(136), "IA03" + Blanks(9) + "@@#" + Blanks(120));
    // "ABCDE" begins at column 131, so only its first two letters fit into the 132 columns. The
    // empty depth is written as 00.
    EXPECT_EQ(data2.mid(136, 136), "SB00" + Blanks(130) + "AB") << "cut after column 132";
    EXPECT_EQ(data2.mid(272, 136), "X 00Q" + Blanks(131)) << "begin column 0 stored as 1, a depth that is no number 00";
    EXPECT_EQ(data2.mid(408, 136), " C12" + Blanks(132)) << "from column 133 nothing is kept";
    EXPECT_EQ(data2.mid(544), Blanks(2040 - 544));
    // The save writes the corrected column into the caller's own object, not only into the record,
    // so the group reads differently after a save.
    EXPECT_EQ(atZero->BeginColumn(), 1) << "the group itself keeps the new begin column";

    const QByteArray& r3 = records[2];
    EXPECT_EQ(r3.left(4), N(6) + N(0)) << "function and status as the answer left them";
    EXPECT_EQ(r3.mid(134, 6), "N " + N(69) + N(102));
    EXPECT_EQ(r3.mid(412, 2040), Blanks(2040)) << "the second group block is sent blank";
    EXPECT_EQ(r3.mid(2452, 4), "SRV2");

    const QByteArray& r4 = records[3];
    EXPECT_EQ(r4.mid(134, 6), "N " + N(103) + N(136));
    const QByteArray data4 = r4.mid(412, 2040);
    // Headers are 30 bytes each, so slot 48 starts at 47 * 30 = 1410 and the 48 headers end at
    // 1440, leaving 600 blanks. Slot 1 is trimmed to "Amount"; slot 2 has an empty header.
    EXPECT_EQ(data4.left(60), Pad("Amount", 30) + Blanks(30)) << "headers trimmed";
    EXPECT_EQ(data4.mid(1410, 30), Pad("Last", 30));
    EXPECT_EQ(data4.mid(1440), Blanks(600));
    EXPECT_EQ(State().gPresetRec.Bytes().mid(2452, 4), "SRV4") << "the record keeps the last answer";
}

// The answer to each part of a load as a server makes it from the stored records.
std::function<std::optional<QByteArray>(int, const QByteArray&)> Serve(const QByteArray& name, const QByteArray& desc,
                                                                      const std::array<QByteArray, 4>& areas)
{
    // Copies the name, description and areas, so the function can be kept after the arguments are
    // gone. It gives the same answer for the same part and bytes, which lets a test call it again
    // to work out what should have been sent. Parts run from 1 to 4, because they index `areas`.
    return [=](int part, const QByteArray& sent) -> std::optional<QByteArray> {
        QByteArray a = ScriptedServer::Status(sent, 0);
        if (part == 1) {
            a.replace(18, 16, Pad(name, 16));
            a.replace(40, 30, Pad(desc, 30));
        }
        // Padding each area to 2040 bytes keeps the bytes from 2452 on in place, however short the
        // given area is.
        a.replace(412, 2040, Pad(areas[size_t(part - 1)], 2040));
        a.replace(2452, 5, "MARK" + QByteArray::number(part));
        return a;
    };
}

QByteArray GroupRecord(const char* option, const char* letter, const char* depth, int maskColumn, const char* mask)
{
    // Builds one 136-byte group record, provided option and letter are one character each and
    // depth two. The mask column counts from 1; text past column 132 is cut.
    return QByteArray(option) + letter + depth + Pad(Blanks(maskColumn - 1) + mask, 132);
}

TEST_F(PresetExchange, ALoadTakesTheAnswersApart)
{
    QByteArray buf1 = Pad("FILE NAME", 30) + "yyc";
    // Nine-byte column records: three good ones, a blank one, one without a line number and
    // another good one. With 42 blank records that makes 48. The good record behind the one
    // without a line number shows whether reading really stops there.
    buf1 += "A01001010" "B02007015" "Z03020030" + Blanks(9) + "C  050060" "A01001001" + Blanks(42 * 9);
    // The codes for slots 1 and 2, "SN" and "sn", plus 92 blanks fill the 96 bytes of 48 options.
    // "yn" then sets the headers flag and the subset flag.
    buf1 += "SNsn" + Blanks(92) + "yn";
    QByteArray groups(24 * 136, ' ');
    // Records are placed with gaps, at 2, 6, 8, 9 and 10 counted from 0, so that the load has to
    // close them up into slots 1 to 5. The lower-case letter "b" must come back as "B".
    groups.replace(2 * 136, 136, GroupRecord("I", "A", "01", 5, "@@##"));
    groups.replace(6 * 136, 136, GroupRecord("S", "b", "02", 10, "HELLO"));
    groups.replace(8 * 136, 136, GroupRecord("X", "Z", "01", 1, "TWO WORDS"));
    groups.replace(9 * 136, 136, GroupRecord("I", " ", "  ", 1, ""));
    groups.replace(10 * 136, 136, GroupRecord("I", "C", "01", 130, "END"));
    QByteArray headers = Blanks(1440);
    headers.replace(2 * 30, 30, Pad("  Trim me ", 30));
    // Only the first 15 group records fit part 2. Part 3 is filled with q: were it read as groups,
    // slot 6 would not stay empty.
    server_.answer = Serve("RPT NAME", "The description", {buf1, groups.left(2040), QByteArray(2040, 'q'), headers});

    PresetSettings p;
    p.Get_Preset();
    EXPECT_FALSE(p.UserCanceledPresetGet());
    EXPECT_EQ(p.Name(), QStringLiteral("RPT NAME").leftJustified(16));
    EXPECT_EQ(p.Desc(), QStringLiteral("The description").leftJustified(30));
    EXPECT_EQ(p.FileName(), QStringLiteral("FILE NAME").leftJustified(30));
    EXPECT_EQ(p.Delimiter(), QStringLiteral("c")) << "as stored";
    EXPECT_TRUE(p.Purge() && p.SkipBlankLines() && p.IncludeHeaders()) << "lower-case y counts";
    EXPECT_FALSE(p.SubSetClearRule1()) << "lower-case n";
    EXPECT_TRUE(p.Description().isEmpty());

    const PresetGroupArray g = p.Groups();
    ASSERT_TRUE(g[1] && g[2] && g[3] && g[4] && g[5]);
    EXPECT_EQ(g[6], nullptr) << "blank records leave no gap";
    const struct {
        int slot;
        const char *group, *option, *depth, *mask;
        int begin, end;
        bool general;
    } expected[] = {
        {1, "A", "I", "01", "@@##", 5, 8, true},     {2, "B", "S", "02", "HELLO", 10, 14, false},
        {3, "Z", "X", "01", "TWO WORDS", 1, 9, false}, {4, "", "I", "  ", "", 0, 0, false},
        {5, "C", "I", "01", "END", 130, 132, false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.slot);
        EXPECT_EQ(g[e.slot]->Group(), QString::fromLatin1(e.group));
        EXPECT_EQ(g[e.slot]->GroupOption(), QString::fromLatin1(e.option));
        EXPECT_EQ(g[e.slot]->Depth(), QString::fromLatin1(e.depth));
        EXPECT_EQ(g[e.slot]->Mask(), QString::fromLatin1(e.mask));
        EXPECT_EQ(g[e.slot]->BeginColumn(), e.begin);
        EXPECT_EQ(g[e.slot]->EndColumn(), e.end);
        EXPECT_EQ(g[e.slot]->IsGeneralMask(), e.general);
    }

    const auto cols = p.Columns();
    ASSERT_TRUE(cols->Slot(1) && cols->Slot(2) && cols->Slot(3));
    EXPECT_EQ(cols->Slot(1)->GroupLink(), QStringLiteral("A"));
    EXPECT_EQ(cols->Slot(1)->LineLink(), 1);
    EXPECT_EQ(cols->Slot(1)->EndColumn(), 10);
    EXPECT_EQ(cols->Slot(1)->ColumnOption(), RemoveAllNonNumbers);
    EXPECT_EQ(cols->Slot(2)->ColumnOption(), NoOption) << "lower-case codes give 8";
    EXPECT_EQ(cols->Slot(3)->ColumnOption(), NoOption) << "blanks give 8";
    EXPECT_EQ(cols->Slot(3)->Header(), QStringLiteral("Trim me"));
    EXPECT_EQ(cols->Slot(4), nullptr);
    for (int i = 5; i <= 48; ++i)
        EXPECT_EQ(cols->Slot(i), nullptr) << "the reading stopped quietly at record 5 (no line link)";

    // What went out: part 1 blank but for the load's fields, then each answer with only
    // the next part's fields written over it.
    const auto sent = server_.Records();
    ASSERT_EQ(sent.size(), 4u);
    QByteArray first(2792, ' ');
    first.replace(0, 140, N(1) + N(0) + "UTL PFLXFR  01" + Blanks(56) + "0001" + Blanks(56) + "Y " + N(1) + N(34));
    EXPECT_EQ(sent[0], first);
    // Only part 1 is worked out here, so the areas for parts 3 and 4 can stay empty. The second
    // request must equal this answer except for function, status, the flag at 134 and the record
    // numbers.
    QByteArray previous = *Serve("RPT NAME", "The description", {buf1, groups.left(2040), {}, {}})(1, first);
    QByteArray second = previous;
    second.replace(0, 4, N(5) + N(0));
    second.replace(134, 6, "N " + N(35) + N(68));
    EXPECT_EQ(sent[1], second) << "the data area of the answer goes back too";
    for (int part = 3; part <= 4; ++part) {
        QByteArray expectedPart = *server_.answer(part - 1, sent[size_t(part - 2)]);
        // For part 3 this writes 69 and 102, for part 4 103 and 136. The function number and the
        // "N " are still those of part 2, carried back by the answers.
        expectedPart.replace(136, 4, N(1 + 34 * (part - 1)) + N(34 * part));
        EXPECT_EQ(sent[size_t(part - 1)], expectedPart) << "part " << part << ": only the record numbers";
    }
}

TEST_F(PresetExchange, ALoadOfBlankAnswersGivesAnEmptyPreset)
{
    server_.answer = [](int, const QByteArray& sent) -> std::optional<QByteArray> {
        QByteArray a = ScriptedServer::Status(sent, 0);
        a.replace(412, 2040, Blanks(2040));
        // 420 bytes hold the leading fields and just 8 bytes of the data area, so most of what is
        // read comes from the blanks filled in behind a short reply.
        return a.left(420);  // a short reply: the rest of the record is blank
    };
    PresetSettings p;
    p.Get_Preset();
    EXPECT_EQ(server_.Parts(), 4);
    EXPECT_EQ(p.Name(), QString(16, QLatin1Char(' ')));
    EXPECT_EQ(p.Desc(), QString(30, QLatin1Char(' ')));
    EXPECT_EQ(p.FileName(), QString(30, QLatin1Char(' ')));
    EXPECT_EQ(p.Delimiter(), QStringLiteral(" "));
    EXPECT_FALSE(p.Purge() || p.SkipBlankLines() || p.IncludeHeaders());
    EXPECT_TRUE(p.SubSetClearRule1()) << "a blank flag is not N";
    // No group at all: 24 null slots, not a shorter list.
    EXPECT_EQ(p.Groups().Items(), QList<PresetGroupPtr>(24));
    EXPECT_FALSE(p.Columns()->AreThereColumnsDefined());
}

// --- Failures -----------------------------------------------------------------------------------

enum class Fault { NoRecord, StatusOne, Closing };

const char* Name(Fault f)
{
    switch (f) {
    case Fault::NoRecord: return "no record";
    case Fault::StatusOne: return "status 1";
    case Fault::Closing: return "closing";
    }
    return "";
}

// Answers normally up to the faulty part. Closing begins with the answer before it (or
// before the call for part 1), as a lost server starts it.
std::function<std::optional<QByteArray>(int, const QByteArray&)> FaultAt(int faulty, Fault fault)
{
    return [=](int part, const QByteArray& sent) -> std::optional<QByteArray> {
        // For a closing at part 3, answers 1 and 2 are both good and the flag goes up during
        // answer 2, so the caller has to notice it before sending part 3. For part 1 there is no
        // earlier answer, and the flag must be set before the step runs.
        if (fault == Fault::Closing && part == faulty - 1)
            util::Util().gbooClosing = true;
        if (part < faulty || fault == Fault::Closing)
            return ScriptedServer::Status(sent, 0);
        if (fault == Fault::NoRecord)
            return std::nullopt;
        return ScriptedServer::Status(sent, 1);
    };
}

// Runs `step` with each fault at each part: the server scripted, closing begun already
// for a closing at part 1.
void EachFaultAtEachPart(ScriptedServer& server, const std::function<void(Fault, int)>& step)
{
    for (const Fault fault : {Fault::NoRecord, Fault::StatusOne, Fault::Closing}) {
        for (int part = 1; part <= 4; ++part) {
            SCOPED_TRACE(std::string(Name(fault)) + " at part " + std::to_string(part));
            server.received.clear();
            // Set anew for each step, which also clears the flag the previous closing step left
            // up; otherwise that step would stop the next one before its first part.
            util::Util().gbooClosing = fault == Fault::Closing && part == 1;
            server.answer = FaultAt(part, fault);
            step(fault, part);
        }
    }
}

// The preset holds values before each load, so a load that stored its fields part by part would
// show. All must survive, whichever part fails, and the window must be enabled again.
TEST_F(PresetExchange, AFailedLoadChangesNothingAndSaysSo)
{
    EachFaultAtEachPart(server_, [&](Fault fault, int part) {
        PresetSettings p;
        p.Let_Name(QStringLiteral("KEEP"));
        p.Let_Desc(QStringLiteral("kept"));
        p.Let_Delimiter(QStringLiteral("T"));
        p.Let_SkipBlankLines(true);
        const PresetGroupPtr group = MakeGroup("I", "A", "1", "M", 1, 1);
        p.AddGroup(group);
        const auto columns = p.Columns();
        columns->AddColumn(MakeColumn("A", 1, 1, 2, Upshift, "H"), 1);

        const auto error = ErrorOf([&] { p.Get_Preset(); });
        // Status 1 means a cancel only in answer to part 1: no error, and UserCanceledPresetGet()
        // is true. The same status at parts 2 to 4 is a failed load with 655.
        const bool cancel = fault == Fault::StatusOne && part == 1;
        if (cancel) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_TRUE(p.UserCanceledPresetGet());
        } else {
            EXPECT_EQ(error, (RaisedError{rt::ClassError(655), QStringLiteral("PresetSettings:Get_Preset"),
                                          QStringLiteral("The preset could not be loaded from the settings server.")}));
            EXPECT_FALSE(p.UserCanceledPresetGet());
        }
        EXPECT_EQ(server_.Parts(), fault == Fault::Closing ? part - 1 : part) << "no further part";
        if (fault == Fault::Closing && part == 1) {
            EXPECT_TRUE(server_.received.empty()) << "nothing at all once closing has begun";
        }
        EXPECT_EQ(p.Name(), QStringLiteral("KEEP"));
        EXPECT_EQ(p.Desc(), QStringLiteral("kept"));
        EXPECT_EQ(p.Delimiter(), QStringLiteral("T"));
        EXPECT_TRUE(p.SkipBlankLines());
        EXPECT_EQ(p.Groups()[1], group);
        EXPECT_EQ(p.Groups()[2], nullptr);
        // Compares pointers: after a failed load the preset must still hold the very same
        // collection object.
        EXPECT_EQ(p.Columns(), columns);
        EXPECT_TRUE(form_->isEnabled());
    });
}

// Unlike a load, a save has no cancel among its answers: status 1 at part 1 is the same error 656
// as any other fault. Part counts follow the load, so a closing at part 3 leaves two parts sent.
TEST_F(PresetExchange, AFailedSaveSendsNoFurtherPartAndSaysSo)
{
    EachFaultAtEachPart(server_, [&](Fault fault, int part) {
        PresetSettings p;
        p.Let_Name(QStringLiteral("RPT"));
        p.Let_Delimiter(QStringLiteral("C"));
        const auto error = ErrorOf([&] { p.Write_Preset(); });
        EXPECT_EQ(error, (RaisedError{rt::ClassError(656), QStringLiteral("PresetSettings:Write_Preset"),
                                      QStringLiteral("The preset could not be saved on the settings server.")}));
        EXPECT_EQ(server_.Parts(), fault == Fault::Closing ? part - 1 : part);
        EXPECT_TRUE(form_->isEnabled());
    });
}

TEST_F(PresetExchange, RefusedSavesSendNothingAndLeaveTheWindowsAlone)
{
    const QString tooMany = QStringLiteral(
        "A preset can keep at most 15 groups. Remove the groups after the 15th and save again.");
    // Cases with two faults fix the order of the checks. With a name given, a missing delimiter is
    // reported before too many groups; with no name, too many groups is reported before any
    // prompt. A single blank counts as no delimiter.
    const struct {
        const char* name;
        const char* presetName;
        const char* delimiter;
        int groups;
        std::optional<RaisedError> error;
    } cases[] = {
        {"a name without a delimiter", "RPT", "", 1,
         RaisedError{rt::ClassError(653), QStringLiteral("PresetSettings:Write_Preset"),
                     QStringLiteral("The delimiter has not been set.")}},
        {"16 groups", "RPT", "C", 16,
         RaisedError{rt::ClassError(654), QStringLiteral("PresetSettings:Write_Preset"), tooMany}},
        {"16 groups and no name: no prompt", "", "C", 16,
         RaisedError{rt::ClassError(654), QStringLiteral("PresetSettings:Write_Preset"), tooMany}},
        {"16 groups and no delimiter", "RPT", " ", 16,
         RaisedError{rt::ClassError(653), QStringLiteral("PresetSettings:Write_Preset"),
                     QStringLiteral("The delimiter has not been set.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.received.clear();
        PresetSettings p;
        p.Let_Name(QString::fromLatin1(c.presetName));
        p.Let_Delimiter(QString::fromLatin1(c.delimiter));
        for (int i = 0; i < c.groups; ++i)
            p.AddGroup(MakeGroup("I", "A", "1", "M", 1, 1));
        // Taken before the call to show that a refusal comes before the save begins to fill the
        // shared record.
        const QByteArray before = State().gPresetRec.Bytes();
        EnableChanges changes(form_.get());
        EXPECT_EQ(ErrorOf([&] { p.Write_Preset(); }), c.error);
        EXPECT_TRUE(server_.received.empty());
        EXPECT_EQ(State().gPresetRec.Bytes(), before);
        EXPECT_EQ(changes.count, 0) << "no window was disabled";
    }
    // Fifteen groups, the last in slot 15, travel.
    PresetSettings p;
    p.Let_Name(QStringLiteral("RPT"));
    p.Let_Delimiter(QStringLiteral("C"));
    for (int i = 0; i < 15; ++i)
        p.AddGroup(MakeGroup("I", "A", "1", "M", 1, 1));
    p.Write_Preset();
    EXPECT_EQ(server_.Parts(), 4);
    // The fifteenth group record starts at 412 + 14 * 136 = 2316 and ends at 2452, exactly where
    // the data area ends. A sixteenth would run into the bytes behind it.
    EXPECT_EQ(server_.Records()[1].mid(412 + 14 * 136, 4), "IA01");
}

// With trapping on, errors could end in the error dialog instead of reaching the caller. The
// handler counts dialogs, and the count must stay 0 while each error still comes out of the call.
TEST_F(PresetExchange, WithErrorTrappingOnRefusalsAndFailuresStillReachTheCaller)
{
    errortrap::DavuZedi().fsDisabled = 0;
    int dialogs = 0;
    errortrap::SetErrorDialogHandler([&] {
        ++dialogs;
        return int16_t(0);
    });
    server_.answer = [](int, const QByteArray&) { return std::optional<QByteArray>(); };
    PresetSettings save;
    save.Let_Name(QStringLiteral("RPT"));
    save.Let_Delimiter(QStringLiteral("C"));
    PresetSettings load;
    PresetSettings undelimited;
    undelimited.Let_Name(QStringLiteral("RPT"));
    const auto saved = ErrorOf([&] { save.Write_Preset(); });
    const auto loaded = ErrorOf([&] { load.Get_Preset(); });
    const auto refused = ErrorOf([&] { undelimited.Write_Preset(); });
    // A stored group letter or option that no group may have, the preset otherwise whole.
    std::vector<std::optional<RaisedError>> illegal;
    // A group record starts with option and letter. "IK01" has a letter that is refused with 540,
    // "QA01" an option refused with 541. The load passes on these numbers instead of its own 655
    // and still leaves the name alone.
    for (const char* group : {"IK01", "QA01"}) {
        QByteArray groups(2040, ' ');
        groups.replace(0, 4, group);
        server_.received.clear();  // the answers go by part
        // 563 blanks are a whole part 1: 33 bytes, 48 * 9 of columns, 48 * 2 of options and two
        // flags. Only the group record can then cause the error.
        server_.answer = Serve("RPT", "", {Blanks(563), groups, Blanks(2040), Blanks(1440)});
        PresetSettings bad;
        bad.Let_Name(QStringLiteral("KEEP"));
        illegal.push_back(ErrorOf([&] { bad.Get_Preset(); }));
        EXPECT_EQ(bad.Name(), QStringLiteral("KEEP"));
    }
    // The handler refers to the local `dialogs`, so it must be gone before the test returns.
    // Handler and trapping are reset ahead of the ASSERTs because a failing ASSERT leaves the test
    // at once.
    errortrap::SetErrorDialogHandler({});
    errortrap::DavuZedi().fsDisabled = -1;
    ASSERT_TRUE(saved && loaded && refused);
    EXPECT_EQ(saved->number, rt::ClassError(656));
    EXPECT_EQ(loaded->number, rt::ClassError(655));
    EXPECT_EQ(refused->number, rt::ClassError(653));
    ASSERT_TRUE(illegal[0] && illegal[1]);
    EXPECT_EQ(illegal[0]->number, rt::ClassError(540));
    EXPECT_EQ(illegal[1]->number, rt::ClassError(541));
    EXPECT_EQ(dialogs, 0) << "the caller shows them";
}

// With a trace destination on, the columns' setters and the save's buffer builders and
// converters write their entry and exit with their texts; objects and enumerations show as
// their type.
TEST_F(PresetExchange, TheSavesProceduresTraceTheirNamesAndArguments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    errortrap::State& trace = testsupport::TraceToPlainLog(folder.filePath(QStringLiteral("trace.log")));
    trace.fsDisabled = 0;
    PresetSettings p;
    p.Let_Name(QStringLiteral("RPT"));
    p.Let_Delimiter(QStringLiteral("C"));
    auto columns = std::make_shared<PresetColumns>();
    columns->Let_Delimiter(DelimiterComma);
    columns->AddColumn(MakeColumn("A", 1, 1, 10, RemoveAllNonNumbers, "Amount"), 1);
    p.Set_Columns(columns);
    p.Let_Groups(PresetGroupArray({MakeGroup("I", "A", "1", "TOTAL", 0, 4)}, 1));
    p.Write_Preset();
    EXPECT_EQ(server_.Records().size(), 4u);
    QFile file(trace.fsPlainLogFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList log = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    // Each entry must appear on some line with the arrow for entry and on some line with the arrow
    // for exit. Order and number of lines are not checked, so further traced procedures do not
    // disturb the test.
    for (const char* entry : {"PresetColumns : Property (Let) Delimiter : (ppdDelimiter=<PresetDelimiter>)",
                              "PresetColumn : Property (Let) ColumnOption : (pOption=<ProcessOption>)",
                              "PresetSettings : Sub FillBuf1 : ()",
                              "PresetSettings : Function ConvertToColumnType : (ppsColumn=<PresetColumn>)",
                              "PresetSettings : Function ProcessOptionToString : (pValue=<ProcessOption>)",
                              "PresetSettings : Sub FillBuf2 : ()",
                              "PresetSettings : Function ConvertToOptionType : (ppgGroup=<PresetGroup>)",
                              "PresetSettings : Sub FillEmptyBuf3 : ()", "PresetSettings : Sub FillBufHeader : ()"}) {
        for (const char* way : {"] ->", "] <-"}) {
            const bool found = std::any_of(log.begin(), log.end(), [&](const QString& line) {
                return line.contains(QLatin1String(way)) && line.contains(QLatin1String(entry));
            });
            EXPECT_TRUE(found) << way << " " << entry;
        }
    }
    trace.fsDisabled = -1;
}

// --- Picker and prompt --------------------------------------------------------------------------

const QList<StoredPreset> kTwo{{Pad("RPT1", 16), Pad("Monthly", 30)}, {Pad("RPT2", 16), Pad("Weekly", 30)}};

// Runs the load through list, picker, choice and parts. The picker opens only when a list came and
// nothing is pending; its answer must be sent and taken before part 1 goes out. Even a cancel
// travels to the server, whose status 1 then ends the load.
TEST_F(PresetExchange, TheLoadsChoiceComesFromThePickerUnlessOneIsWaiting)
{
    const struct {
        const char* name;
        std::optional<QList<StoredPreset>> list;
        QByteArray pending;
        // Two levels of optional: an empty outer one means no dialog may open, while a dialog
        // answer that is itself empty means the user cancelled it.
        std::optional<rqm::ui::PresetDialogAnswer> picked;  // none: no dialog
        bool takesChoice;
        QList<QByteArray> commands;
        int outcome;  // 0 loaded, 1 cancelled, 655 failed
    } cases[] = {
        {"a pick", kTwo, "None", rqm::ui::PresetDialogAnswer(Pad("RPT2", 16)), true,
         {"PresetList", "PresetChoice", "Preset", "Preset", "Preset", "Preset"}, 0},
        {"a cancel", kTwo, "None", rqm::ui::PresetDialogAnswer(), true, {"PresetList", "PresetChoice", "Preset"}, 1},
        {"an empty district", QList<StoredPreset>{}, "None", rqm::ui::PresetDialogAnswer(), true,
         {"PresetList", "PresetChoice", "Preset"}, 1},
        {"a pick waiting", kTwo, "Pick", std::nullopt, true, {"PresetList", "Preset", "Preset", "Preset", "Preset"}, 0},
        {"a cancel waiting", kTwo, "Cancel", std::nullopt, true, {"PresetList", "Preset"}, 1},
        {"no list", std::nullopt, "None", std::nullopt, true, {"PresetList", "Preset", "Preset", "Preset", "Preset"}, 0},
        {"a choice not taken", kTwo, "None", rqm::ui::PresetDialogAnswer(Pad("RPT1", 16)), false,
         {"PresetList", "PresetChoice"}, 655},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.received.clear();
        dialogs_.calls.clear();
        server_.list = c.list;
        server_.pending = c.pending;
        server_.takesChoice = c.takesChoice;
        // The server cancels the load when a cancel is waiting.
        server_.answer = [this](int part, const QByteArray& sent) -> std::optional<QByteArray> {
            const bool cancel = part == 1 && server_.pending == "Cancel";
            // A choice is used up by the first part, as the next load would otherwise find it
            // still waiting.
            if (part == 1)
                server_.pending = "None";
            return ScriptedServer::Status(sent, cancel ? 1 : 0);
        };
        if (c.picked)
            dialogs_.Answer(*c.picked);
        PresetSettings p;
        const auto error = ErrorOf([&] { p.Get_Preset(); });
        EXPECT_EQ(server_.Commands(), c.commands);
        EXPECT_EQ(dialogs_.calls.size(), c.picked ? 1u : 0u);
        if (c.picked) {
            EXPECT_EQ(dialogs_.calls[0].kind, PresetDialogKind::Pick);
            EXPECT_EQ(dialogs_.calls[0].presets.size(), c.list->size());
            const rqm::ui::PresetDialogAnswer& answer = *c.picked;
            // The picked name goes out with its padding to 16 bytes, just as the list delivered
            // it.
            EXPECT_EQ(server_.received[1].record, answer ? "Pick " + *answer : QByteArray("Cancel"));
        }
        if (c.outcome == 655) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->number, rt::ClassError(655));
        } else {
            EXPECT_EQ(error, std::nullopt);
        }
        EXPECT_EQ(p.UserCanceledPresetGet(), c.outcome == 1);
    }
}

// A name of blanks counts as none and opens the prompt, which first fetches the stored names.
// Cancelling it ends the save without error and without a part. The prompt comes before the
// delimiter check, so a typed name stays in the preset even when the save is then refused with
// 653.
TEST_F(PresetExchange, ASaveWithoutANameAsksForOne)
{
    const struct {
        const char* name;
        const char* presetName;
        const char* delimiter;
        std::optional<rqm::ui::PresetDialogAnswer> typed;  // none: no prompt
        QList<QByteArray> commands;
        std::optional<int> error;
        const char* nameAfter;
    } cases[] = {
        {"a name typed", "   ", "C", rqm::ui::PresetDialogAnswer("NEW ONE"),
         {"PresetList", "Preset", "Preset", "Preset", "Preset"}, std::nullopt, "NEW ONE"},
        {"cancelled", "", "C", rqm::ui::PresetDialogAnswer(), {"PresetList"}, std::nullopt, ""},
        {"a name typed, no delimiter", "", "", rqm::ui::PresetDialogAnswer("NEW ONE"), {"PresetList"}, 653, "NEW ONE"},
        {"a name given", "GIVEN", "C", std::nullopt, {"Preset", "Preset", "Preset", "Preset"}, std::nullopt, "GIVEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.received.clear();
        dialogs_.calls.clear();
        server_.list = kTwo;
        // Back to the default answer, so each part returns with status 0 and only name and
        // delimiter decide the outcome.
        server_.answer = nullptr;
        if (c.typed)
            dialogs_.Answer(*c.typed);
        PresetSettings p;
        p.Let_Name(QString::fromLatin1(c.presetName));
        p.Let_Delimiter(QString::fromLatin1(c.delimiter));
        const auto error = ErrorOf([&] { p.Write_Preset(); });
        // Turns the expected plain number into the class error number, so that a case without an
        // error and one with 653 go through the same comparison.
        EXPECT_EQ(error ? std::optional<int>(error->number) : std::nullopt,
                  c.error ? std::optional<int>(rt::ClassError(*c.error)) : std::nullopt);
        EXPECT_EQ(server_.Commands(), c.commands);
        ASSERT_EQ(dialogs_.calls.size(), c.typed ? 1u : 0u);
        if (c.typed) {
            EXPECT_EQ(dialogs_.calls[0].kind, PresetDialogKind::Name);
            EXPECT_EQ(dialogs_.calls[0].presets.size(), 2) << "the stored names are shown";
        }
        if (c.typed && !c.typed->has_value()) {
            EXPECT_EQ(p.Name(), QString::fromLatin1(c.presetName)) << "a cancelled prompt changes nothing";
        } else {
            EXPECT_EQ(p.Name(), QString::fromLatin1(c.nameAfter));
        }
        if (server_.Parts() > 0) {
            // The typed name must also be what the server receives, in the 16-byte field at offset
            // 18. Cases that send no part have no record to look at.
            EXPECT_EQ(server_.Records()[0].mid(18, 16), Pad(c.nameAfter, 16));
        }
    }
}

}  // namespace

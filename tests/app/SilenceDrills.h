#pragma once
// The drills in which the host leaves a request unanswered or answers it late: the demo
// district's stand-ins and the program started on them as the demo starts it, driven by
// control name; the host's faults set rule by rule, the test's clock moved past the
// connection wait time once the host has a request, and what the host, the grid and the
// user were told read back.

#include "AppTestSupport.h"
#include "CupsdProcess.h"
#include "DemoDistrict.h"
#include "HostDrills.h"

#include "admin/frmChangeOwner.h"
#include "admin/frmChangeTitle.h"
#include "app/AppState.h"
#include "app/frmMain.h"
#include "browser/GridColumns.h"
#include "hostd/Records.h"
#include "hostlink/CSocketPVRT.h"
#include "output/OutputRun.h"
#include "platform/controls/PlainListBox.h"
#include "platform/controls/ZRVButtons.h"
#include "platform/controls/ZRVListControls.h"
#include "platform/printing/Spooler.h"
#include "platform/runtime/Clock.h"
#include "printing/PrintState.h"
#include "printing/dlgAddProfile.h"
#include "printing/frmPrint.h"
#include "ui/Wait.h"
#include "viewer/frmRoute.h"

#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>

namespace apptest {

class SilenceDrill : public HostDrillTest {
public:
    // The district's stand-ins and the program on them, up to its settled main window;
    // `beforeStart` runs once the stand-ins serve, before the program starts.
    void Begin(const std::function<void()>& beforeStart = {})
    {
        ASSERT_TRUE(StartDistrict()) << district_->Error().toStdString();
        if (beforeStart)
            beforeStart();
        frm_ = Start();
        ASSERT_NE(frm_, nullptr) << district_->Codes().join(' ').toStdString();
        logStart_ = district_->Host().Log().size();
        told_.clear();
        statusBefore_ = StatusTexts();
    }
    bool Begun() const { return frm_ != nullptr; }
    using HostDrillTest::FreshRow;
    using HostDrillTest::Idle;
    using HostDrillTest::RunRoad;
    using HostDrillTest::Trigger;
    using HostDrillTest::UnloadOutputWindows;

    // Boxes whose prompt holds `words` are answered No; every other with its default.
    void AnswerNo(const QString& words)
    {
        shell::SetMsgBoxHandler([this, words](const shell::MsgBoxCall& call) {
            told_ << call.prompt;
            return call.prompt.contains(words) ? shell::ResultNo : shell::DefaultAnswer(call);
        });
    }
    // The host answers nothing to the `occurrence`-th request of this command (and option,
    // and status) from now on (0: to every one).
    void Drop(const QByteArray& cmd, const QByteArray& option = {}, const QByteArray& status = {}, int occurrence = 1)
    {
        Fault("no_reply", cmd, option, status, occurrence);
    }
    // The host carries out such a request at once and holds its replies, and every reply
    // after them, until the faults are written again (ClearFaults).
    void Hold(const QByteArray& cmd, const QByteArray& option = {}, const QByteArray& status = {}, int occurrence = 1)
    {
        Fault("hold", cmd, option, status, occurrence);
    }
    // One more rule of the host's faults; the rules so far stand, their counts start anew.
    void Fault(const QByteArray& act, const QByteArray& cmd, const QByteArray& option = {}, const QByteArray& status = {},
               int occurrence = 1, const QByteArray& value = {})
    {
        QByteArray rule = R"({"cmd": ")" + cmd + '"';
        if (!option.isEmpty())
            rule += R"(, "option": ")" + option + '"';
        if (!status.isEmpty())
            rule += R"(, "status": ")" + status + '"';
        if (!value.isEmpty())
            rule += R"(, "value": ")" + value + '"';
        rule += R"(, "act": ")" + act + R"(", "occurrence": )" + QByteArray::number(occurrence) + "}";
        rules_ << rule;
        ASSERT_TRUE(district_->Host().SetFaults("[" + rules_.join(", ") + "]"));
    }

    // The requests the host has received since the drill began, "cmd/option/status" each, and
    // their messages.
    QStringList Asked() const
    {
        QStringList codes;
        const auto log = district_->Host().Log();
        for (size_t i = logStart_; i < log.size(); ++i)
            if (IsRequest(log[i]))
                codes << Code(log[i]);
        return codes;
    }
    QList<QByteArray> Messages(const QString& code) const
    {
        QList<QByteArray> messages;
        const auto log = district_->Host().Log();
        for (size_t i = logStart_; i < log.size(); ++i)
            if (IsRequest(log[i]) && Code(log[i]) == code)
                messages << log[i].value("fields").toObject().value("Message").toString().toLatin1();
        return messages;
    }
    // Waits until the host has received `n` requests of the code.
    bool Reached(const QString& code, int n = 1)
    {
        return PumpUntil([&] { return Asked().count(code) >= n; }, kChainMs);
    }

    // The host is silent from here on the test's clock: `PassTheWaitTime` moves it past the
    // connection wait time (in steps, so that the settings server's answers keep up) until
    // `done` holds.
    void Silent()
    {
        clock_.emplace();
        (*clock_)->SetAdvanceOnPump(false);
    }
    bool PassTheWaitTime(const std::function<bool()>& done)
    {
        for (int step = 0; step < 12; ++step) {
            if (PumpUntil(done, 300))
                return true;
            (*clock_)->Advance(31 * 1000);
        }
        return PumpUntil(done, kChainMs);
    }
    // Once the host has received `n` requests of `code`, the test's clock moves on by the
    // connection wait time in steps, also from inside a wait of the program's, until stopped,
    // or for good once `until` holds (looked at before each step: what is sent after it must
    // not count as overdue).
    void StepAfter(const QString& code, int n = 1, const std::function<bool()>& until = {})
    {
        stepper_.disconnect();
        QObject::connect(&stepper_, &QTimer::timeout, [this, code, n, until] {
            if (until && until()) {
                stepper_.stop();
                return;
            }
            if (clock_ && Asked().count(code) >= n)
                (*clock_)->Advance(31 * 1000);
        });
        stepper_.start(100);
    }
    void StopStepping() { stepper_.stop(); }
    void ClearFaults()
    {
        rules_.clear();
        ASSERT_TRUE(district_->Host().SetFaults("[]"));
    }
    QString HostData() const { return district_->Host().DataFolder(); }
    // A new report on the host, as another program adds one while the host serves: the
    // newest-file mark rises. Its host user is `user` (default: the district's first).
    // Its file number; empty (a failure added) when none was added.
    QByteArray AddReport(const QByteArray& user = {})
    {
        QStringList arguments{QStringLiteral("--add-report"), HostData()};
        if (!user.isEmpty())
            arguments << QStringLiteral("--user") << QString::fromLatin1(user);
        QProcess add;
        add.start(testsupport::HostdProcess::Program(), arguments);
        const bool added = add.waitForFinished(30000) && add.exitCode() == 0;
        EXPECT_TRUE(added) << add.readAllStandardError().toStdString();
        return added ? add.readAllStandardOutput().trimmed() : QByteArray();
    }
    QString Debug() const
    {
        QStringList out;
        const auto log = district_->Host().Log();
        for (size_t i = logStart_; i < log.size(); ++i)
            out << log[i].value("type").toString() + " " + Code(log[i]);
        QStringList book;
        if (hostlink::gSocketPVRT)
            for (const hostlink::Ask& a : hostlink::gSocketPVRT->Ledger().Book())
                book << QString::number(a.number) + ":" + QString::fromLatin1(a.kind) + (a.told ? "(told)" : "");
        return out.join(' ') + "\nbook: " + book.join(' ') + "\nrunning " +
               QString::number(hostlink::gSocketPVRT && hostlink::gSocketPVRT->Gate().Running() ? 1 : 0) + " run active " +
               QString::number(output::RunActive());
    }

    // The main window and its report grid.
    app::frmMain* Main() const { return frm_; }
    controls::ZRVDataGrid* Grid() const
    {
        return testsupport::FindControl<controls::ZRVDataGrid>(frm_, QStringLiteral("qdegItems(0)"));
    }
    // The row of a report by its file number; 0 when the grid does not show it.
    int RowOf(const QByteArray& number) const
    {
        controls::ZRVDataGrid* grid = Grid();
        for (int row = 1; row < grid->RowTotal(); ++row)
            if (grid->CellValue(row, browser::kColFileNum).trimmed() == number)
                return row;
        return 0;
    }
    QByteArray NumberOf(int row) const { return Grid()->CellValue(row, browser::kColFileNum).trimmed(); }
    // Only this row chosen, and current.
    void Choose(int row)
    {
        controls::ZRVDataGrid* grid = Grid();
        for (int r = 1; r < grid->RowTotal(); ++r)
            grid->SetCellValue(r, browser::kColSlct, "N");
        grid->SetCurrentCell(row, 1);
    }
    // The report's index record on the host now; none when the host has no such file.
    std::optional<QByteArray> HostRecord(const QByteArray& number)
    {
        hostd::DataFolder data(district_->Host().DataFolder());
        QString error;
        if (!data.Load(&error))
            return std::nullopt;
        for (const QByteArray& r : data.reports)
            if (hostd::Get(r, hostd::report::FileNum) == number.rightJustified(6, '0'))
                return r;
        return std::nullopt;
    }
    // The routes the host carried out, the designators they named.
    QStringList Routed() const
    {
        QStringList routed;
        QFile log(district_->Host().DataFolder() + QStringLiteral("/routes.log"));
        if (!log.open(QIODevice::ReadOnly))
            return routed;
        for (const QByteArray& line : log.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                routed << QString::fromUtf8(line);
        return routed;
    }
    QString History() const
    {
        const auto* history = testsupport::FindControl<QPlainTextEdit>(frm_, QStringLiteral("txtHistory"));
        return history ? history->toPlainText() : QString();
    }
    bool Told(const QString& part) const
    {
        for (const QString& t : HostDrillTest::Told())
            if (t.contains(part))
                return true;
        return History().contains(part);
    }
    QStringList AllTold() const { return HostDrillTest::Told(); }

    // Routes the current row (or the chosen rows) through the route dialog, deleting after the
    // route or not.
    void Route(bool deleteAfter)
    {
        bool shown = false;
        testsupport::WhenShown<viewer::frmRoute>(
            [&](viewer::frmRoute& dialog) {
                shown = true;
                auto* del = testsupport::FindControl<controls::ZRVDropList>(&dialog, QStringLiteral("ZRVDropList1(0)"));
                for (int i = 1; del && i <= del->ListCount(); ++i)
                    if (del->List(i) == (deleteAfter ? QLatin1String("Yes") : QLatin1String("No")))
                        del->SetListIndex(i);
                testsupport::FindControl<QAction>(&dialog, QStringLiteral("mnuRoute"))->trigger();
            },
            [&] {
                Trigger(frm_, "mnuOptions(5)");
                return true;
            });
        EXPECT_TRUE(shown) << "no route dialog";
    }
    // Deletes the chosen file(s), answering every question with its default.
    void Delete() { Trigger(frm_, "mnuOptions(3)"); }
    // The timer fires its check for new files now.
    void TimersCheck()
    {
        app::State().glngCheckForFiles = 0;
        app::State().glngNewFilesTicks = 29;
        Main()->Timer1_Timer();
        app::State().glngCheckForFiles = 2;
    }

    // The program is usable again: its windows enabled, no wait or reload under way.
    void ExpectUsable(const char* after)
    {
        EXPECT_TRUE(PumpUntil([&] { return Idle() && frm_->isEnabled() && !ui::WaitingForServer(); }, kChainMs))
            << after << ": the windows did not come back";
        EXPECT_EQ(EndsOfRun(), 0) << after;
    }

protected:
    void SetUp() override
    {
        HostDrillTest::SetUp();
        if (!testsupport::HostdProcess::Available())
            GTEST_SKIP() << "no hostd in the program folder";
    }
    void TearDown() override
    {
        stepper_.stop();
        clock_.reset();
        HostDrillTest::TearDown();
    }

    app::frmMain* frm_ = nullptr;
    size_t logStart_ = 0;
    QByteArrayList rules_;
    std::optional<rt::ScopedTestClock> clock_;
    QTimer stepper_;
};

// The lines of a text that carry something, blanks and page breaks aside.
inline QList<QByteArray> PrintedLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    for (QByteArray line : text.split('\n')) {
        line.replace('\f', "").replace('\r', "");
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

// A report file's short name as the user is told it.
inline QString PFileName(const QByteArray& number) { return QStringLiteral("P0") + QString::fromLatin1(number); }

// ---- The user's roads that the drills share

// A report row that the host can send and that is not ready; 0 when none is shown.
inline int NotReadyRow(SilenceDrill& t)
{
    for (int r = 1; r < t.Grid()->RowTotal(); ++r)
        if (t.Grid()->CellValue(r, browser::kColReady) == "N" && t.Grid()->CellValue(r, browser::kColPFile) == "Exists")
            return r;
    return 0;
}

// Make Ready for the row, from the menu.
inline void MakeReady(SilenceDrill& t, int row)
{
    t.Choose(row);
    // The menu, as it opens, offers Make Ready for the row.
    t.Main()->mnuOptionAll_Click();
    t.Trigger(t.Main(), "mnuOptions(19)");
}

// Gives the file of the row a new title through the title dialog.
inline void Retitle(SilenceDrill& t, int row, const QString& title)
{
    t.Choose(row);
    testsupport::WhenShown<admin::frmChangeTitle>(
        [&](admin::frmChangeTitle& dialog) {
            dialog.txtTitle()->setText(title);
            dialog.qcbOption_Click(1);
        },
        [&] {
            t.Trigger(t.Main(), "mnuOptions(20)");
            return true;
        });
}

// Gives the file of the row, owned by `owner` on the host, another host user as its owner
// through the owner dialog; the user chosen, empty when the dialog offered none.
inline QByteArray ChangeOwner(SilenceDrill& t, int row, const QByteArray& owner)
{
    t.Choose(row);
    QByteArray chosen;
    testsupport::WhenShown<admin::frmChangeOwner>(
        [&](admin::frmChangeOwner& dialog) {
            controls::PlainListBox* users = dialog.lstServer();
            for (int i = 0; i < users->ListCount() && chosen.isEmpty(); ++i)
                if (users->List(i).trimmed().toLatin1() != owner.trimmed()) {
                    users->SetListIndex(i);
                    users->SetSelected(i, true);
                    dialog.lstServer_MouseUp();
                    chosen = users->List(i).trimmed().toLatin1();
                }
            dialog.qcbOption_Click(1);
        },
        [&] {
            t.Trigger(t.Main(), "mnuOptions(21)");
            return true;
        });
    return chosen;
}

// Selects the first console command that needs no password; false when there is none.
inline bool ChooseCommand(app::frmMain* frm)
{
    for (int i = 1; i <= frm->qctcCommand()->ListCount(); ++i) {
        frm->qctcCommand()->SetListIndex(i);
        frm->qctcCommand_ItemSelected(i, true);
        if (!frm->txtParms()->isEnabled() && frm->cmdSpecial()->Enabled())
            return true;
    }
    return false;
}

// The print dialog and what is done in it; closes it when done, unless a print it started
// still runs (the run closes it).
inline void InPrintDialog(SilenceDrill& t, const std::function<void(printing::frmPrint&)>& act)
{
    bool shown = false;
    testsupport::WhenShown<printing::frmPrint>(
        [&](printing::frmPrint& dialog) {
            shown = true;
            act(dialog);
            if (dialog.IsLoaded() && !output::RunActive())
                dialog.Unload(controls::FormCode);
        },
        [&] {
            t.Trigger(t.Main(), "mnuOptions(4)");
            return true;
        });
    EXPECT_TRUE(shown) << "no print dialog";
}

// Selects the profile entry whose name (the text after "P:" or "G:", trimmed) is `name`.
inline bool ChooseProfile(printing::frmPrint& dialog, const QString& name)
{
    controls::ZRVDropList* list = dialog.qdpOutputName();
    for (int i = 1; i <= list->ListCount(); ++i)
        if (list->List(i).mid(2).trimmed() == name) {
            list->SetListIndex(i);
            return true;
        }
    QStringList store;
    for (const QByteArray& e : printing::Print().gProfileNames)
        store << QString::fromLatin1(e);
    ADD_FAILURE() << "no profile " << name.toStdString() << " among " << list->ListAsArray().join('|').toStdString()
                  << "; the option " << dialog.ZRVOptionGroup3()->Value() << ", the store " << store.join('|').toStdString();
    return false;
}

// A profile of the user's own, DRILL, made in the dialog and saved; the host has answered.
inline void SaveNewProfile(SilenceDrill& t, printing::frmPrint& dialog)
{
    dialog.ZRVOptionGroup3()->SetValue(1);
    testsupport::WhenShown<printing::dlgAddProfile>(
        [](printing::dlgAddProfile& name) {
            name.qtxtbxProfileName()->SetText(QStringLiteral("DRILL"));
            name.OKButton_Click();
        },
        [&] {
            dialog.NewProfile();
            return true;
        });
    ASSERT_EQ(dialog.qdpOutputName()->Text().trimmed(), QStringLiteral("P:DRILL"));
    dialog.SaveProfile();
    ASSERT_TRUE(t.Reached("13/03/03"));
    ASSERT_TRUE(PumpUntil([&] { return hostlink::gSocketPVRT->Ledger().Empty(); }, kChainMs)) << "the save answered";
}

// A private print queue for the roads that print: its name, once it runs (empty: none can).
struct PrintQueue {
    static QString Name() { return QStringLiteral("unanswered_queue"); }
    PrintQueue() : cups({Name()}, Name())
    {
        if (cups.Started())
            printing::SetSpoolerForTesting(nullptr);
    }
    testsupport::CupsdProcess cups;
};

// Chooses the private queue, a format or the raw entry, and no delete after printing.
inline void ChooseQueue(printing::frmPrint& dialog, int format)
{
    controls::ZRVDropList* printers = dialog.ZRVDropList1(0);
    for (int i = 1; i <= printers->ListCount(); ++i)
        if (printers->List(i) == PrintQueue::Name())
            printers->SetListIndex(i);
    dialog.ZRVDLFormat()->SetListIndex(format);
    controls::ZRVDropList* del = dialog.ZRVDropList1(8);
    for (int i = 1; i <= del->ListCount(); ++i)
        if (del->List(i) == QLatin1String("No"))
            del->SetListIndex(i);
}

// A private print queue, then the program on the district; false when either does not come
// (the case is skipped where no queue can run here).
inline bool BeginWithQueue(SilenceDrill& t, std::optional<PrintQueue>& queue)
{
    if (const QString why = testsupport::CupsdProcess::Unavailable(); !why.isEmpty()) {
        [&] { GTEST_SKIP() << why.toStdString(); }();
        return false;
    }
    queue.emplace();
    if (!queue->cups.Started()) {
        ADD_FAILURE() << queue->cups.Error().toStdString();
        return false;
    }
    t.Begin();
    return t.Begun();
}

// A case's name from its words: each word capitalised, the rest left out.
inline std::string CaseName(const char* words)
{
    std::string name;
    bool up = true;
    for (const char* c = words; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += up ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            up = false;
        } else {
            up = true;
        }
    }
    return name;
}

// A drill in which the host answers late, refuses or drops what the user does, on the test's
// clock: the waits end when the drill moves the clock, the held answers go when it says.
class LateAnswerDrill : public SilenceDrill {
public:
    using SilenceDrill::HostText;

    // `silent`: on the test's clock, which stands still but for EndTheWait. `beforeStart`:
    // see SilenceDrill::Begin.
    void Begin(bool silent = true, const std::function<void()>& beforeStart = {})
    {
        SilenceDrill::Begin(beforeStart);
        Started(silent);
    }
    // The same, with a private print queue (skipped where none can run).
    bool BeginWithQueue(std::optional<PrintQueue>& queue)
    {
        if (!apptest::BeginWithQueue(*this, queue))
            return false;
        Started(true);
        return true;
    }

    // The held request's wait is to end: once the host has `n` requests of `code`, the test's
    // clock moves past the connection wait time (also from inside a wait of the program's),
    // and it stands still from the moment `ended` holds, so that what goes after that is not
    // overdue. Set before the act; WaitEnded waits for it.
    void EndTheWait(const QString& code, int n, const std::function<bool()>& ended)
    {
        ended_ = ended;
        StepAfter(code, n, ended_);
    }
    // The same, ended once the user has been told `said`.
    void EndTheWait(const QString& code, const QString& said, int n = 1)
    {
        EndTheWait(code, n, [this, said] { return Told(said); });
    }
    bool WaitEnded()
    {
        const bool told = PumpUntil(ended_, kChainMs);
        StopStepping();
        return told;
    }
    // The host's held answers go as soon as the wait has ended, also from inside a wait of the
    // program's that the wait's end leads to (and that waits for them).
    void ReleaseOnceEnded()
    {
        ReleaseWhen([this] { return ended_ && ended_(); });
    }
    // The same once `now` holds: from inside a wait of the program's for what the host holds.
    void ReleaseWhen(const std::function<bool()>& now)
    {
        releaser_.disconnect();
        QObject::connect(&releaser_, &QTimer::timeout, [this, now] {
            if (now()) {
                releaser_.stop();
                ClearFaults();
            }
        });
        releaser_.start(50);
    }
    // The host's held answers go; true once `done` holds.
    bool Release(const std::function<bool()>& done)
    {
        ClearFaults();
        return PumpUntil(done, kChainMs);
    }
    // How many lines of the main window's history say `text`.
    int TimesTold(const QString& text) const { return int(History().split(QLatin1Char('\n')).filter(text).size()); }

    // A report row that the host can send and the grid shows ready, whose printed cell is not
    // "Y"; 0 when none is left.
    int UnprintedRow()
    {
        for (int row = FreshRow(Grid(), false, true); row > 0; row = FreshRow(Grid(), false, true))
            if (Grid()->CellText(row, browser::kColPrinted) != QLatin1String("Y"))
                return row;
        return 0;
    }
    // Whether the link still awaits the answer to a request for the file.
    static bool Awaits(const QByteArray& number)
    {
        const auto& book = hostlink::gSocketPVRT->Ledger().Book();
        return std::any_of(book.begin(), book.end(), [&](const hostlink::Ask& ask) { return ask.purpose.designator.contains(number); });
    }
    // The session's connection wait time, in seconds, as the settings server gives it.
    void SetWaitTime(int seconds)
    {
        const std::optional<QJsonObject> answer = district_->Suited().Admin(
            {{"cmd", "set"}, {"session", QString::fromLatin1(DemoDistrict::SessionId())},
             {"name", "lngConnectionWaitTime"}, {"value", QString::number(seconds)}});
        ASSERT_TRUE(answer && answer->value("ok").toBool());
    }
    QByteArray HostField(const QByteArray& number, hostd::Slice field)
    {
        const std::optional<QByteArray> record = HostRecord(number);
        return record ? hostd::Get(*record, field) : QByteArray();
    }
    // Only `n` fresh report rows that the host can send and the grid shows ready are chosen,
    // the first current; their file numbers (fewer when the grid has fewer).
    QList<QByteArray> ChooseFresh(int n)
    {
        controls::ZRVDataGrid* grid = Grid();
        for (int r = 1; r < grid->RowTotal(); ++r)
            grid->SetCellValue(r, browser::kColSlct, "N");
        QList<QByteArray> numbers;
        while (numbers.size() < n) {
            const int row = FreshRow(grid, false, true);
            if (row <= 0)
                break;
            grid->SetCellValue(row, browser::kColSlct, "Y");
            numbers << NumberOf(row);
        }
        if (!numbers.isEmpty())
            grid->SetCurrentCell(RowOf(numbers.front()), 1);
        return numbers;
    }
    // Whether the report grid shows each of these files as the host holds it: listed when
    // the host has it (`owner`: or not, when its owner is another user now), with the host's
    // title, ready and printed marks and owner; `why` says how it differs.
    bool RowsAsHost(const QList<QByteArray>& numbers, QString* why = nullptr)
    {
        for (const QByteArray& number : numbers) {
            const std::optional<QByteArray> host = HostRecord(number);
            const int row = RowOf(number);
            QString differs;
            if (!host) {
                if (row > 0)
                    differs = QStringLiteral("listed, and the host has no such file");
            } else if (row == 0) {
                differs = QStringLiteral("not listed, and the host has it");
            } else {
                const auto cell = [&](int column) { return Grid()->CellText(row, column).trimmed(); };
                const char ready = hostd::Get(*host, hostd::report::Ready).at(0);
                const QString readyText = ready == 'F' ? QStringLiteral("Y") : ready == 'E' ? QStringLiteral("E") : QStringLiteral("N");
                const QString printed = hostd::Get(*host, hostd::report::Printed) == "Y" ? QStringLiteral("Y") : QStringLiteral("N");
                const QString title = QString::fromLatin1(hostd::Get(*host, hostd::report::ReportTitle).trimmed());
                const QString user = QString::fromLatin1(hostd::Get(*host, hostd::report::User).trimmed());
                if (cell(browser::kColTitle) != title || cell(browser::kColReady) != readyText ||
                    cell(browser::kColPrinted) != printed || cell(browser::kColUser) != user)
                    differs = QStringLiteral("shows %1/%2/%3/%4, the host has %5/%6/%7/%8")
                                  .arg(cell(browser::kColTitle), cell(browser::kColReady), cell(browser::kColPrinted),
                                       cell(browser::kColUser), title, readyText, printed, user);
                else if (const QString joined = JoinedTitleDiffers(row, title); !joined.isEmpty())
                    differs = joined;
            }
            if (!differs.isEmpty()) {
                if (why)
                    *why = QString::fromLatin1(number) + QStringLiteral(": ") + differs;
                return false;
            }
        }
        return true;
    }
    // Once the job tab was shown, the job listings of a report's job show the title of the
    // job's first shown report: where that is the report in `row`, the host's `title`.
    // Empty when they do.
    QString JoinedTitleDiffers(int row, const QString& title) const
    {
        if (!jobListingsShown_)
            return {};
        controls::ZRVDataGrid* jobs = JobGrid();
        for (int r : JoinedRows(row))
            if (jobs->CellText(r, browser::kJobColReportTitle).trimmed() != title)
                return QStringLiteral("job listing %1 shows the title %2, the host has %3")
                    .arg(QString::fromLatin1(jobs->CellValue(r, 4).trimmed()),
                         jobs->CellText(r, browser::kJobColReportTitle).trimmed(), title);
        return {};
    }
    // The job grid's rows that join the report in `row`: those of its job, none when an
    // earlier report of its job is the one joined.
    QList<int> JoinedRows(int row) const
    {
        QList<int> rows;
        const QByteArray job = Grid()->CellValue(row, browser::kColJob).trimmed();
        for (int r = 1; r < row; ++r)
            if (Grid()->CellValue(r, browser::kColJob).trimmed() == job)
                return rows;
        controls::ZRVDataGrid* jobs = JobGrid();
        for (int r = 1; jobs && r < jobs->RowTotal(); ++r)
            if (jobs->CellValue(r, 5).trimmed() == job)
                rows << r;
        return rows;
    }
    controls::ZRVDataGrid* JobGrid() const
    {
        return testsupport::FindControl<controls::ZRVDataGrid>(frm_, QStringLiteral("qdegItems(1)"));
    }
    // The job tab shown, its listings loaded. It asks whether to load every user: not now,
    // so the delete right stays the signed-on user's own.
    controls::ZRVDataGrid* ShowJobListings()
    {
        AnswerNo(QStringLiteral("haven't been loaded"));
        frm_->SSTabItems()->setCurrentIndex(1);
        frm_->SetupFilterOutputFiles();
        jobListingsShown_ = true;
        return JobGrid();
    }
    // Once every answer is in, without a reload by hand, the rows show the host's files and
    // go on showing them.
    void ExpectRowsAsHost(const QList<QByteArray>& numbers, const char* after)
    {
        QString why;
        EXPECT_TRUE(PumpUntil([&] { return Idle() && RowsAsHost(numbers, &why); }, kChainMs))
            << after << ": " << why.toStdString() << "\n" << History().toStdString() << "\n" << Debug().toStdString();
        // A moment later, once nothing is under way again, they still do.
        PumpUntil([] { return false; }, 300);
        EXPECT_TRUE(PumpUntil(Idle, kChainMs) && RowsAsHost(numbers, &why)) << after << ", a moment later: " << why.toStdString();
    }

protected:
    void TearDown() override
    {
        releaser_.stop();
        SilenceDrill::TearDown();
    }

private:
    void Started(bool silent)
    {
        // The timer's own checks for new files never go: one would take its place among the
        // requests the host holds or counts. A drill fires the timer itself where it wants one.
        app::State().glngCheckForFiles = 2;
        if (silent)
            Silent();
    }

    std::function<bool()> ended_;
    QTimer releaser_;
    bool jobListingsShown_ = false;
};

}  // namespace apptest

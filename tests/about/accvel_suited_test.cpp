// The about window's ACCVEL list against the settings server stand-in: entries in byte
// order, grid cells, search colours, refresh, the four help requests, a failed request.

#include "TestSupport.h"

#include "SuitedProcess.h"
#include "about/SaveUserInfo.h"
#include "about/frmAbout.h"
#include "errortrap/DavuZedi.h"
#include "platform/controls/ZRVDataGrid.h"
#include "platform/controls/ZRVTextBox.h"
#include "platform/kernel/Kernel.h"
#include "session/SessionSeam.h"
#include "session/SessionState.h"
#include "session/ZRVClass.h"
#include "util/UtilState.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTabWidget>
#include <optional>

namespace {

using testsupport::FindControl;
using testsupport::SuitedProcess;

// Ids and parameters chosen so that byte order differs from a character-aware order.
const char kSeed[] = R"({
  "suited_seed": 1,
  "sessions": [{"id": "SID0001", "instance": 3,
                "values": {"strUserName": "JSMITH", "strServerUserName": "JSMITHHU", "strUserYear": "24",
                           "strServer": "host1", "strPort": "30500", "strCID": "07", "strUserSite": "0001",
                           "strUserDiNo": "01"}}],
  "rights": [],
  "user_security": [{"user": "JSMITH", "program": "tvnknu", "parms": "X Y"},
                    {"user": "JSMITH", "program": "tvnknu", "parms": "X"},
                    {"user": "JSMITH", "program": "ALONGPROGRAM", "parms": "one two  three"},
                    {"user": "JSMITH", "program": "Zeta", "parms": "9"},
                    {"user": "OTHER", "program": "hidden", "parms": "not mine"}]
})";

// Runs the event queue and the deferred deletions five times over, because a deletion can post new
// events and an event can ask for another deletion. TearDown calls it after the form and the
// session object are let go and before the shared state is reset, so that work still pending meets
// the state it was made for.
void Flush()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        testsupport::SettleDeferredDeletes();
    }
}

class AccvelSuited : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs; its steps must
        // therefore cope with a set-up that stopped half-way.
        ASSERT_TRUE(QFile::exists(SuitedProcess::Program())) << SuitedProcess::Program().toStdString();
        server_.emplace(QByteArray(kSeed));
        ASSERT_TRUE(server_->Started()) << server_->Error().toStdString();
        server_->Use();
        errortrap::ResetForTesting();
        kernel::CommandLineParms().Parse({QStringLiteral("SID=SID0001")});
        session::ResetStateForTesting();
        testsupport::MsgBoxes().Reset();
        // Records the locker's calls in order: false disables the windows, true enables them
        // again.
        about::SetWindowLocker([this](bool enable) { locks_.push_back(enable); });
        session::InstallZRVClass(std::make_unique<session::ZRVClass>());
        session::ZRVClass* z = session::Zrv();
        ASSERT_TRUE(z->ZRVTVNSession());
        // The session is joined and opened before a test first calls Box(), because loading the
        // form already asks for the ACCVEL list.
        z->ZRVOpenTVN();
    }
    void TearDown() override
    {
        // Asks first, since a test that stopped in SetUp may not have reached Box() at all.
        if (controls::IsFormLoaded(QStringLiteral("frmAbout")))
            controls::FormInstance<about::frmAbout>().Unload(controls::FormCode);
        // The locker holds this fixture's address, so it goes before the fixture does, but after
        // Unload, which may still use it.
        about::SetWindowLocker({});
        session::ReleaseZRVClass();
        Flush();
        errortrap::ResetForTesting();
        session::ResetStateForTesting();
        // The environment belongs to the whole process and would otherwise carry over into the
        // next test.
        qunsetenv("ZRVRQM_SOCKET");
        if (server_)
            server_->Shutdown();
    }

    about::frmAbout& Box() { return controls::FormInstance<about::frmAbout>(); }
    controls::ZRVDataGrid* Grid() { return FindControl<controls::ZRVDataGrid>(&Box(), QStringLiteral("qdgAccvel")); }

    // The carried requests of one kind, with the arguments of each.
    std::vector<QJsonArray> Calls(const QString& member) const
    {
        // Keeps the order of the server's log, so a test can compare the result as a sequence.
        std::vector<QJsonArray> calls;
        for (const QJsonObject& call : server_->Messages(QStringLiteral("call")))
            if (call.value("member").toString() == member)
                calls.push_back(call.value("args").toArray());
        return calls;
    }

    // Optional, so that the process starts in SetUp with its seed, and TearDown can tell whether
    // there is one to shut down.
    std::optional<SuitedProcess> server_;
    std::vector<bool> locks_;
};

// The seed lists its entries out of order. By bytes 'A' (0x41) comes before 'Z' (0x5A) and 'Z'
// before 't' (0x74), so Zeta precedes tvnknu, which an order that ignores case would turn round.
// The entry of user OTHER must not appear.
TEST_F(AccvelSuited, EntriesInByteOrderWithCellsSearchAndRefresh)
{
    auto& box = Box();
    EXPECT_EQ(locks_, (std::vector<bool>{false, true})) << "locked while asked, unlocked after";
    const QList<QByteArray>& list = box.AccvelList();
    ASSERT_EQ(list.size(), 5) << "four own entries after the exchange slot";
    const auto entry = [](const char* program, const QByteArray& parms) { return about::text::Entry(program, parms); };
    // The program name is cut to eight characters: ALONGPROGRAM is listed as ALONGPRO.
    EXPECT_EQ(list[1], entry("ALONGPRO", "one two  three"));
    EXPECT_EQ(list[2], entry("Zeta", "9"));
    EXPECT_EQ(list[3], entry("tvnknu", "X")) << "a shorter parameter text sorts first: a blank before Y";
    EXPECT_EQ(list[4], entry("tvnknu", "X Y"));

    controls::ZRVDataGrid* grid = Grid();
    ASSERT_EQ(grid->RowTotal(), 5);
    // Row 0 is the ruler, not an entry: ten digits seven times give 70 columns, the width the
    // parameter texts below are padded to.
    EXPECT_EQ(grid->CellText(0, 2), QStringLiteral("1234567890").repeated(7));
    EXPECT_EQ(grid->CellText(0, 4), QStringLiteral("Name/User/District"));
    EXPECT_EQ(grid->CellText(1, 1), QStringLiteral("ALONGPRO"));
    // Blanks inside the parameters show as ^, one for each, while the padding up to 70 stays
    // blank. The 14 characters here are followed by 56 blanks.
    EXPECT_EQ(grid->CellText(1, 2), QStringLiteral("one^two^^three").leftJustified(70));
    EXPECT_EQ(grid->CellText(4, 3), QString(8, QLatin1Char(' ')));

    // The search colours matching rows and moves to the first; blanks match only padding.
    auto* search = FindControl<controls::ZRVTextBox>(&box, QStringLiteral("qtbSearchAccvel"));
    struct Case {
        const char* text;
        std::vector<int> rows;
    };
    // Letter case does not matter: "TVN" finds both tvnknu rows. The search runs on the shown
    // text, so "x^y" finds row 4 while "two three" misses "two^^three". Three blanks colour
    // nothing, although the rows end in padding.
    const Case cases[] = {{"TVN", {3, 4}}, {"x^y", {4}}, {"two three", {}}, {"^", {1, 4}}, {"   ", {}}};
    for (const Case& c : cases) {
        // The colours are read straight after this call, so they must be set within it. A row
        // coloured for the case before must also lose its colour: "two three" follows "x^y" and
        // expects none.
        search->SetText(QString::fromLatin1(c.text));
        std::vector<int> coloured;
        for (int r = 1; r < grid->RowTotal(); ++r)
            if (grid->RowColor(r) == std::optional<uint32_t>(65280))
                coloured.push_back(r);
        EXPECT_EQ(coloured, c.rows) << c.text;
        if (!c.rows.empty()) {
            EXPECT_EQ(grid->ActiveRow(), c.rows.front()) << c.text;
            EXPECT_EQ(grid->ActiveColumn(), 2) << c.text;
        }
    }

    // The user information file carries the entry lines in list order, no rulers.
    const QByteArray info = about::UserInfoFileContent();
    QByteArray lines = "Accvel:\r\n";
    // Starts at 1 because slot 0 is the exchange slot and holds no entry.
    for (qsizetype i = 1; i < list.size(); ++i)
        lines += about::text::EntryLine(list[i]).toLatin1() + "\r\n";
    EXPECT_TRUE(info.endsWith(lines + "------EOD------\r\n")) << info.toStdString();

    // Refresh asks again, with the refresh flag, only from the ACCVEL tab.
    auto* tabs = FindControl<QTabWidget>(&box, QStringLiteral("SSTab1"));
    tabs->setCurrentIndex(2);
    FindControl<QPushButton>(&box, QStringLiteral("cmdRefresh"))->click();
    // Two calls from loading and two from the refresh. Changing to the tab must not ask by itself,
    // or there would be more.
    EXPECT_EQ(locks_.size(), 4u);
    int refreshed = 0;
    // Searches the arguments as JSON text, so the flag is found however deep it lies. The request
    // made at load goes through the same member and must not carry it, hence a count of exactly
    // one.
    for (const QJsonArray& args : Calls(QStringLiteral("Message.MessageToRQM")))
        if (QJsonDocument(args).toJson().contains("REFRESH"))
            ++refreshed;
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(box.AccvelList().size(), 5);
}

TEST_F(AccvelSuited, TheFourHelpRequests)
{
    auto& box = Box();
    controls::ZRVDataGrid* grid = Grid();
    // Row 3 is tvnknu with the parameter X. The menu shows its id padded to eight characters,
    // while the request below carries it without the padding.
    grid->SetCurrentCell(3, 1);
    auto* accvel = FindControl<QAction>(&box, QStringLiteral("mnuAccvel"));
    ASSERT_NE(accvel, nullptr);
    EXPECT_TRUE(accvel->isVisible()) << "a current row names its id";
    EXPECT_EQ(accvel->text(), QStringLiteral("Open PLOV Manual to Accvel: tvnknu  "));
    accvel->trigger();
    FindControl<QAction>(&box, QStringLiteral("mnuPLOV"))->trigger();
    FindControl<QAction>(&box, QStringLiteral("mnuPopUpDocs"))->trigger();
    auto* tabs = FindControl<QTabWidget>(&box, QStringLiteral("SSTab1"));
    tabs->setCurrentIndex(2);
    FindControl<QPushButton>(&box, QStringLiteral("cmdList"))->click();

    std::vector<QStringList> sent;
    for (const QJsonArray& args : Calls(QStringLiteral("Message.HelpAddRequest"))) {
        QStringList texts;
        for (const auto& a : args)
            texts << a.toString();
        // Only the first four arguments are compared. toString() turns an argument that is not a
        // string into an empty text, so "" here does not prove that a string was sent.
        sent.push_back(texts.mid(0, 4));
    }
    const QString exe = session::ExeName().toLower();
    EXPECT_EQ(sent, (std::vector<QStringList>{{"open", "plov", "tvnknu", "us"},
                                              {"open", "plov", "", ""},
                                              {"showmain", "", "", ""},
                                              {"accvel", "", exe, ""}}));
}

TEST_F(AccvelSuited, AFailedRequestLeavesAnEmptyList)
{
    // Loads the form while the server still answers, so the list holds entries before the failure
    // and the refresh has something to clear.
    Box();
    // Makes one request fail, the next that carries AccvelRequestAll; it is set after the load so
    // that the refresh meets it.
    std::optional<QJsonObject> answer = server_->Admin(
        {{"cmd", "fail"}, {"kind", "error"}, {"count", 1}, {"carry", "AccvelRequestAll"}, {"number", 440}});
    ASSERT_TRUE(answer && answer->value(QStringLiteral("ok")).toBool());
    auto* tabs = FindControl<QTabWidget>(&Box(), QStringLiteral("SSTab1"));
    tabs->setCurrentIndex(2);
    FindControl<QPushButton>(&Box(), QStringLiteral("cmdRefresh"))->click();
    // Only the exchange slot is left, and in the grid only the ruler row: the four entries of the
    // first load must not survive a failed refresh.
    EXPECT_EQ(Box().AccvelList().size(), 1);
    EXPECT_EQ(Grid()->RowTotal(), 1);
    EXPECT_EQ(locks_.back(), true) << "the windows are enabled again";
}

}  // namespace

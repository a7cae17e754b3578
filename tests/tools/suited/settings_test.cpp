// Settings rows: requests answered by events that end with exactly one last row, and
// updates stored together or not at all.

#include "SuitedFixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace suitedtest {
namespace {

// Checks the settings calls, which work in two steps: rows are queued on a request object and then
// handled as one batch. Ask and Put only queue. Send starts the queued requests and gathers the
// row events, while kUpdateSettings stores the queued updates and reports with
// kDoneUpdatingSettings. The link's event list is shared by all of this, so it is cleared before a
// call whose events are counted. Keys reads a section back to show what an update left in the
// store.
class SuitedSettings : public SuitedSessionTest {
protected:
    SuitedSettings() : SuitedSessionTest(3) {}

    void Ask(const rqm::typSettingsEntry& row, bool clear = false)
    {
        c_->Must(kRequest, names::kAddSettingsRequest, {wire::Entry(row), wire::Bool(clear)});
    }
    void Put(const rqm::typSettingsEntry& row, bool clear = false)
    {
        c_->Must(kRequest, names::kAddSettingsUpdate, {wire::Entry(row), wire::Bool(clear)});
    }
    // Sends the queued requests and gathers the rows up to the first one flagged last.
    std::vector<std::pair<rqm::typSettingsEntry, bool>> Send()
    {
        // The loop below counts events from 1 and reads them at n - 1, so events left from an
        // earlier call would be taken for rows of this send.
        c_->Events().clear();
        c_->Must(kRequest, names::kGetRequestedSettings);
        std::vector<std::pair<rqm::typSettingsEntry, bool>> rows;
        // Ends at the first row flagged last, or when no further event comes in time. In the
        // second case the rows returned have no last flag, which the caller's comparison can show.
        for (size_t n = 1; c_->WaitForEvents(n); ++n) {
            const Frame& e = c_->Events()[n - 1];
            EXPECT_EQ(e.member, names::kDoneGettingSettings);
            EXPECT_EQ(e.object, kRequest);
            const auto row = wire::AsEntry(e.values.at(0));
            const auto last = wire::AsBool(e.values.at(1));
            EXPECT_TRUE(row && last);
            // An unreadable flag counts as last, so a malformed event ends the loop after the
            // failed check above.
            rows.emplace_back(row.value_or(rqm::typSettingsEntry{}), last.value_or(true));
            if (last.value_or(true))
                break;
        }
        return rows;
    }
    // An empty key asks for the whole section. Each row becomes "key=value" in the order received;
    // a section without rows gives the single text "=", from the empty row that ends such a send.
    std::vector<QByteArray> Keys(const QByteArray& section)
    {
        Ask(Row("JSMITH", "VOSK", "TQPL", section, ""));
        std::vector<QByteArray> keys;
        for (const auto& [row, last] : Send())
            keys.push_back(row.Key + "=" + row.Value);
        return keys;
    }

};

TEST_F(SuitedSettings, EachSendEndsWithExactlyOneLastRow)
{
    const rqm::typSettingsEntry general = Row("JSMITH", "VOSK", "TQPL", "GENERAL", "");
    // The cases share one request object and run in order, so requests left over from one send
    // would add rows to the next. The last case shows that a request without rows adds no empty
    // row of its own when others have some: 3 + 0 + 1 rows make four.
    const struct {
        const char* name;
        std::vector<rqm::typSettingsEntry> requests;
        std::vector<QByteArray> keys;
    } cases[] = {
        {"a section of many rows, in the order stored", {general}, {"ASCDSC", "WORDFONTNAME", "CHECKFORFILES2"}},
        {"one key", {Row("JSMITH", "VOSK", "TQPL", "GENERAL", "WORDFONTNAME")}, {"WORDFONTNAME"}},
        {"no rows: one empty row", {Row("JSMITH", "VOSK", "TQPL", "NOSUCHSECTION", "")}, {""}},
        {"nothing queued: one empty row", {}, {""}},
        {"another user's rows are not these", {Row("NOBODY", "VOSK", "TQPL", "GENERAL", "")}, {""}},
        {"several requests, one send",
         {general, Row("JSMITH", "VOSK", "TQPL", "NOSUCHSECTION", ""), Row("JSMITH", "VOSK", "TQPL", "MOPTIONS", "")},
         {"ASCDSC", "WORDFONTNAME", "CHECKFORFILES2", "FRMMAIN.MNULINES"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& r : c.requests)
            Ask(r);
        const auto rows = Send();
        std::vector<QByteArray> keys;
        std::vector<bool> lasts;
        for (const auto& [row, last] : rows) {
            keys.push_back(row.Key);
            lasts.push_back(last);
        }
        EXPECT_EQ(keys, c.keys);
        std::vector<bool> expected(c.keys.size(), false);
        // Needs at least one expected key, which is why the cases without rows list an empty one.
        // Three keys give false, false, true.
        expected.back() = true;
        EXPECT_EQ(lasts, expected);
        // The whole row is compared, so the closing empty row must not carry the ids of the
        // request either.
        if (c.keys == std::vector<QByteArray>{""}) {
            EXPECT_EQ(rows.at(0).first, rqm::typSettingsEntry{});
        }
    }
    // No row comes after a last one: a later call's answer follows every event before it.
    const size_t events = c_->Events().size();
    EXPECT_FALSE(Pending());
    EXPECT_EQ(c_->Events().size(), events);
}

TEST_F(SuitedSettings, RowsCarryTheIdsAsSentAndTheStoredKeyValueAndDescription)
{
    Ask(Row("jsmith  ", "Vosk", "tqpl ", "general", "wordfontname  "));
    const auto rows = Send();
    ASSERT_EQ(rows.size(), 1u);
    // User, section and the other ids come back exactly as asked, with their case and trailing
    // blanks, while the key has its stored spelling. Matching therefore ignores both differences.
    EXPECT_EQ(rows[0].first, Row("jsmith  ", "Vosk", "tqpl ", "general", "WORDFONTNAME", "Courier New", "WordFontName?"));

    // A leading blank is part of the id.
    Ask(Row(" JSMITH", "VOSK", "TQPL", "GENERAL", ""));
    EXPECT_EQ(Send().at(0).first, rqm::typSettingsEntry{});

    // The rows come after the reply to the send.
    Ask(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC"));
    // Taken after Ask, whose reply has already arrived, so index `before` is the reply to the send
    // itself and the row events follow it.
    const size_t before = c_->Received().size();
    Send();
    ASSERT_GT(c_->Received().size(), before + 1);
    EXPECT_EQ(c_->Received()[before].kind, wire::Kind::Reply);
    EXPECT_EQ(c_->Received()[before].member, names::kGetRequestedSettings);
}

TEST_F(SuitedSettings, UpdatesReplaceInPlaceAppendNewKeysAndKeepLongValuesWhole)
{
    EXPECT_FALSE(Pending());
    // A zero byte in front and 0xff at the end show a value cut at either place: stopping at the
    // zero would leave nothing, and a length limit would lose the last byte.
    QByteArray whole(5000, 'v');
    whole[0] = '\0';
    whole[4999] = '\xff';
    Put(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "wordfontname ", "Arial", "font"), true);
    Put(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "LONGVALUE", whole, QByteArray("d\0\x80", 3)));
    Put(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", "first", "ASCDSC?"));
    // The same key twice in one send: updates are applied in the order queued, so "second" is what
    // remains.
    Put(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", "second", "ASCDSC?"));
    EXPECT_TRUE(Pending());
    c_->Events().clear();
    EXPECT_TRUE(c_->Must(kRequest, names::kUpdateSettings).empty());
    ASSERT_TRUE(c_->WaitForEvents(1));
    EXPECT_EQ(c_->Events().front().member, names::kDoneUpdatingSettings);
    EXPECT_EQ(c_->Events().front().object, kRequest);
    EXPECT_FALSE(Pending());

    // The clear flag deletes nothing; a replaced row keeps its place and takes the key as sent.
    EXPECT_EQ(Keys("GENERAL"), (std::vector<QByteArray>{"ASCDSC=second", "wordfontname =Arial", "CHECKFORFILES2= 1",
                                                        "LONGVALUE=" + whole}));
    Ask(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "LONGVALUE"));
    EXPECT_EQ(Send().at(0).first.Desc, QByteArray("d\0\x80", 3));

    // An empty send is answered too.
    c_->Events().clear();
    c_->Must(kRequest, names::kUpdateSettings);
    ASSERT_TRUE(c_->WaitForEvents(1));
    EXPECT_EQ(c_->Events().front().member, names::kDoneUpdatingSettings);

    // The log records the clear flag as it came.
    bool cleared = false;
    // The flag changes nothing in the stored rows, so this test can only see in the server's log
    // that it arrived.
    for (const QJsonObject& call : server_->Messages("call"))
        if (call.value("member").toString() == names::kAddSettingsUpdate)
            cleared = cleared || call.value("args").toArray().at(1).toString() == "1";
    EXPECT_TRUE(cleared);
}

TEST_F(SuitedSettings, EachRequestObjectHasItsOwnQueues)
{
    // An update and a request are both queued on kRequest, while the questions below go to
    // kRequest + 1. That object must report nothing to update and answer its send with one empty
    // last row.
    Put(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", "mine"));
    EXPECT_TRUE(Pending());
    const auto other = c_->Must(kRequest + 1, names::kHaveSettingsToUpdate);
    EXPECT_EQ(wire::AsBool(other.at(0)), false);
    Ask(Row("JSMITH", "VOSK", "TQPL", "GENERAL", ""));
    c_->Events().clear();
    c_->Must(kRequest + 1, names::kGetRequestedSettings);
    ASSERT_TRUE(c_->WaitForEvents(1));
    EXPECT_EQ(c_->Events().front().object, kRequest + 1);
    EXPECT_EQ(wire::AsEntry(c_->Events().front().values.at(0)), rqm::typSettingsEntry{});
    EXPECT_EQ(wire::AsBool(c_->Events().front().values.at(1)), true);
}

TEST_F(SuitedSettings, AFailedCommitKeepsTheQueueAndAnswersAnError)
{
    auto db = QSqlDatabase::addDatabase("QSQLITE", "locker");
    db.setDatabaseName(server_->DataFolder() + "/suited.sqlite");
    ASSERT_TRUE(db.open());
    QSqlQuery lock(db);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, before anything is written. While this
    // connection holds it, the server's commit cannot get through.
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE")) << lock.lastError().text().toStdString();

    Put(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "ASCDSC", "-1"));
    Put(Row("JSMITH", "VOSK", "TQPL", "GENERAL", "NEWKEY", "new"));
    c_->Events().clear();
    EXPECT_EQ(c_->ErrorOf(kRequest, names::kUpdateSettings), 57);
    EXPECT_TRUE(Pending());
    EXPECT_TRUE(c_->Events().empty()) << "no DoneUpdatingSettings for a failed commit";

    ASSERT_TRUE(lock.exec("ROLLBACK"));
    // The query and the database handle must both be let go before removeDatabase, because Qt
    // regards the connection as in use while either still refers to it.
    lock = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");

    // Reading goes through the request queue and leaves the updates that are still waiting
    // untouched.
    EXPECT_EQ(Keys("GENERAL"), (std::vector<QByteArray>{"ASCDSC= 1", "WORDFONTNAME=Courier New", "CHECKFORFILES2= 1"}))
        << "nothing of the failed send is stored";
    c_->Events().clear();
    // Nothing is queued again before this second try, so the two rows it stores are those kept
    // from the failed one.
    EXPECT_EQ(c_->ErrorOf(kRequest, names::kUpdateSettings), 0);
    ASSERT_TRUE(c_->WaitForEvents(1));
    EXPECT_FALSE(Pending());
    EXPECT_EQ(Keys("GENERAL"),
              (std::vector<QByteArray>{"ASCDSC=-1", "WORDFONTNAME=Courier New", "CHECKFORFILES2= 1", "NEWKEY=new"}));
}

TEST_F(SuitedSettings, MalformedRowsAreRefused)
{
    // Each case goes to both the request and the update call. Six texts are one fewer than the
    // seven a full row is built from: four ids, key, value and description.
    const struct {
        const char* name;
        std::vector<Value> args;
    } cases[] = {
        {"no clear flag", {wire::Entry(Row("A", "B", "C", "D", "E"))}},
        {"a flag that is not 0 or 1", {wire::Entry(Row("A", "B", "C", "D", "E")), Value(QByteArray("yes"))}},
        {"a row of six texts",
         {Value(std::make_shared<rqm::ArrayValue>(std::vector<Value>(6, Value(QByteArray("x"))))), wire::Bool(false)}},
        {"a text instead of a row", {Value(QByteArray("row")), wire::Bool(false)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c_->ErrorOf(kRequest, names::kAddSettingsRequest, c.args), names::kErrBadArgument) << c.name;
        EXPECT_EQ(c_->ErrorOf(kRequest, names::kAddSettingsUpdate, c.args), names::kErrBadArgument) << c.name;
    }
    // The refused updates must not have entered the queue.
    EXPECT_FALSE(Pending());
    EXPECT_EQ(c_->ErrorOf(kRequest, names::kRequestInstanceID, {wire::Long(0)}), names::kErrBadArgument);
}

}  // namespace
}  // namespace suitedtest

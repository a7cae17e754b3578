/*
 * Keeps the server's data in one SQLite database, with a Qt connection of its own for each Store.
 * Create builds the tables and marks the file; Open accepts only a file with that mark, the
 * expected schema version and a passed check. The methods work through short-lived Query objects,
 * which turn a failed prepare or execution into StoreError. Changes that belong together run in
 * InTransaction, which nests by counting, so only the outermost level begins and ends a database
 * transaction. Lookups compare bytes exactly, so an id is found only in the form it was stored in.
 */
#include "suited/Store.h"

#include "suited/Bytes.h"

#include "platform/runtime/Strings.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace suited {

namespace {

// Marks the file as ours ("ZRVS"), so that another program's database is refused.
constexpr int kApplicationId = 0x5A525653;

// AUTOINCREMENT never gives a seq twice and each new row gets a higher one, so ORDER BY seq is
// insertion order. The UNIQUE and PRIMARY KEY column lists are also the conflict targets of the
// upserts below and must stay the same as theirs. The length 8160 is kPresetRecordsSize, 136 * 60,
// written out. A change to these tables needs a new kSchemaVersion, or Open would accept files of
// the old shape.
const char* const kSchema[] = {
    "CREATE TABLE sessions("
    " sid BLOB PRIMARY KEY,"
    " instance_id INTEGER NOT NULL CHECK (instance_id >= 1),"
    " refused INTEGER NOT NULL DEFAULT 0 CHECK (refused IN (0, 1)))",
    "CREATE TABLE session_values("
    " sid BLOB NOT NULL REFERENCES sessions(sid) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " value BLOB NOT NULL,"
    " PRIMARY KEY (sid, name))",
    "CREATE TABLE rights("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " user_id BLOB NOT NULL,"
    " year BLOB NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('module', 'task')),"
    " entry_key BLOB NOT NULL,"
    " access BLOB NOT NULL,"
    " options BLOB NOT NULL,"
    " UNIQUE (user_id, year, kind, entry_key))",
    "CREATE TABLE user_security("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " user_id BLOB NOT NULL,"
    " program BLOB NOT NULL,"
    " parms BLOB NOT NULL)",
    "CREATE INDEX user_security_by_user ON user_security(user_id, seq)",
    "CREATE TABLE module_hosts("
    " app BLOB NOT NULL,"
    " module BLOB NOT NULL,"
    " address BLOB NOT NULL,"
    " port BLOB NOT NULL,"
    " PRIMARY KEY (app, module))",
    "CREATE TABLE settings("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " user_id BLOB NOT NULL,"
    " app_id BLOB NOT NULL,"
    " mod_id BLOB NOT NULL,"
    " section BLOB NOT NULL,"
    " key BLOB NOT NULL,"
    " stored_key BLOB NOT NULL,"
    " value BLOB NOT NULL,"
    " description BLOB NOT NULL,"
    " last_clear INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE (user_id, app_id, mod_id, section, key))",
    "CREATE INDEX settings_by_section ON settings(user_id, app_id, mod_id, section, seq)",
    "CREATE TABLE mf_records("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " mf_name BLOB NOT NULL,"
    " fields BLOB NOT NULL)",
    "CREATE INDEX mf_records_by_name ON mf_records(mf_name, seq)",
    "CREATE TABLE presets("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " district BLOB NOT NULL,"
    " name BLOB NOT NULL,"
    " stored_name BLOB NOT NULL,"
    " description BLOB NOT NULL,"
    " records BLOB NOT NULL CHECK (length(records) = 8160),"
    " UNIQUE (district, name))",
    "CREATE TABLE help_links("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " app BLOB NOT NULL,"
    " link BLOB NOT NULL)",
};

// A null QByteArray would be bound as NULL; the columns hold bytes, never NULL.
QVariant Blob(const QByteArray& bytes)
{
    // QByteArray("") is empty but not null, so it is bound as a blob of length zero and passes the
    // NOT NULL columns.
    return bytes.isNull() ? QVariant(QByteArray("")) : QVariant(bytes);
}

// Qt keeps connections in one process-wide table by name, and adding a name again replaces the
// earlier connection. The counter gives suited-1, suited-2 and so on, so two stores open at once
// never share one.
QString NextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("suited-%1").arg(++counter);
}

// Fields of a master-file record: a count, then for each field its name and value, each
// a 4-byte big-endian length and the bytes.
QByteArray EncodeFields(const MfRecord& record)
{
    // One field "ID" with value "7" becomes 15 bytes: count 1 (4 bytes), length 2 (4), "ID" (2),
    // length 1 (4), "7" (1).
    QByteArray out;
    auto put32 = [&](quint32 n) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(static_cast<char>((n >> shift) & 0xFF));
    };
    put32(static_cast<quint32>(record.size()));
    for (const auto& [name, value] : record) {
        put32(static_cast<quint32>(name.size()));
        out.append(name);
        put32(static_cast<quint32>(value.size()));
        out.append(value);
    }
    return out;
}

// Reverses EncodeFields by moving `at` through the bytes. Each read first checks that enough bytes
// are left, so a cut-off record or a length that is too large ends in StoreError and not in a read
// past the end.
MfRecord DecodeFields(const QByteArray& bytes)
{
    MfRecord record;
    qsizetype at = 0;
    auto get32 = [&](quint32& n) {
        if (at + 4 > bytes.size())
            return false;
        n = 0;
        // The cast to unsigned char matters: a plain char of 0x80 or more can be negative and
        // would set all the higher bits. The bytes 00 00 01 02 give 1 * 256 + 2 = 258.
        for (int i = 0; i < 4; ++i)
            n = (n << 8) | static_cast<unsigned char>(bytes[at + i]);
        at += 4;
        return true;
    };
    auto getBytes = [&](QByteArray& into) {
        quint32 n = 0;
        // The length is widened to qsizetype before the addition, so on a 64-bit platform a large
        // length cannot wrap around and pass the check.
        if (!get32(n) || at + static_cast<qsizetype>(n) > bytes.size())
            return false;
        into = bytes.mid(at, n);
        at += n;
        return true;
    };
    quint32 count = 0;
    if (!get32(count))
        throw StoreError("a master-file record is damaged");
    // Nothing is reserved from the count, since it comes from the stored bytes; a count that is
    // too high stops at the first field that is not there.
    for (quint32 i = 0; i < count; ++i) {
        QByteArray name, value;
        if (!getBytes(name) || !getBytes(value))
            throw StoreError("a master-file record is damaged");
        record.append({name, value});
    }
    return record;
}

// One prepared statement. Bind fills the question marks from left to right, so the calls must
// follow the order in the SQL, and all of them come before Exec. Next must answer true before
// Bytes or Number reads a column. It uses the Store's connection and so has to be gone before
// Close removes that connection.
class Query {
public:
    // The false keeps Qt from opening the connection by itself; only OpenConnection opens one.
    Query(const QString& connection, const char* sql) : q_(QSqlDatabase::database(connection, false))
    {
        if (!q_.prepare(QString::fromLatin1(sql)))
            throw StoreError("cannot prepare: " + q_.lastError().text().toStdString());
    }
    Query& Bind(const QVariant& value)
    {
        q_.addBindValue(value);
        return *this;
    }
    Query& Exec()
    {
        if (!q_.exec())
            throw StoreError(q_.lastError().text().toStdString());
        return *this;
    }
    bool Next() { return q_.next(); }
    QByteArray Bytes(int column) const
    {
        // A blob of length zero can come back as a null array; callers get an empty one, the
        // counterpart of Blob on the way in.
        QByteArray b = q_.value(column).toByteArray();
        return b.isNull() ? QByteArray("") : b;
    }
    qint64 Number(int column) const { return q_.value(column).toLongLong(); }
    QSqlQuery& Raw() { return q_; }

private:
    QSqlQuery q_;
};

}  // namespace

Store::Store(QString path, QString connection) : path_(std::move(path)), connection_(std::move(connection)) {}

Store::~Store()
{
    Close();
}

// Rolls back a transaction still open, closes the file and takes the connection out of Qt's table.
// The cleared name marks the store as closed, so a second call, such as the one from the
// destructor after an explicit Close, does nothing. No other method may be used afterwards.
void Store::Close()
{
    if (connection_.isEmpty())
        return;
    {
        // The handle lives in its own block because removeDatabase expects that no QSqlDatabase
        // object still refers to the connection.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen()) {
            if (depth_ > 0)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection_);
    connection_.clear();
}

namespace {
// Gives back the name of an open connection, which the Store then owns and removes in Close. On
// failure it removes the connection itself, as there is no Store yet to do so.
QString OpenConnection(const QString& path)
{
    const QString name = NextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // A locked database answers an error quickly instead of holding the one thread.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
        if (!db.open()) {
            const std::string why = db.lastError().text().toStdString();
            // Lets go of the handle before the removal; the error text was copied out first
            // because it comes from that handle.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw StoreError("cannot open " + path.toStdString() + ": " + why);
        }
    }
    return name;
}
}  // namespace

std::unique_ptr<Store> Store::Open(const QString& path)
{
    // SQLite would create a missing file on opening, so a wrong path has to be refused before the
    // connection is made.
    if (!QFileInfo(path).isFile())
        throw StoreError(path.toStdString() + " is not a file");
    std::unique_ptr<Store> store(new Store(path, OpenConnection(path)));
    try {
        // The mark is checked first: the version number of another program's database would mean
        // nothing here.
        Query appId(store->connection_, "PRAGMA application_id");
        appId.Exec();
        if (!appId.Next() || appId.Number(0) != kApplicationId)
            throw StoreError("not a suited database");
        Query version(store->connection_, "PRAGMA user_version");
        version.Exec();
        if (!version.Next() || version.Number(0) != kSchemaVersion)
            throw StoreError("schema version " + std::to_string(version.Number(0)) + ", expected " +
                             std::to_string(kSchemaVersion));
        // quick_check answers a single row "ok" when it finds no problem, otherwise rows that
        // describe the problems.
        Query check(store->connection_, "PRAGMA quick_check");
        check.Exec();
        if (!check.Next() || check.Raw().value(0).toString() != QLatin1String("ok"))
            throw StoreError("the database is damaged");
        // SQLite keeps this setting per connection and not in the file, so Open and Create both
        // turn it on. Without it the REFERENCES clause of session_values would not be enforced.
        Query(store->connection_, "PRAGMA foreign_keys = ON").Exec();
    } catch (const StoreError& e) {
        // The checks above throw without naming the file; the path is put in front here. Errors
        // from OpenConnection carry it already and are raised outside the try.
        throw StoreError(path.toStdString() + ": " + e.what());
    }
    return store;
}

std::unique_ptr<Store> Store::Create(const QString& path)
{
    if (QFileInfo::exists(path))
        throw StoreError(path.toStdString() + " exists already");
    std::unique_ptr<Store> store(new Store(path, OpenConnection(path)));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Query(store->connection_, "PRAGMA foreign_keys = ON").Exec();
    store->InTransaction([&] {
        for (const char* sql : kSchema)
            Query(store->connection_, sql).Exec();
        Query(store->connection_, "PRAGMA application_id = 1515345491").Exec();
        Query(store->connection_, "PRAGMA user_version = 1").Exec();
    });
    static_assert(kApplicationId == 1515345491 && kSchemaVersion == 1, "keep the pragmas above in step");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return store;
}

// Counts the nesting and starts a database transaction only at the outermost level. SavePreset
// called inside another InTransaction raises depth_ from 1 to 2 and joins the transaction already
// running.
void Store::Begin()
{
    if (depth_++ > 0)
        return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) {
        // InTransaction calls Begin outside its try, so no Rollback follows a failure here and the
        // count has to be reset on the spot.
        depth_ = 0;
        throw StoreError("cannot begin: " + db.lastError().text().toStdString());
    }
}

void Store::Commit()
{
    // From depth 2 to 1 nothing is written yet; only the step from 1 to 0 commits.
    if (--depth_ > 0)
        return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.commit()) {
        const std::string why = db.lastError().text().toStdString();
        // Commit also runs outside the try in InTransaction, so a failed commit has to end its own
        // transaction.
        db.rollback();
        throw StoreError("cannot commit: " + why);
    }
}

// An inner level only lowers the count. Its changes are undone when the exception that
// InTransaction rethrows reaches the outermost level, so work that nests must let it pass.
void Store::Rollback()
{
    if (--depth_ > 0)
        return;
    QSqlDatabase::database(connection_, false).rollback();
}

void Store::AddSession(const SessionRow& session)
{
    // The id is trimmed here and in FindSession, so both agree whether or not the caller sends
    // trailing blanks. An id that exists already breaks the primary key and throws StoreError.
    Query(connection_, "INSERT INTO sessions(sid, instance_id, refused) VALUES (?, ?, ?)")
        .Bind(Blob(rt::RTrim(session.id)))
        .Bind(session.instanceId)
        .Bind(session.refused ? 1 : 0)
        .Exec();
}

std::optional<SessionRow> Store::FindSession(const QByteArray& id) const
{
    Query q(connection_, "SELECT sid, instance_id, refused FROM sessions WHERE sid = ?");
    q.Bind(Blob(rt::RTrim(id))).Exec();
    if (!q.Next())
        return std::nullopt;
    return SessionRow{q.Bytes(0), static_cast<int>(q.Number(1)), q.Number(2) != 0};
}

// No value means that the name was never set for this session; a value set to nothing comes back
// as an empty array. Unlike FindSession, this and the setters below use the sid untrimmed, so pass
// the id that FindSession returned.
std::optional<QByteArray> Store::SessionValue(const QByteArray& sid, const QString& name) const
{
    Query q(connection_, "SELECT value FROM session_values WHERE sid = ? AND name = ?");
    q.Bind(Blob(sid)).Bind(name).Exec();
    if (!q.Next())
        return std::nullopt;
    return q.Bytes(0);
}

// Adds the value or overwrites the one of that name. A sid that is not in sessions fails on the
// foreign key with StoreError.
void Store::SetSessionValue(const QByteArray& sid, const QString& name, const QByteArray& value)
{
    Query(connection_, "INSERT INTO session_values(sid, name, value) VALUES (?, ?, ?)"
                       " ON CONFLICT (sid, name) DO UPDATE SET value = excluded.value")
        .Bind(Blob(sid))
        .Bind(name)
        .Bind(Blob(value))
        .Exec();
}

// A sid that is not there changes no row and raises no error; the same holds for
// SetSessionInstance.
void Store::SetSessionRefused(const QByteArray& sid, bool refused)
{
    Query(connection_, "UPDATE sessions SET refused = ? WHERE sid = ?").Bind(refused ? 1 : 0).Bind(Blob(sid)).Exec();
}

void Store::SetSessionInstance(const QByteArray& sid, int instanceId)
{
    if (instanceId < 1)
        throw StoreError("an instance id is 1 or more");
    Query(connection_, "UPDATE sessions SET instance_id = ? WHERE sid = ?").Bind(instanceId).Bind(Blob(sid)).Exec();
}

void Store::AddRights(const QByteArray& user, const QByteArray& year, bool task, const RightsEntry& entry)
{
    // The kind words must be the ones that the CHECK of the table allows. A second entry with the
    // same user, year, kind and key is refused with StoreError, not merged.
    Query(connection_, "INSERT INTO rights(user_id, year, kind, entry_key, access, options) VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(Blob(user))
        .Bind(Blob(year))
        .Bind(task ? QStringLiteral("task") : QStringLiteral("module"))
        .Bind(Blob(entry.key))
        .Bind(Blob(entry.access))
        .Bind(Blob(entry.options))
        .Exec();
}

QList<RightsEntry> Store::Rights(const QByteArray& user, const QByteArray& year, bool task) const
{
    Query q(connection_, "SELECT entry_key, access, options FROM rights"
                         " WHERE user_id = ? AND year = ? AND kind = ? ORDER BY seq");
    q.Bind(Blob(user)).Bind(Blob(year)).Bind(task ? QStringLiteral("task") : QStringLiteral("module")).Exec();
    QList<RightsEntry> out;
    while (q.Next())
        out.append({q.Bytes(0), q.Bytes(1), q.Bytes(2)});
    return out;
}

// The table has no uniqueness rule, so adding the same entry twice keeps both, and UserSecurity
// returns both in the order they were added.
void Store::AddUserSecurity(const QByteArray& user, const UserSecurityEntry& entry)
{
    Query(connection_, "INSERT INTO user_security(user_id, program, parms) VALUES (?, ?, ?)")
        .Bind(Blob(user))
        .Bind(Blob(entry.program))
        .Bind(Blob(entry.parms))
        .Exec();
}

QList<UserSecurityEntry> Store::UserSecurity(const QByteArray& user) const
{
    Query q(connection_, "SELECT program, parms FROM user_security WHERE user_id = ? ORDER BY seq");
    q.Bind(Blob(user)).Exec();
    QList<UserSecurityEntry> out;
    while (q.Next())
        out.append({q.Bytes(0), q.Bytes(1)});
    return out;
}

void Store::SetModuleHost(const QByteArray& app, const QByteArray& module, const QByteArray& address,
                          const QByteArray& port)
{
    // A module of an application has one host; setting it again replaces address and port
    // together.
    Query(connection_, "INSERT INTO module_hosts(app, module, address, port) VALUES (?, ?, ?, ?)"
                       " ON CONFLICT (app, module) DO UPDATE SET address = excluded.address, port = excluded.port")
        .Bind(Blob(app))
        .Bind(Blob(module))
        .Bind(Blob(address))
        .Bind(Blob(port))
        .Exec();
}

std::optional<QPair<QByteArray, QByteArray>> Store::ModuleHost(const QByteArray& app, const QByteArray& module) const
{
    Query q(connection_, "SELECT address, port FROM module_hosts WHERE app = ? AND module = ?");
    q.Bind(Blob(app)).Bind(Blob(module)).Exec();
    if (!q.Next())
        return std::nullopt;
    return QPair<QByteArray, QByteArray>(q.Bytes(0), q.Bytes(1));
}

QList<SettingRow> Store::Settings(const QByteArray& user, const QByteArray& app, const QByteArray& module,
                                  const QByteArray& section, const QByteArray& key) const
{
    // The choice of SQL and the extra Bind below hang on the same flag, so that the number of
    // values fits the number of question marks. CountSettings and EachSetting follow the same
    // pattern.
    const bool wholeSection = key.isEmpty();
    Query q(connection_, wholeSection
                             ? "SELECT stored_key, value, description FROM settings"
                               " WHERE user_id = ? AND app_id = ? AND mod_id = ? AND section = ? ORDER BY seq"
                             : "SELECT stored_key, value, description FROM settings"
                               " WHERE user_id = ? AND app_id = ? AND mod_id = ? AND section = ? AND key = ?"
                               " ORDER BY seq");
    q.Bind(Blob(user)).Bind(Blob(app)).Bind(Blob(module)).Bind(Blob(section));
    if (!wholeSection)
        q.Bind(Blob(key));
    q.Exec();
    QList<SettingRow> out;
    while (q.Next())
        out.append({q.Bytes(0), q.Bytes(1), q.Bytes(2)});
    return out;
}

qint64 Store::LastSettingPlace() const
{
    // On an empty table max is NULL; coalesce makes it 0, which lies below every place because seq
    // starts at 1.
    Query q(connection_, "SELECT coalesce(max(seq), 0) FROM settings");
    q.Exec();
    return q.Next() ? q.Number(0) : 0;
}

// Counts what EachSetting will hand out for the same ids and the same upTo. With rows at places 3,
// 5 and 9 and upTo 9 the count is 3; a row added later at place 10 is left out of both.
qint64 Store::CountSettings(const QByteArray& user, const QByteArray& app, const QByteArray& module,
                            const QByteArray& section, const QByteArray& key, qint64 upTo) const
{
    const bool wholeSection = key.isEmpty();
    Query q(connection_, wholeSection ? "SELECT count(*) FROM settings"
                                        " WHERE user_id = ? AND app_id = ? AND mod_id = ? AND section = ? AND seq <= ?"
                                      : "SELECT count(*) FROM settings"
                                        " WHERE user_id = ? AND app_id = ? AND mod_id = ? AND section = ? AND key = ?"
                                        " AND seq <= ?");
    q.Bind(Blob(user)).Bind(Blob(app)).Bind(Blob(module)).Bind(Blob(section));
    if (!wholeSection)
        q.Bind(Blob(key));
    q.Bind(upTo).Exec();
    return q.Next() ? q.Number(0) : 0;
}

void Store::EachSetting(const QByteArray& user, const QByteArray& app, const QByteArray& module,
                        const QByteArray& section, const QByteArray& key, qint64 after, qint64 upTo,
                        const std::function<bool(qint64 place, const SettingRow& row)>& take) const
{
    const bool wholeSection = key.isEmpty();
    Query q(connection_, wholeSection
                             ? "SELECT seq, stored_key, value, description FROM settings"
                               " WHERE user_id = ? AND app_id = ? AND mod_id = ? AND section = ? AND seq > ? AND seq <= ?"
                               " ORDER BY seq"
                             : "SELECT seq, stored_key, value, description FROM settings"
                               " WHERE user_id = ? AND app_id = ? AND mod_id = ? AND section = ? AND key = ?"
                               " AND seq > ? AND seq <= ? ORDER BY seq");
    // Has to be set before Exec. Without it Qt keeps the rows already read in memory, which would
    // defeat the purpose of walking them one at a time.
    q.Raw().setForwardOnly(true);
    q.Bind(Blob(user)).Bind(Blob(app)).Bind(Blob(module)).Bind(Blob(section));
    if (!wholeSection)
        q.Bind(Blob(key));
    q.Bind(after).Bind(upTo).Exec();
    // A false answer stops the walk after the row just handed over. To go on later, pass that
    // row's place as `after`: with places 3, 5 and 9, after 5 only 9 follows.
    while (q.Next())
        if (!take(q.Number(0), SettingRow{q.Bytes(1), q.Bytes(2), q.Bytes(3)}))
            return;
}

// Brings the five ids into matching form itself, while the lookups above expect them in that form
// already. The key is stored twice: normalised to be matched and as sent to be given back. DO
// UPDATE leaves seq alone, which keeps the row's place; a delete and insert would move it to the
// end and break a walk in progress.
void Store::PutSetting(const SettingUpdate& u)
{
    Query(connection_, "INSERT INTO settings(user_id, app_id, mod_id, section, key, stored_key, value, description,"
                       " last_clear) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                       " ON CONFLICT (user_id, app_id, mod_id, section, key) DO UPDATE SET"
                       " stored_key = excluded.stored_key, value = excluded.value,"
                       " description = excluded.description, last_clear = excluded.last_clear")
        .Bind(Blob(Norm(u.user)))
        .Bind(Blob(Norm(u.app)))
        .Bind(Blob(Norm(u.module)))
        .Bind(Blob(Norm(u.section)))
        .Bind(Blob(Norm(u.key)))
        .Bind(Blob(u.key))
        .Bind(Blob(u.value))
        .Bind(Blob(u.desc))
        .Bind(u.clear ? 1 : 0)
        .Exec();
}

qint64 Store::SettingsCount() const
{
    Query q(connection_, "SELECT count(*) FROM settings");
    q.Exec();
    return q.Next() ? q.Number(0) : 0;
}

void Store::AddMfRecord(const QByteArray& name, const MfRecord& record)
{
    Query(connection_, "INSERT INTO mf_records(mf_name, fields) VALUES (?, ?)")
        .Bind(Blob(name))
        .Bind(Blob(EncodeFields(record)))
        .Exec();
}

bool Store::HasMasterFile(const QByteArray& name) const
{
    // Looks for a single row and decodes nothing, so it stays cheap for a large master file.
    Query q(connection_, "SELECT 1 FROM mf_records WHERE mf_name = ? LIMIT 1");
    q.Bind(Blob(name)).Exec();
    return q.Next();
}

QList<MfRecord> Store::MasterFile(const QByteArray& name) const
{
    Query q(connection_, "SELECT fields FROM mf_records WHERE mf_name = ? ORDER BY seq");
    q.Bind(Blob(name)).Exec();
    QList<MfRecord> out;
    // One damaged record makes the whole call throw; no partial list is returned. An unknown name
    // gives an empty list.
    while (q.Next())
        out.append(DecodeFields(q.Bytes(0)));
    return out;
}

void Store::SavePreset(const Preset& preset)
{
    // Checked before any statement runs, so a preset of the wrong size leaves the stored one in
    // place.
    if (preset.records.size() != kPresetRecordsSize)
        throw StoreError("a preset holds 136 records of 60 characters");
    const QByteArray name = rt::RTrim(preset.name);
    // Deletes and inserts, unlike PutSetting, because the new row must get a new seq for
    // LastPreset to find. Saving A, B and then A again gives them 1, 2 and 3, so A is the last
    // one. The transaction keeps the old preset if the insert fails.
    InTransaction([&] {
        Query(connection_, "DELETE FROM presets WHERE district = ? AND name = ?")
            .Bind(Blob(preset.district))
            .Bind(Blob(name))
            .Exec();
        Query(connection_, "INSERT INTO presets(district, name, stored_name, description, records)"
                           " VALUES (?, ?, ?, ?, ?)")
            .Bind(Blob(preset.district))
            .Bind(Blob(name))
            .Bind(Blob(preset.name))
            .Bind(Blob(preset.description))
            .Bind(Blob(preset.records))
            .Exec();
    });
}

namespace {
// Reads the columns by position, so each query passed in must select district, stored_name,
// description and records in this order.
std::optional<Preset> PresetFrom(Query& q)
{
    if (!q.Next())
        return std::nullopt;
    return Preset{q.Bytes(0), q.Bytes(1), q.Bytes(2), q.Bytes(3)};
}
}  // namespace

std::optional<Preset> Store::FindPreset(const QByteArray& district, const QByteArray& name) const
{
    Query q(connection_, "SELECT district, stored_name, description, records FROM presets"
                         " WHERE district = ? AND name = ?");
    q.Bind(Blob(district)).Bind(Blob(rt::RTrim(name))).Exec();
    return PresetFrom(q);
}

std::optional<Preset> Store::LastPreset(const QByteArray& district) const
{
    Query q(connection_, "SELECT district, stored_name, description, records FROM presets"
                         " WHERE district = ? ORDER BY seq DESC LIMIT 1");
    q.Bind(Blob(district)).Exec();
    return PresetFrom(q);
}

QList<Preset> Store::PresetsOf(const QByteArray& district) const
{
    // Sorted by the trimmed name, compared byte by byte, while the name given back is the one
    // sent. Leaving out the records saves 8160 bytes per preset.
    Query q(connection_, "SELECT district, stored_name, description FROM presets WHERE district = ? ORDER BY name");
    q.Bind(Blob(district)).Exec();
    QList<Preset> out;
    while (q.Next())
        out.append(Preset{q.Bytes(0), q.Bytes(1), q.Bytes(2), {}});
    return out;
}

void Store::AddHelpLink(const QByteArray& app, const QByteArray& link)
{
    AddHelpLinks({{app, link}});
}

// Opens no transaction of its own: outside InTransaction each link is committed by itself, and a
// failure part-way keeps the links before it. Wrap the call if all or none should be stored.
void Store::AddHelpLinks(const std::vector<std::pair<QByteArray, QByteArray>>& appAndLink)
{
    Query q(connection_, "INSERT INTO help_links(app, link) VALUES (?, ?)");
    for (const auto& [app, link] : appAndLink) {
        // Binding by position overwrites the values of the previous round, so the statement is
        // prepared only once.
        q.Raw().bindValue(0, Blob(HelpApp(app)));
        q.Raw().bindValue(1, Blob(link));
        q.Exec();
    }
}

QList<QByteArray> Store::HelpLinks(const QByteArray& app) const
{
    // Normalised as in AddHelpLinks, so both sides compare the same form. An application of blanks
    // only becomes empty here and so asks for all links.
    const QByteArray wanted = HelpApp(app);
    Query q(connection_, wanted.isEmpty() ? "SELECT link FROM help_links ORDER BY seq"
                                          : "SELECT link FROM help_links WHERE app = ? ORDER BY seq");
    if (!wanted.isEmpty())
        q.Bind(Blob(wanted));
    q.Exec();
    QList<QByteArray> out;
    while (q.Next())
        out.append(q.Bytes(0));
    return out;
}

QByteArray HelpApp(const QByteArray& app)
{
    return rt::LCase(rt::Trim(app));
}

QByteArray KeyPart(const QByteArray& part)
{
    // leftJustified fills up but does not cut, so left(16) comes first. "AB" gets 14 blanks; a
    // part of 20 bytes keeps its first 16.
    return part.left(16).leftJustified(16, ' ');
}

}  // namespace suited

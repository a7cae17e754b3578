#pragma once
// The server's data in one SQLite file: sessions and their values, rights, user-security
// entries, module hosts, settings rows, master files, presets and help links. Every
// text is a BLOB of the bytes as they travel; ids that are matched are also kept in
// their matching form (trailing blanks cut, case raised). Values are always bound as
// parameters.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace suited {

// A statement or a commit that failed; the text says which and why.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kSchemaVersion = 1;
inline constexpr int kPresetRecordsSize = 136 * 60;

struct SessionRow {
    QByteArray id;  // trailing blanks cut
    int instanceId = 1;
    bool refused = false;
};

// Rights entry: a 32-character module key or a 48-character task key.
struct RightsEntry {
    QByteArray key;
    QByteArray access;
    QByteArray options;
};

struct UserSecurityEntry {
    QByteArray program;
    QByteArray parms;
};

struct SettingRow {
    QByteArray key;  // as stored
    QByteArray value;
    QByteArray desc;
};

// A settings update in its wire form: the five ids as sent, value and description
// whole, and the clear flag.
struct SettingUpdate {
    QByteArray user, app, module, section, key, value, desc;
    bool clear = false;
};

// A master-file record: field names and values in their order.
using MfRecord = QList<QPair<QByteArray, QByteArray>>;

struct Preset {
    QByteArray district;     // 2 bytes
    QByteArray name;         // 16 bytes as sent
    QByteArray description;  // 30 bytes
    QByteArray records;      // 136 records of 60 bytes
};

class Store {
public:
    // Opens an existing database after checking that it is ours and of this schema;
    // StoreError otherwise. The file is never changed by a failed check.
    static std::unique_ptr<Store> Open(const QString& path);
    // Creates a new database file with the schema; StoreError when it cannot.
    static std::unique_ptr<Store> Create(const QString& path);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void Close();
    const QString& Path() const { return path_; }

    // One transaction around `work`; rolled back when it throws.
    template <class F>
    void InTransaction(F&& work)
    {
        Begin();
        try {
            work();
        } catch (...) {
            Rollback();
            throw;
        }
        Commit();
    }

    // Sessions.
    void AddSession(const SessionRow& session);
    std::optional<SessionRow> FindSession(const QByteArray& id) const;
    std::optional<QByteArray> SessionValue(const QByteArray& sid, const QString& name) const;
    void SetSessionValue(const QByteArray& sid, const QString& name, const QByteArray& value);
    void SetSessionRefused(const QByteArray& sid, bool refused);
    void SetSessionInstance(const QByteArray& sid, int instanceId);

    // Rights of a user (matching form) and two-character year, in insertion order.
    void AddRights(const QByteArray& user, const QByteArray& year, bool task, const RightsEntry& entry);
    QList<RightsEntry> Rights(const QByteArray& user, const QByteArray& year, bool task) const;

    void AddUserSecurity(const QByteArray& user, const UserSecurityEntry& entry);
    QList<UserSecurityEntry> UserSecurity(const QByteArray& user) const;

    // Host address and port of a module (ids in matching form).
    void SetModuleHost(const QByteArray& app, const QByteArray& module, const QByteArray& address,
                       const QByteArray& port);
    std::optional<QPair<QByteArray, QByteArray>> ModuleHost(const QByteArray& app, const QByteArray& module) const;

    // Settings rows. Lookup ids are in matching form; an empty key asks for the section.
    QList<SettingRow> Settings(const QByteArray& user, const QByteArray& app, const QByteArray& module,
                               const QByteArray& section, const QByteArray& key) const;
    // The same rows one at a time, for answers too large to hold at once. A row's place
    // never changes (an update keeps it) and rows are never removed, so the rows up to
    // one place stay the same rows: a send counts them first and then walks them.
    qint64 LastSettingPlace() const;
    qint64 CountSettings(const QByteArray& user, const QByteArray& app, const QByteArray& module,
                         const QByteArray& section, const QByteArray& key, qint64 upTo) const;
    // Hands the rows after place `after` and up to place `upTo` to `take` in order, each
    // with its place, until `take` answers false.
    void EachSetting(const QByteArray& user, const QByteArray& app, const QByteArray& module,
                     const QByteArray& section, const QByteArray& key, qint64 after, qint64 upTo,
                     const std::function<bool(qint64 place, const SettingRow& row)>& take) const;
    // Replaces (in place, keeping its position) or appends the row of the five ids.
    void PutSetting(const SettingUpdate& update);
    qint64 SettingsCount() const;

    // Master files by name in matching form.
    void AddMfRecord(const QByteArray& name, const MfRecord& record);
    bool HasMasterFile(const QByteArray& name) const;
    QList<MfRecord> MasterFile(const QByteArray& name) const;

    // Presets by district and name (trailing blanks cut); a save replaces the stored one
    // of that name and becomes the district's last saved.
    void SavePreset(const Preset& preset);
    std::optional<Preset> FindPreset(const QByteArray& district, const QByteArray& name) const;
    std::optional<Preset> LastPreset(const QByteArray& district) const;
    // The district's presets by name, their records left out.
    QList<Preset> PresetsOf(const QByteArray& district) const;

    // Help links for an application (lower case, blanks cut); an empty one gives all.
    void AddHelpLink(const QByteArray& app, const QByteArray& link);
    // Many links in order through one prepared statement (a seed can hold thousands).
    void AddHelpLinks(const std::vector<std::pair<QByteArray, QByteArray>>& appAndLink);
    QList<QByteArray> HelpLinks(const QByteArray& app) const;

private:
    explicit Store(QString path, QString connection);
    void Begin();
    void Commit();
    void Rollback();

    QString path_;
    QString connection_;
    int depth_ = 0;
};

// The matching form of a help link's application: blanks around it cut, lower case.
QByteArray HelpApp(const QByteArray& app);
// A 16-character key part: cut or blank-filled on the right.
QByteArray KeyPart(const QByteArray& part);

}  // namespace suited

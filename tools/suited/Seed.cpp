/*
 * Checks a JSON seed and loads it into the store in two phases. First each section is read and its
 * entries become functions in a Plan, with their texts already turned to bytes; a mistake throws
 * SeedError with its place, such as rights[2].year, while the store is still untouched. Then the
 * functions run inside one InTransaction call, in the order of the sections in the code, not in
 * the JSON. A repeated preset is looked for only in this second phase, so that error comes later
 * than the others.
 */
#include "suited/Seed.h"

#include "suited/Bytes.h"
#include "suited/Properties.h"

#include "platform/runtime/Strings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <functional>

namespace suited {

namespace {

[[noreturn]] void Fail(const QString& where, const QString& why)
{
    throw SeedError((where + QStringLiteral(": ") + why).toStdString());
}

// Refusing unknown keys brings out a misspelt optional one: "acces" would otherwise be ignored and
// the entry loaded with an empty access text.
void OnlyKeys(const QJsonObject& o, const QString& where, std::initializer_list<const char*> allowed)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool known = false;
        for (const char* a : allowed)
            known = known || it.key() == QLatin1String(a);
        if (!known)
            Fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
    }
}

// The JSON text stands for bytes, one per character, so a character above U+00FF has no place in
// it. Numbers and null are refused too, not converted.
QByteArray BytesOf(const QJsonValue& v, const QString& where)
{
    if (!v.isString())
        Fail(where, QStringLiteral("a text is expected"));
    const auto bytes = BytesOfText(v.toString());
    if (!bytes)
        Fail(where, QStringLiteral("a character above U+00FF"));
    return *bytes;
}

// Only a key that is not there counts as missing. An optional key written as null is present, so
// it goes on to BytesOf and fails as not being a text.
QByteArray Text(const QJsonObject& o, const char* key, const QString& where, bool required = true)
{
    const QString w = where + QLatin1Char('.') + QLatin1String(key);
    if (!o.contains(QLatin1String(key))) {
        if (required)
            Fail(w, QStringLiteral("missing"));
        return QByteArray("");
    }
    return BytesOf(o.value(QLatin1String(key)), w);
}

// A section left out is an empty list, so every section is optional; one written as null is
// defined but no list, and fails.
QJsonArray List(const QJsonObject& root, const char* key)
{
    const QJsonValue v = root.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        Fail(QLatin1String(key), QStringLiteral("a list is expected"));
    return v.toArray();
}

QJsonObject Item(const QJsonValue& v, const QString& where)
{
    if (!v.isObject())
        Fail(where, QStringLiteral("an object is expected"));
    return v.toObject();
}

QString At(const char* list, qsizetype i)
{
    return QStringLiteral("%1[%2]").arg(QLatin1String(list)).arg(i);
}

// The stored form of a session value written as text, number or boolean.
QByteArray SessionValue(PropertyKind kind, const QJsonValue& v, const QString& where)
{
    QByteArray text;
    // Only a flag may be written as true or false and only a long as a number; the other pairings,
    // such as true for a long, fall through to BytesOf and fail there.
    if (v.isBool() && kind == PropertyKind::Flag)
        text = v.toBool() ? "1" : "0";
    else if (v.isDouble() && kind == PropertyKind::Long) {
        const double d = v.toDouble();
        // 2.5 casts to 2, which differs from it, so a fraction is refused instead of being cut
        // off. The 32-bit range is left to StoredForm.
        if (d != static_cast<double>(static_cast<qint64>(d)))
            Fail(where, QStringLiteral("a whole number is expected"));
        text = QByteArray::number(static_cast<qint64>(d));
    } else
        text = BytesOf(v, where);
    const auto stored = StoredForm(kind, text);
    if (!stored)
        Fail(where, kind == PropertyKind::Long ? QStringLiteral("a 32-bit whole number is expected")
                                               : QStringLiteral("a flag is expected"));
    return *stored;
}

// The functions run after the loops that made them have ended, so each must hold its data by
// value; a captured reference to a loop variable would dangle.
struct Plan {
    std::vector<std::function<void(Store&)>> steps;
};

}  // namespace

void ImportSeed(Store& store, const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        Fail(QStringLiteral("seed"), QStringLiteral("not JSON (%1 at offset %2)")
                                         .arg(parseError.errorString())
                                         .arg(parseError.offset));
    if (!doc.isObject())
        Fail(QStringLiteral("seed"), QStringLiteral("a JSON object is expected"));
    const QJsonObject root = doc.object();
    OnlyKeys(root, QStringLiteral("seed"),
             {"suited_seed", "sessions", "rights", "user_security", "module_hosts", "settings", "master_files",
              "presets", "help_links"});
    // toInt(-1) gives -1 for a missing key or a value of another type, so these are refused like a
    // wrong number.
    if (root.value(QLatin1String("suited_seed")).toInt(-1) != 1)
        Fail(QStringLiteral("seed"), QStringLiteral("\"suited_seed\": 1 is expected"));

    Plan plan;

    QSet<QByteArray> sessionIds;
    const QJsonArray sessions = List(root, "sessions");
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const QString w = At("sessions", i);
        const QJsonObject o = Item(sessions[i], w);
        OnlyKeys(o, w, {"id", "instance", "refused", "values"});
        SessionRow row;
        row.id = rt::RTrim(Text(o, "id", w));
        if (row.id.isEmpty())
            Fail(w + QStringLiteral(".id"), QStringLiteral("blank"));
        if (sessionIds.contains(row.id))
            Fail(w + QStringLiteral(".id"), QStringLiteral("a second session of that id"));
        sessionIds.insert(row.id);
        const QJsonValue instance = o.value(QLatin1String("instance"));
        if (!instance.isUndefined()) {
            // toInt() gives 0 for a number that is not whole, so 1.5 fails the last comparison. An
            // instance left out keeps the default of SessionRow.
            if (!instance.isDouble() || instance.toDouble() < 1 || instance.toDouble() > INT32_MAX ||
                instance.toDouble() != static_cast<double>(instance.toInt()))
                Fail(w + QStringLiteral(".instance"), QStringLiteral("a whole number of 1 or more is expected"));
            row.instanceId = instance.toInt();
        }
        const QJsonValue refused = o.value(QLatin1String("refused"));
        if (!refused.isUndefined() && !refused.isBool())
            Fail(w + QStringLiteral(".refused"), QStringLiteral("true or false is expected"));
        row.refused = refused.toBool(false);
        // Queued before the session's values, so that the session is added by the time
        // SetSessionValue is called for it.
        plan.steps.push_back([row](Store& s) { s.AddSession(row); });

        const QJsonValue values = o.value(QLatin1String("values"));
        if (!values.isUndefined() && !values.isObject())
            Fail(w + QStringLiteral(".values"), QStringLiteral("an object is expected"));
        const QJsonObject vo = values.toObject();
        for (auto it = vo.begin(); it != vo.end(); ++it) {
            const QString vw = w + QStringLiteral(".values.") + it.key();
            const auto kind = KindOfProperty(it.key());
            if (!kind)
                Fail(vw, QStringLiteral("not a session value"));
            const QByteArray value = SessionValue(*kind, it.value(), vw);
            const QString name = it.key();
            const QByteArray sid = row.id;
            plan.steps.push_back([sid, name, value](Store& s) { s.SetSessionValue(sid, name, value); });
        }
    }

    QSet<QByteArray> rightsKeys;
    const QJsonArray rights = List(root, "rights");
    for (qsizetype i = 0; i < rights.size(); ++i) {
        const QString w = At("rights", i);
        const QJsonObject o = Item(rights[i], w);
        OnlyKeys(o, w, {"user", "year", "app", "module", "task", "access", "options"});
        const QByteArray user = Norm(Text(o, "user", w));
        const QByteArray year = Text(o, "year", w);
        if (year.size() != 2)
            Fail(w + QStringLiteral(".year"), QStringLiteral("two characters are expected"));
        // Whether the key is there decides, not its text: "task": "" still makes a task entry and
        // adds its KeyPart to the key.
        const bool task = o.contains(QLatin1String("task"));
        RightsEntry entry;
        entry.key = KeyPart(Text(o, "app", w)) + KeyPart(Text(o, "module", w));
        if (task)
            entry.key += KeyPart(Text(o, "task", w));
        entry.access = Text(o, "access", w, false);
        entry.options = Text(o, "options", w, false);
        // Access and options are left out of this, so two entries that differ only in these count
        // as duplicates.
        const QByteArray unique = user + '\0' + year + '\0' + entry.key;
        if (rightsKeys.contains(unique))
            Fail(w, QStringLiteral("a second entry for that user, year and key"));
        rightsKeys.insert(unique);
        plan.steps.push_back([=](Store& s) { s.AddRights(user, year, task, entry); });
    }

    // Nothing here looks for duplicates: a user may have several entries, and they reach the store
    // in list order.
    const QJsonArray security = List(root, "user_security");
    for (qsizetype i = 0; i < security.size(); ++i) {
        const QString w = At("user_security", i);
        const QJsonObject o = Item(security[i], w);
        OnlyKeys(o, w, {"user", "program", "parms"});
        const QByteArray user = Norm(Text(o, "user", w));
        const UserSecurityEntry entry{Text(o, "program", w), Text(o, "parms", w, false)};
        plan.steps.push_back([=](Store& s) { s.AddUserSecurity(user, entry); });
    }

    QSet<QByteArray> hostKeys;
    const QJsonArray hosts = List(root, "module_hosts");
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const QString w = At("module_hosts", i);
        const QJsonObject o = Item(hosts[i], w);
        OnlyKeys(o, w, {"app", "module", "address", "port"});
        const QByteArray app = Norm(Text(o, "app", w));
        const QByteArray module = Norm(Text(o, "module", w));
        const QByteArray address = Text(o, "address", w);
        const QByteArray port = Text(o, "port", w);
        if (hostKeys.contains(app + '\0' + module))
            Fail(w, QStringLiteral("a second host for that module"));
        hostKeys.insert(app + '\0' + module);
        plan.steps.push_back([=](Store& s) { s.SetModuleHost(app, module, address, port); });
    }

    QSet<QByteArray> settingKeys;
    const QJsonArray settings = List(root, "settings");
    for (qsizetype i = 0; i < settings.size(); ++i) {
        const QString w = At("settings", i);
        const QJsonObject o = Item(settings[i], w);
        OnlyKeys(o, w, {"user", "app", "module", "section", "key", "value", "desc"});
        SettingUpdate row;
        row.user = Text(o, "user", w);
        row.app = Text(o, "app", w);
        row.module = Text(o, "module", w);
        row.section = Text(o, "section", w);
        row.key = Text(o, "key", w);
        row.value = Text(o, "value", w, false);
        row.desc = Text(o, "desc", w, false);
        // Only the key must have content. The other four ids must be present but may be blank.
        if (Norm(row.key).isEmpty())
            Fail(w + QStringLiteral(".key"), QStringLiteral("blank"));
        // The zero bytes keep neighbouring ids apart: without them user AB with app C would look
        // the same as user A with app BC.
        const QByteArray unique = Norm(row.user) + '\0' + Norm(row.app) + '\0' + Norm(row.module) + '\0' +
                                  Norm(row.section) + '\0' + Norm(row.key);
        if (settingKeys.contains(unique))
            Fail(w, QStringLiteral("a second row with the same five ids"));
        settingKeys.insert(unique);
        plan.steps.push_back([row](Store& s) { s.PutSetting(row); });
    }

    QSet<QByteArray> mfNames;
    const QJsonArray masterFiles = List(root, "master_files");
    for (qsizetype i = 0; i < masterFiles.size(); ++i) {
        const QString w = At("master_files", i);
        const QJsonObject o = Item(masterFiles[i], w);
        OnlyKeys(o, w, {"name", "fields", "records"});
        const QByteArray name = Norm(Text(o, "name", w));
        if (name.isEmpty() || mfNames.contains(name))
            Fail(w + QStringLiteral(".name"), QStringLiteral("blank or a second master file of that name"));
        mfNames.insert(name);
        const QJsonArray fields = o.value(QLatin1String("fields")).toArray();
        if (fields.isEmpty())
            Fail(w + QStringLiteral(".fields"), QStringLiteral("a list of field names is expected"));
        QList<QByteArray> fieldNames;
        for (qsizetype f = 0; f < fields.size(); ++f) {
            const QByteArray field = BytesOf(fields[f], w + QStringLiteral(".fields[%1]").arg(f));
            if (field.isEmpty() || fieldNames.contains(field))
                Fail(w + QStringLiteral(".fields[%1]").arg(f), QStringLiteral("empty or repeated"));
            fieldNames.append(field);
        }
        // Each record is a step of its own, so a master file without records adds none and its
        // name does not reach the store.
        const QJsonArray records = o.value(QLatin1String("records")).toArray();
        for (qsizetype r = 0; r < records.size(); ++r) {
            const QString rw = w + QStringLiteral(".records[%1]").arg(r);
            const QJsonArray values = records[r].toArray();
            // Values are matched to fields by position, so a record of another length cannot be
            // paired: with fields A and B, ["1"] is refused.
            if (!records[r].isArray() || values.size() != fieldNames.size())
                Fail(rw, QStringLiteral("a list of %1 texts is expected").arg(fieldNames.size()));
            MfRecord record;
            for (qsizetype f = 0; f < values.size(); ++f)
                record.append({fieldNames[f], BytesOf(values[f], rw + QStringLiteral("[%1]").arg(f))});
            plan.steps.push_back([name, record](Store& s) { s.AddMfRecord(name, record); });
        }
    }

    const QJsonArray presets = List(root, "presets");
    for (qsizetype i = 0; i < presets.size(); ++i) {
        const QString w = At("presets", i);
        const QJsonObject o = Item(presets[i], w);
        OnlyKeys(o, w, {"district", "name", "description", "records"});
        Preset preset;
        // Cut or padded to the field widths the transfer record uses: 2 for the district, 16 for
        // the name and 30 for the description. The name AB is thus stored as AB and 14 blanks.
        preset.district = Text(o, "district", w).left(2).leftJustified(2, ' ');
        preset.name = Text(o, "name", w).left(16).leftJustified(16, ' ');
        if (rt::RTrim(preset.name).isEmpty())
            Fail(w + QStringLiteral(".name"), QStringLiteral("blank"));
        preset.description = Text(o, "description", w, false).left(30).leftJustified(30, ' ');
        const QJsonArray records = o.value(QLatin1String("records")).toArray();
        if (records.size() > 136)
            Fail(w + QStringLiteral(".records"), QStringLiteral("at most 136 records"));
        for (qsizetype r = 0; r < records.size(); ++r) {
            const QByteArray rec = BytesOf(records[r], w + QStringLiteral(".records[%1]").arg(r));
            if (rec.size() > 60)
                Fail(w + QStringLiteral(".records[%1]").arg(r), QStringLiteral("longer than 60 characters"));
            // Padding keeps record r at byte r * 60, where PresetExchange looks for it; a short
            // record would shift those after it.
            preset.records += rec.leftJustified(60, ' ');
        }
        // Missing records become blanks. A shorter block could give Load less than 2040 bytes for
        // a part, and replacing the data field with it would shrink the answer.
        preset.records = preset.records.leftJustified(kPresetRecordsSize, ' ');
        // Asked when the step runs, so it finds presets already in the store as well as those
        // saved by earlier steps.
        plan.steps.push_back([preset](Store& s) {
            if (s.FindPreset(preset.district, preset.name))
                throw SeedError("presets: a second preset of the same district and name");
            s.SavePreset(preset);
        });
    }

    const QJsonArray links = List(root, "help_links");
    // Gathered for a single AddHelpLinks call; with no links there is no step, and the call is not
    // made.
    std::vector<std::pair<QByteArray, QByteArray>> helpLinks;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const QString w = At("help_links", i);
        const QJsonObject o = Item(links[i], w);
        OnlyKeys(o, w, {"app", "link"});
        const QByteArray app = Text(o, "app", w);
        const QByteArray link = Text(o, "link", w);
        helpLinks.emplace_back(app, link);
    }
    if (!helpLinks.empty())
        plan.steps.push_back([links = std::move(helpLinks)](Store& s) { s.AddHelpLinks(links); });

    // By now the document has passed the checks above; what can still stop the import is a step
    // that throws, such as a repeated preset.
    store.InTransaction([&] {
        for (const auto& step : plan.steps)
            step(store);
    });
}

}  // namespace suited

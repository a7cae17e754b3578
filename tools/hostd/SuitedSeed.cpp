#include "hostd/SuitedSeed.h"

#include "hostd/DataFolder.h"
#include "hostd/Records.h"
#include "hostd/RequestLog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iterator>

namespace hostd {

namespace {

// The session's district number; a preset belongs to its first two characters.
const QByteArray kDistrictNumber = "001";

struct RecipeColumn {
    const char* header;
    int begin;  // report columns, the first 1
    int end;
};

// A designer recipe as the settings server stores it: 136 records of 60 characters, the
// data areas of its four parts in turn (name, flags, delimiter and the column slots; the
// group slots; more group slots, empty; the column headers). One group, "A", takes the
// lines `mask` matches at report column `maskColumn`; each column is a piece of its first
// line; the fields are quoted and comma-separated, a line of headers first.
QByteArray RecipeRecords(const QByteArray& name, const QByteArray& mask, int maskColumn,
                         const QList<RecipeColumn>& columns) {
    auto field = [](const QByteArray& text, int width) { return text.left(width).leftJustified(width, ' '); };
    auto digits = [](int value, int width) { return QByteArray::number(value).rightJustified(width, '0'); };
    QByteArray columnSlots, headers;
    for (const RecipeColumn& c : columns) {
        columnSlots += "A" + digits(1, 2) + digits(c.begin, 3) + digits(c.end, 3);
        headers += field(c.header, 30);
    }
    const QByteArray names = field(name, 30) + "YYC";
    const QByteArray part1 = names + field(columnSlots, 48 * 9) + QByteArray(48 * 2, ' ') + "YN";
    const QByteArray group = "IA01" + field(QByteArray(maskColumn - 1, ' ') + mask, 132);
    return part1.leftJustified(2040, ' ') + group.leftJustified(2040, ' ') + QByteArray(2040, ' ') +
           headers.leftJustified(2040, ' ');
}

// The demo's stored recipes, fitted to the demo reports' detail lines (the line's first
// column is the blank after the carriage control).
QByteArray DemoPresets() {
    struct Preset {
        const char* name;
        const char* description;
        QByteArray records;
    };
    const Preset presets[] = {
        {"PAYROLL NET PAY", "Pay by employee",
         RecipeRecords("PAYROLL NET PAY", "######", 32,
                       {{"Employee", 2, 31}, {"ID", 32, 37}, {"Gross", 40, 49}, {"Tax", 51, 60}, {"Net", 62, 72}})},
        {"CHECKS BY PAYEE", "Check register amounts",
         RecipeRecords("CHECKS BY PAYEE", "#######", 2,
                       {{"Check", 2, 8}, {"Payee", 11, 40}, {"Amount", 41, 50}, {"Date", 54, 58}})},
    };
    QByteArray j = "  \"presets\": [\n";
    for (size_t p = 0; p < std::size(presets); ++p) {
        j += "    {\"district\": " + JsonString(kDistrictNumber.left(2)) + ", \"name\": " + JsonString(presets[p].name) +
             ", \"description\": " + JsonString(presets[p].description) + ", \"records\": [\n";
        const QByteArray& all = presets[p].records;
        for (qsizetype at = 0; at < all.size(); at += 60)
            j += "      " + JsonString(all.mid(at, 60)) + (at + 60 < all.size() ? ",\n" : "\n");
        j += QByteArray("    ]}") + (p + 1 < std::size(presets) ? ",\n" : "\n");
    }
    return j + "  ],\n";
}

}  // namespace

bool WriteSuitedSeed(const DemoOptions& o, const QString& path, QString* error) {
    // The host users come from the folder just made, so the two halves agree.
    QList<QByteArray> users;
    for (const QByteArray& u : DataFolder::ReadFile(QDir(o.dir).filePath("users.txt")).split('\n'))
        if (!u.trimmed().isEmpty())
            users.append(u.trimmed());
    if (users.isEmpty()) {
        if (error)
            *error = "no host users for the settings server's seed";
        return false;
    }
    // The session's year and the rights' years are two digits: rights for the session's year
    // and the next, which the program also asks for.
    const int fullYear = o.endDate.isValid() ? o.endDate.year() : 2026;
    const QByteArray year = QByteArray::number(fullYear % 100).rightJustified(2, '0');
    const QByteArray nextYear = QByteArray::number((fullYear + 1) % 100).rightJustified(2, '0');
    QList<QByteArray> owners;
    for (const QByteArray& r : SplitRecords(DataFolder::ReadFile(QDir(o.dir).filePath("reports.idx")), report::kWidth))
        owners.append(Get(r, report::User));
    const QByteArray own = DemoSignedOnUser(users, owners);
    const QByteArray suiteUser = SuiteUserOf(own);
    auto s = [](const QByteArray& t) { return JsonString(t); };
    QByteArray j = "{\n  \"suited_seed\": 1,\n";
    j += "  \"sessions\": [{\"id\": \"DEMO-SESSION-1\", \"instance\": 1, \"values\": {\n";
    j += "    \"strUserName\": " + s(suiteUser) + ", \"strServerUserName\": " + s(own) +
         ", \"strCID\": \"01\", \"strUserDiNo\": " + s(kDistrictNumber) + ", \"strUserYear\": " + s(year) +
         ", \"strUserSite\": \"0001\", \"strUserDiName\": \"DEMO DISTRICT\", \"strServer\": \"127.0.0.1\"" +
         ", \"strPort\": \"0\"" +
         ", \"strKeyString1\": \"DEMOKEY1\", \"strKeyString2\": \"DEMOKEY2\"" +
         ", \"strBeginSentinel\": \"<<\", \"strEndSentinel\": \">>\", \"lngConnectionWaitTime\": 180}}],\n";
    const QByteArray rightsUser = s(suiteUser);
    // MAIN, one switch per position: Select User(s) and the five tabs (1-6), the local
    // copies removed on closing (13), shared printer profiles (23), six months looked back
    // by default (24-25) under a security maximum (26-28) and a cap (33-34) of 24 that raise
    // no message, the job listings loaded at start (30), the local copy left to the user
    // (31), Change Report Owner (36); blanks elsewhere leave every command allowed.
    QByteArray main(40, ' ');
    auto put = [&](int position, const QByteArray& value) { main.replace(position - 1, value.size(), value); };
    put(1, "YYYYYY");
    put(13, "Y");
    put(23, "Y");
    put(24, QByteArray::number(kDemoLookBackMonths).rightJustified(2, '0'));
    put(26, "Y");
    put(27, "24");
    put(30, "A");
    put(31, "U");
    put(33, "24");
    put(36, "Y");
    j += "  \"rights\": [\n";
    for (const QByteArray& yy : {year, nextYear}) {
        const QByteArray head = "    {\"user\": " + rightsUser + ", \"year\": " + s(yy) +
                                ", \"app\": \"BRANTEL\", \"module\": \"SKARNEL\", ";
        j += head + "\"access\": \"W\", \"options\": \"\"},\n";
        j += head + "\"task\": \"MAIN\", \"access\": \"W\", \"options\": " + s(main) + "},\n";
        j += head + "\"task\": \"SPOOLSTDLIST\", \"access\": \"W\", \"options\": \"A\"},\n";
        j += head + "\"task\": \"SERVERCOMMANDS\", \"access\": \"W\", \"options\": " +
             s("PYYYYYYPPYYYYYYYYYYYYYYYYYYYYYYY") + "}" + (yy == year ? ",\n" : "\n");
    }
    j += "  ],\n";
    j += "  \"user_security\": [{\"user\": " + rightsUser + ", \"program\": \"tvnknu\", \"parms\": \"@\"}],\n";
    j += "  \"module_hosts\": [{\"app\": \"BRANTEL\", \"module\": \"SKARNEL\", \"address\": \"127.0.0.1\", \"port\": \"0\"}],\n";
    j += DemoPresets();
    j += "  \"master_files\": [{\"name\": \"SYSCTL.D_USER\", \"fields\": [\"UserID\", \"ServerUserName\", \"Description\"], \"records\": [\n";
    for (int i = 0; i < users.size(); ++i)
        j += "    [" + s(SuiteUserOf(users[i])) + ", " + s(users[i]) + ", " +
             s("Demo user " + users[i]) + "]" + (i + 1 < users.size() ? ",\n" : "\n");
    j += "  ]}]\n}\n";
    return DataFolder::WriteFile(path, j, error);
}

bool FillSeedPort(const QString& path, int port, QByteArray* sessionId, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = path + ": " + why;
        return false;
    };
    if (port < 1 || port > 65535)
        return fail("the port must be 1..65535");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    file.close();
    if (!doc.isObject())
        return fail("not a seed: " + parse.errorString());
    QJsonObject seed = doc.object();
    QJsonArray sessions = seed.value("sessions").toArray();
    const QString id = sessions.isEmpty() ? QString() : sessions.first().toObject().value("id").toString();
    if (id.isEmpty())
        return fail("the seed has no session");
    // The sessions carry the port too: the program names its per-server folders by it.
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        QJsonObject session = sessions[i].toObject();
        QJsonObject values = session.value("values").toObject();
        values.insert("strPort", QString::number(port));
        session.insert("values", values);
        sessions[i] = session;
    }
    seed.insert("sessions", sessions);
    QJsonArray hosts = seed.value("module_hosts").toArray();
    bool found = false;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        QJsonObject host = hosts[i].toObject();
        if (host.value("app").toString() == "BRANTEL" && host.value("module").toString() == "SKARNEL") {
            host.insert("port", QString::number(port));  // the seed keeps ports as text
            hosts[i] = host;
            found = true;
        }
    }
    if (!found)
        return fail("the seed has no host for BRANTEL/SKARNEL");
    seed.insert("module_hosts", hosts);
    // Seed texts stand for bytes, U+0000..U+00FF each; JSON carries them either way.
    if (!DataFolder::WriteFile(path, QJsonDocument(seed).toJson(QJsonDocument::Indented), error))
        return false;
    if (sessionId)
        *sessionId = id.toLatin1();
    return true;
}

}  // namespace hostd

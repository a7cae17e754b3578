#include "hostd/SuitedSeed.h"

#include "hostd/DataFolder.h"
#include "hostd/Records.h"
#include "hostd/RequestLog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace hostd {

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
         ", \"strCID\": \"01\", \"strUserDiNo\": \"001\", \"strUserYear\": " + s(year) +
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

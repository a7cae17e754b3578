#include "hostd/SuitedSeed.h"

#include "hostd/DataFolder.h"
#include "hostd/RequestLog.h"

#include <QDir>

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
    const QByteArray year = o.endDate.isValid() ? QByteArray::number(o.endDate.year()) : "2026";
    const QByteArray own = users.first();
    const QByteArray suiteUser = SuiteUserOf(own);
    auto s = [](const QByteArray& t) { return JsonString(t); };
    QByteArray j = "{\n  \"suited_seed\": 1,\n";
    j += "  \"sessions\": [{\"id\": \"DEMO-SESSION-1\", \"instance\": 1, \"values\": {\n";
    j += "    \"strUserName\": " + s(suiteUser) + ", \"strServerUserName\": " + s(own) +
         ", \"strCID\": \"01\", \"strUserDiNo\": \"001\", \"strUserYear\": " + s(year) +
         ", \"strUserSite\": \"0001\", \"strUserDiName\": \"DEMO DISTRICT\", \"strServer\": \"127.0.0.1\"" +
         ", \"strKeyString1\": \"DEMOKEY1\", \"strKeyString2\": \"DEMOKEY2\"" +
         ", \"strBeginSentinel\": \"<<\", \"strEndSentinel\": \">>\", \"lngConnectionWaitTime\": 180}}],\n";
    const QByteArray rightsUser = s(suiteUser);
    const QByteArray yy = s(year.right(2));
    j += "  \"rights\": [\n";
    j += "    {\"user\": " + rightsUser + ", \"year\": " + yy + ", \"app\": \"BRANTEL\", \"module\": \"SKARNEL\", \"access\": \"W\", \"options\": \"\"},\n";
    j += "    {\"user\": " + rightsUser + ", \"year\": " + yy + ", \"app\": \"BRANTEL\", \"module\": \"SKARNEL\", \"task\": \"MAIN\", \"access\": \"W\", \"options\": " + s(QByteArray(40, 'Y')) + "},\n";
    j += "    {\"user\": " + rightsUser + ", \"year\": " + yy + ", \"app\": \"BRANTEL\", \"module\": \"SKARNEL\", \"task\": \"SPOOLSTDLIST\", \"access\": \"W\", \"options\": \"A\"},\n";
    j += "    {\"user\": " + rightsUser + ", \"year\": " + yy + ", \"app\": \"BRANTEL\", \"module\": \"SKARNEL\", \"task\": \"SERVERCOMMANDS\", \"access\": \"W\", \"options\": " +
         s("PYYYYYYPPYYYYYYYYYYYYYYYYYYYYYYY") + "}\n  ],\n";
    j += "  \"user_security\": [{\"user\": " + rightsUser + ", \"program\": \"tvnknu\", \"parms\": \"@\"}],\n";
    j += "  \"module_hosts\": [{\"app\": \"BRANTEL\", \"module\": \"SKARNEL\", \"address\": \"127.0.0.1\", \"port\": \"0\"}],\n";
    j += "  \"master_files\": [{\"name\": \"SYSCTL.D_USER\", \"fields\": [\"UserID\", \"ServerUserName\", \"Description\"], \"records\": [\n";
    for (int i = 0; i < users.size(); ++i)
        j += "    [" + s(SuiteUserOf(users[i])) + ", " + s(users[i]) + ", " +
             s("Demo user " + users[i]) + "]" + (i + 1 < users.size() ? ",\n" : "\n");
    j += "  ]}]\n}\n";
    return DataFolder::WriteFile(path, j, error);
}

}  // namespace hostd

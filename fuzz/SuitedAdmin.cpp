// The settings server's admin lines: every request that is a JSON object gets an answer that
// says whether it was done, and why not when it was not; a request that was not done leaves
// the store as it was.

#include "FuzzTarget.h"
#include "Suited.h"
#include "suited/EventLog.h"
#include "suited/Server.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

ZRV_FUZZ_TARGET(SuitedAdmin) {
    fuzz::NeedApplication();
    static const fuzz::SuitedPlace place;
    place.Fresh();
    const auto store = suited::Store::Open(place.store);
    suited::EventLog log;
    QString why;
    fuzz::Check(log.Open(place.log, &why), "the message log opens");
    suited::Server server(*store, log);

    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& line : text.split('\n')) {
        const QJsonDocument request = QJsonDocument::fromJson(line);
        if (!request.isObject())
            continue;
        const QByteArray before = fuzz::StoreContent(place.store);
        const QJsonObject answer = server.Admin(request.object());
        fuzz::Check(answer.value(QStringLiteral("ok")).isBool(), "an answer says whether it was done");
        if (answer.value(QStringLiteral("ok")).toBool())
            continue;
        fuzz::Check(!answer.value(QStringLiteral("error")).toString().isEmpty(), "a request not done says why");
        fuzz::Check(fuzz::StoreContent(place.store) == before, "a request not done leaves the store as it was");
    }
}

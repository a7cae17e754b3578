#pragma once
// What the settings server's targets share: the demo's store, made once and copied fresh for
// each input, and the store as one text, so that a target can tell whether a call changed it.

#include "FuzzTarget.h"
#include "suited/Seed.h"
#include "suited/Store.h"

#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fuzz {

// Every row of every table, sorted, read through a connection of its own.
inline QByteArray StoreContent(const QString& path) {
    static int next = 0;
    const QString name = QStringLiteral("fuzz-store-%1").arg(++next);
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QStringList tables;
            QSqlQuery list(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), db);
            while (list.next())
                tables << list.value(0).toString();
            for (const QString& table : tables) {
                QSqlQuery q(QStringLiteral("SELECT * FROM \"%1\"").arg(table), db);
                while (q.next()) {
                    QString row = table;
                    for (int i = 0; i < q.record().count(); ++i)
                        row += QLatin1Char('|') + QString::fromLatin1(q.value(i).toByteArray().toHex());
                    rows << row;
                }
            }
            db.close();
        } else {
            rows << QStringLiteral("cannot open: ") + db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    rows.sort();
    return rows.join(QLatin1Char('\n')).toLatin1();
}

// A folder with the demo's store, made once; Fresh() puts a copy of it at Store for one input.
struct SuitedPlace {
    QTemporaryDir dir;
    QString pristine = dir.filePath(QStringLiteral("pristine.db"));
    QString store = dir.filePath(QStringLiteral("store.db"));
    QString log = dir.filePath(QStringLiteral("messages.log"));
    QString socket = dir.filePath(QStringLiteral("s"));

    SuitedPlace() {
        QFile seed(QStringLiteral(ZRV_FUZZ_DIR "/SuitedSeed/demo-seed.json"));
        Check(dir.isValid() && seed.open(QIODevice::ReadOnly), "the demo seed is there");
        const auto made = suited::Store::Create(pristine);
        suited::ImportSeed(*made, seed.readAll());
    }

    void Fresh() const {
        QFile::remove(store);
        QFile::remove(log);
        Check(QFile::copy(pristine, store), "the store is copied");
    }
};

}  // namespace fuzz

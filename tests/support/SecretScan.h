#pragma once
// Looks for secrets where they must never be written: every file under a folder, read as
// bytes, searched for each given text.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// "path: secret" for each file under `folder` (sub-folders included, links not followed;
// a file given as `folder` is the one file searched)
// that holds one of `secrets`; `skip` names files to leave out (their paths relative to
// the folder). Empty secrets are ignored.
QStringList FindSecrets(const QString& folder, const QList<QByteArray>& secrets, const QStringList& skip = {});

}  // namespace testsupport

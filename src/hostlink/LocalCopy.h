#pragma once
// The one writer of local copies of received host text. The converted text is scrambled in
// memory and written in one atomic replacement, so plain text never touches the disk and a
// copy that cannot be written leaves the old one as it was.

#include <QByteArray>
#include <QString>

namespace hostlink {

// folder + localName + ".txt", or empty when the name would put the file anywhere but
// directly in the folder (separators, "." or "..", a NUL).
QString LocalCopyPath(const QString& folder, const QString& localName);

// Writes `text` scrambled as that local copy. `text` is scrambled in place for the write and
// unscrambled again before returning, so the caller keeps the plain bytes without a second
// copy in memory. False with `error` set when the path is refused or the write failed.
bool WriteLocalCopy(const QString& folder, const QString& localName, QByteArray& text, QString* path, QString* error);

}  // namespace hostlink

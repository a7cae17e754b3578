/*
 * Takes a folder's files as a map of names to bytes and judges, once a fault drill is over, what
 * it left behind. A fresh snapshot of the print folder is held against the one taken before: an
 * unchanged file passes as it is, while a new or changed one must bear the cipher marker and
 * unscramble to the host's lines. Then follow the checks on what the user was told and on whether
 * the program runs on or has ended. Failures are recorded without stopping, so one run can report
 * several.
 */
#include "AfterDrill.h"

#include "platform/controls/Form.h"
#include "ui/Wait.h"
#include "util/Cipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {

FolderSnapshot SnapshotFolder(const QString& folder)
{
    FolderSnapshot files;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(info.filePath());
        // A file that cannot be opened still gets an entry, so its name is checked like the
        // others.
        files[info.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

namespace {

// The temporary names of an atomic rewrite (a name that stands or stood in the folder plus
// a six-character suffix) or of a writer of our own ("~", ".tmp", ".part").
bool LooksTemporary(const QString& name, const FolderSnapshot& before, const FolderSnapshot& now)
{
    if (name.endsWith(QLatin1String(".tmp")) || name.endsWith(QLatin1String(".part")) ||
        name.startsWith(QLatin1Char('~')) || name.endsWith(QLatin1Char('~')))
        return true;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot and six characters make 7: "letter.txt.Ab12Cd" has 17 characters and its last dot at
    // 10.
    if (dot <= 0 || name.size() - dot != 7)
        return false;
    // The length alone proves nothing, as "notes.backup" fits too, so the rest of the name must be
    // known or end like a print file.
    const QString base = name.left(dot);
    return before.count(base) || now.count(base) || base.endsWith(QLatin1String(".txt")) ||
           base.endsWith(QLatin1String(".pdf"));
}

// The lines of a text without their line ends and trailing blanks: a copy padded to the
// width it was asked at holds the same lines.
QList<QByteArray> Lines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        while (!line.isEmpty() && (line.endsWith('\r') || line.endsWith(' ')))
            line.chop(1);
    }
    // Empty lines at the end go, so a last line end makes no difference; those further up still
    // count.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

void ExpectNothingLost(const AfterDrill& after, const QString& drill)
{
    SCOPED_TRACE(drill.toStdString());
    // An empty name must not reach QDir, which would take it for the working directory.
    const FolderSnapshot now = after.printFolder.isEmpty() ? FolderSnapshot() : SnapshotFolder(after.printFolder);
    for (const auto& [name, bytes] : now) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(LooksTemporary(name, after.before, now)) << "a temporary file is left";
        const auto was = after.before.find(name);
        if (was != after.before.end() && was->second == bytes)
            continue;
        // New or changed: only a whole scrambled copy of what the host holds.
        if (!bytes.startsWith(util::kCipherMarker)) {
            ADD_FAILURE() << "a clear-text or foreign file: " << bytes.left(60).toStdString();
            continue;
        }
        // Without a hostText function every scrambled file that is new or changed fails here.
        const std::optional<QByteArray> host = after.hostText ? after.hostText(name) : std::nullopt;
        if (!host) {
            ADD_FAILURE() << "a scrambled copy of no file the host holds";
            continue;
        }
        const QList<QByteArray> copyLines = Lines(util::StringEncryptORDecrypt(bytes, util::eDecrypt));
        const QList<QByteArray> hostLines = Lines(*host);
        EXPECT_EQ(copyLines.size(), hostLines.size()) << "a copy cut short or run long";
        EXPECT_TRUE(copyLines == hostLines) << "a copy that differs from the host's file";
    }

    if (after.mustTell) {
        // One text of more than three characters is enough; "OK" or blanks do not count.
        bool told = false;
        for (const QString& text : after.told)
            told = told || text.trimmed().size() > 3;
        EXPECT_TRUE(told) << "the user was not told";
    }

    if (after.alive) {
        EXPECT_EQ(after.closeDowns, 0) << "the program closed down";
        for (controls::Form* form : controls::LoadedForms())
            EXPECT_TRUE(form->isEnabled()) << "a window left disabled: " << form->objectName().toStdString();
        EXPECT_NE(controls::ScreenMousePointer(), controls::MousePointer::Hourglass) << "the hourglass stays";
        EXPECT_FALSE(ui::WaitingForServer()) << "a wait for the server still runs";
    } else {
        EXPECT_EQ(after.closeDowns, 1) << "not ended by one CloseDown";
        EXPECT_EQ(after.shutdownRequests, after.linkUp ? 1 : 0) << "shut-down requests to the host";
    }
}

}  // namespace testsupport

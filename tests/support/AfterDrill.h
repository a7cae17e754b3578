#pragma once
// What holds after every fault drill, checked in one place: nothing in the print-file
// folder lost, half written or left in clear text; the user told; the program usable again
// or ended the orderly way.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace testsupport {

// The files of a folder (not its sub-folders) and their bytes, by name.
using FolderSnapshot = std::map<QString, QByteArray>;
FolderSnapshot SnapshotFolder(const QString& folder);

struct AfterDrill {
    QString printFolder;  // none before the program made it

    FolderSnapshot before;
    // The plain text a local copy of this file name must unscramble to; none when the
    // host has no file for the name.
    std::function<std::optional<QByteArray>(const QString& fileName)> hostText;
    // What the user was shown since the drill began: box prompts and status lines.
    QStringList told;
    bool mustTell = false;
    // Whether the program keeps running after this fault; else it ends by one CloseDown.
    bool alive = true;
    int closeDowns = 0;
    // The host's orderly shut-down requests (98) logged, and whether the link was still up
    // when the program ended (then exactly one is due, else none can arrive).
    int shutdownRequests = 0;
    bool linkUp = true;
};

// Records a failure of the running test for each thing the drill broke. `drill` names the
// case in the messages.
void ExpectNothingLost(const AfterDrill& after, const QString& drill);

}  // namespace testsupport

#pragma once
// Which programs are running: the support staff's diagnostic switch ("WinMine") and the
// count of the program's own instances. A process's program file name is the base name of
// the executable its /proc entry links to; processes whose link cannot be read (other
// users' processes, kernel threads, processes gone in the meantime) are skipped.

#include <QString>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace util {

// True when a process passes rule (a) or rule (b) below.
bool IsProcessRunning(const QString& strProcessName, int32_t lngLength);
// The number of processes of this operating-system account that pass rule (a).
int32_t TotalProcessRunning(const QString& strProcessName, int32_t lngLength);

// One instance runs per data folder: takes the lock file in `folder` (an advisory lock the
// kernel releases when its holder dies) and holds it until the process ends. False when
// another living process holds it. A folder that cannot hold the lock refuses nobody.
bool HoldInstanceLock(const QString& folder);
// The lock file's name in the data folder.
inline constexpr const char* kInstanceLockName = "skarnel.lock";

// The name test, ignoring case:
//  (a) the first lngLength characters of the program file name equal the first lngLength
//      characters of strProcessName (a length below 1 names no program);
//  (b) when ruleB: the program file name begins with "winmine.exe", whatever was asked.
bool ProcessNameMatches(const QString& fileName, const QString& strProcessName, int32_t lngLength, bool ruleB);

struct RunningProcess {
    qint64 pid = 0;
    QString fileName;  // base name of the executable, without a " (deleted)" mark
    bool haveUid = false;
    uid_t uid = 0;     // real user id, when readable
};

// The processes listed under a proc file system root ("/proc"; tests pass a made-up tree).
std::vector<RunningProcess> RunningProcesses(const QString& procRoot = QStringLiteral("/proc"));

}  // namespace util

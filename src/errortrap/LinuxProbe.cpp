/*
 * Answers questions about the machine and the running process from procfs texts, system calls and
 * Qt. The procfs-based methods read a file whole and pass its text to free functions that work on
 * bytes alone, so the parsing depends on no live system. Nothing is cached: each question reads
 * its source again, and two answers may come from different moments. A source that cannot be read
 * turns into an empty text or a failed call, which ends as an unset value, an empty list or a
 * skipped drive. Screen and mouse questions first check that a GUI application exists.
 */
#include "errortrap/LinuxProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDevice>
#include <QLocale>
#include <QPointingDevice>
#include <QScreen>
#include <QSysInfo>
#include <algorithm>
#include <map>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace errortrap {

namespace {

// procfs files report size 0, so read until the end rather than by size.
QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one, and the parsers below find
    // nothing in either.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// "key<blanks>: value" of a procfs line, or nothing when the line has another key.
std::optional<QByteArray> FieldValue(const QByteArray& line, const QByteArray& key)
{
    // The whole key must match, so "model" does not pick up a "model name" line. Only the first
    // colon separates, which leaves later colons in the value.
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed() != key) return std::nullopt;
    return line.mid(colon + 1).trimmed();
}

const QGuiApplication* GuiApp()
{
    // Null before an application object exists and also in a console program, whose instance is a
    // plain QCoreApplication.
    return qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
}

// Touch pads count as mice. The pointers belong to Qt, so use them at once and do not keep them.
std::vector<const QPointingDevice*> Mice()
{
    std::vector<const QPointingDevice*> mice;
    for (const QInputDevice* device : QInputDevice::devices()) {
        if (device->type() != QInputDevice::DeviceType::Mouse && device->type() != QInputDevice::DeviceType::TouchPad)
            continue;
        if (const auto* pointer = qobject_cast<const QPointingDevice*>(device)) mice.push_back(pointer);
    }
    return mice;
}

// Whether the platform lists input devices at all; some (offscreen) list none.
bool InputDevicesKnown() { return GuiApp() && !QInputDevice::devices().isEmpty(); }

// Kernel and memory file systems: no drives, and not worth a call (autofs would mount).
bool IsPseudoFileSystem(const QByteArray& type)
{
    static const QByteArray kTypes[] = {
        "proc", "sysfs", "devpts", "devtmpfs", "tmpfs", "ramfs", "squashfs", "cgroup", "cgroup2", "autofs",
        "mqueue", "debugfs", "tracefs", "bpf", "pstore", "securityfs", "configfs", "fusectl", "hugetlbfs",
        "binfmt_misc", "rpc_pipefs", "nsfs", "efivarfs", "selinuxfs",
    };
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

bool IsNetworkFileSystem(const QByteArray& type)
{
    // Types are compared whole, hence the full "fuse.sshfs" form. Drives() calls statvfs on a type
    // that is in neither list.
    static const QByteArray kTypes[] = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "9p", "glusterfs", "lustre", "davfs",
        "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs",
    };
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// The block device's "removable" flag; a partition asks its disk.
bool IsRemovableDevice(const QString& device)
{
    if (!device.startsWith(QStringLiteral("/dev/"))) return false;
    // Resolves links such as those under /dev/mapper, because sysfs knows the device by its kernel
    // name.
    const QString real = QFileInfo(device).canonicalFilePath();
    if (real.isEmpty()) return false;
    QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(real).fileName()).canonicalFilePath();
    if (sys.isEmpty()) return false;
    // The resolved sysfs folder of a partition lies inside that of its disk, and only the disk has
    // the flag: ".../block/sdb/sdb1" becomes ".../block/sdb".
    if (QFileInfo::exists(sys + QStringLiteral("/partition"))) sys = QFileInfo(sys).path();
    return ReadWhole(sys + QStringLiteral("/removable")).trimmed() == "1";
}

}  // namespace

// The first line with the key decides, even if its number is unreadable. "16318480 kB" splits into
// number and unit and gives 16318480 * 1024 = 16710123520. The same form occurs in
// /proc/self/status, which Memory() reads through this function too.
std::optional<uint64_t> MeminfoBytes(const QByteArray& meminfo, const QByteArray& key)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        const std::optional<QByteArray> value = FieldValue(line, key);
        if (!value) continue;
        const QList<QByteArray> parts = value->simplified().split(' ');
        bool ok = false;
        const uint64_t number = parts.value(0).toULongLong(&ok);
        if (!ok) return std::nullopt;
        const QByteArray unit = parts.value(1).toLower();
        if (unit.isEmpty()) return number;
        if (unit == "kb") return number * 1024;
        // An unfamiliar unit gives nothing rather than a figure of the wrong scale.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ProcessorId> CpuinfoProcessor(const QByteArray& cpuinfo)
{
    // Empty text gives nothing, while a text without a "cpu family" line gives a default id, so
    // callers can tell the two apart.
    if (cpuinfo.isEmpty()) return std::nullopt;
    std::optional<int> family, model, stepping;
    for (const QByteArray& line : cpuinfo.split('\n')) {
        if (line.trimmed().isEmpty()) {
            // A blank line ends a processor's block, but it counts only once a family was seen;
            // leading blank lines are passed over.
            if (family) break;  // the first processor is enough
            continue;
        }
        if (auto v = FieldValue(line, "cpu family")) family = v->toInt();
        else if (auto m = FieldValue(line, "model")) model = m->toInt();
        else if (auto s = FieldValue(line, "stepping")) stepping = s->toInt();
    }
    ProcessorId id;
    if (!family) return id;  // not an x86: the report says "Unknown"
    id.type = *family >= 5 ? 586 : (*family == 4 ? 486 : 386);
    id.level = *family;
    // Each part is masked to one byte so that neither spills into the other; a missing one counts
    // as 0. Model 158 and stepping 10 give 0x9E0A.
    id.revision = ((model.value_or(0) & 0xFF) << 8) | (stepping.value_or(0) & 0xFF);
    return id;
}

std::optional<int> CpuinfoCount(const QByteArray& cpuinfo)
{
    int count = 0;
    for (const QByteArray& line : cpuinfo.split('\n'))
        if (FieldValue(line, "processor")) ++count;
    // No matching line means the count is unknown, not that there are zero processors.
    if (count == 0) return std::nullopt;
    return count;
}

QStringList MapsModules(const QByteArray& maps)
{
    // A library is usually mapped in several pieces, often with a read-only one first. The list
    // keeps the order of first appearance while the map collects whether some piece is executable,
    // so the choice has to wait until all lines are read.
    QStringList order;
    std::map<QString, bool> executable;
    for (const QByteArray& raw : maps.split('\n')) {
        // address perms offset device inode path; the path may hold blanks.
        const QByteArray line = raw.trimmed();
        qsizetype pos = 0;
        QByteArray perms;
        // Steps over five fields and the runs of blanks after them, leaving pos at the path. The
        // rest of the line is then taken whole, which keeps blanks inside the path.
        for (int field = 0; field < 5 && pos >= 0; ++field) {
            const qsizetype end = line.indexOf(' ', pos);
            if (field == 1) perms = line.mid(pos, end < 0 ? -1 : end - pos);
            pos = end < 0 ? -1 : end + 1;
            while (pos >= 0 && pos < line.size() && line[pos] == ' ') ++pos;
        }
        // Anonymous mappings end after the inode and leave pos at -1; entries such as [heap] and
        // [stack] do not start with a slash.
        if (pos < 0 || pos >= line.size() || line[pos] != '/') continue;
        const QString path = QString::fromLocal8Bit(line.mid(pos));
        // emplace leaves an existing entry alone, so a flag set by an earlier piece survives.
        auto [it, added] = executable.emplace(path, false);
        if (added) order.push_back(path);
        if (perms.size() >= 3 && perms[2] == 'x') it->second = true;
    }
    QStringList modules;
    for (const QString& path : order)
        if (executable[path]) modules.push_back(path);
    return modules;
}

QString UnescapeMountField(const QByteArray& field)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // All three digits must be present, otherwise the backslash is copied as it stands. For
        // "\040" the digits give 0 * 64 + 4 * 8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            out.append(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            // With the loop's own step this passes all four characters. The result is not scanned
            // again, so "\134040" becomes the text "\040" and not a blank.
            i += 3;
            continue;
        }
        out.append(field[i]);
    }
    // Decoding waits until the bytes are complete, since one character may be made of several
    // escaped bytes.
    return QString::fromLocal8Bit(out);
}

std::optional<QString> LinuxProbe::ComputerName() const
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<OsVersion> LinuxProbe::OperatingSystem() const
{
    utsname u{};
    if (uname(&u) != 0) return std::nullopt;
    // The middle field stays empty; uname's system name and kernel release fill the other two.
    return OsVersion{QString::fromLocal8Bit(u.sysname), QString(), QString::fromLocal8Bit(u.release)};
}

// Windows-only system facts: no counterpart here.
std::optional<bool> LinuxProbe::DebugKernel() const { return std::nullopt; }
std::optional<bool> LinuxProbe::MideastEnabled() const { return std::nullopt; }
std::optional<bool> LinuxProbe::DbcsEnabled() const { return std::nullopt; }
std::optional<QString> LinuxProbe::WindowsDirectory() const { return std::nullopt; }

std::optional<QString> LinuxProbe::LanguageName() const
{
    const QString name = QLocale::system().nativeLanguageName();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<QString> LinuxProbe::CurrentFolder() const
{
    const QString path = QDir::currentPath();
    if (path.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(path);
}

MemoryFigures LinuxProbe::Memory() const
{
    MemoryFigures figures;
    // Read once for all keys, so that total and available memory belong to the same moment.
    const QByteArray meminfo = ReadWhole(QStringLiteral("/proc/meminfo"));
    figures.totalPhysical = MeminfoBytes(meminfo, "MemTotal");
    figures.availablePhysical = MeminfoBytes(meminfo, "MemAvailable");
    // Older kernels have no MemAvailable. MemFree is the nearest figure, though usually lower, as
    // it leaves out cache that could be reclaimed.
    if (!figures.availablePhysical) figures.availablePhysical = MeminfoBytes(meminfo, "MemFree");

    // The process's address space: its limit when one is set, else what the
    // architecture gives a user process.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        figures.totalVirtual = static_cast<uint64_t>(limit.rlim_cur);
    } else {
#if defined(__x86_64__)
        // This is 2^47 less one page of 4096 bytes. On another architecture without a limit the
        // total gets no value here, and the step below is skipped.
        figures.totalVirtual = 0x7ffffffff000ull;  // 4-level paging
#endif
    }
    if (figures.totalVirtual) {
        // VmSize is the address space already in use. A limit can be set below it, and the
        // unsigned subtraction would then wrap round to a huge number, so the result stops at 0.
        if (const auto used = MeminfoBytes(ReadWhole(QStringLiteral("/proc/self/status")), "VmSize"))
            figures.availableVirtual = *used < *figures.totalVirtual ? *figures.totalVirtual - *used : 0;
    }
    return figures;
}

std::optional<ProcessorId> LinuxProbe::Processor() const
{
    return CpuinfoProcessor(ReadWhole(QStringLiteral("/proc/cpuinfo")));
}

std::optional<int> LinuxProbe::ProcessorCount() const
{
    return CpuinfoCount(ReadWhole(QStringLiteral("/proc/cpuinfo")));
}

std::vector<DriveInfo> LinuxProbe::Drives() const
{
    // Mount point -> drive; a later mount on the same point hides the earlier one.
    std::map<QString, DriveInfo> byMountPoint;
    for (const QByteArray& line : ReadWhole(QStringLiteral("/proc/mounts")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Splitting at blanks works because blanks within a field are escaped; the fields must
        // therefore be unescaped after the split, not before. The empty piece after the last
        // newline is dropped here.
        if (fields.size() < 3) continue;
        const QByteArray& type = fields[2];
        const QString device = UnescapeMountField(fields[0]);
        const QString mountPoint = UnescapeMountField(fields[1]);
        // Done before the checks below, so that a mount which is itself no drive still hides what
        // lies under it: tmpfs mounted over a disk's folder removes that disk's entry.
        byMountPoint.erase(mountPoint);
        if (IsPseudoFileSystem(type)) continue;

        DriveInfo drive;
        drive.name = mountPoint;
        if (IsNetworkFileSystem(type)) {
            // Not touched: a server that is away would hold up the report.
            drive.type = DriveType::Remote;
            byMountPoint[mountPoint] = drive;
            continue;
        }
        // Other file systems without blocks are pseudo ones too; files bound over files
        // are no drives.
        struct statvfs fs {};
        if (statvfs(QFile::encodeName(mountPoint).constData(), &fs) != 0 || fs.f_blocks == 0) continue;
        if (!QFileInfo(mountPoint).isDir()) continue;
        // Asked before the removable flag, which optical drives normally carry as well.
        if (type == "iso9660" || type == "udf") {
            drive.type = DriveType::CdRom;
        } else if (IsRemovableDevice(device)) {
            drive.type = DriveType::Removable;
        } else {
            drive.type = DriveType::Fixed;
            // f_bavail counts blocks of f_frsize bytes open to ordinary users. Both are widened
            // first: 2000000 blocks of 4096 bytes are 8192000000, too much for 32 bits.
            drive.freeBytes = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
        }
        byMountPoint[mountPoint] = drive;
    }
    std::vector<DriveInfo> drives;
    drives.reserve(byMountPoint.size());
    // The map yields the drives sorted by mount point, not in the order of mounting.
    for (auto& [mountPoint, drive] : byMountPoint) drives.push_back(std::move(drive));
    return drives;
}

// There are no old-style settings files for printer, ports, network, mouse and keyboard.
std::optional<QString> LinuxProbe::ProfileString(const QString&, const QString&, const QString&) const
{
    return std::nullopt;
}

std::optional<int> LinuxProbe::ColorBits() const
{
    // The screen functions need a GUI application, so this test has to come first; even then there
    // may be no primary screen.
    if (!GuiApp()) return std::nullopt;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->depth();
}

// Qt reports the size in device-independent pixels: 1280 x 720 at a ratio of 1.5 gives 1920 x
// 1080.
std::optional<QSize> LinuxProbe::ScreenSize() const
{
    if (!GuiApp()) return std::nullopt;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    // Device pixels, as the display's resolution.
    return screen->size() * screen->devicePixelRatio();
}

std::optional<int> LinuxProbe::MonitorCount() const
{
    if (!GuiApp()) return std::nullopt;
    // A GUI application without screens gives 0, not an unknown count.
    return static_cast<int>(QGuiApplication::screens().size());
}

std::optional<bool> LinuxProbe::MousePresent() const
{
    // Keeps "cannot tell" apart from "no mouse": an empty device list gives nothing, a list with
    // just a keyboard gives false.
    if (!InputDevicesKnown()) return std::nullopt;
    return !Mice().empty();
}

std::optional<int> LinuxProbe::MouseButtons() const
{
    if (!InputDevicesKnown()) return std::nullopt;
    int buttons = 0;
    // The largest count wins and they are not added up: mice with 3 and 5 buttons give 5, no mouse
    // gives 0.
    for (const QPointingDevice* mouse : Mice()) buttons = std::max(buttons, mouse->buttonCount());
    return buttons;
}

std::optional<bool> LinuxProbe::MouseWheel() const
{
    if (!InputDevicesKnown()) return std::nullopt;
    // Held in a variable because begin() and end() must come from the same vector, and each call
    // of Mice() builds a new one.
    const std::vector<const QPointingDevice*> mice = Mice();
    return std::any_of(mice.begin(), mice.end(), [](const QPointingDevice* mouse) {
        return mouse->capabilities().testFlag(QInputDevice::Capability::Scroll);
    });
}

std::optional<QStringList> LinuxProbe::LoadedModules() const
{
    const QByteArray maps = ReadWhole(QStringLiteral("/proc/self/maps"));
    // A running process always has mappings, so an empty text means that the file could not be
    // read.
    if (maps.isEmpty()) return std::nullopt;
    return MapsModules(maps);
}

// Shared objects carry no version data of that kind.
QString LinuxProbe::FileVersionValue(const QString&, int) const { return {}; }

std::optional<QDateTime> LinuxProbe::FileTime(const QString& path, FileTimeKind which) const
{
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    // Also the fallback for a value of which that matches no case.
    QFileDevice::FileTime kind = QFileDevice::FileModificationTime;
    switch (which) {
    case FileTimeKind::LastAccess:
        kind = QFileDevice::FileAccessTime;
        break;
    case FileTimeKind::Creation:
        kind = QFileDevice::FileBirthTime;
        break;
    case FileTimeKind::LastWrite:
        kind = QFileDevice::FileModificationTime;
        break;
    }
    const QDateTime time = info.fileTime(kind);
    // Not every file system records a birth time; the time is then invalid and the answer is
    // unknown.
    if (!time.isValid()) return std::nullopt;
    return time.toLocalTime();
}

std::optional<int64_t> LinuxProbe::FileSize(const QString& path) const
{
    const QFileInfo info(path);
    // Folders and missing files give nothing, so a size of 0 means a file that is really empty.
    if (!info.isFile()) return std::nullopt;
    return info.size();
}

}  // namespace errortrap

#pragma once
// What the system-information report asks of the machine and the process. Every answer
// may be unknown (an empty optional); the report then writes its own fallback for that
// value. A probe answers what it can and never decides how a line looks.

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace errortrap {

// The operating system as the report shows it: name, service pack (often empty) and
// version number.
struct OsVersion {
    QString name;
    QString servicePack;
    QString number;
};

// Processor type, level and revision as the old system information gave them
// (586, level 6, revision 0x9E0A for a family-6 model-158 stepping-10 chip).
struct ProcessorId {
    int type = 0;
    int level = 0;
    int revision = 0;
};

// Byte counts; each unknown on its own.
struct MemoryFigures {
    std::optional<uint64_t> totalPhysical;
    std::optional<uint64_t> availablePhysical;
    std::optional<uint64_t> totalVirtual;
    std::optional<uint64_t> availableVirtual;
};

enum class DriveType {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

struct DriveInfo {
    QString name;  // "C:" or a mount point
    DriveType type = DriveType::Unknown;
    std::optional<uint64_t> freeBytes;  // available to this user; asked of fixed drives only
};

enum class FileTimeKind {
    LastAccess = 0,
    Creation = 1,
    LastWrite = 2,
};

class SystemProbe {
public:
    virtual ~SystemProbe() = default;

    virtual std::optional<QString> ComputerName() const = 0;
    virtual std::optional<OsVersion> OperatingSystem() const = 0;
    virtual std::optional<bool> DebugKernel() const = 0;
    virtual std::optional<QString> LanguageName() const = 0;
    virtual std::optional<bool> MideastEnabled() const = 0;
    virtual std::optional<bool> DbcsEnabled() const = 0;
    virtual std::optional<QString> WindowsDirectory() const = 0;
    virtual std::optional<QString> CurrentFolder() const = 0;

    virtual MemoryFigures Memory() const = 0;

    virtual std::optional<ProcessorId> Processor() const = 0;
    virtual std::optional<int> ProcessorCount() const = 0;

    // The drive roots in report order; empty when none can be listed.
    virtual std::vector<DriveInfo> Drives() const = 0;

    // A value of an old-style settings file ("win.ini", "system.ini"), e.g. the printer
    // device or a port's settings.
    virtual std::optional<QString> ProfileString(const QString& file, const QString& section,
                                                 const QString& key) const = 0;

    virtual std::optional<int> ColorBits() const = 0;  // bits per pixel times planes
    virtual std::optional<QSize> ScreenSize() const = 0;  // in pixels
    virtual std::optional<int> MonitorCount() const = 0;

    virtual std::optional<bool> MousePresent() const = 0;
    virtual std::optional<int> MouseButtons() const = 0;
    virtual std::optional<bool> MouseWheel() const = 0;

    // Paths of the modules loaded into the process; unknown when they cannot be listed.
    virtual std::optional<QStringList> LoadedModules() const = 0;
    // A module's version value by the report's index (9 FileVersion, 5 ProductVersion,
    // 2 ProductName, 3 CompanyName, 6 FileDescription): empty without version data,
    // "<Not Found>" when the data lacks that value.
    virtual QString FileVersionValue(const QString& path, int index) const = 0;

    // Local time of the file; unknown when the file cannot be read or keeps no such time.
    virtual std::optional<QDateTime> FileTime(const QString& path, FileTimeKind which) const = 0;
    virtual std::optional<int64_t> FileSize(const QString& path) const = 0;
};

}  // namespace errortrap

#pragma once
// The system-information probe of this system: uname, procfs, statvfs, the Qt screens
// and input devices (when a GUI application exists) and the file system. What Linux has
// no counterpart for (debug kernel, the old settings files, version data in modules,
// ...) is answered as unknown. Never throws.

#include "errortrap/SystemProbe.h"

#include <QByteArray>

namespace errortrap {

class LinuxProbe : public SystemProbe {
public:
    std::optional<QString> ComputerName() const override;
    std::optional<OsVersion> OperatingSystem() const override;
    std::optional<bool> DebugKernel() const override;
    std::optional<QString> LanguageName() const override;
    std::optional<bool> MideastEnabled() const override;
    std::optional<bool> DbcsEnabled() const override;
    std::optional<QString> WindowsDirectory() const override;
    std::optional<QString> CurrentFolder() const override;
    MemoryFigures Memory() const override;
    std::optional<ProcessorId> Processor() const override;
    std::optional<int> ProcessorCount() const override;
    std::vector<DriveInfo> Drives() const override;
    std::optional<QString> ProfileString(const QString& file, const QString& section,
                                         const QString& key) const override;
    std::optional<int> ColorBits() const override;
    std::optional<QSize> ScreenSize() const override;
    std::optional<int> MonitorCount() const override;
    std::optional<bool> MousePresent() const override;
    std::optional<int> MouseButtons() const override;
    std::optional<bool> MouseWheel() const override;
    std::optional<QStringList> LoadedModules() const override;
    QString FileVersionValue(const QString& path, int index) const override;
    std::optional<QDateTime> FileTime(const QString& path, FileTimeKind which) const override;
    std::optional<int64_t> FileSize(const QString& path) const override;
};

// The parsing behind the probe, on the texts of the procfs files.

// "MemTotal:  16318480 kB" and its kin: the value of `key` in bytes.
std::optional<uint64_t> MeminfoBytes(const QByteArray& meminfo, const QByteArray& key);

// Type, level and revision from the first processor of /proc/cpuinfo: x86 family 3, 4
// or 5 and above give 386, 486 or 586, the level is the family and the revision is model
// and stepping as two bytes. Another architecture gives type 0.
std::optional<ProcessorId> CpuinfoProcessor(const QByteArray& cpuinfo);
std::optional<int> CpuinfoCount(const QByteArray& cpuinfo);

// Paths of file-backed mappings with code in /proc/self/maps, in order of first
// appearance, each once.
QStringList MapsModules(const QByteArray& maps);

// A /proc/mounts field with its octal escapes ("\040" for a blank) undone.
QString UnescapeMountField(const QByteArray& field);

}  // namespace errortrap

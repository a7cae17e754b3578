/*
 * Builds the system-information report as one string of labelled CR LF lines, taking what it says
 * about the machine from a SystemProbe and what it says about the program from SystemInfoInputs.
 * BuildSystemInfo goes through the sections in a fixed order and hands drives and modules to
 * helpers that append to the same string. Small formatting helpers turn an unknown answer into an
 * empty or fallback text. Line and the local try blocks catch what a probe call throws, so the
 * report is finished even when some answers fail.
 */
#include "errortrap/SystemInfo.h"

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"

#include <cmath>
#include <utility>

namespace errortrap {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kThousands = QStringLiteral("###,###,###");
const QString kUnknownProfile = QStringLiteral("<Unknown>");

// An unknown answer gives an empty text, not "No", so the label stands in the report with nothing
// after it.
QString YesNo(const std::optional<bool>& value)
{
    if (!value) return {};
    return *value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString Number(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QString();
}

// Integer division drops the remainder: 2047 bytes count as 1K. The available physical memory is
// rounded instead, in BuildSystemInfo.
QString Kilobytes(const std::optional<uint64_t>& bytes)
{
    if (!bytes) return {};
    return rt::Format(static_cast<int64_t>(*bytes / 1024), kThousands) + QStringLiteral("K");
}

// Appends one line. A value that throws costs only its own line: the report goes on.
template <class ValueFn>
void Line(QString& text, const QString& label, ValueFn&& value)
{
    try {
        // The line is completed in a local string first, so a value that throws leaves no label
        // without its value behind in the report.
        QString line = label + std::forward<ValueFn>(value)();
        text += line;
        text += kCrLf;
    } catch (...) {
    }
}

void Heading(QString& text, const QString& heading)
{
    text += heading;
    text += kCrLf;
}

// The fallback stands only for an unknown entry; one that the probe reports as present but empty
// stays empty.
QString Profile(const SystemProbe& probe, const QString& file, const QString& section, const QString& key)
{
    return probe.ProfileString(file, section, key).value_or(kUnknownProfile);
}

QString ColorsValue(const SystemProbe& probe)
{
    const std::optional<int> bits = probe.ColorBits();
    if (!bits) return {};
    // A count gets the thousands pattern; "True Color" passes through unchanged.
    return rt::Format(pfColorDepth(*bits), kThousands);
}

}  // namespace

// Eight zeros in front are enough to fill any width up to 8: for 10 and width 4, "00000000A" is
// cut to "000A". The cast to unsigned makes -1 come out as "FFFFFFFF" and not with a minus sign. A
// width beyond the joined text returns all of it without further padding.
QString pfHexPadded(int32_t number, int width)
{
    if (width <= 0) return {};
    const QString padded = QStringLiteral("00000000") + QString::number(static_cast<uint32_t>(number), 16).toUpper();
    return padded.right(width);
}

QString pfTrimAtNull(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) return text.left(nul);
    // For an empty text this is left(-1), for which QString returns the whole text, so the result
    // is empty too.
    return text.left(text.size() - 1);
}

void pfSwapBytes(uint8_t& first, uint8_t& second) { std::swap(first, second); }

QString pfFormatDateTime(const QDateTime& local)
{
    // The module list passes a default QDateTime for an unknown creation time and relies on
    // getting an empty text back.
    if (!local.isValid()) return {};
    // Straight from the time's own parts: no detour through a 12-hour text.
    return rt::Format(rt::Date::FromQDateTime(local), QStringLiteral("General Date"));
}

QString pfColorDepth(int bits)
{
    if (bits == 24) return QStringLiteral("True Color");
    // The power is taken in double because an int could not hold the larger counts: 8 bits give
    // "256", 32 bits give "4294967296". Format 'f' with no decimals keeps it free of an exponent.
    return QString::number(std::pow(2.0, bits), 'f', 0);
}

QString pfWindowsVersionText(const std::optional<OsVersion>& os)
{
    if (!os) return QStringLiteral("Failed to retrieve Windows version");
    // An empty service pack leaves two blanks between the name and "(v", since both separators are
    // written regardless.
    return os->name + QStringLiteral(" ") + os->servicePack + QStringLiteral(" (v") + os->number + QStringLiteral(")");
}

// The type alone settles the answer except for 586, which goes on to the level and then, at level
// 6 only, to the model. For revision 0x080A the padded hex is "080A", so the model text is "08",
// the stepping "0A" and the model 8, which gives the Pentium III text. Revision 0x9E0A has model
// 158 and ends in the default text.
QString pfProcessorName(int type, int level, int revision)
{
    switch (type) {
    case 386:
    case 486:
        return QStringLiteral("Intel 386");
    case 4000:
        return QStringLiteral("MIPS R4000");
    case 21064:
        return QStringLiteral("Alpha 21064");
    case 586:
        break;
    default:
        return QStringLiteral("Unknown");
    }
    if (level != 6) return QStringLiteral("Pentium");

    // Padding to four digits is what makes the two cuts below valid for small revisions too: 0x10A
    // becomes "010A", model "01" and stepping "0A". Digits above the low four are dropped.
    const QString hex = pfHexPadded(revision, 4);
    const QString modelText = hex.left(2);
    const QString stepping = hex.mid(2, 2);
    // The model is the whole high byte: "9E" is 158, not 9.
    const int model = modelText.toInt(nullptr, 16);
    switch (model) {
    case 1:
        return QStringLiteral("Intel Pentium Pro, Model ") + modelText + QStringLiteral(", Stepping ") + stepping;
    case 3:
        return QStringLiteral("Intel Pentium II, Model 3") + QStringLiteral(" Stepping ") + stepping;
    case 5:
        return QStringLiteral("Intel Pentium II Model 5, Pentium II Xeon Model 5, or Celeron Model 5,")
            + QStringLiteral(" Stepping ") + stepping;
    case 6:
        return QStringLiteral("Intel Celeron Model 6") + QStringLiteral(" Stepping, ") + stepping;
    case 7:
    case 8:
        return QStringLiteral("Intel Pentium III or Pentium III Xeon Model, ") + modelText + QStringLiteral(" Stepping ")
            + stepping;
    default:
        return QStringLiteral("Unable to determine processor type");
    }
}

void pfDriveInfo(const SystemProbe& probe, QString& text)
{
    // The heading is written before the probe is asked, so the section appears even if the drives
    // cannot be had.
    Heading(text, QStringLiteral("Drives"));
    std::vector<DriveInfo> drives;
    // A failed call leaves the list empty; the section then shows 0 floppies and 0 disks and no
    // drive lines.
    try {
        drives = probe.Drives();
    } catch (...) {
    }

    // Floppies are counted by name and position, not by type: only "A:" as the first drive and
    // "B:" as the second count. With A:, C: and D: the result is 1 floppy and 2 disks. A removable
    // drive under another name goes into the disk count, though its own line below says "Floppy".
    int floppies = 0;
    if (!drives.empty() && drives[0].name.toUpper() == QStringLiteral("A:")) ++floppies;
    if (drives.size() > 1 && drives[1].name.toUpper() == QStringLiteral("B:")) ++floppies;
    text += QStringLiteral("   Floppies............") + QString::number(floppies) + kCrLf;
    text += QStringLiteral("   Disks...............") + QString::number(static_cast<qsizetype>(drives.size()) - floppies)
        + kCrLf;

    for (const DriveInfo& drive : drives) {
        QString kind;
        switch (drive.type) {
        case DriveType::Unknown:
            kind = QStringLiteral("...........Unknown   ");
            break;
        case DriveType::Removable:
            kind = QStringLiteral("...........Floppy    ");
            break;
        case DriveType::Fixed:
            // Free space is divided by 1000 here, not by 1024 as the memory figures are: 2048000
            // bytes are formatted as 2048. An unknown figure is shown as if it were 0.
            kind = QStringLiteral("...........Fixed     ")
                + rt::Format(static_cast<double>(drive.freeBytes.value_or(0)) / 1000.0, kThousands)
                + QStringLiteral(" KB Free");
            break;
        case DriveType::Remote:
            kind = QStringLiteral("...........Network   ");
            break;
        case DriveType::CdRom:
            kind = QStringLiteral("...........CD        ");
            break;
        case DriveType::NoRootDir:
        case DriveType::RamDisk:
            // This continues the loop over the drives, so the line is skipped, but these drives
            // have already been counted under "Disks".
            continue;
        }
        text += QStringLiteral("   Drive ") + drive.name + kind + kCrLf;
    }
}

namespace {

// Appends straight to the caller's text, so that BuildSystemInfo needs no second copy of what can
// be a long list; pfModuleList wraps it for callers that want the list alone.
void AppendModuleList(const SystemProbe& probe, int16_t intIndent, QString& text)
{
    std::optional<QStringList> modules;
    try {
        modules = probe.LoadedModules();
    } catch (...) {
    }
    // Reached both when the probe answers unknown and when it throws. A list that is known but
    // empty adds nothing at all, not even this CR LF.
    if (!modules) {
        text += kCrLf;
        return;
    }

    // The old enumeration's buffer held 256 handles.
    constexpr qsizetype kMaxModules = 256;
    // The sum is taken in int, so a large int16_t cannot overflow, and a negative result counts as
    // no indentation. An indent of 2 gives four blanks.
    const QString indent(qMax(0, intIndent + 2), QLatin1Char(' '));
    // The 200 characters per module are only an estimate to save reallocations; longer lines still
    // fit.
    text.reserve(text.size() + qMin(modules->size(), kMaxModules) * 200);
    for (qsizetype i = 0; i < modules->size() && i < kMaxModules; ++i) {
        const QString& path = modules->at(i);
        // An empty path prints nothing but still uses up one of the 256 places.
        if (path.isEmpty()) continue;
        // Each module has its own try and its own local line, so one whose version data or time
        // throws is left out whole and the rest still follow.
        try {
            QString line = indent + path;
            line += QStringLiteral("       FileVersion: ") + probe.FileVersionValue(path, 9);
            line += QStringLiteral(" ProductVersion: ") + probe.FileVersionValue(path, 5);
            line += QStringLiteral(" ProductName: ") + probe.FileVersionValue(path, 2);
            line += QStringLiteral(" CompanyName: ") + probe.FileVersionValue(path, 3);
            line += QStringLiteral(" FileDescription: ") + probe.FileVersionValue(path, 6);
            line += QStringLiteral("  Created: ")
                + pfFormatDateTime(probe.FileTime(path, FileTimeKind::Creation).value_or(QDateTime()));
            text += line;
            text += kCrLf;
        } catch (...) {
        }
    }
}

}  // namespace

QString pfModuleList(const SystemProbe& probe, int16_t intIndent)
{
    QString text;
    AppendModuleList(probe, intIndent, text);
    return text;
}

// The lambdas capture by reference, which is sound because Line runs each one before it returns.
// Sections and lines appear in the order of the calls, so moving a call moves its text in the
// report.
QString BuildSystemInfo(const SystemProbe& probe, const SystemInfoInputs& in)
{
    QString text;
    text.reserve(16384);  // grows once more only with many modules

    Line(text, QString(), [&] {
        const QString name = probe.ComputerName().value_or(QString());
        // An empty computer name is treated like an unknown one.
        return name.isEmpty() ? QStringLiteral("Application") : QStringLiteral("Application running on computer ") + name;
    });
    Line(text, QStringLiteral("   Title..............."), [&] { return in.title; });
    Line(text, QStringLiteral("   Path................"), [&] { return in.programFolder; });
    Line(text, QStringLiteral("   Program Version....."), [&] {
        return QStringLiteral("%1.%2.%3").arg(in.major).arg(in.minor).arg(in.revision);
    });
    Line(text, QStringLiteral("   OLE Server.........."),
         [&] { return in.oleServer ? QStringLiteral("YES") : QStringLiteral("NO"); });
    Line(text, QStringLiteral("   Previous Instance..."),
         [&] { return in.previousInstance ? QStringLiteral("True") : QStringLiteral("False"); });

    // The built program always shows its file; the stamp and size lines only when it can be read.
    Line(text, QStringLiteral("  EXE Name............"), [&] { return in.exeName; });
    // The probe is asked outside Line because the answer decides whether the line exists at all,
    // label included; hence the separate try.
    try {
        if (const auto stamp = probe.FileTime(in.programPath, FileTimeKind::LastWrite))
            Line(text, QStringLiteral("  EXE Time Stamp......"), [&] { return pfFormatDateTime(*stamp); });
    } catch (...) {
    }
    // The size line ends with two CR LF, the second making the blank line before the next heading.
    // Without a known size that blank line is missing too.
    try {
        if (const auto size = probe.FileSize(in.programPath))
            text += QStringLiteral("  EXE Size............") + rt::Format(*size, kThousands) + QStringLiteral(" bytes")
                + kCrLf + kCrLf;
    } catch (...) {
    }

    Heading(text, QStringLiteral("Operating System"));
    Line(text, QStringLiteral("   Windows Version......"), [&] { return pfWindowsVersionText(probe.OperatingSystem()); });
    Line(text, QStringLiteral("   Debug Kernel........"), [&] { return YesNo(probe.DebugKernel()); });
    Line(text, QStringLiteral("   Language............"), [&] { return probe.LanguageName().value_or(QString()); });
    Line(text, QStringLiteral("   Mideast............."), [&] { return YesNo(probe.MideastEnabled()); });
    Line(text, QStringLiteral("   DCBS................"), [&] { return YesNo(probe.DbcsEnabled()); });
    Line(text, QStringLiteral("   Windows Directory..."), [&] { return probe.WindowsDirectory().value_or(QString()); });
    Line(text, QStringLiteral("   Current Path........"), [&] { return probe.CurrentFolder().value_or(QString()); });

    Heading(text, QStringLiteral("Memory Information"));
    // Asked once, so that the lines below and the percentage come from the same reading. If the
    // call throws, all four figures stay unknown: the labels appear with empty values and the
    // percentage line is left out.
    MemoryFigures memory;
    try {
        memory = probe.Memory();
    } catch (...) {
    }
    Line(text, QStringLiteral("   Total Physical......"), [&] { return Kilobytes(memory.totalPhysical); });
    Line(text, QStringLiteral("   Available Physical.."), [&] {
        if (!memory.availablePhysical) return QString();
        // Rounded, halves to even, as the runtime's whole-number conversion does.
        const double kb = std::nearbyint(static_cast<double>(*memory.availablePhysical) / 1024.0);
        if (kb < 1) return QStringLiteral("<none>");
        return rt::Format(kb, kThousands) + QStringLiteral("K");
    });
    Line(text, QStringLiteral("   Virtual Memory......"), [&] { return Kilobytes(memory.totalVirtual); });
    Line(text, QStringLiteral("   Available Virtual..."), [&] { return Kilobytes(memory.availableVirtual); });
    // Without both figures (or with no memory at all) the share cannot be had: no line.
    if (memory.totalPhysical && *memory.totalPhysical > 0 && memory.availablePhysical) {
        Line(text, QStringLiteral("   Pct Physical Free..."), [&] {
            // Both figures are converted before the division, since whole-number division would
            // give 0 for any share below 100%. 2 GB free of 8 GB gives 25.
            const double pct = static_cast<double>(*memory.availablePhysical)
                / static_cast<double>(*memory.totalPhysical) * 100.0;
            return rt::Format(pct, QStringLiteral("##.##")) + QStringLiteral("%");
        });
    }

    Heading(text, QStringLiteral("Processor"));
    Line(text, QStringLiteral("   CPU................."), [&] {
        const std::optional<ProcessorId> cpu = probe.Processor();
        // An unknown processor leaves the value blank, whereas one that is known but of an
        // unlisted type reads "Unknown".
        return cpu ? pfProcessorName(cpu->type, cpu->level, cpu->revision) : QString();
    });
    Line(text, QStringLiteral("   Number of CPUs......"), [&] { return Number(probe.ProcessorCount()); });

    pfDriveInfo(probe, text);

    const QString winIni = QStringLiteral("win.ini");
    const QString systemIni = QStringLiteral("system.ini");
    // The two spellings go to the probe as they stand: the serial driver is asked for with the
    // lower-case name, the network, mouse and keyboard entries with the capital. A probe that
    // matches file names has to accept both.
    const QString systemIniCap = QStringLiteral("System.ini");
    const QString boot = QStringLiteral("boot");
    const QString bootDescription = QStringLiteral("boot.description");

    Heading(text, QStringLiteral("Printer"));
    Line(text, QStringLiteral("   Driver.............."),
         [&] { return Profile(probe, winIni, QStringLiteral("windows"), QStringLiteral("device")); });

    Heading(text, QStringLiteral("Ports"));
    Line(text, QStringLiteral("   Serial Driver......."),
         [&] { return Profile(probe, systemIni, boot, QStringLiteral("comm.drv")); });
    // The colon belongs to the key: the first port is looked up as "com1:" in the section "ports".
    for (int port = 1; port <= 4; ++port) {
        Line(text, QStringLiteral("   Com%1................").arg(port),
             [&] { return Profile(probe, winIni, QStringLiteral("ports"), QStringLiteral("com%1:").arg(port)); });
    }

    Heading(text, QStringLiteral("Network"));
    Line(text, QStringLiteral("   Driver.............."),
         [&] { return Profile(probe, systemIniCap, boot, QStringLiteral("network.drv")); });
    Line(text, QStringLiteral("   Description........."),
         [&] { return Profile(probe, systemIniCap, bootDescription, QStringLiteral("network.drv")); });

    Heading(text, QStringLiteral("General Video Information"));
    Line(text, QStringLiteral("   Colors......................."), [&] { return ColorsValue(probe); });
    Line(text, QStringLiteral("   Screen size.............."), [&] {
        const std::optional<QSize> size = probe.ScreenSize();
        return size ? QStringLiteral("%1 x %2").arg(size->width()).arg(size->height()) : QString();
    });
    Line(text, QStringLiteral("   Number of Monitors.."), [&] {
        // Unknown, zero and negative counts are all reported as one monitor.
        const int monitors = probe.MonitorCount().value_or(0);
        return QString::number(monitors > 0 ? monitors : 1);
    });

    Heading(text, QStringLiteral("Mouse"));
    Line(text, QStringLiteral("   Mouse Present......."), [&] { return YesNo(probe.MousePresent()); });
    Line(text, QStringLiteral("   Driver.............."),
         [&] { return Profile(probe, systemIniCap, boot, QStringLiteral("mouse.drv")); });
    Line(text, QStringLiteral("   Description........."),
         [&] { return Profile(probe, systemIniCap, bootDescription, QStringLiteral("mouse.drv")); });
    Line(text, QStringLiteral("   Mouse Buttons......."), [&] { return Number(probe.MouseButtons()); });
    Line(text, QStringLiteral("   Mouse Wheel......."), [&] { return YesNo(probe.MouseWheel()); });

    Heading(text, QStringLiteral("Keyboard"));
    Line(text, QStringLiteral("   Driver.............."),
         [&] { return Profile(probe, systemIniCap, boot, QStringLiteral("keyboard.drv")); });
    // The keyboard's description is looked up under "keyboard.typ", while the network and mouse
    // descriptions use the same key as their drivers.
    Line(text, QStringLiteral("   Description........."),
         [&] { return Profile(probe, systemIniCap, bootDescription, QStringLiteral("keyboard.typ")); });

    Heading(text, QStringLiteral("Other Components Running In Process"));
    // The indent of 2 puts four blanks before each module. The CR LF after the list closes the
    // report with an empty line.
    AppendModuleList(probe, 2, text);
    text += kCrLf;
    return text;
}

}  // namespace errortrap

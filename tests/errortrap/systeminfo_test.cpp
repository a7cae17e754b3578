/*
 * Feeds the system report builder with answers from a fake probe and compares the text line by
 * line, then checks the helper functions and the Linux parsers by themselves. The probe supplies
 * what is known of the machine and the inputs supply what is known of the program; BuildSystemInfo
 * turns both into lines ending in CR LF. An unset answer means "unknown" and leads to a fallback
 * text, an empty value or a missing line, depending on the item. The parser tests take literal
 * samples of system files, and the last test runs the real probe on the machine at hand.
 */
#include "errortrap/LinuxProbe.h"
#include "errortrap/SystemInfo.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using namespace errortrap;

namespace {

// Answers fixed by the test; everything unknown until set.
struct FakeProbe : SystemProbe {
    std::optional<QString> computerName;
    std::optional<OsVersion> os;
    std::optional<bool> debugKernel, mideast, dbcs;
    std::optional<QString> language, windowsDirectory, currentFolder;
    // The figures inside are optional one by one, so a test can know the total and not the
    // available amount.
    MemoryFigures memory;
    std::optional<ProcessorId> processor;
    std::optional<int> processorCount;
    // There is no "unknown" for drives: an empty list simply reports 0 floppies and 0 disks.
    std::vector<DriveInfo> drives;
    std::map<QString, QString> profile;  // "file|section|key"
    std::optional<int> colorBits, monitorCount, mouseButtons;
    std::optional<QSize> screenSize;
    std::optional<bool> mousePresent, mouseWheel;
    // Unset and empty differ: a list that could not be had leaves a blank line in the report, an
    // empty list leaves nothing.
    std::optional<QStringList> modules;
    // Keyed by path and value index. As the full report shows, 9 is the file version, 5 the
    // product version, 2 the product name, 3 the company and 6 the description.
    std::map<std::pair<QString, int>, QString> versionValues;
    std::map<std::pair<QString, int>, QDateTime> fileTimes;
    std::map<QString, int64_t> fileSizes;

    std::optional<QString> ComputerName() const override { return computerName; }
    std::optional<OsVersion> OperatingSystem() const override { return os; }
    std::optional<bool> DebugKernel() const override { return debugKernel; }
    std::optional<QString> LanguageName() const override { return language; }
    std::optional<bool> MideastEnabled() const override { return mideast; }
    std::optional<bool> DbcsEnabled() const override { return dbcs; }
    std::optional<QString> WindowsDirectory() const override { return windowsDirectory; }
    std::optional<QString> CurrentFolder() const override { return currentFolder; }
    MemoryFigures Memory() const override { return memory; }
    std::optional<ProcessorId> Processor() const override { return processor; }
    std::optional<int> ProcessorCount() const override { return processorCount; }
    std::vector<DriveInfo> Drives() const override { return drives; }
    std::optional<QString> ProfileString(const QString& file, const QString& section,
                                         const QString& key) const override
    {
        // The three parts are joined exactly as the test stored them, so the lookup is sensitive
        // to case and "com1:" needs its colon.
        const auto it = profile.find(file + "|" + section + "|" + key);
        if (it == profile.end()) return std::nullopt;
        return it->second;
    }
    std::optional<int> ColorBits() const override { return colorBits; }
    std::optional<QSize> ScreenSize() const override { return screenSize; }
    std::optional<int> MonitorCount() const override { return monitorCount; }
    std::optional<bool> MousePresent() const override { return mousePresent; }
    std::optional<int> MouseButtons() const override { return mouseButtons; }
    std::optional<bool> MouseWheel() const override { return mouseWheel; }
    std::optional<QStringList> LoadedModules() const override { return modules; }
    QString FileVersionValue(const QString& path, int index) const override
    {
        // A missing value comes back as an empty text, not as "unknown", because the return type
        // has no such state. The module line then shows the label with nothing after it.
        const auto it = versionValues.find({path, index});
        return it == versionValues.end() ? QString() : it->second;
    }
    std::optional<QDateTime> FileTime(const QString& path, FileTimeKind which) const override
    {
        // The kind of time is part of the key, so creation and last write of one file can be set
        // apart.
        const auto it = fileTimes.find({path, static_cast<int>(which)});
        if (it == fileTimes.end()) return std::nullopt;
        return it->second;
    }
    std::optional<int64_t> FileSize(const QString& path) const override
    {
        const auto it = fileSizes.find(path);
        if (it == fileSizes.end()) return std::nullopt;
        return it->second;
    }
};

// Serves both as the program path and as the first loaded module. Its last write time therefore
// feeds the EXE lines and its creation time the module line.
const QString kExe = QStringLiteral("/opt/skarnel/skarnel");
// Gets no version values or times, so its module line shows what the labels look like when the
// answers are missing.
const QString kLibc = QStringLiteral("/usr/lib/libc.so.6");

// previousInstance and oleServer keep their defaults, which the report prints as False and NO. The
// three numbers make up the version 6.6.12.
SystemInfoInputs Inputs()
{
    SystemInfoInputs in;
    in.title = QStringLiteral("Skarnel");
    in.programFolder = QStringLiteral("/opt/skarnel");
    in.major = 6;
    in.minor = 6;
    in.revision = 12;
    in.exeName = QStringLiteral("skarnel");
    in.programPath = kExe;
    return in;
}

// The milliseconds have a default because just one case, 900 ms after midnight, needs them.
QDateTime Local(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Each answer is chosen so that its line in kFullReport can be worked out by hand; a change here
// needs the matching change there, and several tests start from this probe and alter one or two
// answers.
FakeProbe FullProbe()
{
    FakeProbe p;
    p.computerName = QStringLiteral("WS-042");
    p.os = OsVersion{QStringLiteral("Windows 10"), QString(), QStringLiteral("10.0.19045")};
    p.debugKernel = false;
    p.language = QStringLiteral("English");
    p.mideast = false;
    p.dbcs = true;
    p.windowsDirectory = QStringLiteral("C:\\WINDOWS");
    p.currentFolder = QStringLiteral("/home/clerk");
    p.memory.totalPhysical = 8589934592ull;
    // 3000000000 / 1024 is 2929687.5 and appears as 2,929,688K, so this figure is rounded. Against
    // the total it is 34.92 percent.
    p.memory.availablePhysical = 3000000000ull;
    p.memory.totalVirtual = 2147352576ull;
    // 1900000000 / 1024 is 1855468.75 but appears as 1,855,468K: this figure is cut, unlike the
    // available physical memory.
    p.memory.availableVirtual = 1900000000ull;
    // The high byte 9E is the model and the low byte 0A the stepping. No name belongs to that
    // model, so the report gives the "Unable to determine" text.
    p.processor = ProcessorId{586, 6, 0x9E0A};
    p.processorCount = 8;
    // Free space is divided by 1000, not 1024: 123456789012 bytes become 123,456,789 KB. The other
    // two drives have no figure and their lines end after the padded type name.
    p.drives = {{QStringLiteral("C:"), DriveType::Fixed, 123456789012ull},
                {QStringLiteral("D:"), DriveType::CdRom, std::nullopt},
                {QStringLiteral("Z:"), DriveType::Remote, std::nullopt}};
    p.profile["win.ini|windows|device"] = QStringLiteral("HP LaserJet 4,winspool,LPT1:");
    p.profile["win.ini|ports|com1:"] = QStringLiteral("9600,n,8,1");
    p.colorBits = 32;
    p.screenSize = QSize(1920, 1080);
    p.monitorCount = 2;
    p.mousePresent = true;
    p.mouseButtons = 3;
    p.mouseWheel = true;
    p.modules = QStringList{kExe, kLibc};
    p.versionValues[{kExe, 9}] = QStringLiteral("6.6.12");
    p.versionValues[{kExe, 5}] = QStringLiteral("6.6");
    p.versionValues[{kExe, 2}] = QStringLiteral("<Not Found>");
    p.versionValues[{kExe, 3}] = QStringLiteral("Fenwick Data");
    p.versionValues[{kExe, 6}] = QStringLiteral("print-file client");
    p.fileTimes[{kExe, static_cast<int>(FileTimeKind::Creation)}] = Local(2026, 3, 4, 14, 5, 9);
    p.fileTimes[{kExe, static_cast<int>(FileTimeKind::LastWrite)}] = Local(2026, 1, 15, 12, 30, 0);
    p.fileSizes[kExe] = 1234567;
    return p;
}

// The empty text after the EXE size belongs to that line and goes when the size is unknown. The
// one at the end stands for the blank line that closes the report. Adjacent literals without a
// comma between them form a single long module line.
const QStringList kFullReport = {
    "Application running on computer WS-042",
    "   Title...............Skarnel",
    "   Path................/opt/skarnel",
    "   Program Version.....6.6.12",
    "   OLE Server..........NO",
    "   Previous Instance...False",
    "  EXE Name............skarnel",
    "  EXE Time Stamp......1/15/2026 12:30:00 PM",
    "  EXE Size............1,234,567 bytes",
    "",
    "Operating System",
    "   Windows Version......Windows 10  (v10.0.19045)",
    "   Debug Kernel........No",
    "   Language............English",
    "   Mideast.............No",
    "   DCBS................Yes",
    "   Windows Directory...C:\\WINDOWS",
    "   Current Path......../home/clerk",
    "Memory Information",
    "   Total Physical......8,388,608K",
    "   Available Physical..2,929,688K",
    "   Virtual Memory......2,097,024K",
    "   Available Virtual...1,855,468K",
    "   Pct Physical Free...34.92%",
    "Processor",
    "   CPU.................Unable to determine processor type",
    "   Number of CPUs......8",
    "Drives",
    "   Floppies............0",
    "   Disks...............3",
    "   Drive C:...........Fixed     123,456,789 KB Free",
    "   Drive D:...........CD        ",
    "   Drive Z:...........Network   ",
    "Printer",
    "   Driver..............HP LaserJet 4,winspool,LPT1:",
    "Ports",
    "   Serial Driver.......<Unknown>",
    "   Com1................9600,n,8,1",
    "   Com2................<Unknown>",
    "   Com3................<Unknown>",
    "   Com4................<Unknown>",
    "Network",
    "   Driver..............<Unknown>",
    "   Description.........<Unknown>",
    "General Video Information",
    "   Colors.......................4,294,967,296",
    "   Screen size..............1920 x 1080",
    "   Number of Monitors..2",
    "Mouse",
    "   Mouse Present.......Yes",
    "   Driver..............<Unknown>",
    "   Description.........<Unknown>",
    "   Mouse Buttons.......3",
    "   Mouse Wheel.......Yes",
    "Keyboard",
    "   Driver..............<Unknown>",
    "   Description.........<Unknown>",
    "Other Components Running In Process",
    "    /opt/skarnel/skarnel       FileVersion: 6.6.12 ProductVersion: 6.6 ProductName: <Not Found>"
    " CompanyName: Fenwick Data FileDescription: print-file client  Created: 3/4/2026 2:05:09 PM",
    "    /usr/lib/libc.so.6       FileVersion:  ProductVersion:  ProductName:  CompanyName:  FileDescription:"
    "   Created: ",
    "",
};

// Every line of the report with its CR LF taken off; fails on a line end of another kind.
QStringList ReportLines(const QString& report)
{
    EXPECT_TRUE(report.endsWith("\r\n"));
    QStringList lines = report.split("\r\n");
    // Without this step the empty piece would count as one more line, and the comparison with the
    // expected list would fail at the end.
    lines.removeLast();  // after the final CR LF
    for (const QString& line : lines) {
        // Splitting at CR LF leaves a lone CR or LF inside a piece, which is how a wrong line end
        // is noticed.
        EXPECT_FALSE(line.contains('\r') || line.contains('\n')) << line.toStdString();
    }
    return lines;
}

void ExpectLines(const QString& report, const QStringList& expected)
{
    const QStringList lines = ReportLines(report);
    // Running to the longer length and filling the gap with "<missing>" reports surplus and absent
    // lines alike without indexing past an end. One dropped line shifts the rest, so the first
    // failure is the one to read.
    for (qsizetype i = 0; i < std::max(lines.size(), expected.size()); ++i) {
        EXPECT_EQ(lines.value(i, "<missing>").toStdString(), expected.value(i, "<missing>").toStdString())
            << "line " << i + 1;
    }
}

// The line that starts with the label, or "<absent>".
QString LineWith(const QString& report, const QString& label)
{
    // The first match wins. Labels such as "   Driver" occur under several headings, so they
    // cannot be told apart with this function.
    for (const QString& line : report.split("\r\n"))
        if (line.startsWith(label)) return line;
    return QStringLiteral("<absent>");
}

TEST(SystemInfoReport, KnownAnswersGiveTheDocumentedLines)
{
    ExpectLines(BuildSystemInfo(FullProbe(), Inputs()), kFullReport);
}

TEST(SystemInfoReport, UnknownAnswersTakeTheFallbacks)
{
    SystemInfoInputs in = Inputs();
    // Both flags are set against their defaults so that the words True and YES are covered as
    // well.
    in.previousInstance = true;
    in.oleServer = true;
    // The program's own lines stay, since they come from the inputs. The EXE time and size lines
    // and the percentage line vanish altogether, most other items keep their label with nothing
    // behind it, and the monitor count falls back to 1.
    const QStringList expected = {
        "Application",
        "   Title...............Skarnel",
        "   Path................/opt/skarnel",
        "   Program Version.....6.6.12",
        "   OLE Server..........YES",
        "   Previous Instance...True",
        "  EXE Name............skarnel",
        "Operating System",
        "   Windows Version......Failed to retrieve Windows version",
        "   Debug Kernel........",
        "   Language............",
        "   Mideast.............",
        "   DCBS................",
        "   Windows Directory...",
        "   Current Path........",
        "Memory Information",
        "   Total Physical......",
        "   Available Physical..",
        "   Virtual Memory......",
        "   Available Virtual...",
        "Processor",
        "   CPU.................",
        "   Number of CPUs......",
        "Drives",
        "   Floppies............0",
        "   Disks...............0",
        "Printer",
        "   Driver..............<Unknown>",
        "Ports",
        "   Serial Driver.......<Unknown>",
        "   Com1................<Unknown>",
        "   Com2................<Unknown>",
        "   Com3................<Unknown>",
        "   Com4................<Unknown>",
        "Network",
        "   Driver..............<Unknown>",
        "   Description.........<Unknown>",
        "General Video Information",
        "   Colors.......................",
        "   Screen size..............",
        "   Number of Monitors..1",
        "Mouse",
        "   Mouse Present.......",
        "   Driver..............<Unknown>",
        "   Description.........<Unknown>",
        "   Mouse Buttons.......",
        "   Mouse Wheel.......",
        "Keyboard",
        "   Driver..............<Unknown>",
        "   Description.........<Unknown>",
        "Other Components Running In Process",
        "",  // the module list that could not be had
        "",
    };
    ExpectLines(BuildSystemInfo(FakeProbe(), in), expected);
}

TEST(SystemInfoReport, EmptyComputerNameAndNoMonitorsTakeFallbacks)
{
    FakeProbe p = FullProbe();
    // A known but empty name is treated like an unknown one: the heading is the bare word, with no
    // "running on computer" after it.
    p.computerName = QString();
    // Zero is a known answer too, yet it gives the same 1 as an unset count.
    p.monitorCount = 0;
    const QString report = BuildSystemInfo(p, Inputs());
    EXPECT_TRUE(report.startsWith("Application\r\n   Title"));
    EXPECT_EQ(LineWith(report, "   Number of Monitors.."), "   Number of Monitors..1");
}

TEST(SystemInfoReport, AFailingAnswerCostsOnlyItsOwnLine)
{
    struct ThrowingProbe : FakeProbe {
        // A throw is not the same as "unknown": the whole line disappears, label included, while
        // an unset language would keep "   Language............".
        std::optional<QString> LanguageName() const override { throw std::runtime_error("no locale"); }
    };
    ThrowingProbe p;
    // Assigns just the inherited fields. The object stays a ThrowingProbe, so its LanguageName
    // still throws while the other answers are those of the full report.
    static_cast<FakeProbe&>(p) = FullProbe();
    QStringList expected = kFullReport;
    expected.removeAll("   Language............English");
    ExpectLines(BuildSystemInfo(p, Inputs()), expected);
}

TEST(SystemInfoReport, MemoryFigures)
{
    constexpr uint64_t kGiB = 1073741824ull;
    struct Case {
        std::optional<uint64_t> total, available;
        const char* availableLine;
        const char* pctLine;
    };
    const Case cases[] = {
        {kGiB, 0, "   Available Physical..<none>", "   Pct Physical Free....%"},
        {kGiB, 511, "   Available Physical..<none>", "   Pct Physical Free....%"},
        {kGiB, 1024, "   Available Physical..1K", "   Pct Physical Free....%"},
        {kGiB, 1536, "   Available Physical..2K", "   Pct Physical Free....%"},
        {kGiB, kGiB / 2, "   Available Physical..524,288K", "   Pct Physical Free...50.%"},
        {kGiB, kGiB, "   Available Physical..1,048,576K", "   Pct Physical Free...100.%"},
        {3 * kGiB, kGiB, "   Available Physical..1,048,576K", "   Pct Physical Free...33.33%"},
        {0, 0, "   Available Physical..<none>", "<absent>"},
        {std::nullopt, kGiB, "   Available Physical..1,048,576K", "<absent>"},
        {kGiB, std::nullopt, "   Available Physical..", "<absent>"},
    };
    for (const Case& c : cases) {
        FakeProbe p;
        p.memory.totalPhysical = c.total;
        p.memory.availablePhysical = c.available;
        const QString report = BuildSystemInfo(p, Inputs());
        // Used for failure messages alone. The -1 turns into the largest unsigned 64-bit number,
        // so an unknown amount shows up there as 18446744073709551615.
        const std::string label = std::to_string(c.total.value_or(-1)) + "/" + std::to_string(c.available.value_or(-1));
        EXPECT_EQ(LineWith(report, "   Available Physical..").toStdString(), c.availableLine) << label;
        EXPECT_EQ(LineWith(report, "   Pct Physical Free...").toStdString(), c.pctLine) << label;
    }
}

TEST(SystemInfoReport, TotalMemoryIsCutNotRounded)
{
    FakeProbe p;
    // Rounding would give 2K here, so the case separates the total from the available figure,
    // where 1.5K already becomes 2K.
    p.memory.totalPhysical = 2047;  // 1.999K
    p.memory.totalVirtual = 0;      // "###,###,###" shows nothing for 0
    const QString report = BuildSystemInfo(p, Inputs());
    EXPECT_EQ(LineWith(report, "   Total Physical......"), "   Total Physical......1K");
    EXPECT_EQ(LineWith(report, "   Virtual Memory......"), "   Virtual Memory......K");
}

TEST(SystemInfoReport, ColourDepths)
{
    // The count is 2 to the power of the bits, for example 2^16 = 65,536. 24 bits is the exception
    // and gets words in place of a number.
    const std::pair<int, const char*> cases[] = {
        {32, "4,294,967,296"}, {24, "True Color"}, {16, "65,536"}, {8, "256"}, {4, "16"}, {1, "2"},
    };
    for (const auto& [bits, colours] : cases) {
        FakeProbe p;
        p.colorBits = bits;
        EXPECT_EQ(LineWith(BuildSystemInfo(p, Inputs()), "   Colors").toStdString(),
                  std::string("   Colors.......................") + colours)
            << bits;
    }
}

TEST(SystemInfoReport, DriveSection)
{
    FakeProbe p;
    // Seven drives, two of them floppies, leave 5 disks. M: and R: are in that count although
    // their types get no line of their own. 1499 bytes make 1 KB, and E:, fixed but without a
    // figure, keeps " KB Free" with no number before it.
    p.drives = {{"a:", DriveType::Removable, std::nullopt},
                {"B:", DriveType::Removable, std::nullopt},
                {"C:", DriveType::Fixed, 1499},
                {"E:", DriveType::Fixed, std::nullopt},
                {"M:", DriveType::NoRootDir, std::nullopt},
                {"R:", DriveType::RamDisk, std::nullopt},
                {"U:", DriveType::Unknown, std::nullopt}};
    QString text;
    pfDriveInfo(p, text);
    EXPECT_EQ(text.toStdString(),
              "Drives\r\n"
              "   Floppies............2\r\n"
              "   Disks...............5\r\n"
              "   Drive a:...........Floppy    \r\n"
              "   Drive B:...........Floppy    \r\n"
              "   Drive C:...........Fixed     1 KB Free\r\n"
              "   Drive E:...........Fixed      KB Free\r\n"
              "   Drive U:...........Unknown   \r\n");

    // Only the first two roots can be floppies, and only as A: and B:.
    p.drives = {{"B:", DriveType::Removable, std::nullopt}, {"/", DriveType::Fixed, 2500000}};
    // Emptied so that the second comparison sees nothing of the first call's text.
    text.clear();
    pfDriveInfo(p, text);
    EXPECT_EQ(text.toStdString(),
              "Drives\r\n"
              "   Floppies............0\r\n"
              "   Disks...............2\r\n"
              "   Drive B:...........Floppy    \r\n"
              "   Drive /...........Fixed     2,500 KB Free\r\n");
}

TEST(SystemInfoReport, ModuleList)
{
    FakeProbe p;
    EXPECT_EQ(pfModuleList(p, 2), "\r\n");  // cannot be listed

    p.modules = QStringList{};
    EXPECT_EQ(pfModuleList(p, 2), "");

    // The empty name must be passed over without a line. The creation time is midnight, so the
    // date stands alone, and an indent of 0 still leaves two blanks before the path.
    p.modules = QStringList{"", "/lib/a.so"};
    p.fileTimes[{"/lib/a.so", static_cast<int>(FileTimeKind::Creation)}] = Local(2025, 12, 31, 0, 0, 0);
    EXPECT_EQ(pfModuleList(p, 0).toStdString(),
              "  /lib/a.so       FileVersion:  ProductVersion:  ProductName:  CompanyName:  FileDescription:"
              "   Created: 12/31/2025\r\n");

    QStringList many;
    for (int i = 0; i < 300; ++i) many << QStringLiteral("/lib/m%1.so").arg(i);
    p.modules = many;
    // The list stops after 256 modules. Each module line holds one CR LF, so counting them counts
    // the modules.
    EXPECT_EQ(pfModuleList(p, 2).count("\r\n"), 256);
}

TEST(SystemInfoReport, ExeLinesFollowTheRunningProgram)
{
    FakeProbe p = FullProbe();
    // Removes the size but not the time, to show that the two EXE lines depend on separate
    // answers.
    p.fileSizes.clear();
    const QString report = BuildSystemInfo(p, Inputs());
    EXPECT_EQ(LineWith(report, "  EXE Time Stamp......"), "  EXE Time Stamp......1/15/2026 12:30:00 PM");
    EXPECT_EQ(LineWith(report, "  EXE Size"), "<absent>");
    // The time stamp must be followed directly by the next heading, which proves that the blank
    // line goes together with the size line.
    EXPECT_TRUE(report.contains("  EXE Time Stamp......1/15/2026 12:30:00 PM\r\nOperating System\r\n"));
}

TEST(SystemInfoHelpers, ProcessorNames)
{
    struct Case {
        int type, level, revision;
        const char* name;
    };
    // For type 586 the level decides first: 5 and 23 both give "Pentium" whatever the revision. At
    // level 6 the high byte of the revision picks the model and the low byte is the stepping, so
    // 0x0109 is model 01, stepping 09. Types outside the known ones, 0 and 8664 here, give
    // "Unknown".
    const Case cases[] = {
        {386, 3, 0, "Intel 386"},
        {486, 4, 0, "Intel 386"},
        {586, 5, 0x0204, "Pentium"},
        {586, 23, 0x0102, "Pentium"},
        {586, 6, 0x0109, "Intel Pentium Pro, Model 01, Stepping 09"},
        {586, 6, 0x0302, "Intel Pentium II, Model 3 Stepping 02"},
        {586, 6, 0x0501, "Intel Pentium II Model 5, Pentium II Xeon Model 5, or Celeron Model 5, Stepping 01"},
        {586, 6, 0x060A, "Intel Celeron Model 6 Stepping, 0A"},
        {586, 6, 0x0703, "Intel Pentium III or Pentium III Xeon Model, 07 Stepping 03"},
        {586, 6, 0x0801, "Intel Pentium III or Pentium III Xeon Model, 08 Stepping 01"},
        // The model is the whole high byte: 1E, 5E, 9E are no Pentium Pro, II or III.
        {586, 6, 0x9E0A, "Unable to determine processor type"},
        {586, 6, 0x1E05, "Unable to determine processor type"},
        {586, 6, 0x5E03, "Unable to determine processor type"},
        {586, 6, 0x7E05, "Unable to determine processor type"},
        {586, 6, 0x0A00, "Unable to determine processor type"},
        {586, 6, 0xA000, "Unable to determine processor type"},
        {4000, 0, 0, "MIPS R4000"},
        {21064, 0, 0, "Alpha 21064"},
        {0, 0, 0, "Unknown"},
        {8664, 6, 0x0109, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pfProcessorName(c.type, c.level, c.revision).toStdString(), c.name)
            << c.type << " " << c.level << " " << std::hex << c.revision;
}

TEST(SystemInfoHelpers, HexPadded)
{
    struct Case {
        int32_t number;
        int width;
        const char* text;
    };
    // The width is exact, not a minimum: longer numbers lose their leading digits and shorter ones
    // gain zeros, even past the eight digits of 32 bits. Negative numbers appear as their two's
    // complement, so -1 is all F.
    const Case cases[] = {
        {0, 4, "0000"},
        {0x9E0A, 4, "9E0A"},
        {0xab, 2, "AB"},
        {0x1FF, 2, "FF"},  // the last digits only
        {10, 8, "0000000A"},
        {0x12345678, 10, "0012345678"},
        {-1, 8, "FFFFFFFF"},
        {-1, 4, "FFFF"},
        {5, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pfHexPadded(c.number, c.width).toStdString(), c.text) << c.number;
}

TEST(SystemInfoHelpers, TranslationKeyFromSwappedBytes)
{
    // The version data's language 0409 and code page 04B0, as they lie in memory.
    uint8_t b[4] = {0x09, 0x04, 0xB0, 0x04};
    // The swap works in place on its two arguments. 09 04 becomes 04 09 and B0 04 becomes 04 B0,
    // and two digits for each byte then give the key.
    pfSwapBytes(b[0], b[1]);
    pfSwapBytes(b[2], b[3]);
    QString key;
    for (uint8_t byte : b) key += pfHexPadded(byte, 2);
    EXPECT_EQ(key, "040904B0");
}

TEST(SystemInfoHelpers, TrimAtNull)
{
    // The lengths are passed explicitly because without them the text would end at its first NUL.
    // With several NULs the first one counts, and an empty text must stay empty although there is
    // no last character to take off.
    const std::pair<QString, const char*> cases[] = {
        {QString::fromUtf16(u"abc\0def", 7), "abc"},
        {QString::fromUtf16(u"a\0\0", 3), "a"},
        {QString::fromUtf16(u"\0", 1), ""},
        {"abc", "ab"},  // no NUL: the last character goes
        {"", ""},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(pfTrimAtNull(text).toStdString(), trimmed);
}

TEST(SystemInfoHelpers, FileTimesAroundNoonAndMidnight)
{
    // A time of exactly midnight is left out, and 900 ms later still counts as midnight because
    // fractions of a second do not show. From one second past, the hour reads 12 with AM; at noon
    // it reads 12 with PM. An invalid time gives an empty text.
    const std::pair<QDateTime, const char*> cases[] = {
        {Local(2025, 12, 31, 12, 0, 0), "12/31/2025 12:00:00 PM"},
        {Local(2025, 12, 31, 12, 30, 45), "12/31/2025 12:30:45 PM"},
        {Local(2025, 12, 31, 12, 59, 59), "12/31/2025 12:59:59 PM"},
        {Local(2025, 12, 31, 13, 5, 9), "12/31/2025 1:05:09 PM"},
        {Local(2025, 12, 31, 23, 59, 59), "12/31/2025 11:59:59 PM"},
        {Local(2025, 12, 31, 0, 0, 0), "12/31/2025"},
        {Local(2025, 12, 31, 0, 0, 0, 900), "12/31/2025"},
        {Local(2025, 12, 31, 0, 0, 1), "12/31/2025 12:00:01 AM"},
        {Local(2025, 12, 31, 0, 30, 0), "12/31/2025 12:30:00 AM"},
        {Local(2025, 1, 2, 11, 59, 59), "1/2/2025 11:59:59 AM"},
        {QDateTime(), ""},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(pfFormatDateTime(time).toStdString(), text) << time.toString(Qt::ISODate).toStdString();
}

TEST(LinuxProbe, ParsesMeminfo)
{
    // Values marked kB are turned into bytes: 16318480 becomes 16710123520. The last line has no
    // unit, and its 0 is a real answer, not a missing one.
    const QByteArray meminfo = "MemTotal:       16318480 kB\n"
                               "MemFree:         1234567 kB\n"
                               "MemAvailable:    8000000 kB\n"
                               "HugePages_Total:       0\n";
    EXPECT_EQ(MeminfoBytes(meminfo, "MemTotal"), 16318480ull * 1024);
    EXPECT_EQ(MeminfoBytes(meminfo, "MemAvailable"), 8000000ull * 1024);
    EXPECT_EQ(MeminfoBytes(meminfo, "HugePages_Total"), 0ull);
    // The name has to match in full: "Mem" begins three of the lines but is the key of none, so
    // the answer is "unknown" rather than the first of them.
    EXPECT_EQ(MeminfoBytes(meminfo, "Mem"), std::nullopt);
    EXPECT_EQ(MeminfoBytes("", "MemTotal"), std::nullopt);
}

TEST(LinuxProbe, ParsesCpuinfo)
{
    // Model 158 is 9E and stepping 10 is 0A in hex, which together make the revision 0x9E0A. The
    // second processor has other numbers so that taking the last block instead of the first would
    // be noticed, and "model name" must not be read as the model.
    const QByteArray intel = "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
                             "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\nstepping\t: 10\n\n"
                             "processor\t: 1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 1\n"
                             "stepping\t: 1\n\n";
    const QByteArray amd = "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 23\nmodel\t\t: 113\n"
                           "stepping\t: 0\n";
    const QByteArray arm = "processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n\n"
                           "processor\t: 1\nBogoMIPS\t: 48.00\n\nprocessor\t: 2\n\nprocessor\t: 3\n";

    const auto i = CpuinfoProcessor(intel);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->type, 586);
    EXPECT_EQ(i->level, 6);
    EXPECT_EQ(i->revision, 0x9E0A);  // the first processor only
    EXPECT_EQ(CpuinfoCount(intel), 2);

    const auto a = CpuinfoProcessor(amd);
    ASSERT_TRUE(a);
    // Family 23 goes into the level, and any level other than 6 seen in these tests is named
    // "Pentium", the maker's id notwithstanding.
    EXPECT_EQ(pfProcessorName(a->type, a->level, a->revision), "Pentium");

    const auto r = CpuinfoProcessor(arm);
    // Without family and model lines there is still an answer, one whose name is "Unknown". Text
    // with no processor at all gives no answer, as the empty case below shows.
    ASSERT_TRUE(r);
    EXPECT_EQ(pfProcessorName(r->type, r->level, r->revision), "Unknown");
    // Counts the "processor" entries, including the last two, which have no other line.
    EXPECT_EQ(CpuinfoCount(arm), 4);

    EXPECT_EQ(CpuinfoProcessor(""), std::nullopt);
    EXPECT_EQ(CpuinfoCount(""), std::nullopt);
}

TEST(LinuxProbe, ModulesFromMapsAreCodeFilesOnce)
{
    // A file counts as code once one of its mappings has the x flag, so the locale archive, mapped
    // for reading alone, is left out. Entries in brackets have no file behind them, not even the
    // executable [vsyscall]. The path with a blank must survive whole.
    const QByteArray maps =
        "55d0a0000000-55d0a0010000 r--p 00000000 08:01 100 /opt/skarnel/skarnel\n"
        "55d0a0010000-55d0a0050000 r-xp 00010000 08:01 100 /opt/skarnel/skarnel\n"
        "55d0a1000000-55d0a1100000 rw-p 00000000 00:00 0          [heap]\n"
        "7f0000000000-7f0000100000 r--p 00000000 08:01 200        /usr/lib/locale/locale-archive\n"
        "7f0000100000-7f0000128000 r--p 00000000 08:01 300        /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f0000128000-7f00002bd000 r-xp 00028000 08:01 300        /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f0000300000-7f0000301000 r-xp 00000000 08:01 400        /opt/my plugins/libx.so\n"
        "7f0000400000-7f0000401000 rw-p 00000000 00:00 0 \n"
        "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0          [stack]\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]\n";
    // The order is that of first appearance, and two mappings of one file give a single entry.
    EXPECT_EQ(MapsModules(maps),
              QStringList({"/opt/skarnel/skarnel", "/usr/lib/x86_64-linux-gnu/libc.so.6", "/opt/my plugins/libx.so"}));
}

TEST(LinuxProbe, MountFieldEscapes)
{
    // The escapes are a backslash and three octal digits: 040 is 32, the blank, 134 is 92, the
    // backslash, and 011 is 9, the tab.
    EXPECT_EQ(UnescapeMountField("/media/USB\\040Stick"), "/media/USB Stick");
    EXPECT_EQ(UnescapeMountField("/a\\134b\\011c"), "/a\\b\tc");
    // Two digits are too few and 8 is no octal digit, so both texts come back unchanged.
    EXPECT_EQ(UnescapeMountField("/odd\\04"), "/odd\\04");
    EXPECT_EQ(UnescapeMountField("/odd\\089"), "/odd\\089");
}

TEST(LinuxProbe, GivesAFullReport)
{
    const LinuxProbe probe;
    SystemInfoInputs in = Inputs();
    // The path must name a file that exists, or the EXE time and size lines checked below would be
    // missing. applicationFilePath needs a running application object to give one.
    in.programPath = QCoreApplication::applicationFilePath();
    QString report;
    // The values differ from machine to machine, so the checks that follow look at headings and at
    // whether an answer is there, not at what it says.
    ASSERT_NO_THROW(report = BuildSystemInfo(probe, in));

    const QStringList lines = ReportLines(report);
    for (const char* heading : {"Operating System", "Memory Information", "Processor", "Drives", "Printer", "Ports",
                                "Network", "General Video Information", "Mouse", "Keyboard",
                                "Other Components Running In Process"}) {
        EXPECT_TRUE(lines.contains(heading)) << heading;
    }
    EXPECT_TRUE(lines.value(0).startsWith("Application running on computer ")) << lines.value(0).toStdString();
    EXPECT_GT(lines.value(0).size(), QStringLiteral("Application running on computer ").size());
    EXPECT_TRUE(LineWith(report, "   Total Physical......").endsWith("K"));
    // A total of 0 would print a bare "K" and pass the check before; being longer than label and K
    // together proves that digits are present.
    EXPECT_GT(LineWith(report, "   Total Physical......").size(), QStringLiteral("   Total Physical......K").size());
    EXPECT_NE(LineWith(report, "  EXE Time Stamp......"), "<absent>");
    EXPECT_NE(LineWith(report, "  EXE Size............"), "<absent>");
    // The test program itself is among the loaded modules.
    EXPECT_TRUE(report.contains("    " + QCoreApplication::applicationFilePath() + "       FileVersion: "));
}

}  // namespace

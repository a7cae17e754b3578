#pragma once
// The system-information report: a plain CR LF text describing the program, the
// machine and the modules in the process, built from a SystemProbe once per error.

#include "errortrap/SystemProbe.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace errortrap {

// What the error-trapping module itself knows about the program.
struct SystemInfoInputs {
    QString title;
    QString programFolder;  // no trailing separator
    int major = 0;
    int minor = 0;
    int revision = 0;
    QString exeName;      // without folder or extension
    QString programPath;  // the running program file: its time stamp and size are shown
    bool previousInstance = false;
    bool oleServer = false;  // started as an automation server; never on this system
};

// The whole report. Unknown answers take the report's fallbacks; a probe call that
// throws costs only its own line.
QString BuildSystemInfo(const SystemProbe& probe, const SystemInfoInputs& in);

// Appends the "Drives" section.
void pfDriveInfo(const SystemProbe& probe, QString& text);

// One line per loaded module, each indented by intIndent + 2 blanks; a lone CR LF when
// the modules cannot be listed.
QString pfModuleList(const SystemProbe& probe, int16_t intIndent);

// "Intel 386", "Pentium", a family-6 model text, ... from the processor type, level and
// revision. The model is the revision's high byte.
QString pfProcessorName(int type, int level, int revision);

// "True Color" for 24 bits, otherwise 2 to the power of bits in decimal digits.
QString pfColorDepth(int bits);

// Name, " ", service pack, " (v", number, ")"; the report's failure text when unknown.
QString pfWindowsVersionText(const std::optional<OsVersion>& os);

// A file time as the report shows it: "3/4/2026 2:05:09 PM", a time of exactly midnight
// as the date alone; empty for an invalid time.
QString pfFormatDateTime(const QDateTime& local);

// The last `width` characters of "00000000" and the number in upper-case hexadecimal
// (a negative number as its 32-bit two's complement).
QString pfHexPadded(int32_t number, int width);

// The text up to its first NUL; without a NUL, the text less its last character.
QString pfTrimAtNull(const QString& text);

void pfSwapBytes(uint8_t& first, uint8_t& second);

}  // namespace errortrap

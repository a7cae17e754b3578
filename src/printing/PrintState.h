#pragma once
// What the print dialog keeps for the rest of the program: its public variables, the
// flags that live as long as the dialog object, the settings it hands to the output run,
// and the hook that starts that run.
//
// The host's format-file lists (gFormatFileDescs, gFormatFileNames), the fetched format
// file (gFormatFileLines, gbooFormatFileReceived), the shared reply flag
// (gbooServerReplied) and gbooPrintDialogOpen stay in hostlink::HostLink(), because the
// reply dispatcher below this library writes them; the accessors here are the names the
// dialog's code uses for them.

#include "hostlink/HostLinkGlobals.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace printing {

// The three fixed entries at the head of the format-file list.
inline constexpr int kFormatNone = 1;      // "** No format file selected **": drawn printing
inline constexpr int kFormatRaw = 2;       // "** No format file and bypass Windows printing (RAW) **"
inline constexpr int kFormatSpecial = 3;   // "** Special form handling **"
inline constexpr int kFixedFormatEntries = 3;

// The print dialog's settings as the output run reads them. PrintRpt takes them from the
// controls just before it starts the run; texts are the entries as shown.
struct PrintSettings {
    QString Printer;            // device name of the chosen printer, exact; empty: none chosen
    QString FontName = QStringLiteral("Courier New");
    QString FontSize = QStringLiteral("8");      // points, "." decimal point
    QString Orientation = QStringLiteral("Landscape");  // "Landscape" or "Portrait"
    QString MarginTop = QStringLiteral(".12");   // inches
    QString MarginLeft = QStringLiteral(".125"); // inches
    QString VLM = QStringLiteral("1.0");         // vertical line movement
    QString Copies = QStringLiteral("1");        // the copies box's text, whole
    QString PageFrom;           // empty: from the first page
    QString PageTo;             // empty: to the last page
    bool PageRangeEnabled = true;
    // The format-file list: entry position (1 to 3 are the fixed entries), its text, and
    // for a host format file its 30-character name on the host (untrimmed).
    int32_t FormatIndex = kFormatRaw;
    QString FormatText;
    QByteArray FormatFileName;
    QString DeleteAfterPrint = QStringLiteral("No");  // "Yes" or "No"

    bool Raw() const { return FormatIndex == kFormatRaw; }
    bool SpecialForm() const { return FormatIndex == kFormatSpecial; }
    bool Drawn() const { return FormatIndex == kFormatNone; }
    bool HostFormatFile() const { return FormatIndex > kFixedFormatEntries; }
};

// A save (it adds its entry) or a delete (it removes it) of a printer profile, sent on the
// host link: its answer awaited, accepted (in time or late), or none (refused or unanswered).
struct ProfileCommand {
    enum class Answer { Awaited, Accepted, None };
    uint64_t number = 0;  // in the order sent
    QByteArray entry;     // as the dialog listed it
    bool save = false;
    Answer answer = Answer::Awaited;
};

struct PrintState {
    // The dialog's public variables.
    bool booDirty = false;
    bool booDirtyProfileAdded = false;
    bool booDeleteRpts = false;
    bool booPromptPrintRpts = false;
    QString storedNumCopies;

    // Flags of the dialog object: kept from its first use to the end of the program,
    // across closings and loadings of its window.
    bool booPrinterSelectedOnce = false;
    bool booReloadingPrinters = false;

    // The viewer's file key when the viewer opened the dialog; empty from the main window.
    QString Tag;

    // Filled by PrintRpt before the output run starts.
    PrintSettings Settings;

    // The profile store: entries "P:" or "G:" and the name, from element 1 on; element 0 is
    // the exchange slot of the host link's sort. Lives for the run. It lists a profile as the
    // host holds it, in the host's order: heldProfiles with on top the saves and deletes still
    // in profileCommands (PrintProfiles.h), and at its end the dialog's new entry while the
    // host has not taken it. It is worked out anew from these, never patched.
    std::vector<QByteArray> gProfileNames{QByteArray()};
    // The host's list as it arrives, whole once it has ended.
    std::vector<QByteArray> listedProfiles{QByteArray()};
    // The host's last whole list, with the saves and deletes it carried out since folded in.
    std::vector<QByteArray> heldProfiles{QByteArray()};
    // The saves and deletes sent since that list was asked and not folded in yet, in order.
    std::vector<ProfileCommand> profileCommands;
    uint64_t profileCommandsSent = 0;
    // How many commands had gone before the newest list the dialog asked again.
    uint64_t commandsBeforeList = 0;
    // The dialog's new entry, named and not yet sent to the host.
    QByteArray unsavedProfile;
};

PrintState& Print();
// A fresh state (tests).
void ResetPrintStateForTesting();

// The copies box's text as a number of copies: read as a decimal number and rounded; blank
// or not a number gives 0. A print takes 1 to 99.
int64_t CopyCount(const QString& copies);
// Whether a print of this many copies is refused. Checked once when a print starts, before
// anything is fetched; the user is told in one box.
bool CopiesRefused(const QString& copies);

// The host link's globals under the names the dialog uses.
inline std::vector<QByteArray>& gFormatFileDescs() { return hostlink::HostLink().gFormatFileDescs; }
inline std::vector<QByteArray>& gFormatFileNames() { return hostlink::HostLink().gFormatFileNames; }
inline std::vector<QByteArray>& gFormatFileLines() { return hostlink::HostLink().gFormatFileLines; }
inline bool& gbooFormatFileReceived() { return hostlink::HostLink().gbooFormatFileReceived; }
inline bool& gbooServerReplied() { return hostlink::HostLink().gbooServerReplied; }
inline bool& gbooPrintDialogOpen() { return hostlink::HostLink().gbooPrintDialogOpen; }

// Where the dialog hands over. ProcessPrintFiles(true) starts the output run of the files
// selected in the main window (the output pipeline installs it); until it is installed
// the dialog's Print ends after fetching the format file.
struct PrintHooksT {
    std::function<void(bool firstCall)> ProcessPrintFiles;

    // The installed printers (device names, the spooler's order), the current printer's
    // name, making a printer current (false when it is not installed) and a printer's
    // fonts. By default the platform's printer object; tests put a fake collection here.
    std::function<QStringList()> InstalledPrinters;
    std::function<QString()> CurrentPrinterName;
    std::function<bool(const QString& deviceName)> MakePrinterCurrent;
    std::function<QStringList(const QString& deviceName)> PrinterFonts;

    // gbooGlobalProfiles of the main window's load: the user may save, add and delete
    // global printer profiles. Refused until the main window installs it.
    std::function<bool()> gbooGlobalProfiles;

    // The main window's PrintersLoadFast preference (1: the printer list from the registry
    // cache); unset, the stored setting is read.
    std::function<int32_t()> PrintersLoadFast;
    // A slice of the user's option text for task "MAIN" (application "BRANTEL", module
    // "SKARNEL"); by default the session's rights.
    std::function<QString(int32_t start, int32_t length)> MainTaskOption;

};
PrintHooksT& PrintHooks();

// The hooks' answers as the dialog reads them: an unset hook gives no printers, no current
// printer, and the stored PrintersLoadFast setting.
QStringList InstalledPrinters();
QString CurrentPrinterName();
int32_t PrintersLoadFast();

}  // namespace printing

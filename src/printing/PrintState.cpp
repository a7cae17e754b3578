/*
 * Keeps one print state and one set of hooks for the whole program, each built on first use and
 * handed out by reference, so a change made through one caller is seen by the others. The number
 * of copies is worked out apart from the check that refuses it, so reading it shows no box. The
 * printer queries go through the hooks and fall back to an empty or stored answer when one is
 * unset.
 */
#include "printing/PrintState.h"

#include "platform/printing/Printer.h"
#include "platform/runtime/Numbers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/shell/MsgBox.h"
#include "session/modZRVEXERequired.h"
#include "settings/MFProxy.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsState.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cmath>
#include <cstdint>

namespace printing {

PrintState& Print()
{
    static PrintState state;
    return state;
}

// Assigns over the same object, so references from Print() stay valid, but those into its lists do
// not. The hooks keep what was installed.
void ResetPrintStateForTesting() { Print() = PrintState(); }

int64_t CopyCount(const QString& copies)
{
    if (copies.trimmed().isEmpty())
        return 0;
    // Halves round away from zero: "0.5" gives 1 and is accepted, "99.5" gives 100 and is refused.
    const double value = rt::Val(QStringView(copies));
    // Far past 99 is refused all the same; the bound keeps the rounding defined.
    return std::fabs(value) < 1e9 ? int64_t(std::llround(value)) : 1000000000;
}

bool CopiesRefused(const QString& copies)
{
    const int64_t n = CopyCount(copies);
    if (n >= 1 && n <= 99)
        return false;
    shell::MsgBox(QStringLiteral("The number of copies must be from 1 to 99."), shell::Exclamation,
                  QStringLiteral("Print the file"));
    return true;
}

// ProcessPrintFiles, gbooGlobalProfiles and PrintersLoadFast get no default here, so test them
// before calling: an empty std::function throws.
PrintHooksT& PrintHooks()
{
    static PrintHooksT hooks = [] {
        PrintHooksT h;
        h.InstalledPrinters = [] { return Printers(); };
        h.CurrentPrinterName = [] { return CurrentPrinter().DeviceName(); };
        h.MakePrinterCurrent = [](const QString& name) {
            // By exact device name; an unknown one keeps the printer that was current.
            if (!Printers().contains(name))
                return false;
            // A runtime error while switching becomes false, like an unknown name.
            try {
                CurrentPrinter().SetDeviceName(name);
            } catch (const rt::RuntimeError&) {
                return false;
            }
            return true;
        };
        h.PrinterFonts = [](const QString& name) { return printing::PrinterFonts(name); };
        h.MainTaskOption = [](int32_t start, int32_t length) {
            return session::SecurityRetrieveTask_Option(QStringLiteral("BRANTEL"), QStringLiteral("SKARNEL"),
                                                        QStringLiteral("MAIN"), start, length, false);
        };
        return h;
    }();
    return hooks;
}

QStringList InstalledPrinters()
{
    return PrintHooks().InstalledPrinters ? PrintHooks().InstalledPrinters() : QStringList();
}

QString CurrentPrinterName()
{
    return PrintHooks().CurrentPrinterName ? PrintHooks().CurrentPrinterName() : QString();
}

int32_t PrintersLoadFast()
{
    if (PrintHooks().PrintersLoadFast)
        return PrintHooks().PrintersLoadFast();
    // Without a settings proxy the answer is 0.
    settings::MFProxy* proxy = settings::Settings().gMFProxy.get();
    namespace cat = settings::catalogue;
    return proxy ? cat::ReadNumber(*proxy, cat::kPrintersLoadFast, 0) : 0;
}

}  // namespace printing

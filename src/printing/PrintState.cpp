#include "printing/PrintState.h"

#include "platform/printing/Printer.h"
#include "platform/runtime/RuntimeError.h"
#include "session/modZRVEXERequired.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace printing {

PrintState& Print()
{
    static PrintState state;
    return state;
}

void ResetPrintStateForTesting() { Print() = PrintState(); }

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

}  // namespace printing

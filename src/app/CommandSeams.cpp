/*
 * Keeps the one set of hooks through which the main window's menus reach other parts of the
 * program. Defaults fills each hook, Seams hands out the set by reference, and a part plugs in by
 * overwriting its member, so the next call through Seams already takes the new procedure.
 */
#include "app/CommandSeams.h"

#include "hostlink/HostLinkPorts.h"
#include "util/Status.h"

#include <QString>

namespace app {

namespace {

void NotBuilt(const char* name) { util::Add_status(6, QString::fromLatin1(name) + QStringLiteral(" not built yet")); }

CommandSeams Defaults()
{
    // No hook may stay empty: calling an empty std::function throws std::bad_function_call. A new
    // member of CommandSeams needs its default here too.
    CommandSeams s;
    s.RetrievePrintFile = [](int32_t, const QString&) { NotBuilt("RetrievePrintFile"); };
    s.DeletePrintFile = [] { NotBuilt("DeletePrintFile"); };
    s.MakePrintFileReady = [] { NotBuilt("MakePrintFileReady"); };
    s.RoutePrintFile = [] { NotBuilt("RoutePrintFile"); };
    s.TotalUserFilesSelected = [] {
        NotBuilt("TotalUserFilesSelected");
        return int32_t{0};
    };
    s.PrintPrintFile = [] { NotBuilt("PrintPrintFile"); };
    s.PrintPDFFile = [] { NotBuilt("PrintPDFFile"); };
    s.PrintDownLoadFile = [] { NotBuilt("PrintDownLoadFile"); };
    s.SendFileToo = [](int32_t, int64_t) { NotBuilt("SendFileToo"); };
    s.RefreshFiles = [](bool booDoExtraRefresh) { hostlink::Browser().RefreshFiles(booDoExtraRefresh); };
    s.SetSelect = [](int32_t) { NotBuilt("SetSelect"); };
    s.ClearUserPrintFilesFromTree = [](const QString&) { NotBuilt("ClearUserPrintFilesFromTree"); };
    s.GridOutput = [](QTableView*, const QString&) { NotBuilt("GridOutput"); };
    s.SaveGridColsSizes = [](const QByteArray&, QTableView*) { NotBuilt("SaveGridColsSizes"); };
    s.ShowChangeUser = [] { NotBuilt("frmChangeUser"); };
    s.ShowChangeTitle = [] { NotBuilt("frmChangeTitle"); };
    s.ShowChangeOwner = [] { NotBuilt("frmChangeOwner"); };
    s.ShowDownloadPDF = [] { NotBuilt("frmDownloadPDF"); };
    s.ShowUserPref = [] { NotBuilt("frmUserPref"); };
    s.ReloadOwnUserOnly = [] { NotBuilt("SelectME and GetUsers"); };
    return s;
}

}  // namespace

CommandSeams& Seams()
{
    static CommandSeams seams = Defaults();
    return seams;
}

// Also sets fileCommandsPlugged back to false, so the next main window built plugs the file
// commands in again.
void ResetCommandSeamsForTesting() { Seams() = Defaults(); }

}  // namespace app

/*
 * Keeps one process-wide set of callbacks, created with its defaults at the first Hooks() call,
 * and answers the rights and preference questions from it. A callback that is not set yields a
 * fixed fallback there instead of being called.
 */
#include "viewer/ViewerHooks.h"

#include "util/Status.h"

namespace viewer {

namespace {

std::function<void()> NotBuilt(const char* name)
{
    // The lambda keeps the pointer, not the text, so name must outlive the hook; the string
    // literals passed below do.
    return [name] { util::Add_status(6, QString::fromLatin1(name) + QStringLiteral(" not built yet")); };
}

ViewerHooks Defaults()
{
    ViewerHooks h;
    h.ShowPrintDialog = [f = NotBuilt("frmPrint")](const QString&) { f(); };
    h.SendFileToo = [f = NotBuilt("SendFileToo")](int32_t, bool) { f(); };
    h.ProcessPDFFiles = [f = NotBuilt("ProcessPDFFiles")](bool) { f(); };
    return h;
}

}  // namespace

ViewerHooks& Hooks()
{
    static ViewerHooks hooks = Defaults();
    return hooks;
}

void ResetHooksForTesting() { Hooks() = Defaults(); }

Rights CurrentRights() { return Hooks().rights ? Hooks().rights() : Rights(); }

QString DefaultFontSize()
{
    return Hooks().strDefaultFontSize ? Hooks().strDefaultFontSize() : QStringLiteral("7.50");
}

QString PositionSearch() { return Hooks().gstrPositionSearch ? Hooks().gstrPositionSearch() : QStringLiteral("0"); }

QString PositionSearchLines()
{
    return Hooks().gstrPositionSearchLines ? Hooks().gstrPositionSearchLines() : QStringLiteral("10");
}

int32_t UseNetExcelWord() { return Hooks().glngUseNetExcelWord ? Hooks().glngUseNetExcelWord() : 1; }

}  // namespace viewer

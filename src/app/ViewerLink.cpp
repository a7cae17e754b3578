/*
 * Fills the hook tables of the report viewer and the designer with small functions that reach the
 * program's state, its main window and the output code, then installs both. The functions fetch
 * the state and the loaded window when they are called, so later changes and a closed window are
 * seen. The tables are filled before InstallViewer and InstallDesigner run, so both start with
 * their hooks in place.
 */
#include "app/ViewerLink.h"

#include "app/AppState.h"
#include "app/CommandSeams.h"
#include "app/MainWindowSeam.h"
#include "app/frmMain.h"
#include "designer/DesignerHooks.h"
#include "designer/frmReport.h"
#include "output/NetUtility.h"
#include "output/OutputRun.h"
#include "output/OutputState.h"
#include "printing/frmPrint.h"
#include "viewer/ViewerHooks.h"
#include "viewer/frmView.h"

#include <QIcon>

namespace app {

void InstallViewerLink()
{
    viewer::ViewerHooks& h = viewer::Hooks();
    // Read at every use, so a command asks the rights as they stand.
    h.rights = [] {
        const AppState& s = State();
        viewer::Rights r;
        r.noOutput = s.gbooNoOutput;
        r.noPrint = s.gbooNoPrint;
        r.noRoute = s.gbooNoRoute;
        r.noDownload = s.gbooNoDownload;
        r.noWord = s.gbooNoWord;
        r.noExcel = s.gbooNoExcel;
        r.noExcelWizard = s.gbooNoExcelWizard;
        r.noPDF = s.gbooNoPDF;
        r.noCopy = s.gbooNoCopy;
        return r;
    };
    h.strDefaultFontSize = [] { return State().strDefaultFontSize; };
    h.gstrPositionSearch = [] { return State().gstrPositionSearch; };
    h.gstrPositionSearchLines = [] { return State().gstrPositionSearchLines; };
    h.glngUseNetExcelWord = [] { return State().glngUseNetExcelWord; };
    // With no main window loaded the viewer gets an empty icon.
    h.mainIcon = [] {
        controls::Form* main = mainwindow::Loaded();
        return main ? main->windowIcon() : QIcon();
    };
    h.TurnOffCoolButton = [](int slot) {
        // The cast gives null both for no window and for a form of another type, and the call then
        // does nothing.
        if (auto* main = dynamic_cast<frmMain*>(mainwindow::Loaded()))
            main->TurnOffCoolButton(slot);
    };
    // From a viewer the dialog prints that viewer's file: its choice of files is off.
    h.ShowPrintDialog = [](const QString& tag) { printing::ShowPrintDialog(tag, true); };
    h.SendFileToo = [](int32_t kind, bool) {
        controls::Form* main = mainwindow::Loaded();
        Seams().SendFileToo(kind, main ? main->hWnd() : 0);
    };
    h.SetOutputFilesMode = [](int32_t mode) { output::State().glngOutputFilesMode = mode; };
    h.ProcessPDFFiles = [](bool booInit) { output::ProcessPDFFiles(booInit); };
    // The values are matched by position: orientation, font size, font name.
    output::SetWordPreferencesSource([] {
        const AppState& s = State();
        return output::WordPreferences{s.glngWordOrient, s.glngWordFontSize, s.gstrWordFontName};
    });
    output::InstallNetUtilityPort();
    viewer::InstallViewer();
    designer::DesignerHooks& d = designer::Hooks();
    // Getter and setter work on the same field of the application state, so a value the designer
    // sets is what the next read returns.
    d.gstrPreviewModeLimit = [] { return State().gstrPreviewModeLimit; };
    d.SetPreviewModeLimit = [](const QString& value) { State().gstrPreviewModeLimit = value; };
    d.gstrPreviewMode = [] { return State().gstrPreviewMode; };
    d.SetPreviewMode = [](const QString& value) { State().gstrPreviewMode = value; };
    designer::InstallDesigner();
}

}  // namespace app

#pragma once
// The PDF download window: fetches the PDF that the host made of the report file on the
// current row of the main window's report-file grid (command 15) into a local file whose
// name the user may change, shows the transfer's progress and opens the result. The host
// link writes the file beside its name and puts it in place only when whole, and tells the
// window of each block (ShowPDFStatus) and of a failure (DownloadFailed).
//
// Settings: registry "TVN", "DOWNLOADPDF": "AUTOOPEN", "AUTOCLOSE" and "Folder".

#include "hostlink/HostLinkPorts.h"
#include "platform/controls/Form.h"
#include "platform/controls/ToolBar.h"

#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QEvent;
class QLabel;

namespace controls {
class ZRVChkBox;
class ZRVCommandButton;
class ZRVProgressMeter;
class ZRVTextBox;
}  // namespace controls

namespace pdf {

// The main window's report-file grid (qdegItems(0)) as this window reads it: the current
// row, and a cell's text by column and row. Column 7 is "File #", 13 "Program".
struct ReportGrid {
    std::function<int32_t()> Row;
    std::function<QString(int32_t column, int32_t row)> TextMatrix;
};
void InstallReportGrid(ReportGrid grid);

class frmDownloadPDF : public controls::Form {
    Q_OBJECT
public:
    frmDownloadPDF();
    ~frmDownloadPDF() override;

    // One step of the transfer, from the host link: the PDF's size in bytes and the blocks
    // of 8000 bytes received so far; booDone on the end.
    void ShowPDFStatus(qint64 FileSize, qint64 Total_Recs_Transferred, bool booDone);
    // The transfer ended without a PDF; the user is told once, with the reason a file could
    // not be written when there is one.
    void DownloadFailed(hostlink::PdfPort::DownloadFailure why, const QString& reason = {});

    void cmdSelect_Click();
    void cmdDefault_Click();
    void cmdOpenFolder_Click();
    void cmdOpen_Click();
    void cmdDownload_Click();
    void cmdExit_Click();
    void mnuPrintScreen_Click();
    void tbrPDF_ButtonClick(int position);
    void Form_Activate();

    // The text a failure is told with.
    static QString FailureText(hostlink::PdfPort::DownloadFailure why, const QString& reason = {});
    static QString TimeOutText();
    // The folder new names go to: the local print-file folder.
    static QString DefaultFolder();

    // Toolbar button 1 to 6 (nullptr for any other position).
    QAction* TbrButton(int position) const;

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    bool event(QEvent* event) override;

private:
    void BuildWindow();
    void InitializeIcons();
    bool CheckName();
    void SetOpenEnabled(bool enabled);
    void UpdateOpen();
    void CloseWhenFree();
    // The host did not answer the download in time, or never will: it ends, told once.
    void NoAnswer();

    int64_t lngStartTime = 0;
    int64_t lngStatusCalls = 0;
    int64_t lngRate = 0;
    bool waiting_ = false;
    bool closeAfterWait_ = false;
    bool failureTold_ = false;

    controls::ToolBar* tbrPDF_ = nullptr;
    QAction* buttons_[6] = {};
    QAction* mnuOpen_ = nullptr;
    controls::ZRVTextBox* txtDownloadName_ = nullptr;
    controls::ZRVCommandButton* cmdSelect_ = nullptr;
    controls::ZRVCommandButton* cmdOpenFolder_ = nullptr;
    controls::ZRVCommandButton* cmdOpen_ = nullptr;
    controls::ZRVCommandButton* cmdDownload_ = nullptr;
    controls::ZRVCommandButton* cmdExit_ = nullptr;
    controls::ZRVCommandButton* cmdDefault_ = nullptr;
    controls::ZRVChkBox* chkOpen_ = nullptr;
    controls::ZRVChkBox* chkAutoClose_ = nullptr;
    controls::ZRVProgressMeter* pbStatus_ = nullptr;
    QLabel* lblStatus_ = nullptr;
};

// Whether the download window still waits for the download it asked for (false once its
// wait timed out, until it asks again).
bool DownloadWanted();

}  // namespace pdf

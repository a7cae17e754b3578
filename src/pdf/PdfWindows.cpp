/*
 * Connects the host link's PDF port to the two PDF windows. Conversion creates or reuses its
 * window, while status and failure reports look for a download window that is already loaded and
 * don't open one.
 */
#include "pdf/PdfWindows.h"

#include "pdf/frmDownloadPDF.h"
#include "pdf/frmText2PDF.h"
#include "platform/controls/Form.h"
#include "platform/shell/MsgBox.h"

#include <memory>

namespace pdf {

namespace {

// Null when no such window is loaded, so callers test the result before use.
frmDownloadPDF* DownloadWindow()
{
    return qobject_cast<frmDownloadPDF*>(controls::FindLoadedForm(QStringLiteral("frmDownloadPDF")));
}

}  // namespace

void PdfWindows::ConvertToPdf(const QString& path, int32_t autoCreate)
{
    frmText2PDF& window = controls::FormInstance<frmText2PDF>();
    // The mode and the file are set before Show(true), which is modal and returns only when the
    // window is done.
    window.AutoCreatePDF(autoCreate);
    window.SetFileName(path);
    window.Show(true);
}

bool PdfWindows::DownloadWindowShown()
{
    const frmDownloadPDF* window = DownloadWindow();
    return window && window->isVisible();
}

void PdfWindows::ShowPDFStatus(qint64 fileSize, qint64 blocks, bool done)
{
    if (frmDownloadPDF* window = DownloadWindow())
        window->ShowPDFStatus(fileSize, blocks, done);
}

void PdfWindows::DownloadFailed(DownloadFailure why, const QString& reason)
{
    // The window may have been closed while the host went on sending: the user still hears.
    if (frmDownloadPDF* window = DownloadWindow())
        window->DownloadFailed(why, reason);
    else
        shell::MsgBox(frmDownloadPDF::FailureText(why, reason), shell::Exclamation | shell::OKOnly,
                      QStringLiteral("Download PDF"));
}

bool PdfWindows::DownloadWanted() { return pdf::DownloadWanted(); }

void InstallPdfPort()
{
    // The type of the installed port is tested, so repeated calls keep the same object.
    if (!dynamic_cast<PdfWindows*>(&hostlink::Pdf()))
        hostlink::InstallPdf(std::make_unique<PdfWindows>());
}

void ShowDownloadPDF() { controls::FormInstance<frmDownloadPDF>().Show(true); }

}  // namespace pdf

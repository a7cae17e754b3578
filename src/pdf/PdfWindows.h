#pragma once
// The PDF windows as the rest of the program reaches them. The start routine installs the
// port once (the windows also install it when they load), so that the host link's "PDF"
// hand-off and its PDF download replies find them; the main window opens the download
// window with ShowDownloadPDF and hands over its report-file grid with InstallReportGrid.

#include "hostlink/HostLinkPorts.h"

#include <QString>
#include <cstdint>

namespace pdf {

class PdfWindows : public hostlink::PdfPort {
public:
    // Loads the text-to-PDF window, hands it the file and shows it modally.
    void ConvertToPdf(const QString& path, int32_t autoCreate) override;
    bool DownloadWindowShown() override;
    void ShowPDFStatus(qint64 fileSize, qint64 blocks, bool done) override;
    void DownloadFailed(DownloadFailure why, const QString& reason = {}) override;
    bool DownloadWanted() override;
};

// Installs PdfWindows as the host link's PDF port unless it is installed already.
void InstallPdfPort();

// The main window's "Download PDF": the download window, modally.
void ShowDownloadPDF();

}  // namespace pdf

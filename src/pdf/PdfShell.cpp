#include "pdf/PdfShell.h"

#include "hostlink/HostLinkPorts.h"
#include "platform/shell/OpenFolder.h"

#include <QLabel>
#include <utility>

namespace pdf {

namespace {
OpenPathHandler& Handler()
{
    static OpenPathHandler handler;
    return handler;
}
}  // namespace

bool OpenPath(const QString& path)
{
    if (Handler())
        return Handler()(path);
    return shell::OpenFile(path);
}

bool OpenPdf(const QString& path, QLabel* line)
{
    if (OpenPath(path))
        return true;
    // The path is longer than the line: its tip holds the whole text, and the status line
    // keeps it until the next message.
    const QString text = shell::NoProgramCouldOpen(path);
    if (line) {
        line->setText(text);
        line->setToolTip(text);
    }
    hostlink::MainWindow().SetStatusMess(text, 1, 0);
    return false;
}

void SetOpenPathHandler(OpenPathHandler handler) { Handler() = std::move(handler); }

}  // namespace pdf

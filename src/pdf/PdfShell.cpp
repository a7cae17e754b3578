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
    const QString text = shell::NoProgramCouldOpen(path);
    if (line)
        line->setText(text);
    hostlink::MainWindow().SetStatusMess(text, 1, 5);
    return false;
}

void SetOpenPathHandler(OpenPathHandler handler) { Handler() = std::move(handler); }

}  // namespace pdf

#include "pdf/PdfShell.h"

#include <QDesktopServices>
#include <QUrl>
#include <utility>

namespace pdf {

namespace {
OpenPathHandler& Handler()
{
    static OpenPathHandler handler;
    return handler;
}
}  // namespace

void OpenPath(const QString& path)
{
    if (Handler()) {
        Handler()(path);
        return;
    }
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetOpenPathHandler(OpenPathHandler handler) { Handler() = std::move(handler); }

}  // namespace pdf

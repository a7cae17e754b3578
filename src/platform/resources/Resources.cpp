#include "platform/resources/Resources.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>

// Outside any namespace: the macro declares the generated initialiser at this scope.
static void InitPictureResources() { Q_INIT_RESOURCE(icons); }

namespace resources {
namespace {

struct Entry {
    const char* name;  // the name as the windows spell it; looked up ignoring case
    const char* file;  // under :/zrv/pictures/
};

// The windows' names and the file that answers each. Names that point at another maker's
// product get a generic picture (a page, a table), never that product's mark.
constexpr Entry kEntries[] = {
    // Our own: the program icon, the edition icon, the suite logo.
    {"ZRVTOLQA", "program.svg"},
    {"ZRVSUITE", "edition.svg"},
    {"ZRVLOGO", "suite_logo.svg"},
    {"INFO", "dialog-information.svg"},
    // View slots and their Close All.
    {"one", "view_one.svg"},
    {"two", "view_two.svg"},
    {"three", "view_three.svg"},
    {"four", "view_four.svg"},
    {"five", "view_five.svg"},
    {"six", "view_six.svg"},
    {"seven", "view_seven.svg"},
    {"eight", "view_eight.svg"},
    {"nine", "view_nine.svg"},
    {"ten", "view_ten.svg"},
    {"CLOSEALLOPEN", "close_all.svg"},
    // File commands.
    {"OPEN", "document-open.svg"},
    {"PRINT", "document-print.svg"},
    {"PUTSERVER", "network-server.svg"},
    {"getserver", "network-receive.svg"},
    {"UNCHECK", "box_empty.svg"},
    {"CHECK", "box_checked.svg"},
    {"GRIDOUTPUT", "document-print-preview.svg"},
    {"DELETE", "edit-delete.svg"},
    {"REFRESH", "view-refresh.svg"},
    {"PRINTSCREEN", "video-display.svg"},
    {"GETFILECABINET", "system-file-manager.svg"},
    {"ADOBE", "pdf_page.svg"},
    {"WORD", "x-office-document.svg"},
    {"EXCEL", "x-office-spreadsheet.svg"},
    {"EXCELWIZ", "table_wizard.svg"},
    {"PROPS", "document-properties.svg"},
    {"binoculrgo", "system-search.svg"},
    {"write", "accessories-text-editor.svg"},
    {"student", "system-users.svg"},
    {"erase", "edit-clear.svg"},
    {"golightsmall", "go_light.svg"},
    {"golightsmall_d", "go_light_off.svg"},
    // Viewer.
    {"FLOPPY", "media-floppy.svg"},
    {"RESIZELR", "resize_lr.svg"},
    {"RESIZE", "view-fullscreen.svg"},
    {"SEARCH2", "edit-find.svg"},
    {"REWINDFAST", "go-first.svg"},
    {"REWIND", "go-previous.svg"},
    {"FORWARD", "go-next.svg"},
    {"FASTFORWARD", "go-last.svg"},
    {"CLIPBOARD", "edit-paste.svg"},
    {"FONT", "preferences-desktop-font.svg"},
    {"FONTSML", "font_small.svg"},
    {"BOLD", "format-text-bold.svg"},
    {"ITALIC", "format-text-italic.svg"},
    {"UNDERLNE", "format-text-underline.svg"},
    {"DISAPPEAR", "hide_view.svg"},
    {"fontlargeb", "font_larger.svg"},
    {"fontsmallb", "font_smaller.svg"},
    // Dialogs.
    {"copy1", "edit-copy.svg"},
    {"cancel", "process-stop.svg"},
    {"create", "document-new.svg"},
    {"exit1", "system-log-out.svg"},
    {"process", "applications-system.svg"},
    {"tools", "preferences-system.svg"},
    {"undo", "edit-undo.svg"},
    {"folder", "folder.svg"},
    {"moverowup", "go-up.svg"},
    {"moverowdown", "go-down.svg"},
    {"orderas", "sort_ascending.svg"},
    // Report designer.
    {"disj", "document-save.svg"},
    {"mask", "column_mask.svg"},
    {"up", "go-up.svg"},
    {"down", "go-down.svg"},
    {"networkdownloadheader", "download_header.svg"},
    {"networkdownload2", "download_double.svg"},
    {"networkdownload", "download.svg"},
    {"orderds", "sort_descending.svg"},
    {"control_button", "push_button.svg"},
    {"SelectRange", "edit-select-all.svg"},
    {"CreateGeneralNoGroup", "window-new.svg"},
    // The main window's tree: closed folder ("folder"), open folder, page of text.
    {"folderopen", "folder-open.svg"},
    {"textpage", "text-x-generic.svg"},
};

const QHash<QString, QString>& FileByName()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const Entry& e : kEntries)
            m.insert(QString::fromLatin1(e.name).toUpper(), QStringLiteral(":/zrv/pictures/") + QLatin1String(e.file));
        return m;
    }();
    return map;
}

void EnsureResources()
{
    static bool done = false;
    if (!done) {
        InitPictureResources();
        done = true;
    }
}

// Rendered pictures by (name, kind, size); emptied when the application goes so no pixmap
// outlives it.
QHash<QString, QPixmap> gCache;
bool gCacheHooked = false;

QHash<QString, QPixmap>& Cache()
{
    if (!gCacheHooked) {
        qAddPostRoutine([] {
            gCache.clear();
            gCacheHooked = false;
        });
        gCacheHooked = true;
    }
    return gCache;
}

struct Source {
    QString file;
    bool derive = false;  // a "_d" name without an own file: grey the normal one
};

Source Find(const QString& name)
{
    const auto& map = FileByName();
    const QString key = name.toUpper();
    if (auto it = map.constFind(key); it != map.constEnd())
        return {*it, false};
    const QString suffix = QString::fromLatin1(kDisabledSuffix).toUpper();
    if (key.size() > suffix.size() && key.endsWith(suffix)) {
        if (auto it = map.constFind(key.chopped(suffix.size())); it != map.constEnd())
            return {*it, true};
    }
    return {};
}

QImage Render(const QString& file, int width, int height)
{
    QImageReader reader(file);
    QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty())
        natural = QSize(width, height);
    QSize fit = natural.scaled(width, height, Qt::KeepAspectRatio);
    fit = fit.expandedTo(QSize(1, 1));
    reader.setScaledSize(fit);
    const QImage drawn = reader.read();
    if (drawn.isNull())
        return {};
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage((width - drawn.width()) / 2, (height - drawn.height()) / 2, drawn);
    painter.end();
    return canvas;
}

// The disabled look: grey, lighter and fainter than the normal one.
QImage Disabled(const QImage& normal)
{
    QImage img = normal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            const int grey = 128 + qGray(p) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(p) * 3 / 5);
        }
    }
    return img;
}

}  // namespace

QPixmap GetPicture(const QString& name, int kind, int width, int height)
{
    if (kind != Picture && kind != Icon)
        return {};
    if (width < 1 || height < 1)
        return {};
    // Pixmaps need the GUI application; without one there is no picture, as with a missing set.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const Source source = Find(name);
    if (source.file.isEmpty())
        return {};
    const QString key = QStringLiteral("%1|%2|%3x%4").arg(name.toUpper()).arg(kind).arg(width).arg(height);
    auto& cache = Cache();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    EnsureResources();
    QImage image;
    if (source.derive) {
        // Greyed from the normal picture, which is then drawn once for both.
        const QPixmap normal = GetPicture(name.chopped(qsizetype(qstrlen(kDisabledSuffix))), kind, width, height);
        if (!normal.isNull())
            image = Disabled(normal.toImage());
    } else {
        image = Render(source.file, width, height);
    }
    if (image.isNull())
        return {};
    const QPixmap pixmap = QPixmap::fromImage(image);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon GetIcon(const QString& name, int width, int height)
{
    const QPixmap pixmap = GetPicture(name, Icon, width, height);
    if (pixmap.isNull())
        return {};
    return QIcon(pixmap);
}

bool HasPicture(const QString& name) { return !Find(name).file.isEmpty(); }

QStringList PictureNames()
{
    QStringList names;
    for (const Entry& e : kEntries)
        names << QString::fromLatin1(e.name);
    return names;
}

}  // namespace resources

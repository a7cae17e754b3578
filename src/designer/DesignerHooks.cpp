/*
 * Routes the preview preferences, the beep and file deletion through one shared table of
 * callbacks, with values kept here or Qt's own calls standing in for an empty entry. Each entry is
 * tested on its own at every call, so a preference's reader and writer need plugging in together
 * to reach the same value.
 */
#include "designer/DesignerHooks.h"

#include <QApplication>
#include <QFile>

namespace designer {

namespace {

struct Fallback {
    QString limit = QStringLiteral("300");
    QString mode = QStringLiteral("1");
};

Fallback& Own()
{
    static Fallback fallback;
    return fallback;
}

}  // namespace

DesignerHooks& Hooks()
{
    static DesignerHooks hooks;
    return hooks;
}

void ResetHooksForTesting()
{
    // Both stores are reset together, so neither plugged-in callbacks nor values set through the
    // fallback carry over.
    Hooks() = DesignerHooks{};
    Own() = Fallback{};
}

QString PreviewModeLimit() { return Hooks().gstrPreviewModeLimit ? Hooks().gstrPreviewModeLimit() : Own().limit; }

void SetPreviewModeLimit(const QString& value)
{
    if (Hooks().SetPreviewModeLimit)
        Hooks().SetPreviewModeLimit(value);
    else
        Own().limit = value;
}

QString PreviewMode() { return Hooks().gstrPreviewMode ? Hooks().gstrPreviewMode() : Own().mode; }

void SetPreviewMode(const QString& value)
{
    if (Hooks().SetPreviewMode)
        Hooks().SetPreviewMode(value);
    else
        Own().mode = value;
}

void Beep()
{
    if (Hooks().beep)
        Hooks().beep();
    else
        QApplication::beep();
}

bool RemoveFile(const QString& path)
{
    if (Hooks().removeFile)
        return Hooks().removeFile(path);
    return QFile::remove(path) || !QFile::exists(path);
}

}  // namespace designer

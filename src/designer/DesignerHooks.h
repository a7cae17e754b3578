#pragma once
// What the report designer reads and writes of the start-up preferences, which live with
// the main window's globals above it. The main window plugs these in; until then the
// preferences keep their start-up defaults here.

#include <QString>
#include <functional>

namespace designer {

struct DesignerHooks {
    std::function<QString()> gstrPreviewModeLimit;
    std::function<void(const QString&)> SetPreviewModeLimit;
    std::function<QString()> gstrPreviewMode;
    std::function<void(const QString&)> SetPreviewMode;
    // Tests: hears the designer's beeps, and stands in for deleting an old output file
    // (false: it could not be deleted).
    std::function<void()> beep;
    std::function<bool(const QString&)> removeFile;
};

DesignerHooks& Hooks();
void ResetHooksForTesting();

QString PreviewModeLimit();
void SetPreviewModeLimit(const QString& value);
QString PreviewMode();
void SetPreviewMode(const QString& value);

// The system beep of the designer's rule messages.
void Beep();
// Deletes a file; false when it exists and could not be deleted.
bool RemoveFile(const QString& path);

}  // namespace designer
